#pragma once
// The library's LZ packing: tokens of literal bytes and back-references
// (distance 1..1024, length 3..66), a token count, one flag bit per token.
// Exposed here so the data tools pack exactly as the program unpacks.

#include <cstdint>

inline constexpr std::uint32_t kRKLZWindow = 1024;
inline constexpr std::uint32_t kRKLZMinMatch = 3;
inline constexpr std::uint32_t kRKLZMaxMatch = 66;

// The most bytes RKLZCompress writes for size input bytes (every byte a
// literal): the header, the flag bytes and the literals.
std::uint64_t RKLZMaxPacked(std::uint32_t size);

// Packs size bytes of in into out, which must hold RKLZMaxPacked(size) bytes;
// answers the packed length. Greedy: at each position the longest match in
// the window wins, the farthest of equal ones.
std::uint32_t RKLZCompress(void* out, const void* in, std::uint32_t size);

// Unpacks the stream of inSize bytes at in into out, never more than size
// bytes; answers the bytes produced (fewer when the stream ends first). A
// stream that is cut short or refers back before the start of the output
// answers 0.
std::uint32_t RKLZDecompress(const void* in, std::uint32_t inSize, void* out, std::uint32_t size);

#pragma once
// Raw buffers of the library (directories, strings, templates, tables) come
// from here; library objects use new/delete.

#include <cstdint>

// RKAlloc flag: the block comes back filled with zeros.
inline constexpr std::uint32_t kRKAllocZeroFill = 0x1;

// A heap block of size bytes, or null when memory runs out.
void* RKAlloc(std::uint32_t size, std::uint32_t flags);
// Frees a block from RKAlloc; null is accepted.
void RKFree(void* block);

/*
 * Packs a block of bytes into literals and back-references, and unpacks it again. A packed block
 * is a kind byte, the token count, one flag bit per token, and then the codes: one byte for a
 * literal, two for a match. The compressor takes the longest earlier match at each position, while
 * the decompressor copies from its own output. Both must agree on the bit layout and on
 * kRKLZMinMatch, or old data can no longer be read.
 */
#include "rigkit/lz.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Flag bits and codes are gathered first: the flags go before the codes, and
// the token count in front of both is known only at the end.
struct TokenSink {
    std::vector<std::uint8_t> flags;
    std::vector<std::uint8_t> codes;
    std::uint32_t tokens = 0;

    void Add(bool match)
    {
        // Eight tokens share a flag byte, the first in the top bit: token index 9 is bit 0x40 of
        // the second byte.
        if (tokens % 8 == 0)
            flags.push_back(0);
        if (match)
            flags.back() = static_cast<std::uint8_t>(flags.back() | (0x80u >> (tokens % 8)));
        ++tokens;
    }
};

// The caller keeps max within the bytes left from 'at', which bounds both reads as long as 'from'
// is the earlier position.
std::uint32_t MatchLength(const std::uint8_t* in, std::uint32_t from, std::uint32_t at, std::uint32_t max)
{
    // May run into the bytes at 'at' itself: the unpacker copies byte by
    // byte, so an overlapping match repeats a run.
    std::uint32_t n = 0;
    while (n < max && in[from + n] == in[at + n])
        ++n;
    return n;
}

} // namespace

std::uint64_t RKLZMaxPacked(std::uint32_t size)
{
    // The worst case is all literals: 5 bytes of kind and count, a flag bit and a byte per token.
    // Size 10 gives 5 + 2 + 10 = 17. The sum is 64-bit so that large sizes do not wrap.
    return 5u + (static_cast<std::uint64_t>(size) + 7) / 8 + size;
}

// The output has no length check, so 'out' must have room for RKLZMaxPacked(size) bytes. Size 0
// still writes 2 bytes, a kind and a count of zero, for which RKLZDecompress answers 0.
std::uint32_t RKLZCompress(void* out, const void* in, std::uint32_t size)
{
    if (out == nullptr || (in == nullptr && size > 0))
        return 0;
    const auto* src = static_cast<const std::uint8_t*>(in);

    // Every position bucketed by its byte value, each bucket in increasing
    // order; a bucket's head only moves forward as positions leave the
    // window, so a scan visits only candidates within reach.
    std::array<std::uint32_t, 257> first{};
    // Counting one slot higher makes the running sums the bucket bounds: byte b owns positions
    // first[b] up to, but not including, first[b + 1].
    for (std::uint32_t i = 0; i < size; ++i)
        ++first[src[i] + 1u];
    for (std::size_t b = 1; b < first.size(); ++b)
        first[b] += first[b - 1];
    std::vector<std::uint32_t> positions(size);
    std::array<std::uint32_t, 256> fill{};
    std::copy(first.begin(), first.end() - 1, fill.begin());
    for (std::uint32_t i = 0; i < size; ++i)
        positions[fill[src[i]]++] = i;
    std::array<std::uint32_t, 256> head{};
    std::copy(first.begin(), first.end() - 1, head.begin());

    TokenSink sink;
    sink.codes.reserve(size);
    std::uint32_t p = 0;
    while (p < size) {
        std::uint32_t best = 0;
        std::uint32_t bestFrom = 0;
        if (p > 0) {
            const std::uint8_t b = src[p];
            const std::uint32_t max = std::min(kRKLZMaxMatch, size - p);
            for (std::uint32_t i = head[b]; i < first[b + 1u]; ++i) {
                const std::uint32_t q = positions[i];
                // Positions only increase within a bucket, and those from p on are not yet there
                // when unpacking.
                if (q >= p)
                    break;
                if (p - q > kRKLZWindow) {
                    head[b] = i + 1;
                    continue;
                }
                const std::uint32_t len = MatchLength(src, q, p, max);
                // Strictly longer only: of equal matches the farthest stays.
                if (len > best) {
                    best = len;
                    bestFrom = q;
                }
                if (len == kRKLZMaxMatch)
                    break;
            }
        }
        if (best >= kRKLZMinMatch) {
            // Ten bits of distance less one, then six bits of length less the minimum. Distance 3
            // with a length 2 above the minimum is (2 << 6) | 2 = 130, stored as 0x00 0x82.
            const std::uint32_t code = ((p - bestFrom - 1) << 6) | (best - kRKLZMinMatch);
            sink.Add(true);
            sink.codes.push_back(static_cast<std::uint8_t>(code >> 8));
            sink.codes.push_back(static_cast<std::uint8_t>(code & 0xFF));
            p += best;
        } else {
            sink.Add(false);
            sink.codes.push_back(src[p]);
            ++p;
        }
    }

    auto* dst = static_cast<std::uint8_t*>(out);
    std::uint32_t n = 0;
    const std::uint32_t t = sink.tokens;
    // 300 tokens need two count bytes, stored high byte first as 0x01 0x2C, with kind 1.
    const int countBytes = t >= 65536 ? 4 : (t >= 256 ? 2 : 1);
    dst[n++] = static_cast<std::uint8_t>((t >= 256 ? 1 : 0) + (t >= 65536 ? 1 : 0));
    for (int i = countBytes - 1; i >= 0; --i)
        dst[n++] = static_cast<std::uint8_t>(t >> (8 * i));
    std::copy(sink.flags.begin(), sink.flags.end(), dst + n);
    n += static_cast<std::uint32_t>(sink.flags.size());
    std::copy(sink.codes.begin(), sink.codes.end(), dst + n);
    n += static_cast<std::uint32_t>(sink.codes.size());
    return n;
}

// Answers the number of bytes written, or 0 for malformed input, when part of 'out' may already be
// filled.
std::uint32_t RKLZDecompress(const void* in, std::uint32_t inSize, void* out, std::uint32_t size)
{
    if (in == nullptr || out == nullptr || inSize == 0 || size == 0)
        return 0;
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);

    const std::uint8_t kind = src[0];
    if (kind > 2)
        return 0;
    const std::uint32_t countBytes = kind == 2 ? 4 : (kind == 1 ? 2 : 1);
    if (inSize < 1 + countBytes)
        return 0;
    std::uint32_t tokens = 0;
    for (std::uint32_t i = 0; i < countBytes; ++i)
        tokens = (tokens << 8) | src[1 + i];
    if (tokens == 0)
        return 0;
    const std::uint64_t flagsAt = 1 + countBytes;
    // Computed in 64 bits, so a huge token count cannot wrap past the size check.
    const std::uint64_t codesAt = flagsAt + (static_cast<std::uint64_t>(tokens) + 7) / 8;
    if (codesAt > inSize)
        return 0;

    std::uint64_t at = codesAt;
    std::uint32_t produced = 0;
    for (std::uint32_t t = 0; t < tokens && produced < size; ++t) {
        const bool match = (src[flagsAt + t / 8] & (0x80u >> (t % 8))) != 0;
        if (!match) {
            if (at >= inSize)
                return 0;
            dst[produced++] = src[at++];
            continue;
        }
        if (at + 2 > inSize)
            return 0;
        const std::uint32_t code = (static_cast<std::uint32_t>(src[at]) << 8) | src[at + 1];
        at += 2;
        const std::uint32_t distance = (code >> 6) + 1;
        const std::uint32_t length = (code & 0x3F) + kRKLZMinMatch;
        // A distance reaching back before the start of the output is refused.
        if (distance > produced)
            return 0;
        // The last match may be longer than the room left: length 10 with 4 bytes free copies 4.
        const std::uint32_t n = std::min(length, size - produced);
        // Byte by byte: the copy may read what it has just written.
        for (std::uint32_t i = 0; i < n; ++i, ++produced)
            dst[produced] = dst[produced - distance];
    }
    return produced;
}

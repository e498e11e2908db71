// Unpacks the input into a bounded buffer, then packs it and checks that it
// unpacks to itself.

#include "rigkit/lz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto n = static_cast<std::uint32_t>(size);

    // The first byte picks the output bound, so short and long limits both run.
    const std::uint32_t bound = size > 0 ? 1u + data[0] * 64u : 1u;
    constexpr std::uint32_t kGuard = 32;
    std::vector<std::uint8_t> out(bound + kGuard, 0xA5);
    const std::uint32_t produced = RKLZDecompress(data, n, out.data(), bound);
    if (produced > bound)
        std::abort();
    for (std::uint32_t i = bound; i < bound + kGuard; ++i) {
        if (out[i] != 0xA5)
            std::abort();
    }

    std::vector<std::uint8_t> packed(static_cast<std::size_t>(RKLZMaxPacked(n)));
    const std::uint32_t packedSize = RKLZCompress(packed.data(), data, n);
    if (packedSize > packed.size())
        std::abort();
    if (n == 0)
        return 0;
    std::vector<std::uint8_t> back(size);
    if (RKLZDecompress(packed.data(), packedSize, back.data(), n) != n
        || std::memcmp(back.data(), data, size) != 0)
        std::abort();
    return 0;
}

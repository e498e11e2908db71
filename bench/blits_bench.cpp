// The drawing buffers' kernels: a whole 800 x 600 16-bit copy, a keyed
// 8-into-16 blit of 256 x 256 through its remap table, and a scaled one.
// Each run is labelled with a hash of the destination.
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/palette.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Folds the bytes in one by one, XOR first and then a multiply that wraps at 64 bits, so a byte's
// place counts as well as its value. The length is stride times height, so any padding at the row
// ends is hashed too.
std::uint64_t Hash(const RKBuffer& b)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = static_cast<std::size_t>(b.m_stride) * static_cast<std::size_t>(b.m_height);
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ b.m_pixels[i]) * 1099511628211ull;
    return h;
}

void Label(benchmark::State& state, const RKBuffer& b)
{
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, Hash(b));
    state.SetLabel(text);
}

// The same seed gives the same bytes on every run, which keeps the hashes comparable. The top byte
// is taken because the low bits of such a generator repeat after short periods.
void Fill(RKBuffer& b, std::uint32_t seed)
{
    const std::size_t bytes = static_cast<std::size_t>(b.m_stride) * static_cast<std::size_t>(b.m_height);
    for (std::size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b.m_pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
}

// A 256 x 256 8-bit picture with a quarter of its pixels index 0.
struct Picture {
    Picture()
        : pixels(256 * 256)
    {
        std::uint32_t seed = 7;
        for (std::uint8_t& p : pixels) {
            seed = seed * 1664525u + 1013904223u;
            // The top two bits decide the zeroes and bits 16 to 23 give the index, which may
            // itself come out as 0.
            p = (seed >> 30) == 0 ? 0 : static_cast<std::uint8_t>(seed >> 16);
        }
        std::vector<std::uint32_t> entries(256);
        // Entry 100, for example, is 100 | 155 << 8 | 44 << 16, since 300 & 255 is 44.
        for (std::uint32_t i = 0; i < 256; ++i)
            entries[i] = i | ((255 - i) << 8) | ((i * 3 & 255) << 16);
        palette.InitFromEntries(entries.data(), 0, 256);
        bitmap.width = 256;
        bitmap.height = 256;
        bitmap.bytesPerPixel = 1;
        bitmap.stride = 256;
        // The bitmap points into this object's own vector, so a copied Picture would still refer
        // to the original's pixels.
        bitmap.pixels = pixels.data();
        bitmap.remap = palette.m_colourTable;
    }
    std::vector<std::uint8_t> pixels;
    RKPalette palette;
    RKBitmap bitmap;
};

void BM_Copy16Full(benchmark::State& state)
{
    RKBuffer src(800, 600, 16, true), dst(800, 600, 16, true);
    Fill(src, 1);
    // Seeded unlike the source, so pixels the copy missed would alter the hash.
    Fill(dst, 2);
    const std::int32_t r[4] = {0, 0, 800, 600};
    for (auto _ : state) {
        src.Blit(r, &dst, r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
    Label(state, dst);
}
BENCHMARK(BM_Copy16Full);

void BM_Keyed8To16(benchmark::State& state)
{
    static Picture picture;
    RKBuffer dst(800, 600, 16, true);
    Fill(dst, 3);
    for (auto _ : state) {
        dst.Draw(&picture.bitmap, 100, 50, 0);
        benchmark::ClobberMemory();
    }
    // Keyed-out pixels are counted as well.
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    Label(state, dst);
}
BENCHMARK(BM_Keyed8To16);

void BM_Scaled8To16(benchmark::State& state)
{
    static Picture picture;
    RKBuffer dst(800, 600, 16, true);
    Fill(dst, 4);
    // 128 halves the picture and 400 enlarges it; from 10, 10 both fit inside 800 x 600.
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dst.DrawScaled(&picture.bitmap, 10, 10, size, size, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
    Label(state, dst);
}
BENCHMARK(BM_Scaled8To16)->Arg(128)->Arg(400);

} // namespace

// Choosing a camera preset reads its view image: one decompression of the
// stored 800 x 600 background into the table buffer. The picture is made
// from the built table's tabletop, so the packer meets real cloth and rails;
// the label carries a hash of the pixels read.
#include "game/core/catalogue.h"
#include "game/core/geometry.h"
#include "game/core/match.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "platform/path.h"
#include "rigkit/window.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPreset = 3;

// Prepares, in its constructor, the stored image that the benchmark reads back. It must outlive
// every read, because g_CurrentGame is left pointing at its game member. ready turns true only at
// the last step, so a missing table or texture leaves it false.
struct ViewImageScene {
    testsupport::TempDir dir;
    GameConfig game;
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kViewImagePixels, 0);
    bool ready = false;

    ViewImageScene()
    {
        if (!testsupport::LoadEightBallTable(CLACKTON_GAME_DIR))
            return;
        const std::uint8_t* top = TexturePixels(g_TabletopTexture, kTableMapSize, kTableMapSize, 24);
        if (!top)
            return;
        for (int y = 0; y < kViewImageHeight; ++y) {
            for (int x = 0; x < kViewImageWidth; ++x) {
                // Nearest-texel scaling of the square map to the view's size. The multiplication
                // comes before the division because y / kViewImageHeight alone would be 0 on every
                // row; halfway across, x = 400 of 800 lands on column kTableMapSize / 2. The
                // factor 3 is the bytes of a 24-bit texel.
                const std::uint8_t* t = top
                    + 3
                        * ((y * kTableMapSize / kViewImageHeight) * kTableMapSize
                            + x * kTableMapSize / kViewImageWidth);
                pixels[static_cast<std::size_t>(y) * kViewImageWidth + x] = Pack565(t[2], t[1], t[0]);
            }
        }
        // The table can go only now: top points into its texture, and the loop above has copied
        // out what is needed.
        testsupport::UnloadEightBallTable();
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(dir.Path()).c_str());
        std::snprintf(game.dataFolder, sizeof game.dataFolder, "eight");
        // Puts the folder that dataFolder names under the temporary program directory before the
        // image is written.
        dir.Write("data/eight/.keep", "");
        g_CurrentGame = &game;
        // A display's 5-6-5 table buffer: the file's pixels as they are.
        static DDSurface s_surface;
        s_surface.m_pixelFormat.redMask = 0xF800;
        g_TableBuffer.m_kind = kViewSurface;
        g_TableBuffer.m_surface = &s_surface;
        WriteViewImage(kPreset, pixels.data());
        ready = ViewImageExists(kPreset);
    }
};

// Each pixel is mixed in before the multiplication, so the order of the pixels counts as well as
// their values.
std::uint64_t Hash(const std::vector<std::uint16_t>& pixels)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint16_t p : pixels) {
        h ^= p;
        h *= 1099511628211ull;
    }
    return h;
}

void BM_ReadViewImage(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static scene is built on the first call only.
    static ViewImageScene scene;
    if (!scene.ready)
        return state.SkipWithError("the program folder's table is missing");
    std::vector<std::uint16_t> buffer(kViewImagePixels, 0);
    for (auto _ : state) {
        if (!ReadViewImage(kPreset, buffer.data()))
            return state.SkipWithError("the view image did not read");
        benchmark::DoNotOptimize(buffer.data());
    }
    char text[64];
    // same=1 means the pixels read equal the ones written, which the hash alone would not show.
    std::snprintf(text, sizeof text, "hash=%016" PRIx64 " same=%d", Hash(buffer), buffer == scene.pixels);
    state.SetLabel(text);
    // Counts the unpacked size, two bytes a pixel: 800 x 600 gives 960,000 bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kViewImagePixels);
}
BENCHMARK(BM_ReadViewImage)->Unit(benchmark::kMillisecond);

} // namespace

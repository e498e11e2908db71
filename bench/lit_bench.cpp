// The lit renderer's background pass of the eight-ball table the build
// makes, from each of its camera presets, into a 5-6-5 background in
// memory. Time per iteration is one full pass; "hash" is the picture's.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/tableobjects.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

double PictureHash()
{
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            h = (h ^ g_TableBuffer.LockAt(x, y)[0]) * 1099511628211ull;
    return static_cast<double>(h & 0xFFFFFFFFu);
}

void LitBackground(benchmark::State& state)
{
    InitGameGlobals();
    if (!testsupport::LoadEightBallTable(CLACKTON_GAME_DIR)) {
        state.SkipWithError("no eight-ball table in the build");
        return;
    }
    LoadTablePictures();
    const auto preset = static_cast<std::uint32_t>(state.range(0));
    if (preset >= g_TableViewPresets.m_count) {
        state.SkipWithError("no such preset");
        return;
    }
    testsupport::MemoryScreen screen(true);
    Camera camera;
    camera.m_eye = g_TableViewPresets.m_presets[preset].m_eye;
    camera.LookAt(g_TableViewPresets.m_presets[preset].m_target);
    g_Camera = &camera;
    g_Prefs.UseQuillsCode = 0;
    for (auto _ : state) {
        DrawBackground();
        benchmark::ClobberMemory();
    }
    state.counters["hash"] = PictureHash();
    g_Camera = nullptr;
    FreeTablePictures();
    testsupport::UnloadEightBallTable();
}
BENCHMARK(LitBackground)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

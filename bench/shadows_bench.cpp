// The shadows of a fresh rack on the built eight-ball table, from the view
// the game falls back to: every ball's shadow darkened straight into the
// back buffer (what a moving ball costs each frame), and cached as a
// picture (once per resting ball); and the halo of one glowing ball. Each
// run is labelled with a hash of what it drew.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/camera.h"
#include "game/view/halo.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/shaders.h"
#include "game/view/shadows.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "tests/support/ball_screen.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::uint32_t kFallbackPreset = 2;

// The table, its background in the bound screen's buffers and the rack
// placed on the screen; false when the table cannot be read.
bool SetUpRack(Camera& camera)
{
    static const bool loaded = [] {
        InitGameGlobals();
        // Without the program's front end the geometry reader cannot hand
        // the edges on; the rails are prepared here instead.
        return testsupport::LoadEightBallTable(CLACKTON_GAME_DIR) && PrepareRailGeometry();
    }();
    if (!loaded || kFallbackPreset >= g_TableViewPresets.m_count)
        return false;
    InitShadowDirections();
    camera.m_eye = g_TableViewPresets.m_presets[kFallbackPreset].m_eye;
    camera.LookAt(g_TableViewPresets.m_presets[kFallbackPreset].m_target);
    g_Camera = &camera;
    DrawBackground();
    CopyTableBufferToBackBuffer();
    testsupport::RackBalls(7);
    for (BallState& ball : g_Balls)
        viewtest::PlaceOnScreen(camera, ball);
    return true;
}

void Label(benchmark::State& state, std::uint64_t hash)
{
    char text[48];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, hash);
    state.SetLabel(text);
}

// range(0): 0 every shadow darkened straight, 1 every shadow rendered into
// its picture (the label's hash is of the pictures drawn).
void BM_RackShadows(benchmark::State& state)
{
    testsupport::MemoryScreen screen(true);
    Camera camera;
    if (!SetUpRack(camera)) {
        state.SkipWithError("no table");
        return;
    }
    const bool cached = state.range(0) != 0;
    Sprite shadows[kBallCount];
    auto drawAll = [&] {
        for (int i = 0; i < kBallCount; ++i)
            if (cached)
                RenderBallShadowSprite(g_Balls[i], camera, g_TableLight.position, shadows[i]);
            else
                DrawBallShadow(g_Balls[i], camera, g_TableLight.position);
    };
    for (auto _ : state) {
        drawAll();
        benchmark::ClobberMemory();
    }
    // The same picture every run, whatever the iteration count.
    CopyTableBufferToBackBuffer();
    drawAll();
    if (cached)
        for (Sprite& shadow : shadows)
            shadow.Draw(shadow.m_x, shadow.m_y, 1.0f, 0, 0, 0);
    Label(state, screen.BackHash());
    g_Camera = nullptr;
}
BENCHMARK(BM_RackShadows)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The game screen's halo: radius 18 at (320, 400).
void BM_DrawBallHalo(benchmark::State& state)
{
    testsupport::MemoryScreen screen(true);
    Camera camera;
    BallState ball = viewtest::ScreenBall(320.0f, 400.0f, 18.0f);
    InitVecMathTables();
    for (auto _ : state) {
        DrawBallHalo(ball, camera, {70, 128, 255});
        benchmark::ClobberMemory();
    }
    screen.FillBack(0);
    DrawBallHalo(ball, camera, {70, 128, 255});
    Label(state, screen.BackHash());
}
BENCHMARK(BM_DrawBallHalo)->Unit(benchmark::kMicrosecond);

} // namespace

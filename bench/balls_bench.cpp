// The ball pass over the settled eight-ball rack on the built table, from
// its last preset (the view of the break) and from close by: a frame with
// every resting ball drawn from its cached picture, the frame after the
// pictures were dropped (all sixteen rendered again), and sixteen balls
// rolling in each speed band, shaded straight into the back buffer. Each
// run counts the pixels the shaders lit per frame and is labelled with a
// hash of the back buffer, so an optimisation that changes the picture
// shows at once.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/rails.h"
#include "game/view/spans.h"
#include "game/view/sphere.h"
#include "tests/support/ball_scene.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint32_t kSeed = 20261219;

bool EnsureTable()
{
    static const bool loaded = [] {
        InitGameGlobals();
        g_Prefs.UseQuillsCode = 1;
        // Without the program's front end the geometry reader cannot hand
        // the edges on; the rails are prepared here instead.
        return testsupport::LoadEightBallTable(CLACKTON_GAME_DIR) && PrepareRailGeometry();
    }();
    return loaded;
}

enum class View { kBreak, kClose };

// The settled rack dressed for the match, seen from the view.
void SetUp(Camera& camera, View view)
{
    testsupport::RackBalls(kSeed);
    testsupport::RunUntilRest(2000);
    testsupport::DressEightBallRack();
    testsupport::ShowPreset(camera, g_TableViewPresets.m_count - 1);
    if (view == View::kClose) {
        const Vec3 apex = g_RackPositions[1];
        camera.m_eye = {apex.x - 14.0f, apex.y - 3.0f, 7.0f};
        camera.LookAt({apex.x + 3.0f, apex.y, 0.0f});
        DrawBackground();
        CopyTableBufferToBackBuffer();
    }
    InvalidateBallSprites();
}

void Report(
    benchmark::State& state, testsupport::MemoryScreen& screen, std::uint64_t pixels, std::int64_t frames)
{
    state.counters["pixels_per_frame"] = static_cast<double>(pixels) / static_cast<double>(frames);
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, screen.BackHash());
    state.SetLabel(text);
}

// range(0): 0 the view of the break, 1 close by; range(1): 1 to drop the
// cached pictures before each frame.
void BM_RestingRack(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    testsupport::MemoryScreen screen(true);
    Camera camera;
    SetUp(camera, state.range(0) != 0 ? View::kClose : View::kBreak);
    const bool invalidate = state.range(1) != 0;
    RenderBalls();
    const std::uint64_t start = g_SpherePixelsShaded;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (invalidate)
            InvalidateBallSprites();
        RenderBalls();
        ++frames;
        benchmark::ClobberMemory();
    }
    Report(state, screen, g_SpherePixelsShaded - start, frames);
    g_Camera = nullptr;
}
BENCHMARK(BM_RestingRack)->ArgNames({"close", "invalidated"})->ArgsProduct({{0, 1}, {0, 1}});

// range(0): the squared speed of every ball, in ten-thousandths: 50 below
// every fast shader, 500 the solids and stripes on every second pixel (the
// cue ball on every fourth), 2000 all on every fourth; range(1) as above.
void BM_RollingRack(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    testsupport::MemoryScreen screen(true);
    Camera camera;
    SetUp(camera, state.range(1) != 0 ? View::kClose : View::kBreak);
    const float speed = std::sqrt(static_cast<float>(state.range(0)) * 0.0001f);
    for (BallState& ball : g_Balls)
        ball.m_velocity = {speed, 0.0f, 0.0f};
    RenderBalls();
    const std::uint64_t start = g_SpherePixelsShaded;
    std::int64_t frames = 0;
    for (auto _ : state) {
        RenderBalls();
        ++frames;
        benchmark::ClobberMemory();
    }
    Report(state, screen, g_SpherePixelsShaded - start, frames);
    g_Camera = nullptr;
}
BENCHMARK(BM_RollingRack)->ArgNames({"speedSq_e4", "close"})->ArgsProduct({{50, 500, 2000}, {0, 1}});

} // namespace

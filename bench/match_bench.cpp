// The whole in-game loop without a window on the screen: the headless core
// (messages, clock, match, physics) and the front end drawing into a screen
// in memory, two iterations per drawn frame as the program runs them, on
// the built eight-ball table with the built control pictures. Three scenes:
// at rest with the mouse still over the table; aiming, the aim turned a
// little every frame so the cue's picture is built again each time; and
// rolling, a break played again every 60 frames (the rack put back while
// the timing is paused), seen from the aiming view or from close by. Each run counts the time per loop
// iteration and is labelled with a hash of the back buffer after a fixed run-in, so an optimisation that
// changes the picture shows at once.
#include "game/app/frontendsetup.h"
#include "game/app/mainwnd.h"
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/play/cue.h"
#include "game/view/camera.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/support/scripted_match.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kFramesPerBreak = 60;
constexpr int kRunInFrames = 20;

// The program's main window (800 x 600 client), made once: the scripted
// input reaches the match through its procedure.
bool MainWindowReady()
{
    static const bool ready = [] {
        InstallFrontEnd();
        plat::ResetWindowsForTest();
        plat::SetSystemMetricForTest(plat::SM_CXSCREEN, 1024);
        plat::SetSystemMetricForTest(plat::SM_CYSCREEN, 768);
        g_RKWindowDefaults.strictRegistration = 1;
        if (!RKWindow::CreateParent("Bench", MainWndProc, 0x00CA0000, RK_CENTRE, RK_CENTRE, 800, 600))
            return false;
        plat::SetActiveWindow(g_RKMainWindow);
        return true;
    }();
    return ready;
}

// The rack at rest again and the cue ball driven at its apex.
void Break()
{
    testsupport::RackBalls(1);
    for (BallState& b : g_Balls) {
        b.m_velocity = {0.0f, 0.0f, 0.0f};
        b.m_spin = {0.0f, 0.0f, 0.0f};
    }
    testsupport::StartBreak();
}

enum class Scene { kRest, kAiming, kRolling };

// One drawn frame of the scene (two loop iterations); frame counts from 0.
void Frame(testsupport::ScriptedMatch& match, Scene scene, int frame)
{
    if (scene == Scene::kAiming) {
        const Vec3 ball = g_Balls[kCueBall].m_position;
        const float angle = 0.3f + 0.002f * static_cast<float>(frame % 200);
        g_CueStick->aimPoint = {ball.x + 20.0f * std::cos(angle), ball.y + 20.0f * std::sin(angle), 1.0f};
        // As a new aim leaves it (the right click, the aiming keys).
        g_CueStick->state = kStrokeIdle;
    }
    match.RunFrames(1);
}

// close: the free camera close by the rack's apex instead of the preset.
void Run(benchmark::State& state, Scene scene, bool close = false)
{
    if (!MainWindowReady()) {
        state.SkipWithError("no main window");
        return;
    }
    testsupport::ScriptedMatch match(CLACKTON_GAME_DIR);
    if (!match.Ready()) {
        state.SkipWithError("no table or no common volume");
        return;
    }
    // The view a player aims from, rather than straight down.
    if (g_TableViewPresets.m_count > 1) {
        g_Camera->m_eye = g_TableViewPresets.m_presets[1].m_eye;
        g_Camera->LookAt(g_TableViewPresets.m_presets[1].m_target);
    }
    if (close) {
        const Vec3 apex = g_RackPositions[1];
        g_Camera->m_eye = {apex.x - 14.0f, apex.y - 3.0f, 7.0f};
        g_Camera->LookAt({apex.x + 3.0f, apex.y, 0.0f});
    }
    // The cue's picture, as the program's match start loads it.
    g_CueStick->LoadBitmap();
    // The mouse over the table, away from every control.
    match.Move(420, 260);
    match.RunFrames(2);
    if (scene == Scene::kRolling)
        Break();
    int frame = 0;
    for (; frame < kRunInFrames; ++frame)
        Frame(match, scene, frame);
    const std::uint64_t hash = match.m_screen.BackHash();

    std::int64_t moving = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (scene == Scene::kRolling && frame % kFramesPerBreak == 0) {
            state.PauseTiming();
            Break();
            state.ResumeTiming();
        }
        Frame(match, scene, frame++);
        ++frames;
        if (scene == Scene::kRolling)
            for (const BallState& b : g_Balls)
                moving += b.m_velocity.x != 0.0f || b.m_velocity.y != 0.0f ? 1 : 0;
        benchmark::ClobberMemory();
    }
    // Two loop iterations per drawn frame.
    state.counters["per_iteration"] = benchmark::Counter(
        static_cast<double>(2 * frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (scene == Scene::kRolling)
        state.counters["moving_balls"] = static_cast<double>(moving) / static_cast<double>(frames);
    char text[32];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, hash);
    state.SetLabel(text);
}

void BM_MatchAtRest(benchmark::State& state)
{
    Run(state, Scene::kRest);
}
BENCHMARK(BM_MatchAtRest)->Unit(benchmark::kMicrosecond);

void BM_MatchAiming(benchmark::State& state)
{
    Run(state, Scene::kAiming);
}
BENCHMARK(BM_MatchAiming)->Unit(benchmark::kMicrosecond);

void BM_MatchRolling(benchmark::State& state)
{
    Run(state, Scene::kRolling, state.range(0) != 0);
}
BENCHMARK(BM_MatchRolling)->ArgName("close")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

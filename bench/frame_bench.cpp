// A full frame of sprites as a match draws it, on both back-buffer formats:
// last frame's spans restored from the background, then every sprite drawn
// and marked; and the same after the spans ran out, when the whole
// background is restored. Each run is labelled with a hash of the back
// buffer, so an optimisation that changes the picture shows at once. The
// present of the frame joins the loop when the display has one.
//
// The game screen's HUD at rest: its controls closed, the mouse over the
// table, nothing passing over them: the per-frame cost of the screen's
// update and draw (with the restore and the present lists of the frame).
//
// Also the textured background pass of the built eight-ball table from each
// of its presets (drawn once per view, not per frame), labelled with a hash
// of the picture; and the frame while the player aims, the cue's picture
// built anew every frame by either renderer.
#include "game/app/frontendsetup.h"
#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/core/geometry.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// range(0): 1 for a 5-6-5 back buffer; range(1): 1 to run the spans out
// before each frame.
void BM_FrameOfSprites(benchmark::State& state)
{
    testsupport::MemoryScreen screen(state.range(0) != 0);
    testsupport::PaintBackground(screen);
    testsupport::SpriteScene scene;
    const bool runOut = state.range(1) != 0;
    int n = 0;
    for (auto _ : state) {
        if (runOut)
            for (int i = 0; i <= kDirtySpanPool; ++i)
                AddDirtySpan(0, 0, 0, 0, 1);
        scene.DrawFrame(n++);
        benchmark::ClobberMemory();
    }
    // The same frame every run, whatever the iteration count.
    scene.DrawFrame(0);
    char text[64];
    std::snprintf(
        text, sizeof text, "hash=%016" PRIx64 " sprites=%zu", screen.BackHash(), scene.DrawsPerFrame());
    state.SetLabel(text);
}
BENCHMARK(BM_FrameOfSprites)->ArgNames({"rgb565", "spansRanOut"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_HudAtRest(benchmark::State& state)
{
    static const bool mounted = [] {
        InstallFrontEnd();
        const std::string dir = plat::ToDosPath(CLACKTON_GAME_DIR);
        return RKMountVolume((dir + "\\volumes\\common.rkv").c_str(), 8) == 0;
    }();
    if (!mounted) {
        state.SkipWithError("no common volume");
        return;
    }
    testsupport::MemoryScreen screen(false);
    testsupport::PaintBackground(screen);
    InitDirtySpans();
    InitPresentSpans();
    GameConfig game;
    game.GameID = 1;
    g_CurrentGame = &game;
    g_MousePos = {400.0f, 300.0f};
    g_GameScreen = new GameScreen;
    g_GameScreen->m_quickTipsPending = 0;
    auto frame = [] {
        RestoreDirtySpans();
        g_GameScreen->Update();
        g_GameScreen->Draw();
    };
    frame();
    for (auto _ : state) {
        // A present starts the lists afresh; not the screen's cost.
        state.PauseTiming();
        InitPresentSpans();
        state.ResumeTiming();
        frame();
        benchmark::ClobberMemory();
    }
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, screen.BackHash());
    state.SetLabel(text);
    delete g_GameScreen;
    g_GameScreen = nullptr;
    g_CurrentGame = nullptr;
    FreeDirtySpans();
    FreePresentSpans();
}
BENCHMARK(BM_HudAtRest);

bool TableLoaded()
{
    static const bool loaded = [] {
        InitGameGlobals();
        // Without the program's front end the geometry reader cannot hand
        // the edges on; the rails are prepared here instead.
        return testsupport::LoadEightBallTable(CLACKTON_GAME_DIR) && PrepareRailGeometry();
    }();
    return loaded;
}

// range(0): the preset of the eight-ball table.
void BM_TexturedBackground(benchmark::State& state)
{
    const bool loaded = TableLoaded();
    g_Prefs.UseQuillsCode = 1;
    const auto preset = static_cast<std::uint32_t>(state.range(0));
    if (!loaded || preset >= g_TableViewPresets.m_count) {
        state.SkipWithError("no table, or no such preset");
        return;
    }
    std::vector<std::uint16_t> pixels(800 * 600, 0);
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(pixels.data(), 800, 16);
    Camera camera;
    camera.m_eye = g_TableViewPresets.m_presets[preset].m_eye;
    camera.LookAt(g_TableViewPresets.m_presets[preset].m_target);
    g_Camera = &camera;
    for (auto _ : state) {
        DrawBackground();
        benchmark::ClobberMemory();
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint16_t p : pixels)
        hash = (hash ^ p) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, hash);
    state.SetLabel(text);
    g_Camera = nullptr;
    g_TableBuffer = SurfaceView{};
}
BENCHMARK(BM_TexturedBackground)->ArgName("preset")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The frame while aiming from preset 1: last frame's spans restored, then
// the cue input with the aim turned a little every frame, so the cue's
// picture is built again each time. range(0): 1 for the textured renderer.
void BM_AimingFrame(benchmark::State& state)
{
    if (!TableLoaded() || g_TableViewPresets.m_count < 2) {
        state.SkipWithError("no table");
        return;
    }
    // The play screen hands the view its cue's picture, run alone too.
    InstallFrontEnd();
    g_Prefs.UseQuillsCode = state.range(0) != 0 ? 1 : 0;
    testsupport::RackBalls(7);
    testsupport::RunUntilRest(20000);
    testsupport::MemoryScreen screen(false);
    testsupport::PaintBackground(screen);
    InitDirtySpans();
    InitPresentSpans();
    Camera camera;
    camera.m_eye = g_TableViewPresets.m_presets[1].m_eye;
    camera.LookAt(g_TableViewPresets.m_presets[1].m_target);
    g_Camera = &camera;
    CueStick cue;
    cue.bitmap = new BallTexture;
    LoadTexture("cue0.bmp", *cue.bitmap);
    g_CueStick = &cue;
    const Vec3 ball = g_Balls[kCueBall].m_position;
    int n = 0;
    auto aimAt = [&](int frame) {
        const float angle = 0.3f + 0.002f * static_cast<float>(frame % 200);
        cue.aimPoint = {ball.x + 20.0f * std::cos(angle), ball.y + 20.0f * std::sin(angle), 1.0f};
        cue.state = kStrokeIdle;
        RestoreDirtySpans();
        HandleCueInput(&cue);
    };
    for (auto _ : state) {
        aimAt(n++);
        benchmark::ClobberMemory();
    }
    aimAt(0);
    aimAt(1);
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64 " cue=%d", screen.BackHash(),
        static_cast<int>(g_CueSprite.m_valid));
    state.SetLabel(text);
    g_CueStick = nullptr;
    g_CueSprite.Free();
    g_CueSprite.m_valid = 0;
    g_Camera = nullptr;
    FreePresentSpans();
    FreeDirtySpans();
}
BENCHMARK(BM_AimingFrame)->ArgName("textured")->DenseRange(0, 1);

} // namespace

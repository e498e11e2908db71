#include "game/app/gameloop.h"

#include "game/app/match.h"
#include "game/core/catalogue.h"
#include "game/core/logicclock.h"
#include "game/core/matchstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/path.h"
#include "rigkit/profile.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_query.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- clock

// Wall-clock time is a number the test sets; the clock reads nothing else.
class ClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::SetClockSourceForTest([this] { return m_now; });
        ClearLogicClock();
        SetAnyBallMovingForTest(false);
        ResetPhysicsFramesRunForTest();
    }
    void TearDown() override
    {
        plat::SetClockSourceForTest({});
        ClearAnyBallMovingForTest();
        ClearLogicClock();
    }

    std::uint32_t m_now = 1000;
};

enum class ClockAct { kUpdate, kResync };

// One step: the wall clock moves on, the test sets what the step names, the
// clock acts, then the physics runs what is pending (unless told not to).
struct ClockStep {
    std::uint32_t advanceMs = 0;
    ClockAct act = ClockAct::kUpdate;
    std::uint32_t allowance = 0; // pause allowance set before the step
    bool fastForward = false; // asked for before the step
    bool ballsMoving = false;
    bool runPhysics = true;
    // Expected after the act.
    std::uint32_t gameTime = 0;
    std::uint32_t pending = 0;
    std::int64_t shown = -1; // -1: the same as pending
    bool fastForwardAfter = false;
};

struct ClockCase {
    const char* name;
    std::uint32_t start = 1000;
    std::int32_t maxLogicFrames = kDefaultMaxLogicFrames;
    std::vector<ClockStep> steps;
};

class ClockTable : public ClockTest, public testing::WithParamInterface<ClockCase> { };

TEST_P(ClockTable, StepsGiveTimeAndFrames)
{
    const ClockCase& c = GetParam();
    m_now = c.start;
    ResetLogicClock();
    g_LogicClock.MaxLogicFrames = c.maxLogicFrames;
    int index = 0;
    for (const ClockStep& s : c.steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        m_now += s.advanceMs;
        if (s.allowance)
            g_LogicClock.m_pauseAllowance = s.allowance;
        if (s.fastForward)
            g_LogicClock.m_fastForward = 1;
        SetAnyBallMovingForTest(s.ballsMoving);
        if (s.act == ClockAct::kUpdate)
            UpdateLogicClock();
        else
            ResyncLogicClock();

        EXPECT_EQ(g_LogicClock.m_gameTime, s.gameTime);
        EXPECT_EQ(g_LogicClock.m_pendingFrames, s.pending);
        EXPECT_EQ(g_LogicClock.m_framesAccounted, s.gameTime / 8);
        EXPECT_EQ(g_LogicClock.m_pauseAllowance, 0u);
        EXPECT_EQ(g_LogicClock.m_fastForward != 0, s.fastForwardAfter);
        if (s.act == ClockAct::kUpdate) {
            EXPECT_EQ(g_LogicClock.m_framesShown, s.shown < 0 ? s.pending : s.shown);
        }
        EXPECT_EQ(g_LogicClock.m_lastTick, m_now);

        if (s.runPhysics) {
            ResetPhysicsFramesRunForTest();
            StepPhysics();
            EXPECT_EQ(PhysicsFramesRunForTest(), s.pending);
            EXPECT_EQ(g_LogicClock.m_pendingFrames, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTable,
    testing::Values(ClockCase{.name = "Stall10s_DropsTheBacklogKeepsTheTime",
                        .steps = {{.advanceMs = 10000, .gameTime = 10000, .pending = 0, .shown = 1250},
                            {.advanceMs = 8, .gameTime = 10008, .pending = 1}}},
        ClockCase{.name = "BacklogAtTheLimit_Runs",
            .steps = {{.advanceMs = 8000, .gameTime = 8000, .pending = 1000}}},
        ClockCase{.name = "BacklogOverTheLimit_Dropped",
            .steps = {{.advanceMs = 8008, .gameTime = 8008, .pending = 0, .shown = 1001}}},
        ClockCase{.name = "PartFrame_WaitsForTheBoundary",
            .steps
            = {{.advanceMs = 7, .gameTime = 7, .pending = 0}, {.advanceMs = 1, .gameTime = 8, .pending = 1},
                {.advanceMs = 15, .gameTime = 23, .pending = 1}}},
        ClockCase{.name = "FastForwardMoving_FourFramesPer8ms",
            .steps = {{.advanceMs = 8, .gameTime = 8, .pending = 1},
                {.advanceMs = 10,
                    .fastForward = true,
                    .ballsMoving = true,
                    .gameTime = 18,
                    .pending = 4,
                    .fastForwardAfter = true},
                {.advanceMs = 6, .ballsMoving = true, .gameTime = 24, .pending = 4, .fastForwardAfter = true},
                {.advanceMs = 8, .gameTime = 32, .pending = 1}}},
        ClockCase{.name = "FastForwardBallsStill_ClearsAndRunsPlain",
            .steps = {{.advanceMs = 16, .fastForward = true, .gameTime = 16, .pending = 2}}},
        ClockCase{.name = "FastForward_NeverDropsTheBacklog",
            .steps = {{.advanceMs = 10000,
                .fastForward = true,
                .ballsMoving = true,
                .gameTime = 10000,
                .pending = 5000,
                .fastForwardAfter = true}}},
        ClockCase{.name = "MaxLogicFramesZero_RunsNoPhysics",
            .maxLogicFrames = 0,
            .steps = {{.advanceMs = 8, .gameTime = 8, .pending = 0, .shown = 1},
                {.advanceMs = 100, .gameTime = 108, .pending = 0, .shown = 12},
                {.advanceMs = 8,
                    .fastForward = true,
                    .ballsMoving = true,
                    .gameTime = 116,
                    .pending = 4,
                    .fastForwardAfter = true}}},
        ClockCase{.name = "PauseAllowance_SubtractedOnce",
            .steps = {{.advanceMs = 20, .allowance = 5, .gameTime = 15, .pending = 1},
                {.advanceMs = 20, .gameTime = 35, .pending = 3}}},
        ClockCase{.name = "PauseAllowanceOverElapsed_TimeStands",
            .steps = {{.advanceMs = 10, .allowance = 50, .gameTime = 0, .pending = 0},
                {.advanceMs = 10, .gameTime = 10, .pending = 1}}},
        ClockCase{.name = "Resync_DropsTheBacklogKeepsTheTime",
            .steps = {{.advanceMs = 20, .runPhysics = false, .gameTime = 20, .pending = 2},
                {.advanceMs = 12, .act = ClockAct::kResync, .gameTime = 20, .pending = 0},
                {.advanceMs = 8, .gameTime = 28, .pending = 1}}},
        ClockCase{.name = "WallClockWraps_TimeRunsOn",
            .start = 0xFFFFFFF0u,
            .steps = {{.advanceMs = 0x20, .gameTime = 0x20, .pending = 4}}}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// The reset restarts everything the previous match left, the allowance
// included.
TEST_F(ClockTest, Reset_StartsAtZeroFromNow)
{
    g_LogicClock.m_gameTime = 5000;
    g_LogicClock.m_framesAccounted = 625;
    g_LogicClock.m_pendingFrames = 3;
    g_LogicClock.m_fastForward = 1;
    g_LogicClock.m_pauseAllowance = 400;
    m_now = 77777;
    ResetLogicClock();
    EXPECT_EQ(g_LogicClock.m_gameTime, 0u);
    EXPECT_EQ(g_LogicClock.m_framesAccounted, 0u);
    EXPECT_EQ(g_LogicClock.m_pendingFrames, 0u);
    EXPECT_EQ(g_LogicClock.m_fastForward, 0);
    EXPECT_EQ(g_LogicClock.m_pauseAllowance, 0u);
    EXPECT_EQ(g_LogicClock.m_lastTick, 77777u);
    EXPECT_EQ(g_LogicClock.MaxLogicFrames, kDefaultMaxLogicFrames);
    m_now += 8;
    UpdateLogicClock();
    EXPECT_EQ(g_LogicClock.m_gameTime, 8u);
}

// The backlog limit comes from the preference store.
class ClockPrefs : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        plat::SetProgramHostDir(m_program.Path());
        plat::ResetSettingsStore();
        RKIniForget();
        Prefs{}.Load();
    }
    void TearDown() override
    {
        Prefs{}.Save();
        plat::SetProgramHostDir("");
        RKIniForget();
        plat::ResetSettingsStore();
        ClockTest::TearDown();
    }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_program;
};

TEST_F(ClockPrefs, MaxLogicFramesZero_ReadAtResetAndNoPhysicsRuns)
{
    WritePrefInt("MaxLogicFrames", 0);
    ResetLogicClock();
    EXPECT_EQ(g_LogicClock.MaxLogicFrames, 0);
    for (int i = 0; i < 3; ++i) {
        m_now += 9;
        UpdateLogicClock();
        StepPhysics();
    }
    EXPECT_EQ(PhysicsFramesRunForTest(), 0u);
    EXPECT_EQ(g_LogicClock.m_gameTime, 27u);
}

// ---------------------------------------------------------------- frame rate

class FrameRate : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        const std::string volume = plat::ToDosPath(std::string(CLACKTON_GAME_DIR) + "/volumes/common.rkv");
        ASSERT_EQ(RKMountVolume(volume.c_str(), kCommonVolume), 0);
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        g_FrameRateDisplay = FrameRateDisplay{};
        m_showFrameRate = g_Prefs.ShowFrameRate;
        g_GameScreen = &m_screen;
        g_PopupOpen = 0;
        g_PopupPage = 0;
    }
    void TearDown() override
    {
        g_GameScreen = nullptr;
        g_PopupOpen = 0;
        g_PopupPage = 0;
        g_Prefs.ShowFrameRate = m_showFrameRate;
        g_FrameRateDisplay = FrameRateDisplay{};
        FreeGameFonts();
        RKUnmountVolumes(kCommonVolume);
        ClockTest::TearDown();
    }

    // Draws one frame at the given wall-clock time into a cleared screen.
    void DrawAt(std::uint32_t now)
    {
        m_now = now;
        m_back.FillBack(0);
        DrawFrameRate();
    }
    static std::string Line(int fps, int pending)
    {
        return "(fps " + std::to_string(fps) + ":lf " + std::to_string(pending) + ")\n" + GetVersionString();
    }
    // The screen as the line would leave it in the frame-rate grey at (x, y).
    // It draws over the screen, so the frame drawn is read first.
    std::uint64_t Expected(const std::string& line, int x, int y)
    {
        m_back.FillBack(0);
        const RgbColour kept = g_SpriteTint;
        g_SpriteTint = kGrey;
        DrawTextAt(x, y, kBlendNormal, 1, "%s", line.c_str());
        g_SpriteTint = kept;
        return m_back.BackHash();
    }
    std::uint64_t Drawn() { return m_back.BackHash(); }

    static constexpr std::uint32_t kCommonVolume = 8;
    static constexpr RgbColour kGrey{155, 155, 155};
    std::uint8_t m_showFrameRate = 0;
    GameScreen m_screen;
    testsupport::MemoryScreen m_back{true};
};

TEST_F(FrameRate, Off_KeepsNoCountAndDrawsNothing)
{
    g_Prefs.ShowFrameRate = 0;
    const std::uint64_t blank = Drawn();
    for (std::uint32_t t = 1000; t < 5000; t += 100)
        DrawAt(t);
    EXPECT_EQ(g_FrameRateDisplay.m_frameCount, 0u);
    EXPECT_EQ(g_FrameRateDisplay.m_lastTime, 0u);
    EXPECT_EQ(Drawn(), blank);
}

// Switched on mid-run, the first measurement spans all the time before, so
// the line reads 0 until a full second of counted frames has passed.
TEST_F(FrameRate, TurnedOn_ShowsZeroUntilAFullSecondPassed)
{
    g_Prefs.ShowFrameRate = 0;
    DrawAt(20000);
    g_Prefs.ShowFrameRate = 1;
    g_LogicClock.m_framesShown = 3;
    DrawAt(30000);
    {
        const std::uint64_t drawn = Drawn();
        EXPECT_EQ(drawn, Expected(Line(0, 3), 710, 440));
    }
    // 50 frames 20 ms apart: the last lands exactly one second later, which is
    // not yet over the second.
    for (std::uint32_t i = 1; i <= 50; ++i)
        DrawAt(30000 + i * 20);
    {
        const std::uint64_t drawn = Drawn();
        EXPECT_EQ(drawn, Expected(Line(0, 3), 710, 440));
    }
    DrawAt(31001);
    const std::uint64_t drawn = Drawn();
    EXPECT_EQ(drawn, Expected(Line(50, 3), 710, 440)) << "51 frames in 1001 ms";
    EXPECT_NE(drawn, Expected(Line(0, 3), 710, 440));
    EXPECT_EQ(g_FrameRateDisplay.m_frameCount, 52u);
}

TEST_F(FrameRate, On_DrawsGreyTextInFontOneAtTheCorner)
{
    g_Prefs.ShowFrameRate = 1;
    // Made current before every draw, whatever other text set meanwhile.
    g_SpriteTint = RgbColour{1, 2, 3};
    DrawAt(5000);
    int grey = 0;
    int outside = 0;
    constexpr std::uint16_t kGrey565 = (155 >> 3) << 11 | (155 >> 2) << 5 | (155 >> 3);
    for (int y = 0; y < testsupport::kScreenHeight; ++y)
        for (int x = 0; x < testsupport::kScreenWidth; ++x) {
            const std::uint16_t p = m_back.Back(x, y);
            grey += p == kGrey565;
            outside += p != 0 && (x < 710 || y < 440 || y > 480);
        }
    EXPECT_GT(grey, 20) << "the glyphs' solid pixels take the grey";
    EXPECT_EQ(outside, 0);
    const std::uint64_t drawn = Drawn();
    EXPECT_EQ(drawn, Expected(Line(0, 0), 710, 440));
}

// The count runs on even while nothing may be drawn; an open popup or panel
// page moves the line to the top left.
TEST_F(FrameRate, GameScreenState_DecidesWhereOrWhetherToDraw)
{
    g_Prefs.ShowFrameRate = 1;
    const std::uint64_t blank = Drawn();
    g_GameScreen = nullptr;
    DrawAt(5000);
    EXPECT_EQ(Drawn(), blank);
    g_GameScreen = &m_screen;
    m_screen.m_hover = kGameScreenHidden;
    DrawAt(5010);
    EXPECT_EQ(Drawn(), blank);
    EXPECT_EQ(g_FrameRateDisplay.m_frameCount, 2u);

    m_screen.m_hover = 0;
    g_PopupOpen = 1;
    DrawAt(5020);
    {
        const std::uint64_t drawn = Drawn();
        EXPECT_EQ(drawn, Expected(Line(0, 0), 5, 0));
    }
    g_PopupOpen = 0;
    g_PopupPage = 2;
    DrawAt(5030);
    {
        const std::uint64_t drawn = Drawn();
        EXPECT_EQ(drawn, Expected(Line(0, 0), 5, 0));
    }
    g_PopupPage = 0;
    DrawAt(6030);
    const std::uint64_t drawn = Drawn();
    EXPECT_EQ(drawn, Expected(Line(3, 0), 710, 440)) << "4 frames in 1030 ms, rounded down";
}

// ---------------------------------------------------------------- loop

// How a test match ends.
enum class LoopEnd {
    kSetUpEnds, // the set-up already left the in-match state
    kAppState, // a present sets the application state
    kQuit, // a present posts the quit message
};

struct LoopCase {
    const char* name;
    LoopEnd end;
    int stopAtPresent; // the present that ends the match (not for kSetUpEnds)
    int iterations; // loop iterations run
    int frames; // frames drawn
    bool network = false;
};

int s_presents = 0;
LoopEnd s_end = LoopEnd::kAppState;
int s_stopAt = 0;

// The loop's back buffer and background: each frame draws one pixel on its
// own row and records it, and the next frame must have restored it.
constexpr std::uint16_t kBackground = 0x1234;
constexpr std::uint16_t kDrawn = 0x7FFF;
std::vector<std::uint16_t> s_backBuffer;
std::vector<std::uint16_t> s_background;
int s_restored = 0;
// Whole-screen presents: the frame after a full redraw of the table.
int s_redraws = 0;

void BindMemoryViews()
{
    s_backBuffer.assign(800 * 600, 0);
    s_background.assign(800 * 600, kBackground);
    g_RenderTarget.m_kind = kViewMemory;
    g_RenderTarget.AttachMemory(s_backBuffer.data(), 800, 16);
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(s_background.data(), 800, 16);
    g_RenderPitch = 800;
    g_TablePitch = 800;
}

void DrawMarkOnRow(int row)
{
    s_backBuffer[static_cast<std::size_t>(row) * 800] = kDrawn;
    AddDirtySpan(0, 0, row, 0, row + 1);
}

void CountingPresent(std::uint8_t whole)
{
    EXPECT_EQ(whole, 1);
    // The redraw presents nothing of its own: the frame that drew the balls
    // on it shows the whole screen.
    if (g_PresentWholeFrame) {
        g_PresentWholeFrame = 0;
        ++s_redraws;
    }
    const std::size_t at = static_cast<std::size_t>(s_presents) * 800;
    if (s_backBuffer[at] == s_background[at])
        ++s_restored;
    DrawMarkOnRow(s_presents + 1);
    if (++s_presents != s_stopAt)
        return;
    if (s_end == LoopEnd::kAppState)
        g_AppState = kAppStateQuit;
    else
        plat::PostQuitMessage(9);
}

class GameLoop : public testsupport::RigkitWindowTest, public testing::WithParamInterface<LoopCase> {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        // A program folder with the eight-ball game, as the match set-up
        // finds it.
        testsupport::InstallEightBall(CLACKTON_GAME_DIR, m_dir.Path());
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
        RKSetCurrentDir(g_RKProgramDir);
        LoadGameCatalogue();
        g_SelectedGameId = static_cast<std::uint8_t>(FindGameByName("stripesolid"));
        ASSERT_NE(g_SelectedGameId, 0);
        ASSERT_NE(CreateMain(), nullptr);
        plat::SetActiveWindow(g_RKMainWindow);
        s_presents = 0;
        g_PresentFrame = CountingPresent;
        g_InGame = false;
        ResetUpdateMatchCallsForTest();
        g_FrameRateDisplay = FrameRateDisplay{};
        ResetNetCallsForTest();
    }
    void TearDown() override
    {
        g_NetworkMode = 0;
        FreeCamera();
        SetStartGameHookForTest({});
        g_PresentFrame = PresentNothing;
        g_RenderTarget = SurfaceView{};
        g_TableBuffer = SurfaceView{};
        g_AppState = kAppStateMainMenu;
        g_InGame = false;
        FreeGameCatalogue();
        RigkitWindowTest::TearDown();
    }

    testsupport::TempDir m_dir;
};

TEST_P(GameLoop, RunsUntilTheMatchEnds_ThenTearsItDown)
{
    const LoopCase& c = GetParam();
    s_end = c.end;
    s_stopAt = c.stopAtPresent;
    bool inGameAfterSetUp = false;
    SetStartGameHookForTest([&] {
        inGameAfterSetUp = g_InGame;
        if (c.end == LoopEnd::kSetUpEnds)
            g_AppState = kAppStateMainMenu;
        // Only the loop is counted: not the set-up's drawing, nor the first
        // rack's change of view.
        g_Match.m_state = 0;
        // A quick tip would be a panel with frames of its own.
        if (g_GameScreen)
            g_GameScreen->m_quickTipsPending = 0;
        // The display's set-up chose its own present; the loop's frames
        // are counted instead.
        g_PresentFrame = CountingPresent;
        g_PresentWholeFrame = 0;
        s_presents = 0;
        s_redraws = 0;
        testsupport::ScopedBallsDrawnCount::Reinstall();
        testsupport::ScopedBallsDrawnCount::Reset();
        // The ball pass draws through the table view's camera.
        if (!g_Camera)
            g_Camera = new Camera;
        BindMemoryViews();
        InitDirtySpans();
        s_restored = 0;
        DrawMarkOnRow(0);
    });
    // Whatever screen asked for the match, the loop starts in the match.
    g_AppState = kAppStatePlayMatch;
    g_NetworkMode = c.network ? 1 : 0;

    const testsupport::ScopedBallsDrawnCount ballsDrawn;
    RunGameLoop();

    EXPECT_TRUE(inGameAfterSetUp);
    EXPECT_FALSE(g_InGame) << "the match is torn down however it ended";
    EXPECT_EQ(UpdateMatchCallsForTest(), c.iterations);
    EXPECT_EQ(s_presents, c.frames);
    EXPECT_EQ(s_restored, c.frames) << "each frame restores what the one before drew";
    EXPECT_EQ(ballsDrawn.Count(), c.frames);
    EXPECT_EQ(s_redraws, c.frames > 0 ? 1 : 0) << "only the first frame shows the whole screen";
    EXPECT_EQ(NetCallsForTest().updateNetGame, c.network ? c.iterations : 0);
    switch (c.end) {
    case LoopEnd::kSetUpEnds:
        EXPECT_EQ(g_AppState, kAppStateMainMenu);
        break;
    case LoopEnd::kAppState:
        EXPECT_EQ(g_AppState, kAppStateQuit);
        break;
    case LoopEnd::kQuit:
        EXPECT_EQ(g_AppState, kAppStateInMatch);
        EXPECT_EQ(g_RKExitCode, 9);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GameLoop,
    testing::Values(LoopCase{"SetUpEndsTheMatch_SkipsTheLoop", LoopEnd::kSetUpEnds, 0, 0, 0},
        // Frames are drawn on iterations 1, 3 and 5; the state is seen at the
        // end of the fifth.
        LoopCase{"AppStateSet_LeavesAfterThatIteration", LoopEnd::kAppState, 3, 5, 3},
        LoopCase{"AppStateSetOnFirstFrame_LeavesAtOnce", LoopEnd::kAppState, 1, 1, 1},
        // Posted during iteration 3; the pump of iteration 4 takes it.
        LoopCase{"QuitMessage_LeavesAtTheNextPump", LoopEnd::kQuit, 2, 3, 2},
        LoopCase{"NetworkMatch_UpdatesTheNetworkEachIteration", LoopEnd::kAppState, 2, 3, 2, true}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- mouse

class MouseLoop : public testsupport::RigkitWindowTest { };

TEST_F(MouseLoop, ReadMousePosition_IsInClientCoordinates)
{
    g_MousePos = MousePosition{-1.0f, -1.0f};
    ReadMousePosition();
    EXPECT_EQ(g_MousePos.x, -1.0f) << "no main window: unchanged";
    ASSERT_NE(CreateMain(), nullptr);
    plat::Point origin;
    ASSERT_TRUE(plat::ClientToScreen(g_RKMainWindow, &origin));
    ASSERT_TRUE(plat::SetCursorPos(origin.x + 123, origin.y + 45));
    ReadMousePosition();
    EXPECT_EQ(g_MousePos.x, 123.0f);
    EXPECT_EQ(g_MousePos.y, 45.0f);
    g_MousePos = MousePosition{};
}

} // namespace

// The play screen's aids and inputs in a practice rack played through the
// main window's procedure: the shot guide's ghost ball and dotted lines,
// aiming by dragging the cue or the ghost; carrying balls with Shift, the
// cue ball in hand, naming the target ball; and the game keyboard.
#include "game/app/mainwnd.h"
#include "game/core/balls.h"
#include "game/core/history.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/vecmath.h"
#include "game/netplay/netplay.h"
#include "game/play/ballhandling.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/popuppages.h"
#include "game/play/popups.h"
#include "game/play/shotguide.h"
#include "game/shell/shell.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/keys.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/scripted_match.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using plat::MouseButton;

// Host usage codes of the keys the tests press.
constexpr int kUsageTab = 43;
constexpr int kUsageEscape = 41;
constexpr int kUsageF1 = 58;
constexpr int kUsageF2 = 59;
constexpr int kUsageDelete = 76;
constexpr int kUsageEnd = 77;
constexpr int kUsageDown = 81;
constexpr int kUsageUp = 82;
constexpr int kUsageLeftCtrl = 224;
constexpr int kUsageLeftShift = 225;

// Present spans the sprite put there since the lists were last started.
int SpansOf(const Sprite* owner)
{
    int n = 0;
    for (const PresentSpan* row : g_PresentRows)
        for (const PresentSpan* s = row; s; s = s->next)
            n += s->owner == owner ? 1 : 0;
    return n;
}

void Press(testsupport::ScriptedMatch& match, int usage)
{
    match.Key(usage, true);
    match.Key(usage, false);
}

class PlayInput : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        g_Prefs = Prefs{};
        g_NetworkMode = 0;
        m_turnID = 0;
        g_ChatScroll = 0;
        g_AppState = kAppStateInMatch;
        ClearAnyBallMovingForTest();
        ResetShellForTest();
        ResetBallHandling();
        ASSERT_NE(CreateMain(MainWndProc), nullptr);
        plat::SetActiveWindow(g_RKMainWindow);
        m_match = std::make_unique<testsupport::ScriptedMatch>(CLACKTON_GAME_DIR);
        ASSERT_TRUE(m_match->Ready());
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        m_match.reset();
        g_NetworkMode = 0;
        m_turnID = 0;
        g_ChatScroll = 0;
        g_AppState = kAppStateMainMenu;
        g_PopupOpen = 0;
        g_LogicClock.m_fastForward = 0;
        ResetShellForTest();
        ResetBallHandling();
        RigkitWindowTest::TearDown();
    }

    GameScreen& Screen() { return *g_GameScreen; }

    // Only the listed object balls stay on the table.
    static void OnlyBalls(std::initializer_list<int> balls)
    {
        for (int i = 1; i < kBallCount; ++i)
            g_Balls[i].m_onTable = 0;
        for (int i : balls)
            g_Balls[i].m_onTable = 1;
    }

    // The aim (and the table) changed: one frame works the guide out again.
    void Aim(Vec3 at)
    {
        g_CueStick->aimPoint = at;
        g_ShotGuideDirty = 1;
        m_match->RunFrames(1);
    }

    // The dots the guide draws now, on fresh present lists.
    int GuideDots()
    {
        InitPresentSpans();
        Screen().DrawShotGuide();
        return SpansOf(&Screen().m_dotSprite) / 5; // one span per row of a dot
    }

    void MoveOnto(const BallState& ball, int dx = 0)
    {
        m_match->Move(FloatToInt(ball.m_screenCentre.x) + dx, FloatToInt(ball.m_screenCentre.y));
    }

    std::unique_ptr<testsupport::ScriptedMatch> m_match;
};

// ---- shot guide -------------------------------------------------------------

struct ModeCase {
    std::int32_t mode;
    bool ballFound;
    int dots;
};

class GuideModes : public PlayInput, public testing::WithParamInterface<ModeCase> { };

// Aimed straight at a ball 30 units ahead (the cue ball stands at x -22,
// the object ball at 8): in every mode the ghost touches it. The mode sets
// the lines' reach: mode 2 (10 units) and mode 1 (25; also 7, which plays
// as 1) draw only the line to the ghost, of 4 and 6 dots; mode 0 reaches the
// ball: 8 dots to the ghost, 8 along the ball's way and, hit full, none for
// the cue ball's deflection.
TEST_P(GuideModes, GhostTouchesTheBallTheModeSetsTheLines)
{
    const ModeCase& c = GetParam();
    g_Prefs.GamePlayMode = c.mode;
    OnlyBalls({1});
    g_Balls[1].m_position = {8.0f, 0.0f, 1.0f};
    Aim(g_Balls[1].m_position);
    // The contact is found in steps of 0.05 back along the line.
    EXPECT_NEAR(g_GhostBall.m_position.x, 6.0f, 0.05f);
    EXPECT_LE(g_GhostBall.m_position.x, 6.0f);
    EXPECT_NEAR(g_GhostBall.m_position.y, 0.0f, 1e-3f);
    EXPECT_EQ(g_GhostBall.m_position.z, 1.0f);
    EXPECT_EQ(Screen().m_firstBallOnPath, c.ballFound ? &g_Balls[1] : nullptr);
    EXPECT_EQ(GuideDots(), c.dots);
}

INSTANTIATE_TEST_SUITE_P(PlayInput, GuideModes,
    testing::Values(ModeCase{2, false, 4}, ModeCase{1, false, 6}, ModeCase{7, false, 6},
        ModeCase{-1, false, 6}, ModeCase{0, true, 16}),
    [](const testing::TestParamInfo<ModeCase>& info) {
        const std::int32_t m = info.param.mode;
        return (m < 0 ? "ModeMinus" + std::to_string(-m) : "Mode" + std::to_string(m)) + "_"
            + std::to_string(info.param.dots) + "Dots";
    });

// The ghost stands where the cue ball meets the ball, however far the ball
// lies and wherever along the line the aim point is: on the ball's centre
// (a new rack aims there), 10 units out (every shot leaves the aim so),
// 10 units out a unit to the side of the ball (a cut), or where a right
// click on the ball put it. In the new player's mode (1) a ball within 25
// units gets its lines; the one at 40 gets none, yet its ghost touches it.
TEST_F(PlayInput, Ghost_TouchesTheBallAt5_20And40UnitsWhereverTheAimPointLies)
{
    OnlyBalls({1});
    BallState& ball = g_Balls[1];
    const Vec3 cue = g_Balls[kCueBall].m_position;
    // Up the table and a little across it, clear of the pockets.
    const Vec3 along = Normalize3({0.96f, 0.28f, 0.0f});
    const Vec3 side{-along.y, along.x, 0.0f};
    enum class AimWay { OnTheBall, TenUnitsOut, TenUnitsOutACut, RightClick };
    for (const float distance : {5.0f, 20.0f, 40.0f}) {
        ball.m_position = Add3(cue, Scale3(along, distance));
        for (const AimWay way :
            {AimWay::OnTheBall, AimWay::TenUnitsOut, AimWay::TenUnitsOutACut, AimWay::RightClick}) {
            const std::string what = "ball " + std::to_string(distance) + " units off, aim way "
                + std::to_string(static_cast<int>(way));
            if (way == AimWay::RightClick) {
                m_match->RunFrames(1); // the ball pass places the ball on the screen
                MoveOnto(ball);
                m_match->RunFrames(1);
                ASSERT_EQ(Screen().m_hover, 0u) << what;
                m_match->Click(MouseButton::Right);
                m_match->RunFrames(1);
            } else {
                const Vec3 toward = way == AimWay::OnTheBall
                    ? ball.m_position
                    : Add3(cue,
                        Scale3(
                            Normalize3(Sub3(
                                Add3(ball.m_position, way == AimWay::TenUnitsOutACut ? side : Vec3{}), cue)),
                            10.0f));
                Aim(toward);
            }
            const Vec3 g = g_GhostBall.m_position;
            const float gap = std::sqrt(LengthSq3(Sub3(g, ball.m_position)));
            // Found in steps of 0.05 back along the line from the overlap.
            EXPECT_GE(gap, 2.0f - 1e-4f) << what;
            EXPECT_LT(gap, 2.05f) << what;
            // On the aim line, beyond the cue ball: the path's far end is the
            // cushion trace's, which may stand a trace step (0.1) off the line.
            const Vec3 aim = Sub3(g_CueStick->aimPoint, cue);
            const Vec3 toGhost = Sub3(g, cue);
            EXPECT_GT(Dot3(aim, toGhost), 0.0f) << what;
            EXPECT_LT(std::fabs(aim.x * toGhost.y - aim.y * toGhost.x) / std::sqrt(LengthSq3(aim)), 0.06f)
                << what;
            EXPECT_EQ(Screen().m_firstBallOnPath, distance < 25.0f ? &ball : nullptr) << what;
        }
    }
}

// With no ball in the way the ghost stands against the cushion the cue ball
// would reach, however near the aim point.
TEST_F(PlayInput, Ghost_WithNoBallInTheWayStandsAtTheCushion)
{
    OnlyBalls({});
    const Vec3 cue = g_Balls[kCueBall].m_position;
    Aim({cue.x + 10.0f, cue.y, 1.0f});
    Vec3 end;
    ASSERT_TRUE(CushionBetween(cue, {cue.x + 200.0f, cue.y, 1.0f}, end));
    EXPECT_NEAR(g_GhostBall.m_position.x, end.x, 1e-4f);
    EXPECT_NEAR(g_GhostBall.m_position.y, end.y, 1e-4f);
    EXPECT_GT(g_GhostBall.m_position.x, 30.0f);
    EXPECT_EQ(Screen().m_firstBallOnPath, nullptr);
}

TEST_F(PlayInput, Guide_CutShotDrawsTheDeflectionAimOnTheCueBallDrawsNothing)
{
    g_Prefs.GamePlayMode = 0;
    OnlyBalls({1});
    g_Balls[1].m_position = {8.0f, 1.2f, 1.0f};
    Aim({8.0f, 0.0f, 1.0f});
    ASSERT_EQ(Screen().m_firstBallOnPath, &g_Balls[1]);
    EXPECT_GT(GuideDots(), 16);

    Aim(g_Balls[kCueBall].m_position);
    EXPECT_EQ(Screen().m_firstBallOnPath, nullptr);
    EXPECT_EQ(GuideDots(), 0);
}

TEST_F(PlayInput, Guide_OffKeepsTheBreathingGhost)
{
    for (std::uint8_t on : {1, 0}) {
        g_Prefs.ShotGuide = on;
        InitPresentSpans();
        Screen().UpdateAim();
        EXPECT_GT(SpansOf(&Screen().m_ghostBallSprite), 0) << int(on);
        EXPECT_EQ(SpansOf(&Screen().m_dotSprite) > 0, on != 0);
    }
}

TEST(ShotGuideTiming, GhostBreathesAndDotsCycleTheRamp)
{
    EXPECT_FLOAT_EQ(GhostBallFactor(0), 0.65f);
    EXPECT_FLOAT_EQ(GhostBallFactor(1024), 0.15f);
    EXPECT_FLOAT_EQ(GhostBallFactor(2048 * 5 + 1024), 0.15f);
    // Phase 3 from 492 ms: dot 0 lies below the phase and wraps to 13.
    EXPECT_EQ(GuideDotRampIndex(0, 492), 13u);
    EXPECT_EQ(GuideDotRampIndex(5, 492), 2u);
    EXPECT_EQ(GuideDotRampIndex(0, 0), 0u);
    // At a whole 2048 ms a dot is its ramp entry; half way it is half the
    // next: phase 6 at 1024 ms gives entries 10 and 11.
    const RgbColour first = GuideDotColour(0, 0);
    EXPECT_EQ(first.red, 155);
    EXPECT_EQ(first.green, 235);
    EXPECT_EQ(first.blue, 255);
    const RgbColour half = GuideDotColour(0, 1024);
    EXPECT_EQ(half.red, 246);
    EXPECT_EQ(half.green, 166);
    EXPECT_EQ(half.blue, 0);
    EXPECT_EQ(&GuidePlayModeOf(3), &GuidePlayModeOf(1));
}

TEST_F(PlayInput, DragGhost_SetsTheAimEachFrameUnmovedCueDragChangesNothing)
{
    MoveOnto(g_GhostBall);
    m_match->RunFrames(1);
    ASSERT_NE(Screen().m_hover & kHoverGhostBall, 0u);
    m_match->Press(MouseButton::Left);
    for (const auto& [x, y] : {std::pair{400, 320}, std::pair{415, 335}}) {
        m_match->Move(x, y);
        m_match->RunFrames(1);
        Vec3 p;
        ASSERT_TRUE(g_Camera->Unproject(static_cast<float>(x), static_cast<float>(y), &p));
        EXPECT_EQ(g_CueStick->aimPoint.x, p.x);
        EXPECT_EQ(g_CueStick->aimPoint.y, p.y);
        EXPECT_NE(Screen().m_hover & kHoverGhostBall, 0u);
    }
    m_match->Release(MouseButton::Left);
    // The cue's texture, as the match start loads it.
    g_CueStick->LoadBitmap();
    m_match->RunFrames(2);

    // A pixel of the cue's picture, half way along it.
    ASSERT_TRUE(g_CueSprite.m_valid);
    std::vector<std::pair<int, int>> pixels;
    ForEachSpriteRun(g_CueSprite.GetFrame(0), [&](const SpriteRun& run) {
        pixels.emplace_back(g_CueSprite.m_x + (run.x0 + run.x1) / 2, g_CueSprite.m_y + run.row);
    });
    ASSERT_FALSE(pixels.empty());
    const auto [cx, cy] = pixels[pixels.size() / 2];
    m_match->Move(cx, cy);
    m_match->RunFrames(1);
    ASSERT_NE(Screen().m_hover & kHoverCue, 0u);
    g_AimDragMouse[0] = static_cast<float>(cx);
    g_AimDragMouse[1] = static_cast<float>(cy);
    const Vec3 before = g_CueStick->aimPoint;
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(3);
    EXPECT_EQ(g_CueStick->aimPoint.x, before.x);
    EXPECT_EQ(g_CueStick->aimPoint.y, before.y);
    // Moved: the cue points away from the pointer through the cue ball.
    m_match->Move(cx + 20, cy);
    m_match->RunFrames(1);
    Vec3 p;
    ASSERT_TRUE(g_Camera->Unproject(static_cast<float>(cx + 20), static_cast<float>(cy), &p));
    const Vec3 ball = g_Balls[kCueBall].m_position;
    const Vec3 toAim = Sub3(g_CueStick->aimPoint, ball);
    EXPECT_NE(g_CueStick->aimPoint.y, before.y);
    EXPECT_NEAR(std::sqrt(toAim.x * toAim.x + toAim.y * toAim.y), 100.0f, 0.5f);
    EXPECT_LT(Dot3(toAim, Sub3(p, ball)), 0.0f);
    EXPECT_EQ(g_AimDragMouse[0], static_cast<float>(cx + 20));
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
}

TEST_F(PlayInput, ViewBehindTheCueBall_LooksAtTheGhostNotTheAim)
{
    OnlyBalls({});
    Aim({-12.0f, 0.0f, 1.0f});
    const Vec3 cue = g_Balls[kCueBall].m_position;
    const Vec3 ghost = g_GhostBall.m_position;
    const Vec3 toGhost = Sub3(ghost, cue);
    const float distance = std::sqrt(LengthSq3(toGhost));
    ASSERT_GT(distance, 20.0f) << "the ghost lies well past the aim point";
    g_Camera->SelectViewForCueBall(kViewBehindCueBall);
    const Vec3 v = SetLength3(toGhost, distance / 3.0f + 40.0f);
    EXPECT_NEAR(g_Camera->m_eye.x, cue.x - v.x, 1e-3f);
    EXPECT_NEAR(g_Camera->m_eye.y, cue.y - v.y, 1e-3f);
    EXPECT_EQ(g_ShotGuideDirty, 1);
}

// ---- ball handling -----------------------------------------------------------

TEST_F(PlayInput, BallMover_ShiftReleasedWhileCarryingDropsAtTheLiftedHeightAndResetsTheCue)
{
    Screen().m_moveBallsEnabled = 1;
    BallState& five = g_Balls[5];
    MoveOnto(five);
    m_match->Key(kUsageLeftShift, true);
    m_match->RunFrames(1);
    EXPECT_EQ(g_MovedBall, 5);
    EXPECT_EQ(five.m_glowOn, 1);
    m_match->Press(MouseButton::Left);
    m_match->Move(400, 380);
    m_match->RunFrames(2);
    EXPECT_EQ(five.m_position.z, kCarriedBallHeight);
    EXPECT_EQ(five.m_onTable, 0);
    EXPECT_NE(Screen().m_hover & kHoverBallDrag, 0u);
    Vec3 p;
    ASSERT_TRUE(g_Camera->Unproject(400.0f, 380.0f, &p));
    EXPECT_NEAR(five.m_position.x, p.x, 1e-4f);

    g_CueStick->state = kStrokeCueBuilt;
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
    EXPECT_EQ(g_MovedBall, -1);
    EXPECT_EQ(five.m_onTable, 1);
    EXPECT_EQ(five.m_glowOn, 0);
    EXPECT_GT(five.m_position.z, 4.5f); // it falls from where it was let go
    EXPECT_EQ(g_CueStick->state, kStrokeIdle);
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
}

TEST_F(PlayInput, BallMover_ButtonReleasedDropsWithoutResettingTheCue)
{
    Screen().m_moveBallsEnabled = 1;
    m_match->Key(kUsageLeftShift, true);
    MoveOnto(g_Balls[13]);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    ASSERT_EQ(g_BallMoverDragging, 1);
    g_CueStick->state = kStrokeCueBuilt;
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_EQ(g_BallMoverDragging, 0);
    EXPECT_EQ(g_Balls[13].m_onTable, 1);
    EXPECT_EQ(g_CueStick->state, kStrokeCueBuilt);
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
}

TEST_F(PlayInput, BallMover_CarriedTowardACushionStopsWhereItFirstTouches)
{
    Screen().m_moveBallsEnabled = 1;
    m_match->Key(kUsageLeftShift, true);
    MoveOnto(g_Balls[5]);
    m_match->RunFrames(1);
    const Vec3 from = g_Balls[5].m_position;
    m_match->Press(MouseButton::Left);
    m_match->Move(795, 434); // far beyond the side cushion
    m_match->RunFrames(2);
    Vec3 p;
    ASSERT_TRUE(g_Camera->Unproject(795.0f, 434.0f, &p));
    Vec3 stop;
    ASSERT_TRUE(CushionBetween(from, p, stop));
    const Vec3 at = g_Balls[5].m_position;
    EXPECT_LT(at.y, p.y - 5.0f);
    EXPECT_FALSE(CushionBetween(from, {at.x, at.y, 1.0f}, stop));
    // On the straight line from the pick-up.
    const Vec3 a = Sub3(at, from);
    const Vec3 b = Sub3(p, from);
    EXPECT_NEAR(a.x * b.y - a.y * b.x, 0.0f, 0.05f * std::sqrt(LengthSq3(b)));
    m_match->Release(MouseButton::Left);
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
}

TEST_F(PlayInput, BallMover_ANewMatchForgetsABallCarriedWhenTheLastOneEnded)
{
    g_MovedBall = 5;
    g_BallMoverDragging = 1;
    g_Balls[5].m_onTable = 0; // the ball went off the table with that match
    delete g_GameScreen;
    g_GameScreen = new GameScreen;
    g_GameScreen->m_quickTipsPending = 0;
    Screen().m_moveBallsEnabled = 1;
    m_match->RunFrames(2);
    EXPECT_EQ(g_MovedBall, -1);
    EXPECT_EQ(g_BallMoverDragging, 0);
    EXPECT_EQ(g_Balls[5].m_onTable, 0);
}

struct LandingCase {
    const char* name;
    Vec3 other;
    float x;
    float low;
    float high;
};

class BallLanding : public testing::TestWithParam<LandingCase> { };

// From 5.0 over a resting ball the lowering stops at the first step within
// 2 units (2.9000020 in binary32); a record lying a hair under the cloth
// just within reach has a band of touching heights the 0.1 steps skip: the
// cloth ends the lowering.
TEST_P(BallLanding, HeightFromTheCarriedFive)
{
    const LandingCase& c = GetParam();
    for (int i = 0; i < kBallCount; ++i)
        g_Balls[i].m_position = {100.0f + 10.0f * static_cast<float>(i), 100.0f, 1.0f};
    g_Balls[1].m_position = c.other;
    const float h = BallLandingHeight(c.x, 0.0f, kCarriedBallHeight);
    EXPECT_GE(h, c.low);
    EXPECT_LE(h, c.high);
}

INSTANTIATE_TEST_SUITE_P(PlayInput, BallLanding,
    testing::Values(LandingCase{"OnTopOfARestingBall", {0.0f, 0.0f, 1.0f}, 0.0f, 2.9000015f, 2.9000025f},
        LandingCase{"OnTheClothBesideIt", {0.0f, 0.0f, 1.0f}, 2.01f, 1.0f, 1.0f},
        LandingCase{"ARecordJustUnderTheCloth", {0.0f, 0.0f, 0.951f}, 1.9994f, 0.9f, 1.0f}),
    [](const testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

TEST_F(PlayInput, BallInHand_APressBesideTheCueBallMovedOntoItPicksItUp)
{
    g_Match.m_ballInHand = 2;
    BallState& cue = g_Balls[kCueBall];
    const Vec3 start = cue.m_position;
    MoveOnto(cue, 20);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(2);
    EXPECT_EQ(g_CueBallHeld, 0u);
    EXPECT_EQ(cue.m_position.x, start.x);
    MoveOnto(cue);
    m_match->RunFrames(1);
    EXPECT_EQ(g_CueBallHeld, 1u);
    EXPECT_NE(Screen().m_hover & kHoverBallInHand, 0u);
    m_match->Move(470, 158);
    m_match->RunFrames(1);
    Vec3 p;
    ASSERT_TRUE(g_Camera->Unproject(470.0f, 158.0f, &p));
    EXPECT_NEAR(cue.m_position.x, p.x, 1e-3f);
    EXPECT_NEAR(cue.m_position.y, p.y, 1e-3f);
    EXPECT_EQ(cue.m_position.z, 1.0f);
    EXPECT_EQ(cue.m_glowOn, 0); // unlit while carried
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_NEAR(cue.m_position.y, p.y, 1e-3f);
}

TEST_F(PlayInput, BallInHand_NotMovedOnceTheStrokeWasDelivered)
{
    g_Match.m_ballInHand = 2;
    BallState& cue = g_Balls[kCueBall];
    const Vec3 start = cue.m_position;
    g_CueStick->state = kStrokeShot;
    MoveOnto(cue);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    m_match->Move(470, 158);
    m_match->RunFrames(2);
    EXPECT_EQ(cue.m_position.x, start.x);
    EXPECT_EQ(cue.m_position.y, start.y);
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
}

// A press on the lit ball carries it even when the hand is already on its
// way by the first frame that sees the button down: pressed and moved
// within one frame, or pressed again at once after a click (the second
// press of a double click).
TEST_F(PlayInput, BallInHand_ADragStartedAtOnceCarriesTheBall)
{
    g_Match.m_ballInHand = 2;
    BallState& cue = g_Balls[kCueBall];
    struct Case {
        const char* name;
        bool clickFirst;
        int x;
    };
    for (const Case& c :
        {Case{"PressAndMoveInOneFrame", false, 470}, Case{"ClickThenPressAndMove", true, 400}}) {
        SCOPED_TRACE(c.name);
        MoveOnto(cue);
        m_match->RunFrames(2);
        ASSERT_EQ(cue.m_glowOn, 1);
        if (c.clickFirst)
            m_match->Click(MouseButton::Left);
        m_match->Press(MouseButton::Left);
        m_match->Move(c.x, 158);
        m_match->RunFrames(2);
        Vec3 p;
        ASSERT_TRUE(g_Camera->Unproject(static_cast<float>(c.x), 158.0f, &p));
        EXPECT_NEAR(cue.m_position.x, p.x, 1e-3f);
        EXPECT_NEAR(cue.m_position.y, p.y, 1e-3f);
        EXPECT_EQ(g_CueBallHeld, 1u);
        m_match->Release(MouseButton::Left);
        m_match->RunFrames(1);
    }
}

TEST_F(PlayInput, TargetPick_AClickNamesTheBallOthersDoNot)
{
    struct Case {
        const char* name;
        bool shift;
        int releaseOver;
        std::int32_t target;
    };
    const Case cases[]
        = {{"Click", false, 5, 5}, {"ReleasedOverAnother", false, 13, 0}, {"ShiftAtPress", true, 5, 0}};
    for (const Case& c : cases) {
        g_Match.m_targetBall = 0;
        if (c.shift)
            m_match->Key(kUsageLeftShift, true);
        MoveOnto(g_Balls[5]);
        m_match->RunFrames(1);
        EXPECT_NE(FindEffect(kEffectFlare), nullptr) << c.name; // the hovered ball's flare
        m_match->Press(MouseButton::Left);
        m_match->RunFrames(1);
        MoveOnto(g_Balls[c.releaseOver]);
        m_match->RunFrames(1);
        m_match->Release(MouseButton::Left);
        m_match->RunFrames(1);
        EXPECT_EQ(g_Match.m_targetBall, c.target) << c.name;
        if (c.shift)
            m_match->Key(kUsageLeftShift, false);
        m_match->Move(450, 220);
        m_match->RunFrames(40); // no double click with the next press
        EXPECT_EQ(g_PickHover, -1) << c.name;
    }
    // A double click names the ball at once.
    MoveOnto(g_Balls[7]);
    m_match->RunFrames(1);
    g_MouseLeftDoubleClick = 1;
    m_match->RunFrames(1);
    EXPECT_EQ(g_Match.m_targetBall, 7);
    EXPECT_EQ(g_MouseLeftDoubleClick, 0);
}

TEST_F(PlayInput, TargetPick_TabStepsThroughTheBallsOnTheTable)
{
    OnlyBalls({3, 9});
    g_Match.m_targetBall = 3;
    for (std::int32_t next : {9, 3, 9}) {
        Press(*m_match, kUsageTab);
        m_match->RunFrames(1);
        EXPECT_EQ(g_Match.m_targetBall, next);
        EXPECT_EQ(g_Match.m_pocketSteps, 0);
    }
    // With no other ball the request goes and nothing changes.
    OnlyBalls({5});
    g_Match.m_targetBall = 5;
    Press(*m_match, kUsageTab);
    m_match->RunFrames(1);
    EXPECT_EQ(g_Match.m_targetBall, 5);
    EXPECT_EQ(g_Match.m_pocketSteps, 0);
}

// ---- the stroke -------------------------------------------------------------------

// Frame spacings (ms) the loop may fall into, repeated: a steady 60 and 30
// per second and the uneven frames of a busy machine.
const std::vector<std::uint32_t> kFrameSpacings[] = {{16}, {33}, {7, 25, 12, 40, 16, 9}};

class Stroke : public PlayInput {
protected:
    std::uint32_t NextSpacing(const std::vector<std::uint32_t>& spacing)
    {
        return spacing[m_frame++ % spacing.size()];
    }

    // A player's stroke below the cue ball: press at (400, 200), pull 150
    // pixels down, rest 300 ms, push 170 pixels up (past the press) in
    // pushMs and let go with the last movement; the frames fall as the
    // spacing says. The shot's speed, 0 when none was played.
    float PlayStroke(std::uint32_t pushMs, const std::vector<std::uint32_t>& spacing)
    {
        ShotHistory history;
        g_ShotHistory = &history;
        m_frame = 0;
        m_match->Move(400, 200);
        m_match->RunFrames(2);
        m_match->Press(MouseButton::Left);
        m_match->RunFrames(1, NextSpacing(spacing));
        for (int y = 215; y <= 350; y += 15) {
            m_match->Move(400, y);
            m_match->RunFrames(1, NextSpacing(spacing));
        }
        for (std::uint32_t rest = 0; rest < 300;) {
            const std::uint32_t ms = NextSpacing(spacing);
            m_match->RunFrames(1, ms);
            rest += ms;
        }
        // The hand at the frame's drawn half (RunFrames draws after ms / 2).
        const std::uint32_t start = m_match->Now();
        for (bool last = false; !last;) {
            const std::uint32_t ms = NextSpacing(spacing);
            const std::uint32_t t = m_match->Now() + ms / 2 - start;
            last = t >= pushMs;
            const float done = last ? 1.0f : static_cast<float>(t) / static_cast<float>(pushMs);
            m_match->Move(400, 350 - FloatToInt(170.0f * done));
            if (last)
                m_match->Release(MouseButton::Left);
            m_match->RunFrames(1, ms);
            if (g_CueStick->state == kStrokeShot && !last) {
                m_match->Release(MouseButton::Left);
                break;
            }
        }
        const float speed = g_CueStick->state == kStrokeShot && history.m_undoHead
            ? std::sqrt(LengthSq3(history.m_undoHead->m_stroke))
            : 0.0f;
        g_ShotHistory = nullptr;
        // The cue ball back at rest where it was for the next stroke.
        g_Balls[kCueBall].m_velocity = {0.0f, 0.0f, 0.0f};
        g_Balls[kCueBall].m_position = m_cueBallAt;
        m_match->RunFrames(2);
        return speed;
    }

    std::size_t m_frame = 0;
    Vec3 m_cueBallAt{};
};

// Equal strokes pushed in 0.1, 0.25 and 0.5 s strike in that order of
// speed, each at the hand's own speed (170 pixels over the push's time, to
// within the frame in which the hand stopped), however the frames fall.
TEST_F(Stroke, SpeedFollowsTheHandHoweverTheFramesFall)
{
    OnlyBalls({});
    m_cueBallAt = g_Balls[kCueBall].m_position;
    for (const std::vector<std::uint32_t>& spacing : kFrameSpacings) {
        const std::uint32_t longest = *std::max_element(spacing.begin(), spacing.end());
        SCOPED_TRACE(testing::Message() << "frames " << spacing.front() << " ms, longest " << longest);
        float slower = 1e9f;
        for (std::uint32_t pushMs : {100u, 250u, 500u}) {
            SCOPED_TRACE(pushMs);
            const float speed = PlayStroke(pushMs, spacing);
            const float hand = 170.0f / static_cast<float>(pushMs);
            EXPECT_GT(speed, 170.0f / static_cast<float>(pushMs + longest));
            EXPECT_LT(speed, 1.05f * hand);
            EXPECT_LT(speed, slower);
            slower = speed;
        }
    }
}

// ---- game keyboard -------------------------------------------------------------

TEST_F(PlayInput, Keys_ShiftUpAndDownScrollTheChatCtrlStopsIt)
{
    m_match->Key(kUsageLeftShift, true);
    for (int i = 0; i < 9; ++i)
        Press(*m_match, kUsageUp);
    m_match->RunFrames(1);
    EXPECT_EQ(g_ChatScroll, 10);
    for (int i = 0; i < 2; ++i)
        Press(*m_match, kUsageDown);
    m_match->RunFrames(1);
    EXPECT_EQ(g_ChatScroll, 6);
    m_match->Key(kUsageLeftCtrl, true);
    m_match->Key(kUsageUp, true);
    m_match->RunFrames(1);
    EXPECT_EQ(g_ChatScroll, 6);
    EXPECT_EQ(g_KeyUp, 1);
    m_match->Key(kUsageUp, false);
    m_match->RunFrames(1);
    EXPECT_EQ(g_KeyUp, 0);
    m_match->Key(kUsageLeftCtrl, false);
    for (int i = 0; i < 4; ++i)
        Press(*m_match, kUsageDown);
    m_match->RunFrames(1);
    EXPECT_EQ(g_ChatScroll, 0);
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
}

TEST_F(PlayInput, Keys_EscapeOnlyRequestsTheQuestionIsAskedNextFrame)
{
    HandleGameKeyUp(plat::VK_ESCAPE);
    EXPECT_EQ(g_LeaveRequested, 1);
    m_match->AnswerPanels({2});
    EXPECT_EQ(m_match->PanelsShown(), 0);
    m_match->RunFrames(1);
    EXPECT_EQ(m_match->PanelsShown(), 1);
    EXPECT_EQ(g_LeaveRequested, 0);
    EXPECT_EQ(g_AppState, kAppStateInMatch);
    // Through the window: yes leaves the match.
    Press(*m_match, kUsageEscape);
    m_match->RunFrames(1);
    EXPECT_EQ(m_match->PanelsShown(), 2);
    EXPECT_EQ(g_AppState, kAppStateMainMenu);
    EXPECT_EQ(g_KeyEscape, 0);
}

TEST_F(PlayInput, Keys_EndFastForwardsOnlyMovingBallsOutsideNetworkPlay)
{
    struct Case {
        std::uint8_t network;
        bool moving;
        std::uint8_t fastForward;
    };
    for (const Case& c : {Case{0, true, 1}, Case{0, false, 0}, Case{1, true, 0}}) {
        g_NetworkMode = c.network;
        g_LogicClock.m_fastForward = 0;
        if (c.moving)
            g_Balls[13].m_velocity = {0.0f, 0.3f, 0.0f};
        HandleGameKeyUp(plat::VK_END);
        EXPECT_EQ(g_LogicClock.m_fastForward, c.fastForward) << int(c.network) << c.moving;
        g_Balls[13].m_velocity = {0.0f, 0.0f, 0.0f};
    }
    g_NetworkMode = 0;
    g_LogicClock.m_fastForward = 0;
    g_Balls[13].m_velocity = {0.0f, 0.3f, 0.0f};
    Press(*m_match, kUsageEnd);
    m_match->RunFrames(1);
    EXPECT_EQ(g_LogicClock.m_fastForward, 1);
}

std::vector<std::int32_t> s_pocketed;
void RecordPocketed(BallState* ball)
{
    s_pocketed.push_back(ball ? ball->m_number : -1);
}

TEST_F(PlayInput, Keys_DeleteRemovesTheBallUnderThePointerButNotTheCueBall)
{
    s_pocketed.clear();
    g_Match.m_onBallPocketed = RecordPocketed;
    Screen().m_moveBallsEnabled = 1;
    MoveOnto(g_Balls[kCueBall]);
    m_match->RunFrames(1);
    Press(*m_match, kUsageDelete);
    m_match->RunFrames(1);
    EXPECT_TRUE(s_pocketed.empty());
    EXPECT_EQ(g_Balls[kCueBall].m_onTable, 1);

    MoveOnto(g_Balls[5]);
    m_match->RunFrames(1);
    Screen().m_trayCount = 3;
    Press(*m_match, kUsageDelete);
    m_match->RunFrames(1);
    EXPECT_EQ(s_pocketed, std::vector<std::int32_t>{5});
    EXPECT_EQ(g_Balls[5].m_onTable, 0);
    // The tray was emptied and the frame's tray update took the ball in.
    EXPECT_EQ(Screen().m_trayCount, 1);
    EXPECT_EQ(g_Balls[5].m_droppedOut, 0);
    g_Match.m_onBallPocketed = nullptr;
}

TEST_F(PlayInput, Keys_ShiftF1RunsTheCreditsOffTurnF1AndF2OpenPagesOnTurn)
{
    // The pages that ran, as seen from inside their frames; Escape closes
    // each.
    std::vector<std::uint16_t> pages;
    m_match->m_onPageFrame = [&] {
        if (pages.empty() || pages.back() != g_PopupPage)
            pages.push_back(g_PopupPage);
        g_LeaveRequested = 1;
    };
    g_NetworkMode = 1;
    m_turnID = 7; // another player's turn
    Press(*m_match, kUsageF1);
    m_match->RunFrames(1);
    EXPECT_TRUE(pages.empty());
    m_match->Key(kUsageLeftShift, true);
    Press(*m_match, kUsageF1);
    m_match->RunFrames(1);
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
    EXPECT_EQ(RunCreditsCallsForTest(), 1);
    EXPECT_TRUE(pages.empty());

    g_NetworkMode = 0;
    m_turnID = 0;
    Press(*m_match, kUsageF1);
    m_match->RunFrames(1);
    EXPECT_EQ(pages, std::vector<std::uint16_t>{kHelpPage});
    EXPECT_EQ(g_PopupPage, 0);
    Press(*m_match, kUsageF2);
    m_match->RunFrames(1);
    EXPECT_EQ(pages, (std::vector<std::uint16_t>{kHelpPage, kPreferencesPage}));
    EXPECT_EQ(g_PopupPage, 0);
    m_match->m_onPageFrame = nullptr;
}

TEST_F(PlayInput, Keys_F8EndsTheRackOnlyOutsideNetworkPlayAndPopups)
{
    g_NetworkMode = 1;
    HandleGameKeyUp(plat::VK_F8);
    EXPECT_EQ(g_Match.m_state, 0);
    g_NetworkMode = 0;
    g_PopupOpen = 1;
    HandleGameKeyUp(plat::VK_F8);
    EXPECT_EQ(g_Match.m_state, 0);
    g_PopupOpen = 0;
    HandleGameKeyUp(plat::VK_F8);
    EXPECT_EQ(g_Match.m_state, 13);
    g_Match.m_state = 0;
}

// Up and Down pull the cue with the pointer resting on the ghost ball (or
// the cue) as anywhere on the table; over a control they do not. Escape
// puts the cue back.
TEST_F(PlayInput, Keys_DownPullsTheCueOverTheGhostBallNotOverAControl)
{
    struct Case {
        const char* name;
        bool overGhost;
        bool pulls;
    };
    for (const Case& c : {Case{"OverTheCameraControl", false, false}, Case{"OverTheGhostBall", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.overGhost)
            MoveOnto(g_GhostBall);
        else
            m_match->Move(770, 540);
        m_match->RunFrames(2);
        ASSERT_NE(Screen().m_hover & (c.overGhost ? kHoverGhostBall : kHoverCamera), 0u);
        m_match->Key(kUsageDown, true);
        m_match->RunFrames(4);
        m_match->Key(kUsageDown, false);
        m_match->RunFrames(1);
        EXPECT_EQ(g_CueStick->keyboardStroke != 0, c.pulls);
        EXPECT_EQ(g_CueStick->pull > 0, c.pulls);
    }
    Press(*m_match, kUsageEscape);
    m_match->RunFrames(2);
    EXPECT_EQ(g_CueStick->keyboardStroke, 0);
    EXPECT_EQ(g_CueStick->pull, 0);
    EXPECT_EQ(g_LeaveRequested, 0);
}

// ---- pictures to look at --------------------------------------------------------

// With CLACKTON_PLAY_PREVIEW set to a folder, writes what the player sees
// (the back buffer) in a few moments of play: the ghost and its lines, a
// cut shot, a hovered ball, the cue ball in hand and a carried ball.
TEST_F(PlayInput, Preview_WhenAsked)
{
    const char* folder = std::getenv("CLACKTON_PLAY_PREVIEW");
    if (!folder)
        GTEST_SKIP() << "set CLACKTON_PLAY_PREVIEW to a folder";
    auto shoot = [&](const char* name) {
        tableprobe::Frame f;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = m_match->m_screen.Back(x, y);
                f.pixels[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)]
                    = {(p >> 10 & 31) * 8, (p >> 5 & 31) * 8, (p & 31) * 8};
            }
        EXPECT_TRUE(tableprobe::WritePng(f, std::string(folder) + "/" + name + ".png"));
    };
    g_CueStick->LoadBitmap();
    m_match->Move(450, 220);
    m_match->RunFrames(3);
    shoot("guide");
    g_Prefs.GamePlayMode = 0;
    Aim({17.333f, 0.9f, 1.0f});
    m_match->RunFrames(1);
    shoot("cut");
    MoveOnto(g_Balls[5]);
    m_match->RunFrames(3);
    shoot("hover");
    g_Match.m_ballInHand = 2;
    MoveOnto(g_Balls[kCueBall]);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    m_match->Move(470, 200);
    m_match->RunFrames(2);
    shoot("inhand");
    m_match->Release(MouseButton::Left);
    g_Match.m_ballInHand = 0;
    m_match->RunFrames(1);
    Screen().m_moveBallsEnabled = 1;
    m_match->Key(kUsageLeftShift, true);
    MoveOnto(g_Balls[13]);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    m_match->Move(400, 430);
    m_match->RunFrames(2);
    shoot("carry");
    m_match->Release(MouseButton::Left);
    m_match->Key(kUsageLeftShift, false);
    m_match->RunFrames(1);
}

} // namespace

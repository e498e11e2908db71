// The game screen of a match played through the main window's procedure:
// the hot controls open under the mouse, the camera's buttons change the
// view, the cue-rotation control turns the aim, the help menu's items run
// their actions; and the hot sprite's animation, sounds and overlap test.
#include "game/app/mainwnd.h"
#include "game/core/bots.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/play/popups.h"
#include "game/play/sidecontrols.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "rigkit/text.h"
#include "tests/app/game_screen_match.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_sound.h"
#include "tests/support/scripted_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using plat::MouseButton;
using testsupport::GameScreenMatch;
using testsupport::kLeftCtrl;
using testsupport::ScriptedMatch;

// The aim point one rotation step on: turned about the table's origin,
// then put back 100 units from the cue ball at its height.
Vec3 TurnedAim(Vec3 aim, float c, float s)
{
    const Vec3 ball = g_Balls[0].m_position;
    const float dx = aim.x - ball.x;
    const float dy = aim.y - ball.y;
    const float x = dx * c - dy * s;
    const float y = dx * s + dy * c;
    const Vec3 n = FastNormalize3({-x, -y, ball.z - 1.0f});
    return {ball.x - 100.0f * n.x, ball.y - 100.0f * n.y, ball.z};
}

// The aim's direction from the cue ball, in radians.
float AimAngle(Vec3 aim)
{
    const Vec3 ball = g_Balls[0].m_position;
    return std::atan2(aim.y - ball.y, aim.x - ball.x);
}

TEST_F(GameScreenMatch, CameraBottomButton_ClickSelectsTheViewBehindTheCueBall)
{
    ASSERT_NE(g_Camera, nullptr);
    ASSERT_EQ(g_AutoView, 1);
    m_match->Move(770, 580);
    m_match->RunFrames(2);
    EXPECT_EQ(Screen().m_hover & 0x1E0u, kHoverCamera | kHoverCameraBottom);
    EXPECT_EQ(g_CursorShape, 1);
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(Plays(kSoundClick), 1);
    EXPECT_EQ(g_AutoView, 0);
    EXPECT_TRUE(g_Camera->IsViewButtonActive(kViewBehindCueBall));
}

TEST_F(GameScreenMatch, CameraBottomButton_RightClickToo)
{
    m_match->Move(770, 580);
    m_match->RunFrames(2);
    m_match->Click(MouseButton::Right);
    EXPECT_EQ(Plays(kSoundClick), 1);
    EXPECT_EQ(g_AutoView, 0);
    // A right click on the top button steps to the next preset instead.
    g_Camera->SelectViewForCueBall(0);
    m_match->Move(770, 510);
    m_match->RunFrames(40);
    m_match->Click(MouseButton::Right);
    EXPECT_EQ(g_AutoView, 1);
    EXPECT_EQ(g_Camera->m_currentPreset, 1u);
}

TEST_F(GameScreenMatch, CueRotationButtons_ByTheirOutlinesSharedEdgesBelongToNone)
{
    HotSprite& cues = *Screen().m_cuesControl;
    cues.open = 1;
    struct Case {
        float x, y;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {66, 540, kHoverCues | kHoverPanelArea}, // the edge of coarse and fine left
        {40, 540, kHoverCues | kHoverPanelArea | kHoverCuesCoarseLeft},
        {80, 540, kHoverCues | kHoverPanelArea | kHoverCuesFineLeft},
        {116, 540, kHoverCues | kHoverPanelArea | kHoverCuesFineRight},
        {160, 540, kHoverCues | kHoverPanelArea | kHoverCuesCoarseRight},
        {100, 540, kHoverCues | kHoverPanelArea},
        {190, 580, kHoverCues | kHoverPanelArea},
        {201, 580, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        g_MousePos = {c.x, c.y};
        std::uint32_t hover = 0;
        cues.hitTest(&cues, &hover);
        EXPECT_EQ(hover, c.bits);
    }
    cues.open = 0;
    for (const Case& c : {Case{95, 530, kHoverCues | kHoverClosedArea}, Case{96, 530, 0}}) {
        g_MousePos = {c.x, c.y};
        std::uint32_t hover = 0;
        cues.hitTest(&cues, &hover);
        EXPECT_EQ(hover, c.bits);
    }
}

TEST_F(GameScreenMatch, CameraReleaseBetweenButtons_ReselectsThePresetSilently)
{
    for (int row : {526, 527, 560, 561}) {
        SCOPED_TRACE(row);
        m_recording.Reset();
        g_Camera->SelectViewForCueBall(0);
        m_match->Move(770, row);
        m_match->RunFrames(2);
        EXPECT_EQ(Screen().m_hover & 0x1E0u, kHoverCamera);
        m_match->Click(MouseButton::Left);
        EXPECT_EQ(Plays(kSoundClick), 0);
        EXPECT_EQ(g_AutoView, 1);
        EXPECT_EQ(g_Camera->m_currentPreset, 0u);
        m_match->Move(400, 300);
        m_match->RunFrames(1);
    }
}

TEST_F(GameScreenMatch, CueRotationFineRight_HeldTurnsTheAimInFineStepsAtMostEvery26Ms)
{
    m_match->Move(40, 570);
    m_match->RunFrames(10);
    HotSprite& cues = *Screen().m_cuesControl;
    ASSERT_TRUE(cues.open);
    EXPECT_EQ(Plays(kSoundControlOpen), 1);

    m_match->Move(116, 540);
    m_match->RunFrames(1);
    EXPECT_EQ(Screen().m_hover & kHoverCuesFineRight, kHoverCuesFineRight);
    Vec3 expected = g_CueStick->aimPoint;
    m_match->Press(MouseButton::Left);
    int steps = 0;
    std::vector<std::uint32_t> stepTimes;
    for (int frame = 0; frame < 12; ++frame) {
        const Vec3 before = g_CueStick->aimPoint;
        m_match->RunFrames(1);
        const Vec3 after = g_CueStick->aimPoint;
        if (after.x != before.x || after.y != before.y) {
            expected = TurnedAim(expected, 0.99999877f, 0.0015707957f);
            EXPECT_FLOAT_EQ(after.x, expected.x) << frame;
            EXPECT_FLOAT_EQ(after.y, expected.y) << frame;
            stepTimes.push_back(g_LogicClock.m_gameTime);
            ++steps;
        }
    }
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
    // 16 ms frames: a step every second frame.
    EXPECT_EQ(steps, 6);
    for (std::size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 26u);
    // The aim stays 100 units from the cue ball (as near as the fast
    // normalisation puts it).
    const Vec3 ball = g_Balls[0].m_position;
    const Vec3 aim = g_CueStick->aimPoint;
    EXPECT_NEAR(std::hypot(aim.x - ball.x, aim.y - ball.y), 100.0f, 1.0f);
}

// Half a second on an arrow, pressed as soon as the pointer reaches the
// closed control (the press lands while it opens): the aim turns about the
// cue ball by a step every 32 ms once the control is open, wherever the
// ball lies and whatever the aim was (at first it aims at the table's
// centre).
TEST_F(GameScreenMatch, CueRotationArrows_AHalfSecondPressTurnsTheAimAboutTheCueBall)
{
    constexpr float kFine = 3.14159265f / 2000.0f;
    constexpr float kCoarse = 3.14159265f / 80.0f;
    struct Case {
        const char* name;
        int x;
        Vec3 ball;
        float step;
    };
    const Vec3 start = g_Balls[0].m_position;
    const Case cases[] = {
        {"FineLeft", 83, start, -kFine},
        {"CoarseLeft", 40, start, -kCoarse},
        {"FineLeftTheBallElsewhere", 83, {30.0f, 15.0f, 1.0f}, -kFine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Balls[0].m_position = c.ball;
        const Vec3 aim = g_CueStick->aimPoint;
        m_match->Move(c.x, 540);
        m_match->RunFrames(1);
        m_match->Press(MouseButton::Left);
        m_match->RunFrames(31);
        m_match->Release(MouseButton::Left);
        m_match->RunFrames(1);
        float turned = AimAngle(g_CueStick->aimPoint) - AimAngle(aim);
        turned = std::remainder(turned, 2.0f * 3.14159265f);
        const float steps = turned / c.step;
        EXPECT_GE(steps, 10.0f);
        EXPECT_LE(steps, 16.5f);
        EXPECT_NEAR(steps, std::round(steps), 0.05f) << "whole steps about the ball";
        m_match->Move(400, 300);
        m_match->RunFrames(10);
    }
}

// Each frame that turns the aim turns it by one step of the expected kind.
TEST_F(GameScreenMatch, CueRotationKeys_CtrlLeftFineShiftCoarseLeftAndRightTurnsRight)
{
    using testsupport::kLeftShift;
    struct Case {
        const char* name;
        bool left;
        bool right;
        bool shift;
        float c;
        float s;
    };
    const Case cases[] = {
        {"Ctrl+Left", true, false, false, 0.99999877f, -0.0015707957f},
        {"Ctrl+Shift+Left", true, false, true, 0.99922904f, -0.03925982f},
        {"Ctrl+Left+Right", true, true, false, 0.99999877f, 0.0015707957f},
        {"Ctrl+Shift+Right", false, true, true, 0.99922904f, 0.03925982f},
    };
    m_match->Key(kLeftCtrl, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shift)
            m_match->Key(kLeftShift, true);
        g_KeyLeft = c.left;
        g_KeyRight = c.right;
        int steps = 0;
        for (int frame = 0; frame < 6; ++frame) {
            const Vec3 before = g_CueStick->aimPoint;
            m_match->RunFrames(1);
            const Vec3 after = g_CueStick->aimPoint;
            if (after.x == before.x && after.y == before.y)
                continue;
            ++steps;
            const Vec3 turned = TurnedAim(before, c.c, c.s);
            EXPECT_FLOAT_EQ(after.x, turned.x);
            EXPECT_FLOAT_EQ(after.y, turned.y);
        }
        EXPECT_EQ(steps, 3);
        // Keys never change the control's frame.
        EXPECT_EQ(Screen().m_cuesControl->frame, 0);
        g_KeyLeft = g_KeyRight = 0;
        if (c.shift)
            m_match->Key(kLeftShift, false);
        m_match->RunFrames(1);
    }
    m_match->Key(kLeftCtrl, false);
    // Without Ctrl the arrows do not turn the aim.
    g_KeyLeft = 1;
    const Vec3 before = g_CueStick->aimPoint;
    m_match->RunFrames(3);
    EXPECT_EQ(g_CueStick->aimPoint.x, before.x);
    g_KeyLeft = 0;
}

TEST_F(GameScreenMatch, HelpPassItem_AsksTheQuestionAfterTheClosingAnimationAndPasses)
{
    HotSprite& help = *Screen().m_helpControl;
    m_match->Move(27, 460);
    m_match->RunFrames(2);
    EXPECT_FALSE(help.open);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_EQ(Plays(kSoundClick), 1);
    EXPECT_FALSE(help.open);
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(12);
    ASSERT_TRUE(help.open);
    EXPECT_EQ(Plays(kSoundControlOpen), 1);

    // Item 2, pass the turn.
    m_match->Move(77, 270);
    m_match->RunFrames(1);
    EXPECT_EQ(g_HelpItem, kHelpPass);
    EXPECT_EQ(Screen().m_hover & kHoverHelpItems, 0x800000u >> kHelpPass);
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(m_match->PanelsShown(), 0); // the menu closes first
    m_match->RunFrames(12);
    // The question (text 6022) answered with its first button.
    EXPECT_EQ(m_match->PanelsShown(), 1);
    EXPECT_TRUE(g_Match.TestShotBit(0));
    EXPECT_FALSE(HelpItemAvailable(kHelpPass));
    EXPECT_EQ(g_HelpItem, -1);
}

TEST_F(GameScreenMatch, MainButton_AsksToLeaveAndLeavesOnlyOnTheFirstButton)
{
    g_AppState = kAppStateInMatch;
    m_match->Move(30, 400);
    m_match->RunFrames(2);
    EXPECT_EQ(Screen().m_hover, kHoverMainButton);
    m_match->AnswerPanels({2});
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(m_match->PanelsShown(), 1); // text 6012
    EXPECT_EQ(g_AppState, kAppStateInMatch);
    m_match->RunFrames(40); // not a double click
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(m_match->PanelsShown(), 2);
    EXPECT_EQ(g_AppState, 1);
    g_AppState = kAppStateInMatch;
}

TEST_F(GameScreenMatch, HelpAvailability_ByGameNetworkAndShotBit)
{
    EXPECT_TRUE(HelpItemAvailable(kHelpPages));
    EXPECT_TRUE(HelpItemAvailable(kHelpPass));
    EXPECT_FALSE(HelpItemAvailable(kHelpRulesAction)); // eight-ball is not game 2
    m_match->m_game.GameID = 2;
    EXPECT_TRUE(HelpItemAvailable(kHelpRulesAction));
    g_NetworkMode = 1;
    EXPECT_FALSE(HelpItemAvailable(kHelpUndo));
    EXPECT_FALSE(HelpItemAvailable(kHelpRedo));
    g_NetworkMode = 0;
    g_Match.SetShotBit(0);
    EXPECT_FALSE(HelpItemAvailable(kHelpPass));
}

TEST_F(GameScreenMatch, PeerNotReady_ControlsStayHiddenOnTheLocalTurn)
{
    g_NetworkMode = 1;
    g_NetLocalPlayerId = 5;
    m_turnID = 5;
    g_NetPlayerSlots[0] = NetPlayerSlot{5, kNetStatusReadyForShot, 0, 0, {}};
    g_NetPlayerSlots[1] = NetPlayerSlot{6, 2, 1, 0, {}};
    m_match->Move(770, 580);
    m_match->RunFrames(3);
    EXPECT_EQ(Screen().m_hover, 0u);
    EXPECT_EQ(Screen().m_controlsActive, 0);
    g_NetPlayerSlots[1].status = kNetStatusReadyForShot;
    m_match->RunFrames(1);
    EXPECT_NE(Screen().m_hover & kHoverCamera, 0u);
    g_NetworkMode = 0;
    g_NetLocalPlayerId = 0;
    m_turnID = 0;
    g_NetPlayerSlots[0] = NetPlayerSlot{};
    g_NetPlayerSlots[1] = NetPlayerSlot{};
}

TEST_F(GameScreenMatch, PressOnTheTableDraggedOverAControl_KeepsTheHoverWordZero)
{
    m_match->Move(450, 220); // bare cloth, away from the ghost ball
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    m_match->Move(40, 570);
    m_match->RunFrames(3);
    EXPECT_EQ(Screen().m_hover, 0u);
    EXPECT_FALSE(Screen().m_cuesControl->open);
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_NE(Screen().m_hover & kHoverCues, 0u);
}

TEST_F(GameScreenMatch, CursorRest_HidesAfter5000MsUnmovedAndShowsOnAMoveOrAControl)
{
    m_match->Move(450, 220); // bare cloth, away from the ghost ball
    m_match->RunFrames(1);
    m_match->RunFrames(300); // 4800 ms
    EXPECT_EQ(g_CursorVisible, 1);
    m_match->RunFrames(20);
    EXPECT_EQ(g_CursorVisible, 0);
    m_match->Move(451, 220);
    m_match->RunFrames(1);
    EXPECT_EQ(g_CursorVisible, 1);
    m_match->RunFrames(320);
    EXPECT_EQ(g_CursorVisible, 0);
    m_match->Move(770, 580); // over the camera: shown at once
    m_match->RunFrames(1);
    EXPECT_EQ(g_CursorVisible, 1);
}

// ---- quick tips -------------------------------------------------------------

class QuickTips : public GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        g_Prefs.Load();
        // The common tips are the table a match without the game's tips
        // counts through.
        const std::string tips = "One\rTwo\rThree\r";
        m_tips = RKText::LoadBytes(
            1000, "C:\\tips\\common.rkt", tips.data(), static_cast<std::uint32_t>(tips.size()), 0);
        ASSERT_NE(m_tips, nullptr);
    }
    void TearDown() override
    {
        if (m_tips)
            m_tips->Delete();
        g_Prefs.Save();
        GameScreenMatch::TearDown();
    }
    RKText* m_tips = nullptr;
};

TEST_F(QuickTips, StoredCounterPicksTheNextTipAndWrapsBelowMinusOneToo)
{
    // The tip shown is the one the counter stores: 0 "One", 1 "Two".
    struct Case {
        int stored; // 99: no key
        int next;
    };
    for (const Case c : {Case{2, 0}, Case{99, 0}, Case{0, 1}, Case{-7, 0}}) {
        SCOPED_TRACE(c.stored);
        if (c.stored == 99)
            WritePrefInt("Quick Tips\\Common", -1);
        else
            WritePrefInt("Quick Tips\\Common", c.stored);
        // The second button ends the tips.
        m_match->AnswerPanels({}, 2);
        Screen().m_quickTipsPending = 1;
        Screen().ShowQuickTips();
        EXPECT_EQ(m_match->PanelsShown(), 1);
        EXPECT_EQ(ReadPrefInt("Quick Tips\\Common", 42), c.next);
        EXPECT_EQ(Screen().m_quickTipsPending, 0);
    }
    // The first button shows another tip: "Two", then "Three".
    WritePrefInt("Quick Tips\\Common", 0);
    m_match->AnswerPanels({1}, 2);
    Screen().m_quickTipsPending = 1;
    Screen().ShowQuickTips();
    EXPECT_EQ(m_match->PanelsShown(), 2);
    EXPECT_EQ(ReadPrefInt("Quick Tips\\Common", 42), 2);
}

TEST_F(QuickTips, EmptyTable_ShowsNone)
{
    // No table holds a common tip (the game's tips not there either).
    while (RKText::Release(1000)) { }
    m_tips = nullptr;
    ASSERT_EQ(RKText::Count(1000), 0u);
    m_match->AnswerPanels({}, 2);
    Screen().m_quickTipsPending = 1;
    Screen().ShowQuickTips();
    EXPECT_EQ(m_match->PanelsShown(), 0);
    EXPECT_EQ(Screen().m_quickTipsPending, 0);
}

// ---- the hot sprite ---------------------------------------------------------

TEST_F(GameScreenMatch, HotSpriteOpening_FramesOverTheAnimationOneSoundThenTheOpenFrame)
{
    HotSprite& cues = *Screen().m_cuesControl;
    ASSERT_EQ(cues.openFrame, 4);
    std::uint32_t t = g_LogicClock.m_gameTime;
    const std::uint32_t over = kHoverCues | kHoverClosedArea;
    cues.Update(over);
    EXPECT_TRUE(cues.animating);
    EXPECT_EQ(cues.m_frame, 0);
    EXPECT_EQ(Plays(kSoundControlOpen), 1);
    for (int n = 1; n <= 4; ++n) {
        g_LogicClock.m_gameTime = t + 20u * n;
        cues.Update(over);
        EXPECT_EQ(cues.m_frame, n);
    }
    g_LogicClock.m_gameTime = t + 100;
    cues.Update(over);
    EXPECT_FALSE(cues.animating);
    EXPECT_EQ(cues.m_frame, 4);
    cues.Update(over);
    EXPECT_EQ(cues.m_frame, 4);
    EXPECT_EQ(Plays(kSoundControlOpen), 1);
    // Away with the button up: it closes backwards, with its sound.
    cues.Update(0);
    EXPECT_EQ(Plays(kSoundControlClose), 1);
    g_LogicClock.m_gameTime = t + 140;
    cues.Update(0);
    EXPECT_EQ(cues.m_frame, 2);
}

TEST_F(GameScreenMatch, HotSpriteCovered_ErasedOnceRedrawnWhileCoveredOnceAfter)
{
    HotSprite& cues = *Screen().m_cuesControl;
    cues.Refresh(true, nullptr);
    cues.Update(0);
    ASSERT_TRUE(cues.drawn);
    ASSERT_FALSE(cues.redraw);
    Sprite ball;
    InitPresentSpans();
    AddPresentRect(0, 0, 0, 0); // spans without a picture never count
    cues.Refresh(false, nullptr);
    EXPECT_FALSE(cues.overlapped);
    // Another picture's spans in the control's rectangle.
    InitPresentSpans();
    MarkFramePresent(cues.GetFrame(0), &ball, 0, 0);
    cues.Refresh(false, nullptr);
    EXPECT_TRUE(cues.overlapped);
    EXPECT_TRUE(cues.redraw);
    InitPresentSpans();
    MarkFramePresent(cues.GetFrame(0), &ball, 0, 0);
    cues.Update(0);
    EXPECT_FALSE(cues.redraw);
    cues.Refresh(false, nullptr);
    EXPECT_TRUE(cues.redraw); // drawn again every frame while covered
    cues.Update(0);
    InitPresentSpans();
    cues.Refresh(false, nullptr);
    EXPECT_FALSE(cues.overlapped);
    EXPECT_TRUE(cues.redraw); // once more after
    cues.Update(0);
    cues.Refresh(false, nullptr);
    EXPECT_FALSE(cues.redraw);
    // A picture that is ignored, and an open control, are never covered.
    MarkFramePresent(cues.GetFrame(0), &ball, 0, 0);
    cues.Refresh(false, &ball);
    EXPECT_FALSE(cues.overlapped);
    cues.open = 1;
    cues.Refresh(false, nullptr);
    EXPECT_FALSE(cues.overlapped);
    cues.open = 0;
    InitPresentSpans();
}

TEST_F(GameScreenMatch, Controls_ExistByGameAndDemo)
{
    EXPECT_EQ(Screen().m_rankingsButton, nullptr);
    EXPECT_EQ(Screen().m_standPatButton, nullptr);
    EXPECT_NE(Screen().m_helpControl, nullptr);
    delete g_GameScreen;
    m_match->m_game.GameID = 7;
    g_Prefs.AttractDemo = 1;
    g_GameScreen = new GameScreen;
    EXPECT_NE(Screen().m_rankingsButton, nullptr);
    EXPECT_NE(Screen().m_standPatButton, nullptr);
    EXPECT_EQ(Screen().m_helpControl, nullptr);
    EXPECT_TRUE(Screen().m_cuesControl->m_streamed);
    g_Prefs.AttractDemo = 0;
}

// The attract demo ends on a key or a button the window hears of: pressed
// and let go between two frames, or held; a press ends one demo only, as
// the demo asks every key, while a held key ends every one until let go.
TEST_F(GameScreenMatch, AttractDemo_AKeyOrButtonEndsItAndNoPressLingers)
{
    constexpr int kA = 4;
    constexpr int kRightShift = 229;
    using Input = std::function<void(ScriptedMatch&)>;
    struct Case {
        const char* name;
        Input press;
        Input release; // null when nothing stays held
    };
    const Case cases[] = {
        {"key tapped",
            [](ScriptedMatch& m) {
                m.Key(kA, true);
                m.Key(kA, false);
            },
            nullptr},
        {"key held", [](ScriptedMatch& m) { m.Key(kA, true); }, [](ScriptedMatch& m) { m.Key(kA, false); }},
        {"right Shift tapped",
            [](ScriptedMatch& m) {
                m.Key(kRightShift, true);
                m.Key(kRightShift, false);
            },
            nullptr},
        // Both Shift keys send the same key code: the one still down holds.
        {"both Shift keys, left let go",
            [](ScriptedMatch& m) {
                m.Key(testsupport::kLeftShift, true);
                m.Key(kRightShift, true);
                m.Key(testsupport::kLeftShift, false);
            },
            [](ScriptedMatch& m) { m.Key(kRightShift, false); }},
        {"middle button clicked",
            [](ScriptedMatch& m) {
                m.Press(MouseButton::Middle);
                m.Release(MouseButton::Middle);
            },
            nullptr},
    };
    g_Prefs.AttractDemo = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_AppState = kAppStateInMatch;
        m_match->RunFrames(1);
        ASSERT_EQ(g_AppState, kAppStateInMatch) << "nothing pressed yet";
        c.press(*m_match);
        m_match->RunFrames(1);
        EXPECT_EQ(g_AppState, kAppStateMainMenu);
        g_AppState = kAppStateInMatch;
        m_match->RunFrames(1);
        EXPECT_EQ(g_AppState, c.release ? kAppStateMainMenu : kAppStateInMatch);
        if (c.release) {
            c.release(*m_match);
            g_AppState = kAppStateInMatch;
            m_match->RunFrames(1);
            EXPECT_EQ(g_AppState, kAppStateInMatch) << "let go";
        }
    }
    g_Prefs.AttractDemo = 0;
}

// A shot played as a player plays it, all through the window procedure: a
// right click on the table aims the cue there, then a press on the table,
// the pull back and the push through strike the cue ball.
TEST_F(GameScreenMatch, MouseShot_RightClickAimsPressPullAndPushStrike)
{
    const Vec3 oldAim = g_CueStick->aimPoint;
    m_match->Move(420, 260);
    m_match->RunFrames(2);
    ASSERT_EQ(Screen().m_hover, 0u) << "the mouse is over the table";
    m_match->Click(MouseButton::Right);
    m_match->RunFrames(1);
    const Vec3 aim = g_CueStick->aimPoint;
    EXPECT_TRUE(aim.x != oldAim.x || aim.y != oldAim.y) << "the aim moved to the clicked point";

    const Vec3 cueBall = g_Balls[0].m_position;
    m_match->Move(400, 300);
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    for (int y = 310; y <= 400; y += 10) {
        m_match->Move(400, y);
        m_match->RunFrames(1);
    }
    EXPECT_GT(g_CueStick->pull, 0) << "the cue follows the pull";
    EXPECT_EQ(g_Balls[0].m_velocity.x, 0.0f);
    for (int y = 370; y >= 250; y -= 30) {
        m_match->Move(400, y);
        m_match->RunFrames(1);
    }
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(30);
    const Vec3 now = g_Balls[0].m_position;
    EXPECT_TRUE(now.x != cueBall.x || now.y != cueBall.y) << "the cue ball rolled";
    // Toward the aim, not away from it.
    const float along = (now.x - cueBall.x) * (aim.x - cueBall.x) + (now.y - cueBall.y) * (aim.y - cueBall.y);
    EXPECT_GT(along, 0.0f);
}

} // namespace

// The cue-ball and stick controls in a match played through the main
// window's procedure: the spin crosshair dragged or keyed, the stroke
// slider dragged, cancelled and released, Space in keyboard stroke mode,
// and the game screen's rules that hang on these controls.
#include "game/core/balls.h"
#include "game/core/history.h"
#include "game/core/inputstate.h"
#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/play/cuecontrols.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "tests/app/game_screen_match.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plat::MouseButton;
using testsupport::kLeftCtrl;
using testsupport::kLeftShift;

class CueControls : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        // The slider's hint is text.
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        g_ShotHistory = &m_history;
    }
    void TearDown() override
    {
        g_ShotHistory = nullptr;
        GameScreenMatch::TearDown();
        FreeGameFonts();
    }

    // Runs frames until the control has opened (its animation done).
    bool RunUntilOpen(HotSprite& c)
    {
        for (int i = 0; i < 30; ++i) {
            if (c.open && !c.animating)
                return true;
            m_match->RunFrames(1);
        }
        return false;
    }

    HotSprite& Qball() { return *Screen().m_qballControl; }
    HotSprite& Stick() { return *Screen().m_stickControl; }

    // Opens the stick under the mouse and drags it down by 100 pixels.
    void DragStickDown()
    {
        m_match->Move(780, 250);
        ASSERT_TRUE(RunUntilOpen(Stick()));
        m_match->Press(MouseButton::Left);
        m_match->RunFrames(1);
        for (int y = 260; y <= 350; y += 10) {
            m_match->Move(780, y);
            m_match->RunFrames(1);
        }
    }

    float StrokeLength() const
    {
        return m_history.m_undoHead ? std::sqrt(LengthSq3(m_history.m_undoHead->m_stroke)) : -1.0f;
    }

    bool CueBallMoves() const { return LengthSq3(g_Balls[0].m_velocity) > 0.0f; }

    ShotHistory m_history;
};

// A press on the large ball dragged far to the right: the crosshair stops
// 40 pixels out, so the spin can never miscue, and the control stays open
// while the button is held away from it.
TEST_F(CueControls, CrosshairDraggedFarRight_StopsAt40AndKeepsTheControlOpen)
{
    m_match->Move(770, 30);
    ASSERT_TRUE(RunUntilOpen(Qball()));
    m_match->Move(742, 61); // the large ball's centre under the crosshair's hot spot
    m_match->RunFrames(1);
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_NEAR(g_TipOffset.x, 0.0f, 1e-6f);
    EXPECT_EQ(g_CursorShape, 3);

    m_match->Move(842, 61);
    m_match->RunFrames(1);
    EXPECT_NEAR(g_TipOffset.x, 40.0f / 55.0f, 0.01f);
    EXPECT_NEAR(g_TipOffset.y, 0.0f, 1e-6f);
    EXPECT_LT(1.85f * (g_TipOffset.x * g_TipOffset.x + g_TipOffset.y * g_TipOffset.y), 1.0f);
    EXPECT_NEAR(g_SpinCross.large.x, 772.0f, 0.5f);
    EXPECT_NEAR(g_SpinCross.small.x, 758.0f + 27.5f * g_TipOffset.x, 1e-4f);
    SaveScreen("qball_open");

    // Away from the control with the button held, it stays open.
    m_match->Move(600, 200);
    m_match->RunFrames(2);
    EXPECT_TRUE(Qball().open);
    EXPECT_NE(Screen().m_hover & kHoverQball, 0u);
    EXPECT_NEAR(std::hypot(g_SpinCross.large.x - 732.0f, g_SpinCross.large.y - 50.0f), 40.0f, 0.5f);

    // Let go: it closes, the spin stays for the shot.
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(10);
    EXPECT_FALSE(Qball().open);
    EXPECT_NE(g_TipOffset.x, 0.0f);
}

// Once the mouse has opened the control, Ctrl and the arrows move the
// crosshair 3 pixels per update, and the arrows turn no aim meanwhile; with
// Shift held too the crosshair stays. Away from the control Ctrl and the
// arrows leave the spin alone and turn the aim. Ctrl held keeps the control
// open; let go of, the control closes once the mouse has left it.
TEST_F(CueControls, CtrlArrows_MoveTheSpinOnlyOverTheOpenControl)
{
    struct Case {
        const char* name;
        int x;
        int y;
        bool shift;
        bool spins;
    };
    for (const Case& c :
        {Case{"Ctrl over it", 770, 30, false, true}, Case{"Ctrl+Shift over it", 770, 30, true, false},
            Case{"Ctrl away from it", 400, 300, false, false}}) {
        SCOPED_TRACE(c.name);
        const bool over = c.x > 700;
        m_match->Move(c.x, c.y);
        m_match->RunFrames(1);
        if (over) {
            ASSERT_TRUE(RunUntilOpen(Qball()));
        }
        m_match->Key(kLeftCtrl, true);
        if (c.shift)
            m_match->Key(kLeftShift, true);
        g_KeyDown = 1;
        g_KeyLeft = 1;
        m_match->RunFrames(1);
        EXPECT_EQ(Qball().open != 0, over);
        EXPECT_EQ(Screen().m_spinKeys != 0, c.spins);
        const Vec2 cross = g_SpinCross.large;
        const Vec3 aim = g_CueStick->aimPoint;
        m_match->RunFrames(2);
        EXPECT_EQ(g_SpinCross.large.y - cross.y, c.spins ? 6.0f : 0.0f);
        EXPECT_EQ(g_SpinCross.large.x - cross.x, c.spins ? -6.0f : 0.0f);
        EXPECT_NEAR(g_TipOffset.y, -(g_SpinCross.large.y - 50.0f) / 55.0f, 1e-5f);
        if (!c.shift) {
            EXPECT_EQ(g_CueStick->aimPoint.x != aim.x || g_CueStick->aimPoint.y != aim.y, !c.spins);
        }
        // The keys stroke no cue while Ctrl is held.
        EXPECT_EQ(g_CueStick->keyboardStroke, 0);

        // The pointer may leave while Ctrl holds the spin.
        m_match->Move(400, 300);
        m_match->RunFrames(1);
        EXPECT_EQ(Qball().open != 0, c.spins);
        g_KeyDown = 0;
        g_KeyLeft = 0;
        m_match->Key(kLeftCtrl, false);
        if (c.shift)
            m_match->Key(kLeftShift, false);
        m_match->RunFrames(10);
        EXPECT_FALSE(Qball().open);
        EXPECT_EQ(Screen().m_spinKeys, 0);
        g_TipOffset = {0.0f, 0.0f};
        ResetSpinCross();
    }
}

// The slider dragged down pulls the cue and shows the ticks, the ball and
// the hint with the cursor hidden; letting go shoots with the slider's
// power.
TEST_F(CueControls, StickDraggedAndReleased_ShootsWithItsPower)
{
    DragStickDown();
    EXPECT_EQ(g_StickEngaged, 1);
    ASSERT_NE(g_StickHint, nullptr);
    EXPECT_GT(g_CueStick->pull, 0);
    EXPECT_GT(Stick().drawY, -18);
    // Hovering the stick does not bring the resting cursor back.
    EXPECT_EQ(g_CursorVisible, 0);
    EXPECT_EQ(g_CursorShape, 2);
    SaveScreen("stick_engaged");
    // The cue follows the pull a frame later: held still, it catches up.
    m_match->RunFrames(1);
    const float k = StickPower(g_CueStick);
    EXPECT_EQ(Stick().drawY, static_cast<int>(std::lround(300.0f * k - 25.0f)));

    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_NEAR(StrokeLength(), k, 1e-5f);
    EXPECT_FALSE(Stick().open);
    EXPECT_EQ(g_StickEngaged, 0);
    EXPECT_EQ(g_CursorVisible, 1);
    EXPECT_EQ(g_CueStick->state, kStrokeShot);
    EXPECT_EQ(Plays(3008) + Plays(3009) + Plays(3010), 1);
    // The balls roll: the controls are taken away, the spin with them.
    g_TipOffset = {0.2f, 0.1f};
    g_SpinCross.large = {760.0f, 40.0f};
    m_match->RunFrames(2);
    EXPECT_EQ(Screen().m_controlsActive, 0);
    EXPECT_EQ(g_TipOffset.x, 0.0f);
    EXPECT_EQ(g_TipOffset.y, 0.0f);
    EXPECT_EQ(g_SpinCross.large.x, 732.0f);
    EXPECT_EQ(g_SpinCross.small.y, 25.0f);
}

// Escape or a right click while the slider is dragged cancels: nothing is
// struck and the cue is back at rest.
TEST_F(CueControls, StickCancelledByLeaveRequestOrRightClick_StrikesNothing)
{
    for (const bool rightClick : {false, true}) {
        SCOPED_TRACE(rightClick ? "right click" : "leave request");
        DragStickDown();
        ASSERT_EQ(g_StickEngaged, 1);
        const Vec3 ball = g_Balls[0].m_position;
        if (rightClick)
            m_match->Press(MouseButton::Right);
        else
            g_LeaveRequested = 1;
        m_match->RunFrames(1);
        EXPECT_EQ(g_StickEngaged, 0);
        EXPECT_EQ(Stick().drawY, -25);
        EXPECT_EQ(g_CueStick->pull, 0);
        EXPECT_EQ(g_CursorVisible, 1);
        EXPECT_EQ(g_LeaveRequested, 0);
        EXPECT_EQ(g_MouseRightDown, 0);
        if (rightClick)
            m_match->Release(MouseButton::Right);
        m_match->Release(MouseButton::Left);
        m_match->RunFrames(5);
        EXPECT_FALSE(CueBallMoves());
        EXPECT_EQ(g_Balls[0].m_position.x, ball.x);
        EXPECT_EQ(m_history.m_undoHead, nullptr);
        m_match->Move(400, 300);
        m_match->RunFrames(10);
    }
}

// Released unpulled the slider still strikes softly (k = 0.5 x 59 / 1300,
// the slider at about -18); at its very top (k <= 0) it strikes nothing.
TEST_F(CueControls, StickReleasedUnpulledOrAtTheTop)
{
    struct Case {
        const char* name;
        bool atTop;
        int drawY;
        bool shoots;
    };
    for (const Case& c : {Case{"unpulled", false, -18, true}, Case{"at the top", true, -25, false}}) {
        SCOPED_TRACE(c.name);
        CueStick& cue = *g_CueStick;
        cue.ResetStroke();
        if (c.atTop) {
            // The tip on the ball's rear surface: k = 0.
            const Vec3 p = g_Balls[0].m_position;
            const Vec3 back = FastNormalize3(Sub3(cue.aimPoint, p));
            cue.tipPos = Sub3(p, back);
        }
        const float k = StickPower(&cue);
        if (c.atTop) {
            EXPECT_LE(k, 0.0f);
        } else {
            // The rear surface point by the fast normalisation.
            EXPECT_NEAR(k, 29.5f / 1300.0f, 5e-4f);
        }
        HotSprite& stick = Stick();
        stick.open = 1;
        g_StickEngaged = 1;
        g_MouseLeftDown = 0;
        EXPECT_EQ(StickStep(&stick, 1), !c.shoots);
        EXPECT_EQ(stick.drawY, c.atTop ? -25 : c.drawY);
        EXPECT_EQ(CueBallMoves(), c.shoots);
        if (c.shoots) {
            EXPECT_NEAR(StrokeLength(), k, 1e-6f);
        }
        EXPECT_EQ(g_StickEngaged, 0);
        stick.open = 0;
        g_Balls[0].m_velocity = {0.0f, 0.0f, 0.0f};
        g_CueStick->state = kStrokeIdle;
        g_CueStick->shotPending = 0;
    }
}

// In keyboard stroke mode the stick opens by itself with the keys' hint,
// and Space shoots with the pull the keys made.
TEST_F(CueControls, KeyboardStroke_SpaceShootsWithThePull)
{
    // Bare cloth: not the ghost ball, which stands at the screen centre.
    m_match->Move(450, 220);
    m_match->RunFrames(1);
    g_KeyDown = 1;
    m_match->RunFrames(4);
    g_KeyDown = 0;
    ASSERT_EQ(g_CueStick->keyboardStroke, 1);
    EXPECT_GT(g_CueStick->pull, 0);
    ASSERT_TRUE(RunUntilOpen(Stick()));
    m_match->RunFrames(1);
    EXPECT_EQ(g_StickEngaged, 1);
    EXPECT_NE(g_StickHint, nullptr);
    EXPECT_NE(Screen().m_hover & kHoverStick, 0u);
    const float k = StickPower(g_CueStick);
    EXPECT_GT(k, 29.5f / 1300.0f);

    g_KeySpace = 1;
    m_match->RunFrames(1);
    EXPECT_NEAR(StrokeLength(), k, 1e-5f);
    EXPECT_EQ(g_KeySpace, 0);
    EXPECT_EQ(g_CueStick->keyboardStroke, 0);
    EXPECT_FALSE(Stick().open);
}

// Over the controls the table's own actions give way: a right click does
// not aim, and Ctrl+Left over the stick does not turn the aim.
TEST_F(CueControls, OverTheControls_RightClickAndCtrlLeftLeaveTheAim)
{
    for (const auto& [x, y] : {std::pair{780, 250}, std::pair{770, 30}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        m_match->Move(x, y);
        m_match->RunFrames(8);
        ASSERT_NE(Screen().m_hover, 0u);
        const Vec3 aim = g_CueStick->aimPoint;
        m_match->Click(MouseButton::Right);
        m_match->RunFrames(2);
        EXPECT_EQ(g_CueStick->aimPoint.x, aim.x);
        EXPECT_EQ(g_CueStick->aimPoint.y, aim.y);
    }
    m_match->Move(780, 250);
    m_match->RunFrames(8);
    ASSERT_TRUE(Stick().open);
    const Vec3 aim = g_CueStick->aimPoint;
    m_match->Key(kLeftCtrl, true);
    g_KeyLeft = 1;
    m_match->RunFrames(6);
    EXPECT_EQ(g_CueStick->aimPoint.x, aim.x);
    EXPECT_EQ(g_CueStick->aimPoint.y, aim.y);
    g_KeyLeft = 0;
    m_match->Key(kLeftCtrl, false);
}

} // namespace

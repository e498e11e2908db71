// The pool button family and the HUD buttons in a match: the mouse comes
// through the main window's procedure (scripted input), the controls are
// updated after each frame as their owners do; and the hot-zone protocol
// that draws a control once and again only when it must.
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/soundmgr.h"
#include "game/play/hotsprite.h"
#include "game/play/hudbutton.h"
#include "game/play/poolbuttons.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "tests/app/game_screen_match.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using plat::MouseButton;

class PoolButtons : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        // The spinner's value is text.
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
    }
    void TearDown() override
    {
        GameScreenMatch::TearDown();
        FreeGameFonts();
    }

    // One frame with the mouse at (x, y) and the left button as given,
    // then the control's update; its answer.
    bool Frame(int x, int y, bool down, const std::function<bool()>& update)
    {
        m_match->Move(x, y);
        if (down != m_down)
            down ? m_match->Press(MouseButton::Left) : m_match->Release(MouseButton::Left);
        m_down = down;
        m_match->RunFrames(1);
        return update();
    }

    // A click from (x0, y0) to (x1, y1): the mouse there with the button
    // up, pressed, moved, released; the number of clicks answered.
    int Clicks(int x0, int y0, int x1, int y1, const std::function<bool()>& update)
    {
        int n = 0;
        n += Frame(x0, y0, false, update);
        n += Frame(x0, y0, true, update);
        n += Frame(x1, y1, true, update);
        n += Frame(x1, y1, false, update);
        // Not a double click next time.
        m_match->RunFrames(30);
        return n;
    }

    bool m_down = false;
};

// Inside and outside by the hit rectangle's inclusive edges: only a press
// and a release inside, begun with the button up inside, click.
TEST_F(PoolButtons, PushButton_ClicksOnlyOnPressAndReleaseInside)
{
    PoolButton button(300, 200, "spinner_up.kla", 300, 200, 319, 215);
    const auto update = [&] { return button.Update(); };
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int clicks;
    };
    const Case cases[] = {
        {"inside", 310, 208, 310, 208, 1},
        {"on x1 and y1", 319, 215, 319, 215, 1},
        {"begun outside", 330, 208, 310, 208, 0},
        {"released outside", 310, 208, 330, 208, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_recording.Reset();
        EXPECT_EQ(Clicks(c.x0, c.y0, c.x1, c.y1, update), c.clicks);
        EXPECT_EQ(Plays(kSoundClick), c.clicks);
    }
    // Hover and pressed frames while over it; disabled shows frame 3 and
    // never clicks.
    Frame(310, 208, false, update);
    EXPECT_EQ(button.GetFrame(), 1);
    EXPECT_EQ(g_CursorShape, 1);
    Frame(310, 208, true, update);
    EXPECT_EQ(button.GetFrame(), 2);
    Frame(310, 208, false, update);
    button.enabled = 0;
    EXPECT_EQ(Clicks(310, 208, 310, 208, update), 0);
    EXPECT_EQ(button.GetFrame(), 3);
}

// Held 2000 ms with a frame every millisecond: a click at the press, the
// first repeat 1000 ms later, then every 150 ms; none on the release.
TEST_F(PoolButtons, HoldButton_RepeatsWhileHeld)
{
    PoolHoldButton button(300, 200, "spinner_up.kla", 300, 200, 319, 215);
    g_MousePos = {310.0f, 208.0f};
    const std::uint32_t base = 100000;
    std::vector<std::uint32_t> clicks;
    m_recording.Reset();
    g_MouseLeftDown = 0;
    g_LogicClock.m_gameTime = base - 1;
    button.Update(); // seen up over it: armed
    for (std::uint32_t t = 0; t <= 2000; ++t) {
        g_LogicClock.m_gameTime = base + t;
        g_MouseLeftDown = t < 2000 ? 1 : 0;
        if (button.Update())
            clicks.push_back(t);
    }
    EXPECT_EQ(clicks, (std::vector<std::uint32_t>{0, 1000, 1150, 1300, 1450, 1600, 1750, 1900}));
    // The press and the release sound; the repeats are silent.
    EXPECT_EQ(Plays(kSoundClick), 2);
}

// A spinner stops at its max and at 0; a description max of 0 is 255.
TEST_F(PoolButtons, Spinner_StopsAtItsBoundsAndMaxZeroIs255)
{
    const SpinnerDesc desc{300, 200, 300, 220, 330, 210, 20, 1, 2, "spinner_up.kla", "spinner_dn.kla",
        {300, 200, 319, 215}, {300, 220, 319, 235}};
    PoolSpinnerButton spinner(&desc);
    EXPECT_EQ(spinner.max, 2);
    const auto update = [&] { return spinner.Update(); };
    struct Step {
        int y; // the up or the down half
        int clicks;
        int value;
    };
    for (const Step& s :
        {Step{208, 1, 2}, Step{208, 0, 2}, Step{228, 1, 1}, Step{228, 1, 0}, Step{228, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "y " << s.y << " to " << s.value);
        EXPECT_EQ(Clicks(310, s.y, 310, s.y, update), s.clicks);
        EXPECT_EQ(spinner.value, s.value);
    }
    ASSERT_NE(spinner.valueText, nullptr);

    SpinnerDesc unbounded = desc;
    unbounded.max = 0;
    unbounded.value = 254;
    PoolSpinnerButton wide(&unbounded);
    EXPECT_EQ(wide.max, 255);
    const auto updateWide = [&] { return wide.Update(); };
    EXPECT_EQ(Clicks(310, 208, 310, 208, updateWide), 1);
    EXPECT_EQ(Clicks(310, 208, 310, 208, updateWide), 0);
    EXPECT_EQ(wide.value, 255);

    PoolSpinnerButton empty(nullptr);
    EXPECT_EQ(empty.up, nullptr);
}

// State frames: a negative armed or pressed frame stands for the normal
// one; the state drawn is reduced to the count (5 of 3 draws state 2);
// without states nothing is drawn.
TEST_F(PoolButtons, StateButton_FramesAndStateReduced)
{
    PoolStateButton button(300, 200, "spinner_up.kla", 300, 200, 319, 215);
    button.DrawState(1); // no states yet: nothing, and no fault
    Sprite pictures[3];
    for (Sprite& p : pictures)
        p.Load("ballcross.kla");
    button.SetStateCount(3);
    for (int i = 0; i < 3; ++i)
        button.SetState(i, &pictures[i], 0, -1, i == 2 ? 1 : -1);
    ASSERT_EQ(button.stateFrames.size(), 9u);
    EXPECT_EQ(button.stateFrames[1], 0); // armed = normal
    EXPECT_EQ(button.stateFrames[2], 0); // pressed = normal
    EXPECT_EQ(button.stateFrames[8], 1);

    button.state = 5;
    EXPECT_EQ(button.ShownState(), 2);
    button.armed = 1;
    button.DrawState(0);
    EXPECT_EQ(pictures[0].m_frame, -1);
    EXPECT_EQ(pictures[1].m_frame, -1);
    EXPECT_EQ(pictures[2].m_frame, 0) << "state 2, armed: its normal frame";
    button.state = -1;
    EXPECT_EQ(button.ShownState(), 2);
    button.NextState();
    EXPECT_EQ(button.state, 0);
    // A click moves to the next state.
    const auto update = [&] { return button.Update(); };
    EXPECT_EQ(Clicks(310, 208, 310, 208, update), 1);
    EXPECT_EQ(button.state, 1);
}

// The hot protocol: drawn once and then not at all while nothing covers
// it; drawn while hovered; a foreign picture over it, or a forced track,
// draws it again.
TEST_F(PoolButtons, HotButton_DrawnOnceThenOnlyWhenHoveredCoveredOrForced)
{
    PoolHotButton button(300, 200, "spinner_up.kla", 300, 200, 319, 215);
    Sprite other;
    other.Load("ballcross.kla");
    g_MouseLeftDown = 0;
    // One frame: update, track, present; whether the button drew.
    const auto frame = [&](float mx, bool force, bool coverIt) {
        g_MousePos = {mx, 208.0f};
        button.sprite->m_frame = -1;
        button.Update();
        const bool drew = button.sprite->m_frame != -1;
        if (coverIt)
            MarkSpriteFramePresent(&other, 300, 200, 0);
        button.Track(force);
        InitPresentSpans();
        return drew;
    };
    EXPECT_TRUE(frame(100, false, false));
    EXPECT_EQ(button.latched, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frame(100, false, false)) << i;
    // Hovered: the standing picture goes first, then it draws every frame.
    EXPECT_FALSE(frame(310, false, false));
    EXPECT_TRUE(frame(310, false, false));
    EXPECT_TRUE(frame(310, false, false));
    // Away again: once.
    EXPECT_TRUE(frame(100, false, false));
    EXPECT_FALSE(frame(100, false, false));
    // Covered by another picture: again while covered, and once after.
    EXPECT_FALSE(frame(100, false, true));
    EXPECT_EQ(button.covered, 1);
    EXPECT_TRUE(frame(100, false, false));
    EXPECT_TRUE(frame(100, false, false));
    EXPECT_FALSE(frame(100, false, false));
    // A forced track: drawn from scratch in the next frame.
    EXPECT_FALSE(frame(100, true, false));
    EXPECT_TRUE(frame(100, false, false));
    EXPECT_FALSE(frame(100, false, false));
}

// The score-icon zone: covered, its area is restored once; reset, it is
// restored covered or not; a latch while it stands counts it as covered.
TEST_F(PoolButtons, ScoreIconZone_RefreshResetAndLatch)
{
    Sprite icon;
    icon.Load("ballcross.kla");
    Sprite other;
    other.Load("ballcross.kla");
    PoolHotScoreIcon zone(300, 200, 320, 220, &icon, 300, 200);
    PoolHotZone& base = zone;
    // Whether the zone's area was marked for restoring (and presenting):
    // the restore hands the flagged spans to the present lists, unowned.
    const auto restoredRows = [] {
        InitPresentSpans();
        RestoreDirtySpans();
        bool any = false;
        for (int row = 200; row <= 220; ++row)
            for (const PresentSpan* p = g_PresentRows[row]; p; p = p->next)
                any = any || (!p->owner && p->x0 <= 320 && p->x1 >= 300);
        InitPresentSpans();
        return any;
    };
    restoredRows();
    MarkSpriteFramePresent(&other, 300, 200, 0);
    base.Track(false);
    EXPECT_EQ(zone.covered, 1);
    EXPECT_EQ(zone.dirty, 1);
    EXPECT_TRUE(restoredRows());
    MarkSpriteFramePresent(&other, 300, 200, 0);
    base.Track(false); // still covered: not restored again
    EXPECT_FALSE(restoredRows());
    base.Track(false);
    EXPECT_EQ(zone.covered, 0);

    zone.latched = 1;
    zone.dirty = 0;
    base.Reset();
    EXPECT_EQ(zone.latched, 0);
    EXPECT_EQ(zone.dirty, 1);
    EXPECT_TRUE(restoredRows());
    zone.latched = 1;
    zone.dirty = 0;
    base.Latch();
    EXPECT_EQ(zone.dirty, 1);
    EXPECT_EQ(zone.covered, 1);
}

// A toggle clicked twice reports two clicks and ends as it began; a
// hidden button never clicks and never asks for the pointer cursor.
TEST_F(PoolButtons, HudButtons_ToggleTwiceAndHidden)
{
    HudButton toggle(300, 200, "standpat.kla");
    toggle.SetHitRect(310, 205, 362, 268);
    toggle.kind = kHudToggleButton;
    toggle.visible = 1;
    const auto update = [&] { return toggle.Update(); };
    EXPECT_EQ(Clicks(362, 268, 362, 268, update), 1); // x1, y1 inside
    EXPECT_EQ(toggle.toggled, 1);
    EXPECT_EQ(Clicks(330, 230, 330, 230, update), 1);
    EXPECT_EQ(toggle.toggled, 0);
    EXPECT_EQ(Clicks(330, 230, 400, 230, update), 0); // released outside
    // Hovered it was drawn marked, restored away behind the pointer: the
    // dimmed picture comes back once the pointer has left.
    EXPECT_EQ(toggle.dirty, 0);
    Frame(330, 230, false, update);
    toggle.sprite->m_frame = -1;
    Frame(400, 230, false, update);
    EXPECT_EQ(toggle.sprite->m_frame, 0);

    HudButton push(300, 200, "mainbutton.kla");
    push.SetHitRect(310, 210, 365, 263);
    const auto updatePush = [&] {
        const bool clicked = push.Update();
        EXPECT_EQ(g_CursorShape, 0);
        return clicked;
    };
    EXPECT_EQ(Clicks(330, 230, 330, 230, updatePush), 0); // never made visible
    EXPECT_FALSE(push.HitTest(330.0f, 230.0f));
    push.visible = 1;
    EXPECT_TRUE(push.HitTest(365.0f, 263.0f));
    EXPECT_FALSE(push.HitTest(365.5f, 263.0f));
}

// The game screen's stand-pat toggle in a card game, clicked through the
// window procedure: the click sounds and the toggle flips.
TEST_F(PoolButtons, StandPatButton_OnTheGameScreenTogglesOnClick)
{
    delete g_GameScreen;
    m_match->m_game.GameID = 7;
    g_GameScreen = new GameScreen;
    g_GameScreen->m_quickTipsPending = 0;
    HudButton& standPat = *Screen().m_standPatButton;
    m_match->Move(30, 290);
    m_match->RunFrames(2);
    EXPECT_EQ(Screen().m_hover & kHoverStandPat, kHoverStandPat);
    m_recording.Reset();
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(standPat.toggled, 1);
    EXPECT_EQ(Plays(kSoundClick), 1);
    m_match->Move(400, 300);
    m_match->RunFrames(2);
    EXPECT_EQ(standPat.shown, 1) << "drawn dimmed once the mouse left";
}

} // namespace

// The score icons by game beside the name plates, answered by a fake rules
// plug-in (queries 59 to 62), and the signature that opens each rack. The
// drawing is read back from the present lists (which sprite presented what
// where) and from the dirty spans the restore hands on unowned.
#include "game/core/balls.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/play/gamescreen.h"
#include "game/play/hudbutton.h"
#include "game/play/poolbuttons.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "platform/time.h"
#include "tests/app/game_screen_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

using plat::MouseButton;

// The rules of an icon game as a plug-in answers them.
struct FakeRules {
    std::int32_t icons[4][5];
    std::int32_t value[4];
    std::int32_t mayStandPat[4];
    std::vector<std::intptr_t> standPats; // seats of query 61
    int asked[128];
};
FakeRules g_Rules;

std::intptr_t FakeQuery(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    if (code >= 0 && code < 128)
        ++g_Rules.asked[code];
    if (a < 0 || a > 3)
        return 0;
    switch (code) {
    case kQueryIcon:
        return b >= 0 && b < 5 ? g_Rules.icons[a][b] : -1;
    case kQueryIconValue:
        return g_Rules.value[a];
    case kQueryStandPat:
        g_Rules.standPats.push_back(a);
        return 0;
    case kQueryMayStandPat:
        return g_Rules.mayStandPat[a];
    default:
        return 0;
    }
}

// Where a sprite's presented spans lie, over all rows.
struct Box {
    int x0 = 10000;
    int y0 = 10000;
    int x1 = -1;
    int y1 = -1;
    int spans = 0;
};
std::map<const Sprite*, Box> PresentedBoxes()
{
    std::map<const Sprite*, Box> boxes;
    for (int row = 0; row < kPresentRowCount; ++row)
        for (const PresentSpan* p = g_PresentRows[row]; p; p = p->next) {
            Box& b = boxes[p->owner];
            b.x0 = std::min(b.x0, p->x0);
            b.x1 = std::max(b.x1, p->x1);
            b.y0 = std::min(b.y0, row);
            b.y1 = std::max(b.y1, row);
            ++b.spans;
        }
    return boxes;
}

// For each point (x, y), whether it was marked for restoring (the restore
// hands the flagged spans on to the present unowned); the lists start
// afresh.
struct Point {
    int x;
    int y;
};
std::vector<bool> Restored(const std::vector<Point>& points)
{
    InitPresentSpans();
    RestoreDirtySpans();
    std::vector<bool> hits;
    for (const Point& pt : points) {
        bool hit = false;
        for (const PresentSpan* p = g_PresentRows[pt.y]; p; p = p->next)
            hit = hit || (!p->owner && p->x0 <= pt.x && pt.x <= p->x1);
        hits.push_back(hit);
    }
    InitPresentSpans();
    return hits;
}

std::int32_t PlateHeight(int i)
{
    return static_cast<std::int32_t>(ReadSpriteFrameHeader(g_NamePlates[i]->GetFrame(0)).height);
}

std::int32_t PlateOffset(int i)
{
    const std::int32_t w
        = static_cast<std::int32_t>(ReadSpriteFrameHeader(g_NamePlates[i]->GetFrame(0)).width);
    return w < 157 ? (157 - w) / 2 : 0;
}

class ScoreIcons : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        g_Rules = FakeRules{};
        for (auto& player : g_Rules.icons)
            for (std::int32_t& c : player)
                c = -1;
        g_Match.m_queryRules = FakeQuery;
        const char* names[] = {"Ann", "Bartholomew", "Cy", "Dee"};
        for (int i = 0; i < 4; ++i)
            std::snprintf(g_PlayerNames[i], kPlayerNameSize, "%s", names[i]);
        // Missing plates are made by the icons that need their sizes.
        FreePlayerNameSprites();
        g_LastTurnPlayer = 0;
    }
    void TearDown() override
    {
        g_NetworkMode = 0;
        g_NetLocalPlayerId = 0;
        g_Prefs.CustomBalls = 0;
        GameScreenMatch::TearDown();
        FreeGameFonts();
    }

    // The screen's icons rebuilt for game id with n players, player 0 on
    // turn.
    void Game(std::int32_t id, std::int32_t players)
    {
        m_match->m_game.GameID = id;
        g_Match.m_playerCount = players;
        g_Match.m_currentPlayer = 0;
        g_Match.m_rackOver = 0;
        Screen().BuildScoreIcons();
        InitPresentSpans();
        RestoreDirtySpans();
        InitPresentSpans();
    }

    Sprite* Icon(int i) { return &Screen().m_scoreIconSprites[i]; }
};

// Game 4 without custom balls: the player on turn alone shows the sink icon
// and the group still to sink beside it; nobody else shows anything, and
// a decided rack shows nothing.
TEST_F(ScoreIcons, GroupIcons_OnlyThePlayerOnTurn)
{
    Game(4, 3);
    ASSERT_EQ(Screen().m_scoreIconCount, 7);
    for (int i = 0; i < 7; ++i)
        ASSERT_NE(Icon(i)->m_data, nullptr) << i;
    for (int current = 0; current < 3; ++current) {
        g_Match.m_currentPlayer = current;
        InitPresentSpans();
        Screen().DrawGroupIcons();
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(g_NamePlates[i], nullptr) << "plate " << i << " made again";
        const std::int32_t x = 172 * current - 1 + PlateOffset(current);
        const std::int32_t y = PlateHeight(current);
        const int group = 2 - current; // highs, mids, lows: player 0 sinks the lows
        const std::int32_t groupX = x + (current == 0 ? 49 : 48);
        std::map<const Sprite*, Box> boxes = PresentedBoxes();
        EXPECT_EQ(boxes.size(), 2u) << "player " << current;
        EXPECT_EQ(Icon(3)->m_x, x);
        EXPECT_EQ(Icon(3)->m_y, y - 3);
        EXPECT_GT(boxes[Icon(3)].spans, 0);
        EXPECT_EQ(Icon(group)->m_x, groupX);
        EXPECT_EQ(Icon(group)->m_y, y - 3);
        EXPECT_GT(boxes[Icon(group)].spans, 0);
    }
    g_Match.m_rackOver = 1;
    InitPresentSpans();
    Screen().DrawGroupIcons();
    EXPECT_TRUE(PresentedBoxes().empty());

    // With custom balls every player shows its own ball's icon, and the
    // player on turn the other two beside the sink icon, 6 pixels lower.
    g_Prefs.CustomBalls = 1;
    g_Match.m_rackOver = 0;
    g_Match.m_currentPlayer = 2;
    Screen().DrawGroupIcons();
    const std::int32_t x = 172 * 2 - 1 + PlateOffset(2) + 50;
    const std::int32_t y = PlateHeight(2) + 6 - 3;
    struct Last {
        int icon;
        std::int32_t x;
    };
    for (const Last& l : {Last{3, x}, Last{4, x - 42}, Last{6, x + 48}, Last{5, x + 73}}) {
        EXPECT_EQ(Icon(l.icon)->m_x, l.x) << l.icon;
        EXPECT_EQ(Icon(l.icon)->m_y, y) << l.icon;
    }
    Screen().DrawGroupIcons();
    g_Match.m_currentPlayer = 0;
    InitPresentSpans();
    Screen().DrawGroupIcons();
    // Player 1's own icon (5) is drawn by player 1 last, at its place.
    EXPECT_EQ(Icon(5)->m_x, 172 - 1 + PlateOffset(1) + 50 - 42);
}

// Game 6: each player's ball icon is drawn once and then left standing;
// a change of turn alters both factors and draws each again at once over a
// background that is restored, then once more on the clean background.
TEST_F(ScoreIcons, BallIcons_TurnChangeRedrawsEachOnce)
{
    Game(6, 2);
    ASSERT_EQ(Screen().m_hotZones.size(), 2u);
    ASSERT_EQ(Screen().m_trackedZones.size(), 2u);
    PoolHotScoreIcon& first = *Screen().m_hotZones[0];
    PoolHotScoreIcon& second = *Screen().m_hotZones[1];
    ASSERT_NE(first.icon->m_data, nullptr) << "a ball picture";
    EXPECT_EQ(first.drawX, 10 + PlateOffset(0));
    EXPECT_EQ(second.drawX, 10 + 172 + PlateOffset(1));
    EXPECT_EQ(second.drawY, PlateHeight(1) + 4);
    EXPECT_EQ(second.zoneRect[2], second.drawX + 24);

    const auto drawnNow = [&] {
        InitPresentSpans();
        Screen().DrawScoreIcons();
        std::map<const Sprite*, Box> boxes = PresentedBoxes();
        return std::vector<bool>{boxes.count(first.icon) > 0, boxes.count(second.icon) > 0};
    };
    EXPECT_EQ(drawnNow(), (std::vector<bool>{true, true}));
    EXPECT_EQ(first.drawFactor, 1.0f);
    EXPECT_EQ(second.drawFactor, 0.5f);
    EXPECT_EQ(drawnNow(), (std::vector<bool>{false, false})) << "left standing";

    g_Match.m_currentPlayer = 1;
    EXPECT_EQ(drawnNow(), (std::vector<bool>{true, true}));
    EXPECT_EQ(first.drawFactor, 0.5f);
    EXPECT_EQ(second.drawFactor, 1.0f);
    EXPECT_EQ(first.covered, 1);
    EXPECT_EQ(Restored({{first.drawX + 12, first.drawY + 12}, {second.drawX + 12, second.drawY + 12}}),
        (std::vector<bool>{true, true}));
    // The game screen's tracking: no longer covered, drawn once more.
    g_HudRedrawAll = 0;
    Screen().Draw();
    EXPECT_EQ(first.covered, 0);
    EXPECT_EQ(drawnNow(), (std::vector<bool>{true, true}));
    EXPECT_EQ(drawnNow(), (std::vector<bool>{false, false}));

    // A full reset of the controls draws them from scratch.
    Screen().ResetControls(1);
    EXPECT_EQ(first.latched, 0);
    EXPECT_EQ(drawnNow(), (std::vector<bool>{true, true}));
}

// Game 7: the icons the rules name are packed 28 pixels apart (−1 for icon
// 2 and 5 for icon 3 puts frame 5 in the third place), the stand-pat mark
// shows for who may stand pat, a new query-60 value redraws the strip
// though nothing covered it, and a covered strip is restored at the icons'
// unpacked places.
TEST_F(ScoreIcons, StandPatIcons_PackedDrawUnpackedTracking)
{
    g_Rules.icons[0][0] = 0;
    g_Rules.icons[0][1] = 1;
    g_Rules.icons[0][3] = 5;
    g_Rules.mayStandPat[1] = 1;
    Game(7, 2);
    ASSERT_EQ(Screen().m_scoreIconCount, 2);
    ASSERT_EQ(Screen().m_scoreIconStateCount, 2);
    Sprite* strip = Icon(0);
    Sprite* mark = Icon(1);
    ASSERT_GE(strip->m_frameCount, 6u);
    const std::int32_t y = PlateHeight(0) + 4;
    const StandPatSlot& slot = Screen().m_scoreIconStates[0];
    EXPECT_EQ(slot.rect[0], 34);
    EXPECT_EQ(slot.rect[2], 174);
    EXPECT_EQ(slot.rect[3], PlateHeight(0) + 34);

    InitPresentSpans();
    Screen().DrawStandPatIcons();
    EXPECT_EQ(strip->m_x, 34 + 2 * 28) << "the third place";
    EXPECT_EQ(strip->m_y, y);
    EXPECT_EQ(strip->m_frame, 5);
    std::map<const Sprite*, Box> boxes = PresentedBoxes();
    EXPECT_GE(boxes[strip].x0, 34);
    EXPECT_LT(boxes[strip].x0, 34 + 12);
    EXPECT_LT(boxes[strip].x1, 34 + 3 * 28) << "nothing at the fourth place";
    EXPECT_EQ(mark->m_x, 172 + 6) << "player 1 may stand pat";
    EXPECT_EQ(slot.shown, 1);
    EXPECT_EQ(slot.needsDraw, 0);

    InitPresentSpans();
    Screen().DrawStandPatIcons();
    EXPECT_EQ(PresentedBoxes().count(strip), 0u) << "left standing";
    g_Rules.value[0] = 3;
    InitPresentSpans();
    Screen().DrawStandPatIcons();
    EXPECT_GT(PresentedBoxes()[strip].spans, 0) << "a new value redraws it";
    EXPECT_EQ(slot.covered, 0);
    EXPECT_EQ(Restored({{34 + 12, y + 12}}), std::vector<bool>{false})
        << "uncovered: drawn over, not restored";

    // Another picture over the strip: its icons' places restored as the
    // rules number them, 28 pixels apart without packing.
    Sprite other;
    other.Load("ballcross.kla");
    InitPresentSpans();
    MarkSpriteFramePresent(&other, 40, y, 0);
    g_HudRedrawAll = 0;
    Screen().TrackStandPatIcons();
    EXPECT_EQ(slot.covered, 1);
    EXPECT_EQ(slot.needsDraw, 1);
    // Icon 3 at its own place, not at the packed one.
    EXPECT_EQ(
        Restored({{34 + 3 * 28 + 12, y + 12}, {34 + 2 * 28 + 12, y + 12}}), (std::vector<bool>{true, false}));

    // A change of turn redraws both players' strips; a full reset erases
    // the shown ones.
    Screen().DrawStandPatIcons();
    g_Match.m_currentPlayer = 1;
    InitPresentSpans();
    Screen().TrackStandPatIcons();
    EXPECT_EQ(g_LastTurnPlayer, 1);
    EXPECT_EQ(Screen().m_scoreIconStates[1].needsDraw, 1);
    EXPECT_EQ(slot.needsDraw, 1);
    Screen().DrawStandPatIcons();
    Screen().EraseStandPatIcons();
    EXPECT_EQ(slot.shown, 0);
    EXPECT_EQ(Restored({{34 + 100, slot.rect[1] + 5}}), std::vector<bool>{true})
        << "the whole strip's rectangle";
}

// The stand-pat button follows what the rules allow, and a click stands
// pat for the seat; in a network game without a local slot nothing
// happens at all.
TEST_F(ScoreIcons, StandPatButton_FollowsTheRulesAndClicks)
{
    Game(7, 2);
    HudButton* button = new HudButton(-10, 250, "standpat.kla");
    button->SetHitRect(0, 255, 52, 318);
    button->kind = kHudToggleButton;
    button->visible = 1;
    Screen().m_standPatButton = button;

    // A network game: the local slot's seat, none without a slot.
    g_NetworkMode = 1;
    g_NetLocalPlayerId = 7;
    g_Rules.mayStandPat[1] = 1;
    Screen().UpdateStandPatButton();
    EXPECT_EQ(button->toggled, 0);
    EXPECT_EQ(g_Rules.asked[kQueryMayStandPat], 0);
    EXPECT_EQ(FindNetPlayer(0), nullptr);
    g_NetPlayerSlots[2].playerId = 7;
    g_NetPlayerSlots[2].index = 1;
    Screen().UpdateStandPatButton();
    EXPECT_EQ(button->toggled, 1) << "seat 1 may stand pat";
    g_NetPlayerSlots[2] = NetPlayerSlot{};
    g_NetworkMode = 0;
    g_NetLocalPlayerId = 0;

    // Locally the current player's seat.
    Screen().UpdateStandPatButton();
    EXPECT_EQ(button->toggled, 0);
    g_Rules.mayStandPat[0] = 1;
    Screen().UpdateStandPatButton();
    EXPECT_EQ(button->toggled, 1);
    EXPECT_EQ(button->shown, 1) << "drawn at once in its new state";
    m_match->Move(26, 290);
    m_match->RunFrames(2);
    m_match->Click(MouseButton::Left);
    EXPECT_EQ(g_Rules.standPats, (std::vector<std::intptr_t>{0}));
}

class Signature : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        g_Prefs.Load();
        plat::SetClockSourceForTest([this] { return m_now; });
    }
    void TearDown() override
    {
        WritePrefInt("PlaySigs", 1);
        g_Prefs.Save();
        g_MouseLeftDown = 0;
        GameScreenMatch::TearDown();
    }
    std::uint32_t m_now = 5000;
};

// Loaded at each rack unless switched off or low on memory, when one still
// loaded from an earlier rack is let go of.
TEST_F(Signature, LoadedUnlessSwitchedOff)
{
    Screen().StartSignature();
    ASSERT_NE(Screen().m_signatureSprite, nullptr);
    EXPECT_GT(Screen().m_signatureSprite->m_frameCount, 1u);
    EXPECT_EQ(Screen().m_signatureStart, 0u);
    WritePrefInt("PlaySigs", 0);
    Screen().StartSignature();
    EXPECT_EQ(Screen().m_signatureSprite, nullptr);
    WritePrefInt("PlaySigs", 1);
    Screen().StartSignature();
    ASSERT_NE(Screen().m_signatureSprite, nullptr);
    g_Prefs.ForceLowMemory = 1;
    Screen().StartSignature();
    EXPECT_EQ(Screen().m_signatureSprite, nullptr);
    g_Prefs.ForceLowMemory = 0;
}

// Pending quick tips hold its clock; then frame k shows during
// [50k, 50k + 50) ms of the wall clock, and the first draw at or after
// 50N ms ends it and restarts the logic clock.
TEST_F(Signature, FramesByTheWallClock)
{
    Screen().StartSignature();
    ASSERT_NE(Screen().m_signatureSprite, nullptr);
    const std::uint32_t n = Screen().m_signatureSprite->m_frameCount;
    Screen().m_quickTipsPending = 1;
    Screen().PlaySignature();
    EXPECT_EQ(Screen().m_signatureStart, 0u);
    Screen().m_quickTipsPending = 0;
    m_now = 6000;
    struct Case {
        std::uint32_t at;
        std::int32_t frame;
    };
    const Case cases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 2},
        {50 * (n - 1), static_cast<std::int32_t>(n - 1)}, {50 * n - 1, static_cast<std::int32_t>(n - 1)}};
    for (const Case& c : cases) {
        m_now = 6000 + c.at;
        InitPresentSpans();
        Screen().PlaySignature();
        ASSERT_NE(Screen().m_signatureSprite, nullptr) << c.at;
        EXPECT_EQ(Screen().m_signatureStart, 6000u);
        EXPECT_EQ(Screen().m_signatureSprite->m_frame, c.frame) << c.at;
        EXPECT_GT(PresentedBoxes()[Screen().m_signatureSprite].spans, 0) << "marked";
    }
    g_LogicClock.m_pendingFrames = 40;
    m_now = 6000 + 50 * n;
    InitPresentSpans();
    Screen().PlaySignature();
    EXPECT_EQ(Screen().m_signatureSprite, nullptr);
    EXPECT_TRUE(PresentedBoxes().empty());
    EXPECT_EQ(g_LogicClock.m_pendingFrames, 0u) << "the piled-up frames dropped";
}

// A button held when it would start ends it undrawn; a frame of the match
// plays it through the game screen.
TEST_F(Signature, HeldButtonEndsItUndrawn)
{
    Screen().StartSignature();
    ASSERT_NE(Screen().m_signatureSprite, nullptr);
    g_MouseLeftDown = 1;
    InitPresentSpans();
    Screen().PlaySignature();
    EXPECT_EQ(Screen().m_signatureSprite, nullptr);
    EXPECT_TRUE(PresentedBoxes().empty());
    g_MouseLeftDown = 0;

    Screen().StartSignature();
    m_match->RunFrames(1);
    EXPECT_NE(Screen().m_signatureStart, 0u);
}

} // namespace

// The game screen's message lines, score panel and ball tray in a match
// played through the main window's procedure: which line is on show and
// when it is drawn again, the counting scores and their sounds, where the
// name plates, strike-throughs and digits stand, and where the balls that
// left the table are pictured.
#include "game/core/balls.h"
#include "game/core/flashes.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/play/messagelines.h"
#include "game/play/scorepanel.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spancollector.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tests/app/game_screen_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRules = 9; // list 0, expires
constexpr std::uint32_t kHint = 34; // list 1, replaces, ends with the shot
constexpr std::uint32_t kRulesTextsGroup = 17;

class PanelMatch : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        std::snprintf(g_PlayerNames[0], kPlayerNameSize, "%s", "Ada");
        std::snprintf(g_PlayerNames[1], kPlayerNameSize, "%s", "Marlow");
        GameScreenMatch::SetUp();
        if (HasFatalFailure())
            return;
        // The match's text font, as the game globals load it.
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        m_match->RunFrames(1);
        m_recording.Reset();
    }
    void TearDown() override
    {
        GameScreenMatch::TearDown();
        FreePlayerNameSprites();
        FreeGameFonts();
    }

    // The lines of a list, newest first.
    std::vector<MessageLine*> List(int k)
    {
        std::vector<MessageLine*> lines;
        for (MessageLine* l = Screen().m_messageLists[k]; l; l = l->next)
            lines.push_back(l);
        return lines;
    }

    // Whether the back buffer differs from the background somewhere in the
    // message area.
    bool MessageAreaDrawn()
    {
        for (int y = kMessageLineY; y < kMessageLineY + 14; ++y)
            for (int x = kMessageLineX; x < kMessageLineX + 60; ++x)
                if (m_match->m_screen.Back(x, y) != m_match->m_screen.Background(x, y))
                    return true;
        return false;
    }
};

std::int32_t WidthOf(Sprite* s)
{
    const std::uint8_t* frame = s ? s->GetFrame(0) : nullptr;
    return frame ? static_cast<std::int32_t>(ReadSpriteFrameHeader(frame).width) : -1;
}

std::int32_t TextWidth(const std::string& text)
{
    Sprite* s = MakeTextSprite(1, "%s", text.c_str());
    const std::int32_t w = WidthOf(s);
    if (s) {
        s->Free();
        delete s;
    }
    return w;
}

// A white opaque block w x h, as the span collector builds pictures.
Sprite* NewBlock(std::int32_t w, std::int32_t h)
{
    g_SpanCollector.Reset(static_cast<std::uint32_t>(h));
    for (std::uint16_t row = 0; row < h; ++row)
        for (std::uint16_t x = 0; x < w; ++x)
            g_SpanCollector.AddPixel(x, row, 0x7FFF);
    g_SpanCollector.BuildSprite(0, 0, w, h);
    Sprite* s = new Sprite;
    s->TakeOver(*g_SpanCollector.m_result);
    return s;
}

void SetPlate(int i, std::int32_t w, std::int32_t h = 20)
{
    if (g_NamePlates[i]) {
        g_NamePlates[i]->Free();
        delete g_NamePlates[i];
    }
    g_NamePlates[i] = NewBlock(w, h);
}

// First columns of the present spans that owner put in a row, left first.
std::vector<std::int32_t> SpanStarts(const Sprite* owner, int row)
{
    std::vector<std::int32_t> starts;
    for (const PresentSpan* s = g_PresentRows[row]; s; s = s->next)
        if (s->owner == owner)
            starts.push_back(s->x0);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// ---- message lines -----------------------------------------------------------

TEST_F(PanelMatch, MessageLines_NewestOfTheMostUrgentListShowsUntilItGoes)
{
    GameScreen& s = Screen();
    s.AddMessageLine(0, 251, 251, 251, "%s", "older");
    s.AddMessageLine(kMessageExpires, 251, 251, 251, "%s", "newer, for 5 s");
    m_match->RunFrames(1);
    const std::vector<MessageLine*> list2 = List(2);
    ASSERT_EQ(list2.size(), 2u);
    MessageLine* newer = list2[0];
    MessageLine* older = list2[1];
    EXPECT_EQ(s.m_shownMessage, newer);
    EXPECT_TRUE(newer->shown);
    EXPECT_TRUE(MessageAreaDrawn());

    // A rules line over both: it alone shows, for 5000 ms of game time.
    const std::uint32_t added = g_LogicClock.m_gameTime;
    s.AddMessageLine(kRules, 251, 100, 100, "%s", "Foul!");
    m_match->RunFrames(1);
    ASSERT_NE(s.m_shownMessage, nullptr);
    EXPECT_EQ(s.m_shownMessage->flags, kRules);
    EXPECT_TRUE(s.HasMessageLine(kRules));
    while (g_LogicClock.m_gameTime < added + kMessageLineLifeMs - 20) {
        m_match->RunFrames(1);
        ASSERT_NE(s.m_shownMessage, nullptr);
        ASSERT_EQ(s.m_shownMessage->flags, kRules) << g_LogicClock.m_gameTime - added;
    }
    m_match->RunFrames(3);
    EXPECT_FALSE(s.HasMessageLine(kRules));
    EXPECT_TRUE(List(0).empty());
    // The list-2 line had expired meanwhile too: it goes, and the older one
    // is drawn again.
    m_match->RunFrames(1);
    EXPECT_EQ(s.m_shownMessage, older);
    EXPECT_TRUE(older->shown);
    EXPECT_EQ(older->needsDraw, 0);
    EXPECT_EQ(List(2).size(), 1u);
    EXPECT_TRUE(MessageAreaDrawn());
}

TEST_F(PanelMatch, MessageLines_AHintReplacesTheShownHintAndEndsWithTheShot)
{
    GameScreen& s = Screen();
    s.AddMessageLine(kHint, 251, 251, 251, "%s", "Place the cue ball");
    m_match->RunFrames(1);
    ASSERT_NE(s.m_shownMessage, nullptr);
    EXPECT_TRUE(s.HasMessageLine(kHint));
    s.AddMessageLine(kHint, 251, 251, 251, "%s", "Choose a pocket");
    EXPECT_EQ(s.m_shownMessage, nullptr) << "the shown hint was replaced";
    m_match->RunFrames(1);
    ASSERT_EQ(List(1).size(), 1u);
    EXPECT_EQ(s.m_shownMessage, List(1)[0]);

    // A plain list-1 line stays when the shot gets under way; the hint goes
    // in the first frame of it.
    s.AddMessageLine(kMessageList1, 251, 251, 251, "%s", "stays");
    s.UpdateMessageLine();
    EXPECT_EQ(s.m_shownMessage->flags, kMessageList1);
    s.AddMessageLine(kHint, 251, 251, 251, "%s", "Shoot");
    s.UpdateMessageLine();
    ASSERT_EQ(s.m_shownMessage->flags, kHint);
    g_Match.m_flags |= kFlagShotUnderWay;
    s.UpdateMessageLine();
    EXPECT_EQ(s.m_shownMessage, nullptr);
    EXPECT_FALSE(s.HasMessageLine(kHint));
    s.UpdateMessageLine();
    ASSERT_NE(s.m_shownMessage, nullptr);
    EXPECT_EQ(s.m_shownMessage->flags, kMessageList1);
    s.UpdateMessageLine();
    EXPECT_EQ(s.m_shownMessage->flags, kMessageList1);
    g_Match.m_flags &= ~static_cast<std::uint32_t>(kFlagShotUnderWay);
}

// The rules' hint line and a rules message, as the match puts them up: one
// at a time at the bottom left, the rules message first for its 5 s, the
// hint then drawn again.
TEST_F(PanelMatch, MessageLines_RulesMessageOverTheHintLineThroughTheMatch)
{
    const std::string dir = plat::ToDosPath(CLACKTON_GAME_DIR);
    ASSERT_EQ(RKMountVolume((dir + "\\Data\\stripesolid").c_str(), kRulesTextsGroup), 0);
    ASSERT_NE(RKText::Load(7000, "logic.rkt", 0), nullptr);
    GameScreen& s = Screen();
    g_Match.m_calledPocket = 1; // the hint: sink the ball in the marked pocket
    m_match->RunFrames(2);
    ASSERT_NE(s.m_shownMessage, nullptr);
    EXPECT_EQ(s.m_shownMessage->flags, kHint);
    EXPECT_EQ(s.m_shownMessage->rect[2] - kMessageLineX, TextWidth(RKText::GetString(7001)));
    MessageLine* hint = s.m_shownMessage;

    ShowGameMessage(7001, 0);
    const std::uint32_t shown = g_LogicClock.m_gameTime;
    m_match->RunFrames(1);
    ASSERT_NE(s.m_shownMessage, nullptr);
    EXPECT_EQ(s.m_shownMessage->flags, kRules);
    EXPECT_EQ(List(1), std::vector<MessageLine*>{hint}) << "the hint waits, not made again";
    while (g_LogicClock.m_gameTime < shown + kMessageLineLifeMs + 50)
        m_match->RunFrames(1);
    EXPECT_EQ(s.m_shownMessage, hint);
    EXPECT_TRUE(hint->shown);
    EXPECT_TRUE(MessageAreaDrawn());
    EXPECT_TRUE(List(0).empty());

    while (RKText::Release(7000)) { }
    RKUnmountVolumes(kRulesTextsGroup);
}

TEST_F(PanelMatch, MessageLines_TextShownLiterallyAndCutAt255)
{
    GameScreen& s = Screen();
    s.AddMessageLine(0, 251, 251, 251, "%s", "100%d %s");
    MessageLine* line = List(2)[0];
    EXPECT_EQ(line->rect[2] - line->rect[0], TextWidth("100%d %s"));
    EXPECT_NE(TextWidth("100%d %s"), TextWidth("100"));
    EXPECT_EQ(line->rect[0], kMessageLineX);
    EXPECT_EQ(line->rect[1], kMessageLineY);
    EXPECT_EQ(line->text->m_x, kMessageLineX);

    const std::string long300(300, 'w');
    s.AddMessageLine(0, 251, 251, 251, "%s", long300.c_str());
    line = List(2)[0];
    EXPECT_EQ(line->rect[2] - line->rect[0], TextWidth(std::string(255, 'w')));

    // A screen without lists takes no lines.
    MessageLine** lists = s.m_messageLists;
    s.m_messageLists = nullptr;
    s.AddMessageLine(0, 251, 251, 251, "%s", "nowhere");
    s.ClearMessages();
    s.UpdateMessageLine();
    EXPECT_FALSE(s.HasMessageLine(0));
    s.m_messageLists = lists;
    EXPECT_EQ(List(2).size(), 2u);
    s.ClearMessages();
    EXPECT_TRUE(List(2).empty());
    EXPECT_EQ(s.m_shownMessage, nullptr);
}

TEST_F(PanelMatch, MessageLines_CoveredLineIsErasedOnceRedrawnWhileCoveredAndOnceAfter)
{
    GameScreen& s = Screen();
    s.AddMessageLine(0, 251, 251, 251, "%s", "Hello there");
    m_match->RunFrames(1);
    MessageLine* line = s.m_shownMessage;
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->needsDraw, 0);

    // Another picture presented over the line.
    Sprite* other = NewBlock(30, 10);
    InitPresentSpans();
    MarkSpriteFramePresent(other, kMessageLineX + 5, kMessageLineY + 2, 0);
    s.Draw();
    EXPECT_EQ(line->covered, 1);
    EXPECT_EQ(line->needsDraw, 1);
    s.UpdateMessageLine();
    EXPECT_EQ(line->needsDraw, 0);
    // Still covered: drawn every frame.
    InitPresentSpans();
    MarkSpriteFramePresent(other, kMessageLineX + 5, kMessageLineY + 2, 0);
    s.Draw();
    EXPECT_EQ(line->needsDraw, 1);
    s.UpdateMessageLine();
    // Uncovered: once more, then left standing.
    InitPresentSpans();
    s.Draw();
    EXPECT_EQ(line->covered, 0);
    EXPECT_EQ(line->needsDraw, 1);
    s.UpdateMessageLine();
    InitPresentSpans();
    s.Draw();
    EXPECT_EQ(line->needsDraw, 0);
    // Its own picture never covers it.
    InitPresentSpans();
    MarkSpriteFramePresent(line->text, -1, -1, 0);
    s.Draw();
    EXPECT_EQ(line->covered, 0);
    other->Free();
    delete other;
}

// ---- score panel -------------------------------------------------------------

TEST_F(PanelMatch, CountingScore_ZeroTo25CountsFastThenSlowAndEndsWithItsOwnSound)
{
    g_Match.m_scoreDisplay = 1;
    g_Match.m_scores[0] = 25;
    std::vector<std::uint32_t> steps; // game time of each change
    std::int32_t last = g_ShownScore[0];
    for (int frame = 0; frame < 2000 && g_ShownScore[0] != 25; ++frame) {
        m_match->RunFrames(1, 2);
        if (g_ShownScore[0] != last) {
            ASSERT_EQ(g_ShownScore[0], last + 1);
            last = g_ShownScore[0];
            steps.push_back(g_LogicClock.m_gameTime);
        }
    }
    ASSERT_EQ(g_ShownScore[0], 25);
    EXPECT_EQ(Plays(kSoundScoreStepFast), 15);
    EXPECT_EQ(Plays(kSoundScoreStepSlow), 9);
    EXPECT_EQ(Plays(kSoundScoreReached), 1);
    ASSERT_EQ(steps.size(), 25u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const std::uint32_t gap = steps[i] - steps[i - 1];
        const std::uint32_t step = i < 15 ? 20 : 80;
        EXPECT_GT(gap, step) << i;
        EXPECT_LE(gap, step + 4) << i;
    }

    // Counting down goes the same way.
    m_recording.Reset();
    g_Match.m_scores[0] = 20;
    m_match->RunFrames(600, 2);
    EXPECT_EQ(g_ShownScore[0], 20);
    EXPECT_EQ(Plays(kSoundScoreStepSlow), 4);
    EXPECT_EQ(Plays(kSoundScoreReached), 1);
}

TEST_F(PanelMatch, CountingScore_ShowsOneTwoOrThreeDigitsLeftOfThePlatesEnd)
{
    GameScreen& s = Screen();
    s.m_scoreSprite.Free();
    Sprite* digit = NewBlock(10, 8);
    s.m_scoreSprite.TakeOver(*digit);
    delete digit;
    g_Match.m_scoreDisplay = 1;
    g_Match.m_playerCount = 2;
    SetPlate(1, 60, 20);
    // a = (60 - 24 clamped to 24..133) + (157 - 60) / 2 = 36 + 48.
    const std::int32_t a = 172 + 36 + 48;
    struct Case {
        std::int32_t score;
        std::vector<std::int32_t> columns;
    };
    const Case cases[] = {{7, {a - 2}}, {42, {a - 14, a - 2}}, {100, {a - 26, a - 14, a - 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        g_Match.m_scores[1] = c.score;
        g_ShownScore[1] = c.score;
        InitPresentSpans();
        s.DrawScorePanel();
        EXPECT_EQ(SpanStarts(&s.m_scoreSprite, 20 - 11), c.columns);
        EXPECT_EQ(g_ScoreDigits[1][2], c.score % 10);
    }
    // Scores as pictures: frame score - 1 at (x + 60, h - 27).
    g_Match.m_scoreDisplay = 3;
    s.m_panelSprite.Free();
    Sprite* picture = NewBlock(20, 40);
    s.m_panelSprite.TakeOver(*picture);
    delete picture;
    g_Match.m_scores[1] = 2;
    s.DrawScorePanel();
    EXPECT_EQ(s.m_panelSprite.m_x, 172 + 60);
    EXPECT_EQ(s.m_panelSprite.m_y, 20 - 27);
}

TEST_F(PanelMatch, PanelSprite_TheEightBallGamesGroupPictures)
{
    Screen().SetPanelSprite("balltype.kla");
    EXPECT_EQ(Screen().m_panelSprite.m_frameCount, 2u);
    EXPECT_EQ(Screen().m_scoreSprite.m_frameCount, 10u) << "score.kla: the digits";
}

TEST_F(PanelMatch, NamePlates_CentredUpTo157PixelsClippedBeyondStruckThroughWhenOut)
{
    GameScreen& s = Screen();
    g_Match.m_scoreDisplay = 0;
    g_Match.m_playerCount = 2;
    for (std::int32_t w : {157, 158, 200}) {
        SCOPED_TRACE(w);
        SetPlate(0, w);
        RestoreDirtySpans();
        InitPresentSpans();
        s.DrawScorePanel();
        EXPECT_EQ(g_NamePlates[0]->m_x, 10 + (w < 157 ? (157 - w) / 2 : 0));
        EXPECT_EQ(g_NamePlates[0]->m_y, -3);
        auto drawn
            = [this](int x) { return m_match->m_screen.Back(x, 8) != m_match->m_screen.Background(x, 8); };
        EXPECT_TRUE(drawn(10));
        EXPECT_TRUE(drawn(166));
        EXPECT_FALSE(drawn(167)) << "the plate ends 157 pixels on";
        EXPECT_FALSE(drawn(9));
    }

    // Out (the rules' out flag, three strikes): dashes 20 pixels apart at
    // row 12; a 150-pixel plate gets 8, the first at x + 9.
    g_Match.m_countersA[0] = 1;
    g_Match.m_countersB[1] = 3;
    SetPlate(0, 150);
    SetPlate(1, 30);
    InitPresentSpans();
    s.DrawScorePanel();
    std::vector<std::int32_t> expected;
    for (int j = 0; j < 8; ++j)
        expected.push_back(9 + 20 * j);
    // 30 pixels: 2 dashes centred, (157 - 40) / 2 = 58 in.
    expected.push_back(172 + 10 + 58);
    expected.push_back(172 + 10 + 78);
    EXPECT_EQ(SpanStarts(&s.m_turnBarSprite, 12), expected);
    // A wider plate: 8 dashes from its left edge, cut at its end.
    SetPlate(0, 200);
    SetPlate(1, 30);
    g_Match.m_countersB[1] = 2;
    RestoreDirtySpans();
    InitPresentSpans();
    s.DrawScorePanel();
    expected.clear();
    for (int j = 0; j < 8; ++j)
        expected.push_back(10 + 20 * j);
    EXPECT_EQ(SpanStarts(&s.m_turnBarSprite, 12), expected);
    EXPECT_EQ(m_match->m_screen.Back(167, 12), m_match->m_screen.Background(167, 12));
    g_Match.m_countersA[0] = 0;

    // In a network game a seat without its player is struck through; an
    // empty slot (seat 0 by default) stands for no seat.
    for (NetPlayerSlot& slot : g_NetPlayerSlots)
        slot = NetPlayerSlot{};
    g_NetPlayerSlots[2].playerId = 7;
    g_NetPlayerSlots[2].index = 0;
    g_NetworkMode = 1;
    InitPresentSpans();
    s.DrawScorePanel();
    g_NetworkMode = 0;
    g_NetPlayerSlots[2] = NetPlayerSlot{};
    EXPECT_EQ(SpanStarts(&s.m_turnBarSprite, 12), (std::vector<std::int32_t>{172 + 10 + 58, 172 + 10 + 78}))
        << "seat 1 has nobody, seat 0 its player";
}

TEST_F(PanelMatch, NamePlates_LetGoOfAreBuiltAgainFromTheNamesAtTheNextDraw)
{
    g_Match.m_playerCount = 2;
    FreePlayerNameSprites();
    m_match->RunFrames(1);
    ASSERT_NE(g_NamePlates[0], nullptr);
    ASSERT_NE(g_NamePlates[1], nullptr);
    EXPECT_EQ(g_NamePlates[2], nullptr) << "only the match's players";
    EXPECT_EQ(WidthOf(g_NamePlates[1]), TextWidth("Marlow"));
    // The player on turn is drawn the brighter.
    const Sprite* on = g_NamePlates[0];
    const Sprite* off = g_NamePlates[1];
    EXPECT_EQ(on->m_y, -3);
    EXPECT_EQ(off->m_x, 172 + 10 + (157 - TextWidth("Marlow")) / 2);
}

TEST_F(PanelMatch, TextFitsWidth_RoomForTheNameAndAScoreNeverARulesCode)
{
    const std::int32_t w = TextWidth("Bob.00");
    ASSERT_GT(w, 0);
    EXPECT_TRUE(TextFitsWidth("Bob", w));
    EXPECT_FALSE(TextFitsWidth("Bob", w - 1));
    for (const char* code : {"']Bob", "'cBob", "'eBob"})
        EXPECT_FALSE(TextFitsWidth(code, 1000)) << code;
    EXPECT_TRUE(TextFitsWidth("'Bob", 1000));
}

// ---- ball tray ---------------------------------------------------------------

TEST_F(PanelMatch, BallTray_PicturesInTwoColumnsOfEightSixteenAtMost)
{
    GameScreen& s = Screen();
    for (int b = 1; b <= 9; ++b)
        g_Balls[b].m_droppedOut = 1;
    s.m_trayChanged = 1;
    s.UpdateBallTray();
    EXPECT_EQ(s.m_trayCount, 9);
    EXPECT_EQ(s.m_trayChanged, 0);
    EXPECT_EQ(s.m_traySprites[4].m_x, 10);
    EXPECT_EQ(s.m_traySprites[4].m_y, 203);
    EXPECT_EQ(s.m_traySprites[8].m_x, 40);
    EXPECT_EQ(s.m_traySprites[8].m_y, 83);
    for (int n = 0; n < 9; ++n) {
        EXPECT_TRUE(s.m_traySprites[n].m_valid) << n;
        EXPECT_EQ(g_Balls[n + 1].m_droppedOut, 0) << n;
    }

    // The rest of the balls fill the tray; one more finds it full.
    for (int b = 0; b < kBallCount; ++b)
        g_Balls[b].m_droppedOut = (b == 0 || b >= 10) ? 1 : 0;
    s.m_trayChanged = 1;
    s.UpdateBallTray();
    ASSERT_EQ(s.m_trayCount, 16);
    EXPECT_EQ(s.m_traySprites[15].m_x, 40);
    EXPECT_EQ(s.m_traySprites[15].m_y, 83 + 7 * 30);
    g_Balls[3].m_droppedOut = 1;
    s.m_trayChanged = 1;
    s.UpdateBallTray();
    EXPECT_EQ(s.m_trayCount, 16);
    EXPECT_EQ(g_Balls[3].m_droppedOut, 0);

    // An open help menu hides the tray.
    auto trayDrawn = [&s] {
        InitPresentSpans();
        s.UpdateBallTray();
        return SpanStarts(&s.m_traySprites[0], 83 + 13) == std::vector<std::int32_t>{10}
        && SpanStarts(&s.m_traySprites[15], 83 + 7 * 30 + 13) == std::vector<std::int32_t>{40};
    };
    ASSERT_NE(s.m_helpControl, nullptr);
    EXPECT_TRUE(trayDrawn());
    s.m_helpControl->open = 1;
    EXPECT_FALSE(trayDrawn());
    s.m_helpControl->open = 0;

    s.ClearBallTray();
    EXPECT_EQ(s.m_trayCount, 0);
    EXPECT_FALSE(trayDrawn());
}

TEST_F(PanelMatch, BallTray_ABallThatDropsIntoAPocketIsPicturedAtTheTrayTop)
{
    GameScreen& s = Screen();
    ASSERT_GT(g_PocketCount, 0);
    BallState& ball = g_Balls[5];
    ball.m_position = {g_Pockets[0].m_centre.x, g_Pockets[0].m_centre.y, 1.0f};
    ball.m_velocity = {0.0f, 0.0f, -0.1f};
    for (int frame = 0; frame < 200 && ball.m_onTable; ++frame)
        m_match->RunFrames(1);
    ASSERT_EQ(ball.m_onTable, 0);
    m_match->RunFrames(1);
    ASSERT_EQ(s.m_trayCount, 1);
    EXPECT_TRUE(s.m_traySprites[0].m_valid);
    EXPECT_EQ(s.m_traySprites[0].m_x, 10);
    EXPECT_EQ(s.m_traySprites[0].m_y, 83);
    EXPECT_EQ(ball.m_droppedOut, 0);
    InitPresentSpans();
    s.UpdateBallTray();
    EXPECT_EQ(SpanStarts(&s.m_traySprites[0], 83 + 13), std::vector<std::int32_t>{10});
}

} // namespace

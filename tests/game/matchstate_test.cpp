// The match state machine: queued flashes, the end of a rack, the attract
// demo, the pocket choice by Tab and mouse, and the close of a shot.
#include "game/core/matchstate.h"

#include "game/app/frontendsetup.h"
#include "game/core/frontend.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/flashes.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/physics.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/view/sprite.h"
#include "tests/support/fake_frontend.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The popups of each test answer from the fake's queue.
testsupport::FakeFrontEnd* s_popups = nullptr;

// These are at file scope because the hooks set in SetUp are lambdas without captures and can
// reach nothing else. SetUp zeroes them for each test.
int s_credits = 0;
std::int32_t s_pocketUnderMouse = 0;
int s_nextPlayerCalls = 0;

// Runs UpdateMatch and FinishTurn against hooks that count or answer fixed values. The application
// state and the random seed are saved and put back, as they belong to no reset routine here; the
// rest is reset.
class MatchStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_appState = g_AppState;
        m_seed = g_RandomSeed;
        ResetMatch();
        ResetBallTable();
        g_Match.m_playerCount = 2;
        // The rules' choice of the next player is fixed at 1 and counted, so a test can tell a
        // passed turn from a kept one by the count.
        g_Match.m_nextPlayer = [] {
            ++s_nextPlayerCalls;
            return std::int32_t{1};
        };
        FillNextPlayerIndex(g_Match);
        ClearLogicClock();
        g_MouseLeftDown = 0;
        g_Prefs.AttractDemo = 0;
        g_AppState = 0;
        g_PocketCount = 6;
        for (int i = 0; i < 6; ++i)
            g_Pockets[i] = {{static_cast<float>(i) * 10.0f, 0.0f}, 2.0f};
        for (BallState& b : g_Balls)
            b.m_onTable = 1;
        s_credits = 0;
        s_pocketUnderMouse = 0;
        s_nextPlayerCalls = 0;
        // The fake popups go into the same g_FrontEnd as these two hooks, and InstallFrontEnd in
        // TearDown replaces them all.
        g_FrontEnd.RunCredits = [] { ++s_credits; };
        g_FrontEnd.PocketUnderMouse = [] { return s_pocketUnderMouse; };
        s_popups = &testsupport::InstallFakePopups(g_FrontEnd);
    }
    void TearDown() override
    {
        FreeFlashSprite();
        InstallFrontEnd();
        FreeBots();
        ClearAnyBallMovingForTest();
        ClearTableGeometry();
        g_Prefs.AttractDemo = 0;
        g_MouseLeftDown = 0;
        ResetBallTable();
        g_AppState = m_appState;
        g_RandomSeed = m_seed;
        ResetMatch();
        ClearLogicClock();
    }

    static void MakeComputerPlayer(int player)
    {
        // The config is handed over to g_BotConfigs and goes with FreeBots. A player counts as
        // human while he has no entry there, so a test can turn him back by calling FreeBots.
        g_BotConfigs[player] = new BotConfig;
        g_BotConfigs[player]->m_flags = kBotShoots;
    }

    // Plays the flash on show to its end, as the drawn frames would.
    static void PlayFlashOut(std::uint32_t frames)
    {
        ASSERT_NE(g_FlashSprite, nullptr);
        // The count is written straight into the sprite, as the test loads no picture. Without it
        // the flash would end at the first update and no waiting could be seen.
        g_FlashSprite->m_frameCount = frames;
        // Growing, holding and shrinking take about two seconds, some twenty steps of 100 ms. The
        // limit of 100 turns a flash that never ends into a failed check instead of a hang.
        for (int i = 0; i < 100 && g_FlashSprite; ++i) {
            g_LogicClock.m_gameTime += 100;
            UpdateFlashMessage();
        }
        ASSERT_EQ(g_FlashSprite, nullptr);
    }

    std::int32_t m_appState = 0;
    std::uint32_t m_seed = 0;
};

TEST_F(MatchStateTest, QueuedFlash_ShowsWhenTheFirstEnds)
{
    ShowFlash(2);
    ShowFlash(5); // queued: state 14
    ASSERT_EQ(g_Match.m_state, kStateQueuedFlash);
    Sprite* first = g_FlashSprite;
    // The queue must wait: as long as the first flash is on show, an update may change neither
    // state nor sprite.
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_state, kStateQueuedFlash);
    EXPECT_EQ(g_FlashSprite, first);

    PlayFlashOut(10);
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_state, 0);
    // m_outcomePlayer carried the queued flash number 5, and is cleared so that it is not later
    // read as a player.
    EXPECT_EQ(g_Match.m_outcomePlayer, 0);
    EXPECT_NE(g_FlashSprite, nullptr); // the shoot-again flash
}

TEST_F(MatchStateTest, RackWon_PopupWaitsForTheFlashThenRacksAgain)
{
    HostCommand(kCmdRackWon, 1, -1);
    ASSERT_NE(g_FlashSprite, nullptr);
    g_FlashSprite->m_frameCount = 10;
    // Two updates, so that a popup held back for one frame only would show up too.
    UpdateMatch(g_Match);
    UpdateMatch(g_Match);
    EXPECT_EQ(s_popups->popups, 0);
    EXPECT_EQ(g_Match.m_state, kStateRackWon);

    PlayFlashOut(10);
    UpdateMatch(g_Match);
    EXPECT_EQ(s_popups->popups, 1);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Question);
    // The fake has no answer queued and gives the first button, which asks for another rack.
    // Racking itself is left to the next update.
    EXPECT_EQ(g_Match.m_state, kStateNewRack);

    UpdateMatch(g_Match); // racks
    EXPECT_EQ(g_Match.m_state, 0);
    EXPECT_EQ(g_Match.m_rackOver, 0);
    // The winner, player 1, keeps the turn through the racking, so he breaks.
    EXPECT_EQ(g_Match.m_currentPlayer, 1);
}

TEST_F(MatchStateTest, RackWon_LocalNoLeavesTheMatch)
{
    HostCommand(kCmdRackWon, 0, -1);
    // Removing the flash by hand lets the popup come at the very next update.
    FreeFlashSprite();
    // Button 2 declines another rack; application state 1 follows and the match state returns to
    // 0.
    s_popups->answers.push_back(2);
    UpdateMatch(g_Match);
    EXPECT_EQ(g_AppState, 1);
    EXPECT_EQ(g_Match.m_state, 0);
}

TEST_F(MatchStateTest, RackOver_ResultsPopupThenTheMenu)
{
    HostCommand(kCmdRackOver, 1, 0);
    FreeFlashSprite();
    s_popups->answers.push_back(3);
    UpdateMatch(g_Match);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Results);
    EXPECT_EQ(g_AppState, 1);
    EXPECT_EQ(s_credits, 0);
}

// The demo never asks: back to the menu, through the credits when Random
// says 0 mod 10.
TEST_F(MatchStateTest, AttractDemo_NeverAPopup_CreditsOneInTen)
{
    g_Prefs.AttractDemo = 1;
    int expectedCredits = 0;
    g_RandomSeed = 12345;
    for (int rack = 0; rack < 100; ++rack) {
        // Looks ahead: the next random number is drawn and the seed put back, so UpdateMatch draws
        // the same one. This holds as long as nothing draws another number between here and the
        // choice of the credits.
        const std::uint32_t seed = g_RandomSeed;
        expectedCredits += Random() % 10 == 0 ? 1 : 0;
        g_RandomSeed = seed;
        // Set back each round, or the 1 from the round before would satisfy the check below.
        g_AppState = 0;
        HostCommand(kCmdRackWon, 0, -1);
        FreeFlashSprite();
        UpdateMatch(g_Match);
        EXPECT_EQ(g_AppState, 1);
    }
    EXPECT_EQ(s_popups->popups, 0);
    EXPECT_EQ(s_credits, expectedCredits);
    // Guards the test itself: a seed that gave no credits at all, or far more than about 10 in
    // 100, would make the comparison above say little.
    EXPECT_GT(expectedCredits, 0);
    EXPECT_LT(expectedCredits, 30);
}

TEST_F(MatchStateTest, Tab_ThreeTimesMovesThreePocketsWrapping)
{
    g_Match.m_calledPocket = 5;
    // Each update uses up one waiting step, so 5 goes to 6, then wraps to 1, then 2. A fourth
    // update without steps leaves the choice alone.
    g_Match.m_pocketSteps = 3;
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 6);
    EXPECT_EQ(g_Match.m_pocketSteps, 2);
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 1);
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 2);
    EXPECT_EQ(g_Match.m_pocketSteps, 0);
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 2);
}

TEST_F(MatchStateTest, Mouse_CallsThePocketUnderItForAHumanOnly)
{
    g_Match.m_calledPocket = 1;
    s_pocketUnderMouse = 4;
    UpdateMatch(g_Match); // hovering only
    EXPECT_EQ(g_Match.m_calledPocket, 1);

    g_MouseLeftDown = 1;
    // Player 0 is the current player, so mouse and Tab are both ignored while the bot has the
    // turn. The step is kept, not lost.
    MakeComputerPlayer(0);
    g_Match.m_pocketSteps = 1;
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 1);
    EXPECT_EQ(g_Match.m_pocketSteps, 1); // Tab waits for a human too

    // The same click now counts, with nothing changed but the player being human again. The
    // waiting step is cleared so that the mouse alone explains pocket 4.
    FreeBots();
    g_Match.m_pocketSteps = 0;
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 4);
}

TEST_F(MatchStateTest, PocketChoice_NotWhileAShotIsUnderWay)
{
    g_Match.m_calledPocket = 1;
    // Either input would change the pocket by itself; the flag alone holds both back.
    g_Match.m_flags = kFlagShotUnderWay;
    g_Match.m_pocketSteps = 1;
    s_pocketUnderMouse = 3;
    g_MouseLeftDown = 1;
    UpdateMatch(g_Match);
    EXPECT_EQ(g_Match.m_calledPocket, 1);
    EXPECT_EQ(g_Match.m_pocketSteps, 1);
}

TEST_F(MatchStateTest, EveryFrame_TheCurrentComputerPlayerTakesItsStep)
{
    MakeComputerPlayer(0);
    g_Match.m_currentPlayer = 1;
    g_Match.m_shotCounter = 0;
    g_Match.m_targetBall = 0;
    // Fixes the answer to whether balls are moving, so the bot is free to act. TearDown lifts the
    // override.
    SetAnyBallMovingForTest(false);
    UpdateMatch(g_Match); // player 1 is human
    EXPECT_EQ(g_Match.m_targetBall, 0);

    g_Match.m_currentPlayer = 0;
    UpdateMatch(g_Match); // the break is placed and aimed at the rack
    EXPECT_EQ(g_Match.m_targetBall, 1);
}

TEST_F(MatchStateTest, FinishTurn_InStateNewRackOnlyClearsTheFlags)
{
    g_Match.m_state = kStateNewRack;
    g_Match.m_flags = kFlagFoul;
    // A respot bit, a foul and a missing cue ball are all set up as work that a normal close would
    // do. In this state they must be left for the racking to come.
    g_Match.m_respotMask = 1u << 3;
    g_Balls[0].m_onTable = 0;
    FinishTurn(g_Match, true);
    EXPECT_EQ(g_Match.m_flags, 0u);
    EXPECT_EQ(g_FlashSprite, nullptr);
    EXPECT_EQ(s_nextPlayerCalls, 0);
    EXPECT_EQ(g_Match.m_respotMask, 1u << 3);
    EXPECT_EQ(g_Balls[0].m_onTable, 0);
}

TEST_F(MatchStateTest, FinishTurn_KeepTurnShowsShootAgain_ElsePassesAndSpotsTheCueBall)
{
    g_Match.m_flags = kFlagKeepTurn;
    FinishTurn(g_Match, true);
    EXPECT_NE(g_FlashSprite, nullptr);
    EXPECT_EQ(s_nextPlayerCalls, 0);
    // Without this the later check for no flash would see the one from the kept turn.
    FreeFlashSprite();

    g_Match.m_flags = kFlagFoul;
    // The cue ball is off the table, so closing the turn has to bring it back before the next
    // player shoots.
    g_Balls[0].m_onTable = 0;
    FinishTurn(g_Match, false);
    EXPECT_EQ(s_nextPlayerCalls, 1);
    EXPECT_EQ(g_FlashSprite, nullptr); // no flash asked for
    EXPECT_EQ(g_Balls[0].m_onTable, 1);
    EXPECT_EQ(g_Match.m_flags, 0u);
}

} // namespace

// The host services and commands the rules call, the flash, the rules
// message line and the shared match operations, on a small table of six
// pockets.
#include "game/core/hostservices.h"

#include "game/app/frontendsetup.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/flashes.h"
#include "game/core/geometry.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/pathtests.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/spotting.h"
#include "game/netplay/netplay.h"
#include "game/play/gamescreen.h"
#include "game/view/sprite.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_helpers.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The popups of each test answer from the fake's queue.
testsupport::FakeFrontEnd* s_popups = nullptr;

// No cushion anywhere: every path reaches its end.
Vec3 OpenTable(Vec3, Vec3 to)
{
    return to;
}

// A cushion right at the start of every path.
Vec3 WalledIn(Vec3 from, Vec3)
{
    return from;
}

// Sets up the globals that the rules' host services read, since the code under test takes its
// table, balls and match from them and not from arguments. What a test changes here must be put
// back by TearDown or by the test itself, or the next test in the same process inherits it.
class HostFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // The match is cleared first, as the two player fields below would be lost in a later
        // reset. The player count is set before FillNextPlayerIndex is handed the match.
        ResetMatch();
        g_Match.m_playerCount = 2;
        FillNextPlayerIndex(g_Match);
        ClearLogicClock();
        g_MouseLeftDown = 0;
        g_Prefs.Glow = 1;
        s_popups = &testsupport::InstallFakePopups(g_FrontEnd);
        SetCushionTraceForTest(OpenTable);

        // Six pockets on a 100 x 50 table; balls in a row along y = 10, the cue
        // ball's place and the foot spot on y = 0.
        g_PocketCount = 6;
        // Pocket numbers in the match count from 1, so entry 5 of this array, at (50, 25), is
        // pocket 6. A called pocket of 0 stands for none.
        const Vec2 pockets[6] = {{-50, -25}, {0, -26}, {50, -25}, {-50, 25}, {0, 26}, {50, 25}};
        for (int i = 0; i < 6; ++i)
            g_Pockets[i] = {pockets[i], 2.0f};
        // Behind the head string: x <= -25.
        g_HeadString[0] = {-24.0f, 0.0f, 1.0f};
        // The two x values differ on purpose for the placement test: a cue ball sent back from
        // beyond the line lands on x = -24, the x of entry 0.
        g_HeadString[1] = {-25.0f, 0.0f, 1.0f};
        for (int i = 0; i < kBallCount; ++i) {
            // Ball i stands at x = 3i - 20, so neighbours are 3 apart and do not touch, as contact
            // comes at 2. Balls 2 and 3, at -14 and -11, give the squared distance 9 that the
            // command table expects.
            g_RackPositions[i] = {static_cast<float>(i) * 3.0f - 20.0f, 10.0f, 1.0f};
            // Zeroing the whole ball also clears velocity and glow, which later checks take to
            // start at 0. It has to come before the fields set below.
            std::memset(&g_Balls[i], 0, sizeof g_Balls[i]);
            g_Balls[i].m_number = i;
            g_Balls[i].m_onTable = 1;
            g_Balls[i].m_position = g_RackPositions[i];
        }
        // Places 0 and 1 move after the loop, so balls 0 and 1 stay in the row at y = 10. Both
        // special places on y = 0 therefore start empty, and a ball spotted there meets nothing
        // unless the test puts something in its way.
        g_RackPositions[0] = {-35.0f, 0.0f, 1.0f};
        g_RackPositions[1] = {25.0f, 0.0f, 1.0f};
    }
    void TearDown() override
    {
        // Flash and explosion sprites go first, while the match that tracks their phase is still
        // as the test left it.
        FreeFlashSprite();
        ClearExplosions();
        delete g_GameScreen;
        g_GameScreen = nullptr;
        g_NetworkMode = 0;
        // Null takes the test's cushion routine out again; without this the next test would trace
        // its paths through OpenTable or WalledIn.
        SetCushionTraceForTest(nullptr);
        FreeBots();
        ClearTableGeometry();
        // Some command cases switch the glow off, and ResetMatch below is not relied on to restore
        // a preference.
        g_Prefs.Glow = 1;
        ResetBallTable();
        ResetMatch();
        ClearLogicClock();
        InstallFrontEnd();
    }

    // The flash now playing becomes an animation of n small frames.
    void GiveFlashFrames(std::uint32_t n)
    {
        // A failed ASSERT leaves just this helper, not the test that called it, so the calling
        // test goes on with whatever flash there is.
        ASSERT_NE(g_FlashSprite, nullptr);
        if (n == 0) {
            // No flash file is in this test's folders: the sprite loaded none.
            ASSERT_EQ(g_FlashSprite->m_frameCount, 0u);
            return;
        }
        const std::vector<writers::KlaFrame> frames(n, viewtest::SolidFrame(2, 2, 0x7FFF));
        // The frames are loaded into the sprite that ShowFlash made, so g_FlashSprite keeps its
        // address and the flash keeps its start time and phase.
        testsupport::LoadKlaBytes(*g_FlashSprite, m_dir, "flash.kla", writers::EncodeKlaFrames(frames));
        ASSERT_EQ(g_FlashSprite->m_frameCount, n);
    }
    // Sets the game clock to an absolute time, not a step, and runs a single update. Phases change
    // inside updates, so a test has to visit each turning point in rising order.
    static void At(std::uint32_t ms)
    {
        g_LogicClock.m_gameTime = ms;
        UpdateFlashMessage();
    }

    testsupport::TempDir m_dir;
};

// One row per command: what stands before it, the call, and what must hold.
struct CommandCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores and
    // must differ from the other rows.
    const char* name;
    std::function<void()> before;
    std::int32_t code;
    // Both arguments are as wide as a pointer because some commands, such as 38, take addresses in
    // them and others plain numbers.
    std::intptr_t a;
    std::intptr_t b;
    std::intptr_t result;
    std::function<void()> check;
};

// Every row runs as a test of its own with a fresh SetUp, so rows may change balls, match and
// preferences without regard to their order in the table.
class HostCommands : public HostFixture, public testing::WithParamInterface<CommandCase> { };

TEST_P(HostCommands, Do)
{
    const CommandCase& c = GetParam();
    // Rows may leave this and the check empty. Calling an empty std::function throws, hence the
    // test before each call.
    if (c.before)
        c.before();
    EXPECT_EQ(HostCommand(c.code, c.a, c.b), c.result);
    if (c.check)
        c.check();
}

// The commands stand here as bare numbers, so renumbering one makes its row fail. The table is
// built before any SetUp has run: the lambdas and the addresses of rack places are harmless at
// that point because the globals behind them are read when the row runs.
const CommandCase kCommandCases[] = {
    {"RackWon_Player1WinsAndBreaks", nullptr, 1, 1, -1, 0,
        [] {
            // Argument a = 1 is the winner and b = -1 the outcome. The turn moves from player 0 to
            // the winner, unlike in the next row, where the current player stays.
            EXPECT_EQ(g_Match.m_state, 1);
            EXPECT_EQ(g_Match.m_rackOver, 1);
            EXPECT_EQ(g_Match.m_outcomePlayer, 1);
            EXPECT_EQ(g_Match.m_currentPlayer, 1);
            EXPECT_EQ(g_Match.m_breakingPlayer, 1);
            EXPECT_EQ(g_Match.m_outcome, -1);
            EXPECT_NE(g_FlashSprite, nullptr); // the game-over flash
        }},
    {"RackOver_CurrentPlayerStays", nullptr, 2, 1, 0, 0,
        [] {
            // The same player 1 is given here, yet he becomes just the breaking player of the next
            // rack; the turn remains with player 0.
            EXPECT_EQ(g_Match.m_state, 2);
            EXPECT_EQ(g_Match.m_currentPlayer, 0);
            EXPECT_EQ(g_Match.m_breakingPlayer, 1);
        }},
    {"CallPocket_AboveTheCountCallsPocket1", nullptr, 17, 7, 0, 0,
        [] { EXPECT_EQ(g_Match.m_calledPocket, 1); }},
    {"CallPocket_InRangeCallsIt", nullptr, 17, 6, 0, 0, [] { EXPECT_EQ(g_Match.m_calledPocket, 6); }},
    {"CallPocket_BelowOneCallsNone", [] { g_Match.m_calledPocket = 3; }, 17, -4, 0, 0,
        [] { EXPECT_EQ(g_Match.m_calledPocket, 0); }},
    {"Glow_Off_PositiveColourLightsNothing", [] { g_Prefs.Glow = 0; }, 19, 3, 3, 0,
        [] { EXPECT_EQ(g_Balls[3].m_glowOn, 0); }},
    {"Glow_Off_NegativeColourLights", [] { g_Prefs.Glow = 0; }, 19, 3, -3, 0,
        [] {
            // The preference is off as in the row before, and the colour differs in sign alone: 3
            // left the ball dark, -3 lights it. A negative colour thus overrides the preference.
            EXPECT_EQ(g_Balls[3].m_glowOn, 1);
            EXPECT_EQ(g_Balls[3].m_glowColour.green, 190);
        }},
    {"Glow_OutsideThePaletteTakesColour5", nullptr, 19, 4, 11, 0,
        [] { EXPECT_EQ(g_Balls[4].m_glowColour.red, 251); }},
    {"NearestBall_SkipsBallsOffTheTable", [] { g_Balls[6].m_onTable = 0; }, 35, 5, 0, 4, nullptr},
    {"NearestBall_NoneOnTableAnswers1",
        [] {
            // With nothing left to choose from the answer is still a ball number, 1, so a caller
            // cannot tell this case from a real find by the result. In the row before, balls 4 and
            // 6 are both 3 from ball 5; with 6 off the table, 4 is the answer.
            for (BallState& b : g_Balls)
                b.m_onTable = 0;
        },
        35, 5, 0, 1, nullptr},
    {"Respot_CueBallOnlyGoesToPlace0", [] { g_Match.m_respotMask = 1; }, 36, 0, 0, 0,
        [] {
            // The cue ball goes from the row at (-20, 10) to place 0 at (-35, 0). Its height is 30
            // above the place: 1 + 30 = 31.
            EXPECT_EQ(g_Balls[0].m_position.x, g_RackPositions[0].x);
            EXPECT_EQ(g_Balls[0].m_position.y, g_RackPositions[0].y);
            EXPECT_EQ(g_Balls[0].m_position.z, g_RackPositions[0].z + 30.0f);
            // The mask is used up by the respot; a bit left standing would spot the same ball
            // again at the next call.
            EXPECT_EQ(g_Match.m_respotMask, 0u);
        }},
    {"Respot_ObjectBallsLineUpFromTheFootSpot",
        [] {
            // Bit n of the mask stands for ball n. Both balls are taken off the table too, so that
            // the check can see them put back.
            g_Match.m_respotMask = (1u << 8) | (1u << 9);
            g_Balls[8].m_onTable = 0;
            g_Balls[9].m_onTable = 0;
        },
        36, 0, 0, 0,
        [] {
            // The lower number gets the foot spot at x = 25, and ball 9 then finds it taken and
            // lands one ball's width nearer the head string, 25 - 2 = 23.
            EXPECT_FLOAT_EQ(g_Balls[8].m_position.x, 25.0f);
            EXPECT_FLOAT_EQ(g_Balls[9].m_position.x, 23.0f);
            EXPECT_FLOAT_EQ(g_Balls[9].m_position.z, 31.0f);
            EXPECT_EQ(g_Balls[9].m_onTable, 1);
        }},
    {"DistanceSq_Rounded", nullptr, 38, reinterpret_cast<std::intptr_t>(&g_RackPositions[2]),
        reinterpret_cast<std::intptr_t>(&g_RackPositions[3]), 9, nullptr},
    {"Nothing14", nullptr, 14, 1, 1, 0, [] { EXPECT_EQ(g_Match.m_state, 0); }},
    {"Nothing26", nullptr, 26, 1, 1, 0, nullptr},
    {"Nothing40", nullptr, 40, 1, 1, 0, nullptr},
    {"CodeZero", nullptr, 0, 1, 1, 0, nullptr},
    {"Code44", nullptr, 44, 1, 1, 0, nullptr},
    {"NewRack", nullptr, 13, 0, 0, 0, [] { EXPECT_EQ(g_Match.m_state, 13); }},
    {"RackPlaceOutsideTheTableHasNoAddress", nullptr, 39, 16, 0, 0, nullptr},
    {"AimAtBallOutsideTheTableIsIgnored", nullptr, 12, 99, 1, 0, nullptr},
    {"EightBallTargetOutsideTheTableIsIgnored", nullptr, 16, -1, 0, 0,
        [] { EXPECT_EQ(g_FlashSprite, nullptr); }},
    {"ExplosionOfNoBallIsIgnored", nullptr, 31, 16, 0, 0, nullptr},
    {"ResetOfNoBallIsIgnored", nullptr, 37, -3, 0, 0, nullptr},
    {"AskAboutNoPlayerIsNo", nullptr, 15, 0, 9, 0, [] { EXPECT_EQ(s_popups->popups, 0); }},
    {"EightBallTarget_CallsTheNearestPocket",
        [] {
            // Two Tab steps are still waiting. They must be dropped with the call, or the next
            // match updates would move the choice on from pocket 6.
            g_Match.m_pocketSteps = 2;
            g_Balls[8].m_position = {48.0f, 22.0f, 1.0f};
        },
        16, 8, 0, 0,
        [] {
            // Ball 8 at (48, 22) is 2 and 3 away from pocket 6 at (50, 25), a squared distance of
            // 13, far less than to any other pocket.
            EXPECT_EQ(g_Match.m_calledPocket, 6);
            EXPECT_EQ(g_Match.m_pocketSteps, 0);
        }},
};

INSTANTIATE_TEST_SUITE_P(Table, HostCommands, testing::ValuesIn(kCommandCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFixture, GetBall_OnlyBallsZeroToFifteen)
{
    EXPECT_EQ(GetBall(15), &g_Balls[15]);
    EXPECT_EQ(GetBall(16), nullptr);
    EXPECT_EQ(GetBall(-1), nullptr);
}

TEST_F(HostFixture, SelectPocket_OutsideOneToCountDoesNothing)
{
    g_Match.m_calledPocket = 2;
    // 0 and 7 are the first numbers outside 1 to 6. The answer is the pocket count whether or not
    // the call was taken, so it does not tell success from refusal.
    EXPECT_EQ(SelectPocket(0), 6);
    EXPECT_EQ(SelectPocket(7), 6);
    EXPECT_EQ(g_Match.m_calledPocket, 2);
    SelectPocket(4);
    EXPECT_EQ(g_Match.m_calledPocket, 4);
}

TEST_F(HostFixture, SwapRackPlaces_WithoutAnExactMatchChangesNothing)
{
    // Ball 3 is now a thousandth off its rack place while ball 4 still matches exactly. One
    // mismatch is enough to leave both where they are; places are compared without tolerance.
    g_Balls[3].m_position.x += 0.001f;
    const Vec3 before3 = g_Balls[3].m_position;
    const Vec3 before4 = g_Balls[4].m_position;
    SwapRackPlaces(3, 4);
    EXPECT_EQ(g_Balls[3].m_position.x, before3.x);
    EXPECT_EQ(g_Balls[4].m_position.x, before4.x);
}

TEST_F(HostFixture, ShowFlash_DuringAnotherQueuesInPlayAndDropsOtherwise)
{
    ShowFlash(2);
    Sprite* first = g_FlashSprite;
    ASSERT_NE(first, nullptr);
    ShowFlash(5);
    EXPECT_EQ(g_FlashSprite, first);
    // The waiting request lives in the match itself: state 14 marks it, and m_outcomePlayer holds
    // the flash number 5 instead of a player. There is room for one.
    EXPECT_EQ(g_Match.m_state, 14);
    EXPECT_EQ(g_Match.m_outcomePlayer, 5);

    // In state 14 (or 2) another request is dropped.
    ShowFlash(4);
    EXPECT_EQ(g_Match.m_outcomePlayer, 5);
    // In state 2 m_outcomePlayer belongs to the result of the rack, so a queued number must not
    // overwrite it or the state.
    g_Match.m_state = 2;
    ShowFlash(4);
    EXPECT_EQ(g_Match.m_state, 2);
    EXPECT_EQ(g_Match.m_outcomePlayer, 5);
}

TEST_F(HostFixture, ShowFlash_RulesFlashWithoutANameShowsNothing)
{
    // A rules routine that answers 0 to each query leaves flash 12 without a name to load.
    g_Match.m_queryRules = [](std::int32_t, std::intptr_t, std::intptr_t) -> std::intptr_t { return 0; };
    ShowFlash(12);
    EXPECT_EQ(g_FlashSprite, nullptr);
}

TEST_F(HostFixture, Flash_GrowsHoldsShrinksAndEnds)
{
    // The clock is set before ShowFlash, as the flash counts from the time at which it was asked
    // for. Growing then takes 10 frames of 50 ms: at 1260, 260 / 50 gives frame 5, and at 1500 the
    // frames have run out. The hold is counted from 1500 and the shrinking from 2501.
    g_LogicClock.m_gameTime = 1000;
    ShowFlash(1);
    GiveFlashFrames(10); // a frame each 50 ms
    At(1000);
    EXPECT_EQ(g_FlashSprite->m_frame, 0);
    At(1260);
    EXPECT_EQ(g_FlashSprite->m_frame, 5);
    At(1500); // grown: holds the last frame
    EXPECT_EQ(g_Match.m_flashPhase, 1);
    EXPECT_EQ(g_FlashSprite->m_frame, 9);
    At(2500); // 1000 ms is not more than 1000
    EXPECT_EQ(g_Match.m_flashPhase, 1);
    At(2501);
    EXPECT_EQ(g_Match.m_flashPhase, 2);
    // Five whole frames have passed, counted back from the last one, 9, which leaves frame 4.
    At(2501 + 260);
    EXPECT_EQ(g_FlashSprite->m_frame, 10 - 6);
    At(2501 + 450);
    EXPECT_EQ(g_Match.m_flashPhase, 3);
    ASSERT_NE(g_FlashSprite, nullptr);
    // Phase 3 kept the sprite for one more update; this next one frees it and sets the phase back
    // to 0.
    At(2960);
    EXPECT_EQ(g_FlashSprite, nullptr);
    EXPECT_EQ(g_Match.m_flashPhase, 0);
}

TEST_F(HostFixture, Flash_LeftButtonEndsIt)
{
    ShowFlash(4);
    GiveFlashFrames(10);
    // At 10 ms the flash would still be growing, so nothing but the button can have ended it.
    g_MouseLeftDown = 1;
    At(10);
    EXPECT_EQ(g_FlashSprite, nullptr);
}

class FlashFrameCounts : public HostFixture, public testing::WithParamInterface<std::uint32_t> { };

TEST_P(FlashFrameCounts, WithoutUsableFrames_EndsShowingNothing)
{
    // Covers a sprite with no frames and one with 501. Either must end at the first update, with
    // no time passed, as a flash that stayed would hold up what waits for it.
    ShowFlash(1);
    GiveFlashFrames(GetParam());
    At(0);
    EXPECT_EQ(g_FlashSprite, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, FlashFrameCounts, testing::Values(0u, 501u));

TEST_F(HostFixture, GameMessage_OnlyTheFirstOfAShot)
{
    g_LogicClock.m_gameTime = 100;
    ShowGameMessage(7020, 0);
    // 100 + 5000 ms. The second message, at 200, would have made it 5200, so the unchanged value
    // below shows it was refused as a whole.
    EXPECT_EQ(g_Match.m_messageExpiry, 5100u);
    EXPECT_NE(g_Match.m_flags & kFlagMessageShown, 0u);
    // The scratch message would bring its flash.
    g_LogicClock.m_gameTime = 200;
    ShowGameMessage(1, 0);
    EXPECT_EQ(g_FlashSprite, nullptr);
    EXPECT_EQ(g_Match.m_messageExpiry, 5100u);

    // Clearing the flags is what opens the way for the next shot's message; the clock plays no
    // part in it.
    g_Match.m_flags = 0;
    ShowGameMessage(1, 0);
    EXPECT_NE(g_FlashSprite, nullptr);
}

TEST_F(HostFixture, GameMessage_NegativeBBringsTheFoulFlash)
{
    // The sign of b decides: message 7020 with b = 0 in the test before brought no flash.
    ShowGameMessage(7024, -1);
    EXPECT_NE(g_FlashSprite, nullptr);
}

TEST_F(HostFixture, Questions_AskTheirPlayerAndAnswerTheFirstButton)
{
    // Players count from 0 in the match and from 1 in g_AskedPlayer, so current player 1 is asked
    // as 2. The one queued answer, button 2, gives 0; after that the queue is empty and the fake
    // answers with the first button, which gives 1.
    g_Match.m_currentPlayer = 1;
    s_popups->answers.push_back(2);
    EXPECT_EQ(HostCommand(kCmdAskShooterRerack, 0, 0), 0);
    EXPECT_EQ(g_AskedPlayer, 2);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Question);
    EXPECT_EQ(HostCommand(kCmdAskNextRerack, 0, 0), 1);
    EXPECT_EQ(g_AskedPlayer, 1);
    EXPECT_EQ(HostCommand(kCmdTellCurrent, 0, 0), 1);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Message);
}

// Two players of one name: the one at this machine is known by lobby id.
TEST_F(HostFixture, Questions_InANetworkGameTheAskedPlayerIsKnownByLobbyId)
{
    g_NetworkMode = 1;
    // The fixture does not know the lobby slots, so the test keeps copies and writes them back
    // itself. The checks between are non-fatal, so a failed one does not skip the restore.
    const NetPlayerSlot saved[kNetPlayerSlotCount]
        = {g_NetPlayerSlots[0], g_NetPlayerSlots[1], g_NetPlayerSlots[2], g_NetPlayerSlots[3]};
    const std::uint32_t savedLocal = g_NetLocalPlayerId;
    g_NetPlayerSlots[0] = {5, 0, 0, 0, "Sam"};
    g_NetPlayerSlots[1] = {6, 0, 1, 0, "Sam"};
    g_NetLocalPlayerId = 5;
    std::strcpy(g_PlayerNames[0], "Sam");
    std::strcpy(g_PlayerNames[1], "Sam");

    // Player 1 has lobby id 6 and this machine is 5, so he sits elsewhere and no question opens
    // here. Player 0 has id 5 and is asked. Comparing names would have matched both.
    g_Match.m_currentPlayer = 1;
    HostCommand(kCmdAskShooterRerack, 0, 0);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Info); // waits for the other machine
    EXPECT_EQ(HostCommand(kCmdTellCurrent, 0, 0), 0);
    g_Match.m_currentPlayer = 0;
    HostCommand(kCmdAskShooterRerack, 0, 0);
    EXPECT_EQ(s_popups->lastPopupKind, testsupport::FakePopupKind::Question);

    for (int i = 0; i < kNetPlayerSlotCount; ++i)
        g_NetPlayerSlots[i] = saved[i];
    g_NetLocalPlayerId = savedLocal;
}

TEST_F(HostFixture, SpotBall_StepsOffOccupiedPlacesTowardTheHeadString)
{
    // Ball 8 has to back off until its centre is 2 away from ball 2, so x ends at 23 or a little
    // below. The lower bound of 22.8 shows that it does not go further than needed.
    g_Balls[2].m_position = {25.0f, 0.0f, 1.0f}; // on the foot spot
    const Vec3 p = SpotBall(8, g_RackPositions[1]);
    EXPECT_LE(p.x, 23.0f + 0.001f);
    EXPECT_GT(p.x, 22.8f);
    EXPECT_EQ(g_Balls[8].m_position.z, p.z + 30.0f);
    EXPECT_EQ(g_Balls[8].m_onTable, 1);
}

TEST_F(HostFixture, SpotBall_ReturnsWhenCushionsBlockBothWays)
{
    // Each path now ends where it starts, so no step to either side makes progress. What counts is
    // that the search gives up instead of looping; the place itself is left open, and the check
    // asks just that ball and answer agree.
    SetCushionTraceForTest(WalledIn);
    g_Balls[2].m_position = {25.0f, 0.0f, 1.0f};
    const Vec3 p = SpotBall(8, Vec3{30.0f, 0.0f, 1.0f});
    EXPECT_EQ(g_Balls[8].m_position.x, p.x);
}

TEST_F(HostFixture, CueBallPlacement_ByBallInHandMode)
{
    // The other balls are taken away so that the head string and the pockets alone decide the
    // placement.
    for (BallState& b : g_Balls)
        b.m_onTable = 0;
    g_Balls[0].m_onTable = 1;
    g_Balls[0].m_position = {-30.0f, 0.0f, 1.0f};

    Vec3 p{-40.0f, 5.0f, 1.0f};
    EXPECT_EQ(ConstrainCueBallPlacement(p), 0); // no ball in hand
    EXPECT_EQ(p.x, -40.0f);

    g_Match.m_ballInHand = 1;
    p = {10.0f, 5.0f, 1.0f}; // beyond the head string: back onto it
    EXPECT_EQ(ConstrainCueBallPlacement(p), 1);
    EXPECT_FLOAT_EQ(p.x, -24.0f);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);

    g_Match.m_ballInHand = 2;
    // The point is about 0.7 from the centre of pocket 6, well within its 2. The answer is 0 and
    // the point is overwritten with the cue ball's present place, x = -30, so the caller must use
    // the point it gets back.
    p = {49.5f, 24.5f, 1.0f}; // in a pocket's mouth
    EXPECT_EQ(ConstrainCueBallPlacement(p), 0);
    EXPECT_EQ(p.x, -30.0f);
}

TEST_F(HostFixture, Explosion_PushesTheOthersAndAnEmptySpriteEnds)
{
    for (BallState& b : g_Balls)
        b.m_onTable = 0;
    g_Balls[3].m_onTable = 1;
    g_Balls[4].m_onTable = 1;
    g_Balls[3].m_position = {0.0f, 0.0f, 1.0f};
    g_Balls[4].m_position = {2.0f, 0.0f, 1.0f};
    HostCommand(kCmdExplosion, 3, 0);
    // d = (-2, 0, 1), s = 3 / 5.
    EXPECT_FLOAT_EQ(g_Balls[4].m_velocity.x, 1.2f);
    EXPECT_FLOAT_EQ(g_Balls[4].m_velocity.z, 0.8f);
    EXPECT_EQ(g_Balls[3].m_velocity.x, 0.0f);
    ASSERT_NE(g_ExplosionSlots[3].m_sprite, nullptr);
    // The flash update also steps the explosions. This sprite loaded no frames, so it is released
    // at the first step.
    UpdateFlashMessage();
    EXPECT_EQ(g_ExplosionSlots[3].m_sprite, nullptr);
}

TEST_F(HostFixture, MessageSlotOfKind_ByLowBits)
{
    // 9 has bit 0 set and gives slot 0; 34 has bit 1 but not bit 0 and gives slot 1; 32 has
    // neither and falls to slot 2. Higher bits make no difference.
    EXPECT_EQ(MessageSlotOfKind(9), 0);
    EXPECT_EQ(MessageSlotOfKind(34), 1);
    EXPECT_EQ(MessageSlotOfKind(32), 2);
}

} // namespace

// A whole eight-ball rack played by the headless core alone (no table view,
// play screen or shell is linked) on the table the build makes, with the
// plug-in the build makes: once by the program folder's computer players in
// an attract demo, once with shots placed by the test, where everything
// else (fouls, ball in hand, groups, turns, the called pocket, the winner and
// the end of the match) is decided by the rules, the host commands and the
// match state machine.
#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/flashes.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/logicdll.h"
#include "game/core/matchstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/spotting.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "platform/path.h"
#include "platform/time.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/table_scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kShotLimit = 400;
constexpr int kFrameLimit = 60000;

float Distance2(Vec3 a, Vec3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The pocket nearest to ball n, 1-based.
int NearestPocket(const Vec3& p)
{
    int best = 1;
    float bestD = 1e30f;
    for (int k = 0; k < g_PocketCount; ++k) {
        const Vec3 c{g_Pockets[k].m_centre.x, g_Pockets[k].m_centre.y, 1.0f};
        const float d = Distance2(p, c);
        if (d < bestD) {
            bestD = d;
            best = k + 1;
        }
    }
    return best;
}

class RackPlay : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        ASSERT_TRUE(testsupport::StartEightBallMatch(CLACKTON_GAME_DIR, 2024));
        g_AppState = 0;
        m_frontEnd = &testsupport::InstallFakeFrontEnd();
    }
    void TearDown() override
    {
        testsupport::EndEightBallMatch();
        testsupport::UnloadEightBallTable();
        g_AppState = 0;
        testsupport::RemoveFakeFrontEnd();
    }

    // The message lines of one list (0 the rules line, 1 the hint line), as
    // the game screen would show them.
    std::vector<std::string> MessageLines(int list) const
    {
        std::vector<std::string> lines;
        for (const testsupport::FakeMessageLine& line : m_frontEnd->messageLines) {
            if (MessageSlotOfKind(line.kind) == list)
                lines.push_back(line.text);
        }
        return lines;
    }

    // The frame the game loop would run between shots: the state machine and
    // the drawn frame's flash and hint line.
    static void Frame()
    {
        UpdateMatch(g_Match);
        UpdateFlashMessage();
    }

    // Where the shooter puts the cue ball in hand: its own place, if the
    // rules let it go there.
    static void PlaceCueBall()
    {
        Vec3 p = g_RackPositions[0];
        if (ConstrainCueBallPlacement(p) == 0)
            return;
        BallState& cue = g_Balls[kCueBall];
        cue.m_position = p;
        cue.m_velocity = g_ZeroVector;
        cue.m_onTable = 1;
    }

    // A plain pot attempt: the first legal target into its pocket (the called
    // one for the eight-ball), struck through the ghost-ball point.
    static void Shoot(bool scratch)
    {
        const Vec3 cue = g_Balls[kCueBall].m_position;
        Vec3 aim = g_RackPositions[1];
        float speed = 3.0f; // the break
        if (scratch) {
            // The cue ball sent at the nearest pocket.
            const int pocket = NearestPocket(cue);
            aim = Vec3{g_Pockets[pocket - 1].m_centre.x, g_Pockets[pocket - 1].m_centre.y, 1.0f};
            speed = 1.0f;
        } else if (g_Match.m_shotCounter > 0) {
            const auto* targets
                = reinterpret_cast<const std::int32_t*>(g_Match.m_queryRules(kQueryLegalTargets, -1, -1));
            ASSERT_NE(targets, nullptr);
            int target = targets[0];
            float best = 1e30f;
            for (int i = 0; targets[i] != 0; ++i) {
                const float d = Distance2(cue, g_Balls[targets[i]].m_position);
                if (d < best) {
                    best = d;
                    target = targets[i];
                }
            }
            const Vec3 t = g_Balls[target].m_position;
            const int pocket = target == kEightBall && g_Match.m_calledPocket != 0 ? g_Match.m_calledPocket
                                                                                   : NearestPocket(t);
            const Vec3 mouth{g_Pockets[pocket - 1].m_centre.x, g_Pockets[pocket - 1].m_centre.y, 1.0f};
            const Vec3 away = SetLength3(Sub3(t, mouth), 2.0f);
            aim = Add3(t, away);
            speed = 1.6f;
        }
        Vec3 stroke = Sub3(aim, cue);
        stroke.z = 0.0f;
        stroke = SetLength3(stroke, speed);
        // A plain stroke through the centre of the cue ball: no spin.
        BallState& ball = g_Balls[kCueBall];
        ball.m_spin = g_ZeroVector;
        ball.m_velocity = stroke;
        g_Match.m_onShotStart();
    }

    testsupport::FakeFrontEnd* m_frontEnd = nullptr;
};

TEST_F(RackPlay, AWholeRack_TheRulesDecideFoulsTurnsAndTheWinner)
{
    g_Match.m_state = kStateNewRack;
    Frame();
    ASSERT_EQ(g_Match.m_state, 0);
    ASSERT_EQ(g_Match.m_ballInHand, 1); // the break from behind the head string
    // The hint line names the breaker.
    ASSERT_FALSE(MessageLines(1).empty());
    EXPECT_NE(MessageLines(1).back().find("Ann"), std::string::npos);

    int shots = 0;
    int turnChanges = 0;
    int ballInHandAfterFoul = 0;
    bool groupsSet = false;
    bool sawRulesMessage = false;
    std::int32_t winner = -1;
    while (shots < kShotLimit && g_AppState == 0) {
        if (g_Match.m_rackOver) {
            Frame();
            continue;
        }
        ASSERT_LE(testsupport::RunUntilRest(kFrameLimit), kFrameLimit);
        if (g_Match.m_ballInHand != 0)
            PlaceCueBall();
        const std::int32_t shooter = g_Match.m_currentPlayer;
        // The third shot is a foul on purpose.
        Shoot(shots == 2);
        ++shots;
        ASSERT_LE(testsupport::RunUntilRest(kFrameLimit), kFrameLimit);
        g_Match.m_onShotEnd();
        FinishTurn(g_Match, true);
        EXPECT_EQ(g_Match.m_flags, 0u);
        sawRulesMessage = sawRulesMessage || !MessageLines(0).empty();
        ballInHandAfterFoul += g_Match.m_ballInHand == 2 ? 1 : 0;
        turnChanges += g_Match.m_currentPlayer != shooter ? 1 : 0;
        groupsSet = groupsSet || g_Match.m_groups[0] != 0;
        EXPECT_EQ(g_Balls[kCueBall].m_onTable, 1); // put back after a scratch
        if (g_Match.m_rackOver && winner < 0) {
            winner = g_Match.m_outcomePlayer;
            // Leave the match at the end-of-rack question.
            m_frontEnd->answers.push_back(2);
        }
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    EXPECT_EQ(g_AppState, 1) << "the rack did not end within " << kShotLimit << " shots";
    EXPECT_TRUE(winner == 0 || winner == 1);
    EXPECT_EQ(m_frontEnd->lastPopupKind, testsupport::FakePopupKind::Question);
    EXPECT_NE(m_frontEnd->lastPopupText.find(winner == 0 ? "Ann" : "Ben"), std::string::npos);
    EXPECT_GT(turnChanges, 0);
    EXPECT_TRUE(groupsSet);
    EXPECT_NE(g_Match.m_groups[0], g_Match.m_groups[1]);
    EXPECT_GT(ballInHandAfterFoul, 0);
    EXPECT_TRUE(sawRulesMessage);
    std::printf("rack over after %d shots: %d turn changes, %d fouls with ball in hand, winner %d\n", shots,
        turnChanges, ballInHandAfterFoul, winner);
}

// An attract-demo match: the program folder's default opponents play a
// whole rack of eight-ball, every shot chosen and struck by UpdateBots.
TEST_F(RackPlay, AttractDemo_TwoComputerPlayersPlayAWholeRackByThemselves)
{
    char savedProgramDir[sizeof g_RKProgramDir];
    std::strcpy(savedProgramDir, g_RKProgramDir);
    std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(CLACKTON_GAME_DIR).c_str());
    static std::uint32_t s_now = 1000;
    plat::SetClockSourceForTest([] { return s_now; });
    g_Prefs.AttractDemo = 1;
    std::strcpy(g_PlayerNames[0], "Marlow");
    std::strcpy(g_PlayerNames[1], "Tilly");
    LoadBots();
    std::strcpy(g_RKProgramDir, savedProgramDir);
    ASSERT_TRUE(IsComputerPlayer(0));
    ASSERT_TRUE(IsComputerPlayer(1));
    EXPECT_NE(g_BotConfigs[0]->m_aimError, g_BotConfigs[1]->m_aimError);

    constexpr int kIterationLimit = 400000;
    g_Match.m_state = kStateNewRack;
    int shots = 0;
    int turns = 0;
    int iterations = 0;
    bool shooters[2] = {false, false};
    bool running = false;
    std::int32_t shooter = 0;
    // The game loop's order: the state machine, the logic frames, and on
    // the drawn frame the end of a shot once the balls are at rest.
    for (; iterations < kIterationLimit && g_AppState == 0; ++iterations) {
        s_now += 16;
        UpdateMatch(g_Match);
        g_LogicClock.m_pendingFrames = g_LogicClock.m_fastForward ? 8 : 2;
        StepPhysics();
        UpdateFlashMessage();
        if (!running && m_frontEnd->strokes != shots) {
            ++shots;
            running = true;
            shooter = g_Match.m_currentPlayer;
            shooters[shooter] = true;
        } else if (running && !AnyBallMoving()) {
            running = false;
            g_LogicClock.m_fastForward = 0;
            g_Match.m_onShotEnd();
            FinishTurn(g_Match, true);
            turns += g_Match.m_currentPlayer != shooter ? 1 : 0;
        }
    }
    std::printf("demo rack over after %d shots, %d turn changes, %d iterations\n", shots, turns, iterations);
    EXPECT_EQ(g_AppState, kAppStateMainMenu) << "the demo did not end within " << iterations << " iterations";
    EXPECT_NE(g_Match.m_rackOver, 0);
    EXPECT_TRUE(shooters[0] && shooters[1]);
    EXPECT_EQ(m_frontEnd->lastPopupKind, testsupport::FakePopupKind::None); // the demo asks nothing

    FreeBots();
    g_Prefs.AttractDemo = 0;
    ClearLogicClock();
    plat::SetClockSourceForTest({});
}

} // namespace

// The eight-ball plug-in, loaded as the program loads it and played through
// a recording host: racks, queries, turns and tables of whole shots.
#include "game/core/poolmatch.h"
#include "platform/module.h"
#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::FakeHost;

// Balls are marked in masks by number, bit n for ball n, so Bit(0) | Bit(12) is 1 + 4096 = 4097.
// The callers pass ball numbers from 0 to 15, well inside the 32 bits.
constexpr std::uint32_t Bit(int n)
{
    return 1u << n;
}

// Every test gets its own host and its own load of the plug-in, because the framework builds a new
// fixture object for each test. Rules state and recorded commands therefore start afresh, and a
// test may leave balls off the table or flags set.
class Stripesolid : public testing::Test {
protected:
    void SetUp() override
    {
        m_module = plat::LoadModule(CLACKTON_STRIPESOLID);
        ASSERT_NE(m_module, nullptr) << plat::LastModuleError();
        // The symbol comes back untyped, so the cast must name the exact signature the plug-in
        // exports. A failed assertion here leaves SetUp early and the test body is then not run,
        // so no test calls through an empty slot.
        auto configure = reinterpret_cast<ConfigureLogicFn>(plat::FindSymbol(m_module, kConfigureLogicName));
        ASSERT_NE(configure, nullptr);
        // This stores pointers to the plug-in's functions in the host's match. They point into the
        // loaded module, so the module has to stay loaded for as long as a test calls through
        // them.
        configure(&m_host.m_match);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed, and then the handle may still be null.
        // Once the module is freed, the slots in m_host must not be called any more.
        if (m_module)
            plat::FreeModule(m_module);
    }

    PoolMatch& M() { return m_host.m_match; }
    BallState* B(int n) { return &m_host.m_balls[n]; }
    // The rules hand back a list as an integer that holds the address of 32-bit values ended by a
    // 0. A null address gives an empty list, and at most 16 values are read, so a list without its
    // end cannot run on for ever. The words {10, 12, 0} give {10, 12}.
    std::vector<std::int32_t> List(std::intptr_t address)
    {
        std::vector<std::int32_t> list;
        const auto* p = reinterpret_cast<const std::int32_t*>(address);
        for (int i = 0; p && i < 16 && p[i] != 0; ++i)
            list.push_back(p[i]);
        return list;
    }
    // The table as the rules see it with the given balls gone.
    void Remove(const std::vector<int>& balls)
    {
        // Only the table state changes; no pocketing is reported to the rules. That makes these
        // balls ones that went down in earlier shots rather than in the shot under test.
        for (int n : balls)
            m_host.m_balls[n].m_onTable = 0;
    }

    FakeHost m_host;
    plat::HMODULE m_module = nullptr;
};

TEST_F(Stripesolid, ConfigureLogic_FillsEveryRuleSlotAndDeclaresItsSound)
{
    const PoolMatch& m = M();
    EXPECT_TRUE(m.m_queryRules && m.m_rackBalls && m.m_nextPlayer && m.m_onBallContact && m.m_onBallPocketed
        && m.m_onShotStart && m.m_onShotEnd && m.m_onCushionHit);
    ASSERT_EQ(m_host.m_soundRanges.size(), 1u);
    EXPECT_EQ(m_host.m_soundRanges[0], std::make_pair(3251, 3252));
    // A query answers with one integer type for everything, and for this code the integer is the
    // address of a text, hence the cast before the comparison.
    EXPECT_STREQ(reinterpret_cast<const char*>(M().m_queryRules(kQueryVersion, 0, 0)), "1.0");
    EXPECT_EQ(M().m_queryRules(kQueryIcon, 0, 0), 0) << "codes of other games answer 0";
    EXPECT_EQ(M().m_queryRules(kQueryStillMoving, -1, -1), 0);
}

// The rack fixes three places whatever the generator gives, and draws the
// same number of values every time (peers rack from one seed).
struct RackCase {
    const char* name;
    std::uint32_t seed; // 0: the values 0, 1, 2, ...; else an LCG from it
    std::uint32_t constant; // non-zero: every value is this
};

// Combining the fixture with the parameter interface gives each rack case the loaded plug-in and
// the host on top of its own numbers.
class Racks : public Stripesolid, public testing::WithParamInterface<RackCase> { };

TEST_P(Racks, EightOnFiveStripeOnFifteenSolidOnEleven)
{
    const RackCase& c = GetParam();
    std::uint32_t x = c.seed;
    // Seventeen values are queued: two picks and then one for each of the 15 places. A constant
    // wins over a seed, and with neither nothing is queued, so the host gives its counting values.
    // The arithmetic is unsigned and wraps at 32 bits; seed 1 gives 1103527590 first.
    for (int i = 0; i < 17; ++i) {
        x = x * 1103515245u + 12345u;
        if (c.constant)
            m_host.m_randoms.push_back(c.constant);
        else if (c.seed)
            m_host.m_randoms.push_back(x);
    }
    // The match is left dirty on purpose: player 1 breaks, a respot is pending and two flags are
    // set. The checks after the rack can then tell a real reset from values that were zero all
    // along.
    M().m_breakingPlayer = 1;
    M().m_respotMask = Bit(0);
    M().m_flags = kFlagKeepTurn | kFlagFoul;
    M().m_rackBalls();

    EXPECT_EQ(m_host.BallOnPlace(5), 8);
    const int onFifteen = m_host.BallOnPlace(15);
    const int onEleven = m_host.BallOnPlace(11);
    // These two must stop the test on failure, because the ball numbers index the host's balls
    // just below and a negative one would reach before the array.
    ASSERT_GE(onFifteen, 0);
    ASSERT_GE(onEleven, 0);
    EXPECT_EQ(B(onFifteen)->m_kind, kBallKindStriped);
    EXPECT_EQ(B(onEleven)->m_kind, kBallKindSolid);
    EXPECT_NE(onEleven, 8);
    std::vector<int> seen;
    for (int place = 0; place < kBallCount; ++place)
        seen.push_back(m_host.BallOnPlace(place));
    // Sorted, the balls found on the 16 places must read 0 to 15. A ball found twice or an empty
    // place breaks the sequence, for example 3, 4, 4, 6 where ball 5 is missing.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < kBallCount; ++i)
        EXPECT_EQ(seen[i], i) << "every ball on one place";
    EXPECT_EQ(m_host.BallOnPlace(0), 0) << "the cue ball stays";
    // A value left in the queue would mean that fewer than 17 were drawn. Peers that rack from one
    // seed would then disagree on every later draw.
    EXPECT_TRUE(m_host.m_randoms.empty());
    // Only the counting case draws from the host's counter, so only there can the exact number of
    // draws be read from it.
    if (!c.seed && !c.constant) {
        EXPECT_EQ(m_host.m_randomCounter, 17u) << "two picks and one value for every place";
    }

    EXPECT_EQ(M().m_ballInHand, 1);
    EXPECT_EQ(M().m_currentPlayer, 1) << "the breaker shoots";
    EXPECT_EQ(M().m_flags, 0u);
    EXPECT_EQ(M().m_scoreDisplay, 3);
    EXPECT_EQ(M().m_respotMask, 0u) << "a new rack has nothing to respot";
    ASSERT_EQ(m_host.CountCalls(kCmdPanelSprite), 1);
    EXPECT_EQ(m_host.Calls(kCmdPanelSprite)[0].text, "balltype.kla");
    EXPECT_EQ(m_host.CountCalls(kCmdAddTexture), 0) << "custom looks are off";
}

// Besides ordinary seeds, two cases give one value for every draw: 7, which is the number of balls
// in each group, and the largest 32-bit value. With all draws equal the sorting of places has
// nothing but ties, and the three fixed places must still hold.
INSTANTIATE_TEST_SUITE_P(Seeds, Racks,
    testing::Values(RackCase{"Counting", 0, 0}, RackCase{"Seed1", 1, 0}, RackCase{"Seed77", 77, 0},
        RackCase{"Seed123456789", 123456789u, 0}, RackCase{"AllZero_PicksNineAndOne", 0, 7u},
        RackCase{"AllMax", 0, 0xFFFFFFFFu}),
    [](const testing::TestParamInfo<RackCase>& info) { return std::string(info.param.name); });

TEST_F(Stripesolid, CustomLooks_EightTexturedOthersColoured)
{
    m_host.m_customBalls = 1;
    M().m_rackBalls();
    ASSERT_EQ(m_host.CountCalls(kCmdAddTexture), 1);
    EXPECT_EQ(m_host.Calls(kCmdAddTexture)[0].text, "8.bmp");
    // Texture 0 is a real index here and -1 stands for no texture, so code that tests for a
    // texture must not treat 0 as none.
    EXPECT_EQ(B(8)->m_texture, 0);
    EXPECT_EQ(B(3)->m_texture, -1);
    // The solid ball 3 takes the same table entry, 8, for both of its colours, while the striped
    // ball 12 takes two different ones, 4 and 3. Comparing the green part is enough to tell which
    // entry was used as long as the host's entries differ there.
    EXPECT_EQ(B(3)->m_colour.green, m_host.m_colours[8].green);
    EXPECT_EQ(B(3)->m_whiteColour.green, m_host.m_colours[8].green);
    EXPECT_EQ(B(12)->m_colour.green, m_host.m_colours[4].green);
    EXPECT_EQ(B(12)->m_whiteColour.green, m_host.m_colours[3].green);
}

struct TargetCase {
    const char* name;
    std::int32_t group;
    std::vector<int> gone;
    std::vector<std::int32_t> legal;
};

class LegalTargets : public Stripesolid, public testing::WithParamInterface<TargetCase> { };

TEST_P(LegalTargets, QueryB_ListsTheShootersBalls)
{
    const TargetCase& c = GetParam();
    // Only player 0's group is set, since player 0 is the shooter in a fresh match. The values are
    // 0 for an open table, 1 for solids and 2 for stripes.
    M().m_groups[0] = c.group;
    Remove(c.gone);
    EXPECT_EQ(List(M().m_queryRules(kQueryLegalTargets, -1, -1)), c.legal);
}

// Ball 8 appears only when the list would otherwise be empty. With stripes and balls 9 and 11 gone
// the answer is 10, 12, 13, 14, 15; with solids and 1 to 7 gone it is 8 alone, although all the
// stripes are still there.
INSTANTIATE_TEST_SUITE_P(Tables, LegalTargets,
    testing::Values(
        TargetCase{"OpenTable_EveryBallButEight", 0, {}, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
        TargetCase{"Stripes_StripesLeft", 2, {9, 11}, {10, 12, 13, 14, 15}},
        TargetCase{"OpenTableOnlyEightLeft_Eight", 0, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}, {8}},
        TargetCase{"SolidsCleared_Eight", 1, {1, 2, 3, 4, 5, 6, 7}, {8}}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(Stripesolid, QueryD_LegalityOfOneBall)
{
    // Both codes have to give the same answers, so the whole sequence runs once for each. On an
    // open table they accept ball 8 as well, which the list of legal targets leaves out while
    // other balls remain.
    for (std::int32_t code : {kQueryIsLegalTarget, kQueryIsLegalCandidate}) {
        M().m_groups[0] = 0;
        for (int n = 1; n < kBallCount; ++n)
            EXPECT_EQ(M().m_queryRules(code, n, -1), 1) << "open table, ball " << n;
        M().m_groups[0] = kBallKindSolid;
        Remove({1, 2, 3, 4, 5, 6});
        EXPECT_EQ(M().m_queryRules(code, 8, -1), 0) << "ball 7 is left";
        EXPECT_EQ(M().m_queryRules(code, 12, -1), 0) << "the other group";
        EXPECT_EQ(M().m_queryRules(code, 7, -1), 1);
        Remove({7});
        EXPECT_EQ(M().m_queryRules(code, 8, -1), 1) << "group cleared";
        // The balls go back on the table so that the second code starts from the same full table
        // as the first.
        for (int n = 1; n < kBallCount; ++n)
            m_host.m_balls[n].m_onTable = 1;
    }
}

TEST_F(Stripesolid, TurnPasses_EightBecomesTargetForAShooterWithNoBallLeft)
{
    M().m_groups[0] = kBallKindSolid;
    M().m_groups[1] = kBallKindStriped;
    M().m_calledPocket = 3;
    // Player 1 comes to the table with every stripe still up, so no eight-ball target is
    // announced. The pocket called by the previous shooter is cleared with the change of turn.
    EXPECT_EQ(M().m_nextPlayer(), 1);
    EXPECT_EQ(M().m_currentPlayer, 1);
    EXPECT_EQ(M().m_calledPocket, 0);
    EXPECT_EQ(m_host.CountCalls(kCmdEightBallTarget), 0);
    Remove({1, 2, 3, 4, 5, 6, 7});
    // The result is 1 again although player 0 now shoots, so it must not be read as the number of
    // the next player.
    EXPECT_EQ(M().m_nextPlayer(), 1);
    EXPECT_EQ(M().m_currentPlayer, 0);
    ASSERT_EQ(m_host.CountCalls(kCmdEightBallTarget), 1);
    EXPECT_EQ(m_host.Calls(kCmdEightBallTarget)[0].a, 8);
    EXPECT_EQ(M().m_groups[0], kBallKindSolid) << "the group itself stays";
}

// One shot from its start to its judgement.
enum class Ev { Contact, Pocket, Cushion, OffTable };
// A cushion hit and a ball off the table use only the first number, which is why the second may be
// left out.
struct Event {
    Ev kind;
    int a;
    int b = 0; // the other ball of a contact, the pocket of a pocketed ball
};

// The cases below fill these fields by position, so a field added or moved here shifts the meaning
// of every row after it. The part up to the answers sets the shot up; the rest is what must come
// out.
struct ShotCase {
    const char* name;
    bool isBreak;
    std::int32_t groups[2]; // players 0 and 1; player 0 shoots
    std::vector<int> gone; // off the table before the shot
    std::int32_t calledPocket;
    std::vector<Event> events;
    // Replies to the rules' questions in the order they are asked, 1 for yes and 0 for no. A case
    // whose shot asks nothing leaves this empty.
    std::vector<std::intptr_t> answers;
    // What the judgement gives.
    bool keepTurn;
    std::vector<std::intptr_t> messages;
    std::vector<std::int32_t> questions;
    int winner; // -1: the rack goes on
    std::int32_t groupsAfter[2];
    std::int32_t ballInHand;
    std::uint32_t respot;
    bool rerack;
    bool eightTarget;
};

class Shots : public Stripesolid, public testing::WithParamInterface<ShotCase> { };

TEST_P(Shots, JudgedAsTheRulesSay)
{
    const ShotCase& c = GetParam();
    // A shot counter of 0 marks the break. The 4 stands for any later shot of the rack.
    M().m_shotCounter = c.isBreak ? 0 : 4;
    M().m_groups[0] = c.groups[0];
    M().m_groups[1] = c.groups[1];
    M().m_calledPocket = c.calledPocket;
    Remove(c.gone);
    m_host.m_answers.assign(c.answers.begin(), c.answers.end());
    // The table, the groups and the called pocket are in place before the shot starts. The
    // eight-ball cases depend on it: they differ in whether the shooter's group was already
    // cleared when the shot began.
    M().m_onShotStart();
    for (const Event& e : c.events) {
        switch (e.kind) {
        case Ev::Contact:
            EXPECT_EQ(M().m_onBallContact(B(e.a), B(e.b)), 1);
            break;
        case Ev::Pocket:
            // The host records the ball and its pocket before the rules are told, because the
            // rules receive only the ball and have to find the pocket in the match state.
            m_host.Pocket(e.a, e.b);
            M().m_onBallPocketed(B(e.a));
            break;
        case Ev::Cushion:
            M().m_onCushionHit(B(e.a));
            break;
        case Ev::OffTable:
            // A ball that leaves the table has no slot of its own and is reported through a query
            // whose answer is ignored. As with a pocketed ball, the state changes first and the
            // report follows.
            m_host.m_balls[e.a].m_onTable = 0;
            M().m_queryRules(kQueryBallOffTable, e.a, -1);
            break;
        }
    }
    M().m_onShotEnd();

    // The whole word is compared, so a foul, contact or head string flag left over from the shot
    // fails the case too. Such a flag would be carried into the next shot.
    EXPECT_EQ(M().m_flags, c.keepTurn ? kFlagKeepTurn : 0u) << "only keep turn survives";
    EXPECT_EQ(m_host.Messages(), c.messages);
    EXPECT_EQ(m_host.Questions(), c.questions);
    const auto won = m_host.Calls(kCmdRackWon);
    if (c.winner < 0) {
        EXPECT_TRUE(won.empty());
    } else {
        ASSERT_EQ(won.size(), 1u);
        EXPECT_EQ(won[0].a, c.winner);
        EXPECT_EQ(won[0].b, -1);
    }
    EXPECT_EQ(M().m_groups[0], c.groupsAfter[0]);
    EXPECT_EQ(M().m_groups[1], c.groupsAfter[1]);
    EXPECT_EQ(M().m_ballInHand, c.ballInHand);
    EXPECT_EQ(M().m_respotMask, c.respot);
    EXPECT_EQ(m_host.CountCalls(kCmdNewRack), c.rerack ? 1 : 0);
    EXPECT_EQ(m_host.CountCalls(kCmdEightBallTarget), c.eightTarget ? 1 : 0);
    // Groups are assigned only by a shot on an open table after the break, so only there must the
    // scores follow them. The shooter taking stripes gives scores 2 and 1; if the table stays open
    // both are 0.
    if (!c.isBreak && c.groups[0] == 0) {
        // The score panel shows each player's group as its score.
        EXPECT_EQ(M().m_scores[0], c.groupsAfter[0]);
        EXPECT_EQ(M().m_scores[1], c.groupsAfter[1]);
    }
}

// With these gone, ball 7 is the shooter's last solid, so a shot that pockets it clears the group
// during the shot itself. The second list has the group cleared before the shot.
const std::vector<int> kSolidsButSeven = {1, 2, 3, 4, 5, 6};
const std::vector<int> kAllSolids = {1, 2, 3, 4, 5, 6, 7};

// Close pairs show what decides. Pocketing 7 and then 8 in the called pocket 2 loses, because the
// group was not cleared before the shot; 8 alone in pocket 2 wins, and in pocket 4 it is a foul
// and loses. A foul after the break gives ball in hand 2, while on the break it depends on the
// answer: yes after a ball off the table gives 1, no gives 0.
INSTANTIATE_TEST_SUITE_P(Table, Shots,
    testing::Values(ShotCase{"BreakCushionFirst_FoulAndRerackYes", true, {0, 0}, {}, 0,
                        {{Ev::Cushion, 0}, {Ev::Contact, 0, 1}, {Ev::Cushion, 1}}, {1}, false, {7020},
                        {kCmdAskNextRerack}, -1, {0, 0}, 0, 0, true, false},
        ShotCase{"BreakCushionFirst_RerackNo_NoBallInHand", true, {0, 0}, {}, 0,
            {{Ev::Cushion, 0}, {Ev::Contact, 0, 1}}, {0}, false, {7020}, {kCmdAskNextRerack}, -1, {0, 0}, 0,
            0, false, false},
        ShotCase{"BreakPocketsOneOfEach_KeepsTheTableOpen", true, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 1}, {Ev::Pocket, 3, 2}, {Ev::Pocket, 12, 5}, {Ev::Cushion, 4}}, {}, true, {},
            {}, -1, {0, 0}, 0, 0, false, false},
        ShotCase{"OpenTableSolidAndStripe_YesGivesStripes", false, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 2}, {Ev::Pocket, 2, 1}, {Ev::Pocket, 10, 3}}, {1}, true, {},
            {kCmdAskShooterGroup}, -1, {2, 1}, 0, 0, false, false},
        ShotCase{"OpenTableSolidAndStripe_NoGivesSolids", false, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 2}, {Ev::Pocket, 2, 1}, {Ev::Pocket, 10, 3}}, {0}, true, {},
            {kCmdAskShooterGroup}, -1, {1, 2}, 0, 0, false, false},
        ShotCase{"OpenTableOnlyStripe_ShooterGetsStripes", false, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 10}, {Ev::Pocket, 10, 3}}, {}, true, {}, {}, -1, {2, 1}, 0, 0, false, false},
        ShotCase{"EightWithTheLastOwnBall_Loses", false, {1, 2}, kSolidsButSeven, 2,
            {{Ev::Contact, 0, 7}, {Ev::Pocket, 7, 1}, {Ev::Contact, 7, 8}, {Ev::Pocket, 8, 2}}, {}, false, {},
            {}, 1, {1, 2}, 0, 0, false, false},
        ShotCase{"EightAloneInTheCalledPocket_Wins", false, {1, 2}, kAllSolids, 2,
            {{Ev::Contact, 0, 8}, {Ev::Pocket, 8, 2}}, {}, true, {}, {}, 0, {1, 2}, 0, 0, false, false},
        ShotCase{"EightInAnotherPocket_FoulAndLoses", false, {1, 2}, kAllSolids, 2,
            {{Ev::Contact, 0, 8}, {Ev::Pocket, 8, 4}}, {}, false, {7017}, {}, 1, {1, 2}, 0, 0, false, false},
        ShotCase{"EightHitFirstOnOpenTable_NoFoulTurnPasses", false, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 8}, {Ev::Contact, 8, 3}, {Ev::Pocket, 3, 1}}, {}, false, {}, {}, -1, {0, 0}, 0,
            0, false, false},
        ShotCase{"EightFirstWithOwnBallsLeft_OneMessage", false, {1, 2}, {}, 0,
            {{Ev::Contact, 0, 8}, {Ev::Cushion, 8}}, {}, false, {7024}, {}, -1, {1, 2}, 2, 0, false, false},
        ShotCase{"OtherGroupFirst_FoulBallInHand", false, {1, 2}, {}, 0,
            {{Ev::Contact, 0, 10}, {Ev::Contact, 10, 3}, {Ev::Pocket, 3, 1}}, {}, false, {7024}, {}, -1,
            {1, 2}, 2, 0, false, false},
        ShotCase{"NoCushionAfterTheContact_Foul", false, {1, 2}, {}, 0, {{Ev::Contact, 0, 3}}, {}, false,
            {7019}, {}, -1, {1, 2}, 2, 0, false, false},
        ShotCase{"NoContactAtAll_Foul", false, {1, 2}, {}, 0, {{Ev::Cushion, 0}}, {}, false, {7021}, {}, -1,
            {1, 2}, 2, 0, false, false},
        ShotCase{"Scratch_FoulBallInHandCueRespotted", false, {1, 2}, {}, 0,
            {{Ev::Contact, 0, 3}, {Ev::Pocket, 0, 2}}, {}, false, {1}, {}, -1, {1, 2}, 2, Bit(0), false,
            false},
        ShotCase{"BallOffOnTheBreak_YesGivesBallInHandAndRespots", true, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 1}, {Ev::OffTable, 12}}, {1}, false, {7025}, {kCmdAskNextBallOff}, -1, {0, 0},
            1, Bit(0) | Bit(12), false, false},
        ShotCase{"BallOffOnTheBreakWithTheEightDown_EightRespotted", true, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 1}, {Ev::Pocket, 8, 3}, {Ev::OffTable, 12}}, {0}, false, {7025},
            {kCmdAskNextBallOff}, -1, {0, 0}, 0, Bit(8) | Bit(12), false, false},
        ShotCase{"EightOnTheBreak_ShooterAskedNoRespotsIt", true, {0, 0}, {}, 0,
            {{Ev::Contact, 0, 1}, {Ev::Pocket, 8, 3}}, {0}, false, {}, {kCmdAskShooterRerack}, -1, {0, 0}, 0,
            Bit(8), false, false},
        ShotCase{"LastOwnBallPocketed_KeepsTurnEightBecomesTarget", false, {1, 2}, kSolidsButSeven, 0,
            {{Ev::Contact, 0, 7}, {Ev::Pocket, 7, 1}}, {}, true, {}, {}, -1, {1, 2}, 0, 0, false, true}),
    [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

// The eight-ball off the table names the shooter's opponent as the winner,
// whatever the groups; the rack is then over and the shot's end judges
// nothing.
TEST_F(Stripesolid, EightOffTheTable_OtherPlayerWins)
{
    // Shooter 2 is neither of the two players with a group, and the winner is then player 0. Only
    // shooter 0 makes player 1 the winner.
    for (std::int32_t shooter : {0, 1, 2}) {
        // The round before ended the rack, and with this still set the next round would be judged
        // as already over.
        M().m_rackOver = 0;
        M().m_currentPlayer = shooter;
        M().m_shotCounter = 4;
        M().m_groups[0] = kBallKindSolid;
        M().m_onShotStart();
        // Cleared after the shot has started, so the counts below cover only the report of the
        // ball and the end of the shot, and nothing from earlier rounds.
        m_host.m_commands.clear();
        M().m_queryRules(kQueryBallOffTable, 8, -1);
        M().m_onShotEnd();
        ASSERT_EQ(m_host.CountCalls(kCmdRackWon), 1);
        EXPECT_EQ(m_host.Calls(kCmdRackWon)[0].a, shooter == 0 ? 1 : 0) << "shooter " << shooter;
        EXPECT_EQ(m_host.Messages(), std::vector<std::intptr_t>{7025});
        // An ordinary judgement leaves at most the keep turn flag. The foul flag still being set
        // shows that the shot's end returned before it judged anything.
        EXPECT_EQ(M().m_flags & kFlagFoul, kFlagFoul) << "nothing judged after the rack is over";
    }
}

// A scratch on the break with the eight-ball down, re-racked: the cue ball's
// respot must not survive into the new rack.
TEST_F(Stripesolid, ScratchOnTheBreakReracked_NewRackHasNothingToRespot)
{
    m_host.m_answers = {1};
    M().m_onShotStart();
    M().m_onBallContact(B(0), B(1));
    m_host.Pocket(8, 2);
    M().m_onBallPocketed(B(8));
    m_host.Pocket(0, 3);
    M().m_onBallPocketed(B(0));
    M().m_onShotEnd();
    // The scratch makes the break a foul, so the next player gets the question. Without a foul,
    // the eight-ball down on the break puts it to the shooter instead.
    EXPECT_EQ(m_host.Questions(), std::vector<std::int32_t>{kCmdAskNextRerack});
    EXPECT_EQ(m_host.CountCalls(kCmdNewRack), 1);
    EXPECT_EQ(M().m_ballInHand, 1);
    // The cue ball's bit is still set when the shot has been judged. The host only records the
    // command for a new rack, so the test calls m_rackBalls itself, and that call is what clears
    // the mask.
    EXPECT_EQ(M().m_respotMask, Bit(0));
    M().m_rackBalls();
    EXPECT_EQ(M().m_respotMask, 0u);
    EXPECT_EQ(M().m_shotCounter, 0);
}

// Kept as they play: a first contact behind the head string does not count
// as the first, so the next contact is judged as the first again; and the
// sounds of a shot name its events.
TEST_F(Stripesolid, ContactBehindTheHeadString_NextContactJudgedFirst)
{
    M().m_shotCounter = 4;
    M().m_groups[0] = kBallKindSolid;
    M().m_groups[1] = kBallKindStriped;
    M().m_ballInHand = 1;
    // The stub calls every position behind the head string. Together with a ball in hand of 1 this
    // makes the shot's start switch the check on.
    m_host.m_behindHeadString = [](float, float, float) { return true; };
    M().m_onShotStart();
    EXPECT_EQ(M().m_flags & kFlagHeadStringCheck, kFlagHeadStringCheck);
    M().m_onBallContact(B(0), B(3));
    // The contact is marked wrong but not as the first, so the same contact repeated below is
    // still taken for the first one and only then sets that flag.
    EXPECT_EQ(M().m_flags & (kFlagWrongContact | kFlagFirstContact), kFlagWrongContact);
    M().m_onBallContact(B(0), B(3));
    EXPECT_EQ(M().m_flags & kFlagFirstContact, kFlagFirstContact);
    m_host.Pocket(3, 1);
    M().m_onBallPocketed(B(3));
    m_host.Pocket(11, 1);
    M().m_onBallPocketed(B(11));
    // The wrong contact gives one message for the whole shot, although a second contact and two
    // pocketed balls follow it.
    EXPECT_EQ(m_host.Messages(), std::vector<std::intptr_t>{7022});
    EXPECT_EQ(m_host.Sounds(), (std::vector<std::intptr_t>{3026, 3013, 3013, 3025}))
        << "no own-ball sound after a wrong contact";
}

} // namespace

// The computer players on the table the build makes: how they score, choose
// and strike a shot (the rules' answers are the scene's own).
#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/flashes.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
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

namespace {

std::uint32_t s_now = 1000;
// What the rules plug-in answers in the scenes below.
std::int32_t s_legal[kBallCount + 1] = {};
bool s_legalNull = false;
// A ball that may be hit but is no candidate to pot ('E' answers 0).
std::int32_t s_notCandidate = -1;
// The shot the player told the rules it chose ('C'): ball, pocket.
std::intptr_t s_chosen[2] = {0, 0};

std::intptr_t SceneRules(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    switch (code) {
    case kQueryIsLegalTarget:
    case kQueryIsLegalCandidate:
        if (code == kQueryIsLegalCandidate && a == s_notCandidate)
            return 0;
        for (const std::int32_t* b = s_legal; *b != 0; ++b) {
            if (*b == a)
                return 1;
        }
        return 0;
    case kQueryLegalTargets:
        return s_legalNull ? 0 : reinterpret_cast<std::intptr_t>(s_legal);
    case kQueryChosenShot:
        s_chosen[0] = a;
        s_chosen[1] = b;
        return 0;
    default:
        return 0;
    }
}

void SetLegal(std::initializer_list<std::int32_t> balls)
{
    std::fill(std::begin(s_legal), std::end(s_legal), 0);
    int i = 0;
    for (std::int32_t b : balls)
        s_legal[i++] = b;
}

Vec3 V(const float (&a)[3])
{
    return Vec3{a[0], a[1], a[2]};
}

class BotTable : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        m_frontEnd = &testsupport::InstallFakeFrontEnd();
        s_now = 1000;
        plat::SetClockSourceForTest([] { return s_now; });
        testsupport::RackBalls(77);
        ResetMatch();
        g_Match.m_playerCount = 2;
        FillNextPlayerIndex(g_Match);
        g_Match.m_queryRules = SceneRules;
        g_Match.m_shotCounter = 1;
        s_legalNull = false;
        s_notCandidate = -1;
        SetLegal({});
        ComputePocketAims();
        ResetBotThinking();
        std::fill(std::begin(g_BotCandidates), std::end(g_BotCandidates), BotCandidate{});
        g_AppState = 0;
    }
    void TearDown() override
    {
        FreeBots();
        ResetMatch();
        g_Prefs.AttractDemo = 0;
        g_AppState = 0;
        plat::SetClockSourceForTest({});
        testsupport::RemoveFakeFrontEnd();
        testsupport::UnloadEightBallTable();
    }

    // Every ball off the table but the cue ball and those given.
    static void OnlyBalls(std::initializer_list<std::int32_t> balls)
    {
        for (int i = 1; i < kBallCount; ++i)
            g_Balls[i].m_onTable = 0;
        for (std::int32_t b : balls)
            g_Balls[b].m_onTable = 1;
    }

    // A pocket whose aim point lies on the long axis's side: its index and
    // the unit step from it toward the table's middle along y.
    static int SidePocket(float& towardMiddle)
    {
        for (int k = 0; k < g_PocketCount; ++k) {
            const Vec3 t = g_PocketAims[k];
            if (std::fabs(t.x) < 1.0f && std::fabs(t.y) > 5.0f) {
                towardMiddle = t.y > 0.0f ? -1.0f : 1.0f;
                return k;
            }
        }
        return -1;
    }

    // Object ball 1 straight in front of a side pocket, the cue ball behind
    // it on the same line: both on the aim point's x exactly.
    int StraightInScene(Vec3& object)
    {
        float step = 0.0f;
        const int k = SidePocket(step);
        EXPECT_GE(k, 0);
        if (k < 0)
            return k;
        const Vec3 t = g_PocketAims[k];
        OnlyBalls({1});
        object = Vec3{t.x, t.y + step * 10.0f, 1.0f};
        g_Balls[1].m_position = object;
        g_Balls[kCueBall].m_position = Vec3{t.x, t.y + step * 20.0f, 1.0f};
        SetLegal({1});
        return k;
    }

    // Thinks until the shot is chosen (the strike is set), at most limit
    // calls; the calls taken.
    static int ThinkUntilChosen(BotConfig& cfg, int limit = 64)
    {
        for (int i = 1; i <= limit; ++i) {
            ThinkShot(cfg);
            if (cfg.m_strikeTime != 0)
                return i;
        }
        return limit + 1;
    }

    testsupport::FakeFrontEnd* m_frontEnd = nullptr;
};

TEST_F(BotTable, PocketAims_LieNearTheirPockets)
{
    ASSERT_GT(g_PocketCount, 0);
    for (int k = 0; k < g_PocketCount; ++k) {
        const Vec3 c{g_Pockets[k].m_centre.x, g_Pockets[k].m_centre.y, 1.0f};
        EXPECT_LT(LengthSq3(Sub3(g_PocketAims[k], c)), 25.0f) << k;
        EXPECT_EQ(g_PocketAims[k].z, 1.0f);
    }
}

TEST_F(BotTable, StraightIn_ScoresOne_InHandAnywhereFromFourBehind)
{
    Vec3 object;
    const int k = StraightInScene(object);
    ASSERT_GE(k, 0);
    EXPECT_EQ(ScoreDirect(1, 0.1f), 1.0f);
    const BotCandidate& c = g_BotCandidates[0];
    EXPECT_EQ(c.m_used, 1);
    EXPECT_EQ(c.m_ball, 1);
    EXPECT_EQ(c.m_pocket, k + 1);
    EXPECT_EQ(c.m_combination, 0);
    EXPECT_EQ(c.m_aimPoint.x, object.x); // the ghost ball, on the line
    EXPECT_EQ(c.m_cuePlace.x, g_Balls[kCueBall].m_position.x);

    // In hand anywhere, the cue ball is put 4 units behind the object ball.
    std::fill(std::begin(g_BotCandidates), std::end(g_BotCandidates), BotCandidate{});
    g_Balls[kCueBall].m_position = Vec3{-20.0f, 10.0f, 1.0f};
    g_Match.m_ballInHand = 2;
    EXPECT_EQ(ScoreDirect(1, 0.1f), 1.0f);
    const BotCandidate& d = g_BotCandidates[0];
    ASSERT_EQ(d.m_used, 1);
    const Vec3 u = SetLength3(Sub3(object, g_PocketAims[d.m_pocket - 1]), 2.0f);
    const Vec3 place = Add3(Add3(object, u), u);
    EXPECT_EQ(d.m_cuePlace.x, place.x);
    EXPECT_EQ(d.m_cuePlace.y, place.y);
    EXPECT_FLOAT_EQ(std::sqrt(LengthSq3(Sub3(d.m_cuePlace, object))), 4.0f);

    // The search plays it: the cue ball goes there, the cue aims at the
    // ghost ball and the rules hear the ball and pocket.
    BotConfig cfg;
    cfg.m_flags = kBotShoots;
    cfg.m_aimError = 0.1f;
    ASSERT_LE(ThinkUntilChosen(cfg), 64);
    const BotCandidate& e = g_BotCandidates[0];
    EXPECT_EQ(g_Balls[kCueBall].m_position.x, e.m_cuePlace.x);
    EXPECT_EQ(g_Balls[kCueBall].m_position.y, e.m_cuePlace.y);
    EXPECT_EQ(V(m_frontEnd->aim).x, e.m_aimPoint.x);
    EXPECT_EQ(V(m_frontEnd->aim).y, e.m_aimPoint.y);
    EXPECT_EQ(g_Match.m_targetBall, 1);
    EXPECT_EQ(s_chosen[0], 1);
    EXPECT_EQ(s_chosen[1], e.m_pocket);
}

TEST_F(BotTable, Candidates_AboveTheAimErrorOnly_AThirtyThirdIsDropped)
{
    Vec3 object;
    ASSERT_GE(StraightInScene(object), 0);
    // Aim error 1.0: nothing scores above it.
    EXPECT_EQ(ScoreDirect(1, 1.0f), 0.0f);
    EXPECT_EQ(g_BotCandidates[0].m_used, 0);
    // An illegal ball is never scored.
    SetLegal({2});
    EXPECT_EQ(ScoreDirect(1, 0.0f), 0.0f);
    SetLegal({1});
    for (int i = 0; i < kBotCandidates; ++i)
        ASSERT_EQ(ScoreDirect(1, 0.5f), 1.0f) << i;
    EXPECT_EQ(ScoreDirect(1, 0.5f), 0.0f);
    for (const BotCandidate& c : g_BotCandidates)
        EXPECT_EQ(c.m_used, 1);
}

TEST_F(BotTable, Combination_TheCueBallSendsAnotherBallIntoTheObjectBall)
{
    Vec3 object;
    ASSERT_GE(StraightInScene(object), 0);
    // Ball 2 between the cue ball and ball 1, on the same line.
    g_Balls[2].m_onTable = 1;
    const Vec3 cue = g_Balls[kCueBall].m_position;
    g_Balls[2].m_position = Scale3(Add3(object, cue), 0.5f);
    g_Balls[kCueBall].m_position = Add3(cue, Sub3(cue, object));
    SetLegal({1, 2});
    // Ball 2 is in the way of a direct shot at ball 1.
    EXPECT_EQ(ScoreDirect(1, 0.5f), 0.0f);
    // The direct scoring rejected every pocket: no combination is tried.
    EXPECT_EQ(ScoreCombos(1, 0.5f), 0.0f);

    // A ball the rules let be hit but not scored directly: the search tries
    // the combinations at every pocket.
    s_notCandidate = 1;
    BotConfig cfg;
    cfg.m_flags = kBotShoots | kBotCombos;
    cfg.m_aimError = 0.5f;
    ASSERT_LE(ThinkUntilChosen(cfg), 64);
    const BotCandidate& c = g_BotCandidates[0];
    EXPECT_EQ(c.m_used, 1);
    EXPECT_EQ(c.m_combination, 1);
    EXPECT_EQ(c.m_ball, 1);
    EXPECT_EQ(c.m_score, 1.0f);
    EXPECT_GT(c.m_travel, 0.0f);
    EXPECT_EQ(g_Match.m_targetBall, 1);
    EXPECT_EQ(V(m_frontEnd->aim).x, c.m_aimPoint.x);
    EXPECT_EQ(V(m_frontEnd->aim).y, c.m_aimPoint.y);

    // Without the combination flag, only the fallback.
    ResetBotThinking();
    cfg.m_strikeTime = 0;
    cfg.m_flags = kBotShoots;
    ASSERT_LE(ThinkUntilChosen(cfg), 64);
    EXPECT_EQ(g_BotCandidates[0].m_used, 0);
}

TEST_F(BotTable, Break_PlacedNearRackPlaceZero_AimedAtPlaceOne_PowerVaried)
{
    BotConfig cfg;
    cfg.m_flags = kBotShoots;
    cfg.m_breakPower = 2.0f;
    cfg.m_shotDelay = 500;
    cfg.m_strikeDelay = 100;
    g_Match.m_shotCounter = 0;
    g_Match.m_ballInHand = 1;
    float least = 10.0f;
    float most = 0.0f;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        testsupport::RackBalls(seed);
        ResetBotThinking();
        cfg.m_strikeTime = 0;
        g_RandomSeed = seed * 7919u;
        const std::uint32_t saved = g_RandomSeed;
        const auto r8 = static_cast<float>(static_cast<std::int32_t>(Random()) % 8);
        const auto r10 = static_cast<float>(static_cast<std::int32_t>(Random()) % 10);
        g_RandomSeed = saved;
        Vec3 expected{g_RackPositions[0].x + r8, g_RackPositions[0].y + 5.0f - r10, 1.0f};
        ConstrainCueBallPlacement(expected);

        ThinkShot(cfg);
        EXPECT_EQ(g_Balls[kCueBall].m_position.x, expected.x);
        EXPECT_EQ(g_Balls[kCueBall].m_position.y, expected.y);
        EXPECT_EQ(g_Match.m_targetBall, 1);
        EXPECT_EQ(V(m_frontEnd->aim).x, g_RackPositions[1].x);
        EXPECT_EQ(V(m_frontEnd->aim).y, g_RackPositions[1].y);
        ThinkShot(cfg); // still thinking
        EXPECT_EQ(cfg.m_strikeTime, 0u);
        s_now += 501;
        ThinkShot(cfg);
        EXPECT_EQ(cfg.m_strikeTime, s_now + 100);
        const int strokes = m_frontEnd->strokes;
        s_now += 100;
        ThinkShot(cfg);
        EXPECT_EQ(m_frontEnd->strokes, strokes);
        s_now += 1;
        ThinkShot(cfg);
        ASSERT_EQ(m_frontEnd->strokes, strokes + 1);
        const float power = std::sqrt(LengthSq3(V(m_frontEnd->lastStroke)));
        EXPECT_GE(power, 2.0f * 0.91f - 1e-5f);
        EXPECT_LE(power, 2.0f * 1.29f + 1e-5f);
        least = std::min(least, power);
        most = std::max(most, power);
        s_now += 1000;
    }
    EXPECT_LT(least, most); // it is varied
}

TEST_F(BotTable, NoDirectOrBankHit_AimsStraightAtTheFirstLegalBall_AnEmptyListAimsNowhere)
{
    // The cue ball boxed in by balls it may not hit first.
    OnlyBalls({1, 2, 3, 4, 5, 6, 7, 9, 10});
    const Vec3 c{0.0f, 0.0f, 1.0f};
    g_Balls[kCueBall].m_position = c;
    const int ring[] = {3, 4, 5, 6, 7, 9, 10};
    for (int i = 0; i < 7; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 7.0f;
        g_Balls[ring[i]].m_position = Vec3{2.05f * std::cos(a), 2.05f * std::sin(a), 1.0f};
    }
    g_Balls[1].m_position = Vec3{-20.0f, 12.0f, 1.0f};
    g_Balls[2].m_position = Vec3{25.0f, -10.0f, 1.0f};
    SetLegal({2, 1});
    BotConfig cfg;
    cfg.m_flags = kBotShoots;
    cfg.m_aimError = 0.2f;
    ASSERT_LE(ThinkUntilChosen(cfg), 64);
    EXPECT_EQ(g_Match.m_targetBall, 2);
    EXPECT_EQ(V(m_frontEnd->aim).x, g_Balls[2].m_position.x);
    EXPECT_EQ(V(m_frontEnd->aim).y, g_Balls[2].m_position.y);

    // An empty list (or none) is never ball 0: the aim stays as it was.
    for (bool none : {false, true}) {
        ResetBotThinking();
        cfg.m_strikeTime = 0;
        s_legalNull = none;
        SetLegal({});
        m_frontEnd->aim[0] = 5.0f;
        g_Match.m_targetBall = 9;
        ASSERT_LE(ThinkUntilChosen(cfg), 64);
        EXPECT_EQ(m_frontEnd->aim[0], 5.0f);
        EXPECT_EQ(g_Match.m_targetBall, 9);
    }
}

TEST_F(BotTable, Fallback_APlainHitOnALegalBallWhenNothingPots)
{
    OnlyBalls({1});
    g_Balls[kCueBall].m_position = Vec3{-10.0f, 3.0f, 1.0f};
    g_Balls[1].m_position = Vec3{10.0f, -3.0f, 1.0f};
    SetLegal({1});
    BotConfig cfg;
    cfg.m_flags = kBotShoots;
    cfg.m_aimError = 1.0f; // takes only fallback shots
    ASSERT_LE(ThinkUntilChosen(cfg), 64);
    for (const BotCandidate& c : g_BotCandidates)
        EXPECT_EQ(c.m_used, 0);
    EXPECT_EQ(g_Match.m_targetBall, 1);
    // A thin hit: a quarter unit beside the ball's centre.
    const Vec3 off = Sub3(V(m_frontEnd->aim), g_Balls[1].m_position);
    EXPECT_NEAR(std::sqrt(LengthSq3(off)), 0.25f, 1e-5f);
}

TEST_F(BotTable, BankShot_OffACushionWhenTheWayIsBlocked)
{
    // A wall of balls between the cue ball and ball 1.
    OnlyBalls({1, 2, 3, 4, 5});
    g_Balls[kCueBall].m_position = Vec3{-20.0f, 0.0f, 1.0f};
    g_Balls[1].m_position = Vec3{20.0f, 0.0f, 1.0f};
    const int wall[] = {2, 3, 4, 5};
    for (int i = 0; i < 4; ++i)
        g_Balls[wall[i]].m_position = Vec3{0.0f, -3.0f + 2.0f * static_cast<float>(i), 1.0f};
    SetLegal({1});
    EXPECT_FALSE(FallbackHit(1));
    ASSERT_TRUE(BankShot(1));
    const Vec3 m = V(m_frontEnd->aim);
    EXPECT_GT(DistanceSqToCushion(0.0f, 0.0f), 1.0f);
    EXPECT_LT(DistanceSqToCushion(m.x, m.y), 1.0f); // on a cushion
    EXPECT_EQ(g_Balls[kCueBall].m_position.x, -20.0f); // put back
}

TEST_F(BotTable, Shoot_AimErrorAndPower)
{
    const Vec3 cue{-10.0f, 2.0f, 1.0f};
    g_Balls[kCueBall].m_position = cue;
    const Vec3 aim{14.0f, -5.0f, 1.0f};
    g_FrontEnd.SetCueAimPoint(aim);
    struct Case {
        float power;
        float travel;
        float score;
        float expected;
    };
    const Case cases[] = {
        {0.6f, 3600.0f, 0.5f, 0.75f}, {0.6f, 100.0f, 1.0f, 0.25f}, // the floor
        {0.6f, 0.0f, 0.3f, 0.6f}, // no travel: the configured power
    };
    int shotStarts = 0;
    static int* s_starts = nullptr;
    s_starts = &shotStarts;
    g_Match.m_onShotStart = [] { ++*s_starts; };
    for (const Case& c : cases) {
        Shoot(c.power, 0.0f, c.travel, c.score);
        const Vec3 expected = SetLength3(Sub3(aim, cue), c.expected);
        EXPECT_EQ(V(m_frontEnd->lastStroke).x, expected.x) << c.travel;
        EXPECT_EQ(V(m_frontEnd->lastStroke).y, expected.y) << c.travel;
        EXPECT_NEAR(std::sqrt(LengthSq3(V(m_frontEnd->lastStroke))), c.expected, 1e-6f);
    }
    EXPECT_EQ(shotStarts, 3);
    // With an aim error the stroke leaves the line, by at most len x e x 59/3000.
    const float len = std::sqrt(LengthSq3(Sub3(aim, cue)));
    for (int i = 0; i < 20; ++i) {
        Shoot(1.0f, 1.0f, 0.0f, 0.0f);
        const Vec3 s = V(m_frontEnd->lastStroke);
        const Vec3 d = Sub3(aim, cue);
        const float cross = std::fabs(s.x * d.y - s.y * d.x) / len; // sine of the miss
        EXPECT_LE(cross * len, len * 59.0f / 3000.0f * 1.5f);
    }
}

TEST_F(BotTable, UpdateBots_OnlyForAPlayerWhoShoots_NeverForPlayerFour)
{
    g_BotConfigs[0] = new BotConfig;
    g_BotConfigs[0]->m_flags = kBotShoots;
    g_BotConfigs[1] = new BotConfig;
    g_BotConfigs[1]->m_flags = kBotHuman;
    g_Match.m_shotCounter = 0;
    testsupport::RunUntilRest(10000);
    const Vec3 before = g_Balls[kCueBall].m_position;
    for (std::int32_t p : {4, -1, 1, 2}) {
        UpdateBots(p);
        EXPECT_EQ(g_Match.m_targetBall, 0) << p;
        EXPECT_EQ(g_Balls[kCueBall].m_position.x, before.x) << p;
    }
    // Not while a shot is under way.
    g_Match.m_flags = kFlagShotUnderWay;
    UpdateBots(0);
    EXPECT_EQ(g_Match.m_targetBall, 0);
    g_Match.m_flags = 0;
    UpdateBots(0);
    EXPECT_EQ(g_Match.m_targetBall, 1);

    // During the demo a press goes back to the main menu.
    g_Prefs.AttractDemo = 1;
    g_MouseLeftDown = 1;
    UpdateBots(0);
    g_MouseLeftDown = 0;
    EXPECT_EQ(g_AppState, kAppStateMainMenu);
}

} // namespace

// The shot history with the headless core alone: undo, redo and the replay
// on the table and with the plug-in the build makes, and the history's own
// rules (the plug-in's saved state, the turn loop, the guards, the replay's
// clock) against a small rules stand-in.
#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/spotting.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "platform/path.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/table_scene.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Bounds both RunUntilRest and the replay loop, so a table that does not settle fails the test
// instead of hanging it.
constexpr int kFrameLimit = 60000;
// Unmounting goes by priority and not by path, so SetUp and TearDown of HistoryOnTable must use
// the same value.
constexpr std::uint32_t kCommonPriority = 8;

// The local cue stick as the history sees it through the front end, and
// every stroke struck with it.
struct Stroke {
    Vec3 stroke;
    float tipX;
    float tipY;
};
struct FakeCue {
    Vec3 aim = {0.0f, 0.0f, 0.0f};
    Vec2 tip = {0.0f, 0.0f};
    std::vector<Stroke> strokes;
    int shotStarts = 0;
    int screenInvalidations = 0;
    ShotEventFn rulesShotStart = nullptr;
};
FakeCue s_cue;
testsupport::FakeFrontEnd* s_fakeFrontEnd = nullptr;
// The table where the last shot came to rest, before the rules closed it.
std::uint64_t s_restHash = 0;

// Exact comparison without a tolerance: a stored stroke has to come back bit for bit, because a
// slightly different one would roll to a different rest position.
bool SameVec(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The fake front end with a cue stick: the stroke becomes the cue ball's
// velocity, without spin.
void InstallCue()
{
    // Starts every test with an empty cue. This also clears rulesShotStart, so WrapShotStart has
    // to run after InstallCue; the other way round the wrapper would still count but would find no
    // rules function to pass the call to.
    s_cue = FakeCue{};
    FrontEnd& fe = g_FrontEnd;
    fe.SetCueAimPoint = [](const Vec3& p) {
        s_cue.aim = p;
        return true;
    };
    fe.GetCueAimPoint = [](Vec3& p) {
        p = s_cue.aim;
        return true;
    };
    fe.CueTipOffset = [] { return s_cue.tip; };
    fe.SetCueTipOffset = [](const Vec2& t) { s_cue.tip = t; };
    // Stands in for the strike. The tip offsets are logged for the tests but do not influence the
    // roll, and the stroke's z is dropped so that the ball stays on the cloth.
    fe.ShootCueBall = [](BallState* ball, const Vec3& stroke, float tipX, float tipY) {
        s_cue.strokes.push_back({stroke, tipX, tipY});
        ball->m_spin = g_ZeroVector;
        ball->m_velocity = Vec3{stroke.x, stroke.y, 0.0f};
    };
    fe.InvalidateScreen = [] { ++s_cue.screenInvalidations; };
}

// Counts the calls of the rules' shot-start slot on the way to the rules.
void WrapShotStart()
{
    s_cue.rulesShotStart = g_Match.m_onShotStart;
    g_Match.m_onShotStart = [] {
        ++s_cue.shotStarts;
        if (s_cue.rulesShotStart)
            s_cue.rulesShotStart();
    };
}

// What a snapshot keeps of the match, for comparing one moment with another.
struct MatchPicture {
    // The defaulted comparison covers the ball hash and every field here. perPlayer is flat, four
    // values per player: m_scores[3] lands at index 12 and m_groups[1] at index 6. The hint text
    // is not part of it, so a test that cares about it must check it separately.
    std::uint64_t balls;
    std::int32_t currentPlayer;
    std::int32_t ballInHand;
    std::int32_t shotCounter;
    std::uint32_t flags;
    std::int32_t rackOver;
    std::vector<std::int32_t> perPlayer;

    static MatchPicture Take()
    {
        const PoolMatch& m = g_Match;
        MatchPicture p{testsupport::BallStateHash(), m.m_currentPlayer, m.m_ballInHand, m.m_shotCounter,
            m.m_flags, m.m_rackOver, {}};
        for (int i = 0; i < kMatchPlayers; ++i)
            p.perPlayer.insert(
                p.perPlayer.end(), {m.m_scores[i], m.m_countersB[i], m.m_groups[i], m.m_shots[i]});
        return p;
    }
    bool operator==(const MatchPicture&) const = default;
};

int ListLength(const ShotSnapshot* s)
{
    int n = 0;
    for (; s; s = s->m_next)
        ++n;
    return n;
}

class HistoryBase : public testing::Test {
protected:
    void SetUpHistory()
    {
        m_frontEnd = &testsupport::InstallFakeFrontEnd();
        // Gives free functions such as AnswerNo, which have no fixture to go through, a way to the
        // fake.
        s_fakeFrontEnd = m_frontEnd;
        InstallCue();
        g_ShotHistory = new ShotHistory;
        g_InGame = true;
        g_NetworkMode = 0;
        ClearLogicClock();
    }
    void TearDown() override
    {
        // A replay left running by a failed test must not reach the next.
        SetAnyBallMovingForTest(false);
        // Four steps cover the four running stages: waiting, drawing back, striking and rolling.
        // Each update moves on by at most one stage, and 1000 is longer than the longest timed
        // stage (800 for the draw-back). Rolling ends because the override above reports no ball
        // moving.
        for (int i = 0; i < 4 && ReplayState() != kReplayIdle; ++i) {
            g_LogicClock.m_gameTime += 1000;
            UpdateReplay();
        }
        ClearAnyBallMovingForTest();
        delete g_ShotHistory;
        g_ShotHistory = nullptr;
        g_InGame = false;
        g_NetworkMode = 0;
        testsupport::RemoveFakeFrontEnd();
    }

    testsupport::FakeFrontEnd* m_frontEnd = nullptr;
};

// ---- on the built table, with the built plug-in ----

class HistoryOnTable : public HistoryBase {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        ASSERT_TRUE(testsupport::StartEightBallMatch(CLACKTON_GAME_DIR, 2024));
        // The undo and redo questions.
        const std::string dir = plat::ToDosPath(CLACKTON_GAME_DIR);
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\common.rkv").c_str(), kCommonPriority), 0);
        m_miscTexts = RKText::Load(6000, "misctext.rkt", 0);
        ASSERT_NE(m_miscTexts, nullptr);
        g_AppState = 0;
        SetUpHistory();
        // Has to follow both the match start, whose shot-start function it wraps, and
        // SetUpHistory, which resets s_cue.
        WrapShotStart();

        // One pass of the state machine sets up the rack and leaves the match in state 0 with the
        // cue ball in hand, which is what the first PlaceCueBallInHand of a test relies on.
        g_Match.m_state = kStateNewRack;
        UpdateMatch(g_Match);
        ASSERT_EQ(g_Match.m_state, 0);
        ASSERT_EQ(g_Match.m_ballInHand, 1);
    }
    void TearDown() override
    {
        // The base goes first because it may still have to run a replay to its end, and that works
        // on the match and the balls that the next calls take down.
        HistoryBase::TearDown();
        testsupport::EndEightBallMatch();
        // TearDown also runs after a failed assertion in SetUp, so the texts may not have been
        // loaded.
        if (m_miscTexts)
            m_miscTexts->Delete();
        RKUnmountVolumes(kCommonPriority);
        testsupport::UnloadEightBallTable();
        g_AppState = 0;
    }

    // A shot as the local cue input plays it: recorded, struck, started,
    // rolled to rest, judged and closed.
    static void PlayShot(const Vec3& stroke, Vec2 tip)
    {
        PlaceCueBallInHand();
        Strike(stroke, tip);
    }
    static void PlaceCueBallInHand()
    {
        // Does nothing unless the cue ball is in hand, so it can be called before any shot. The
        // position is a copy because the constraint takes it by reference and may move it; a
        // result of 0 means that no placement was allowed.
        if (g_Match.m_ballInHand != 0) {
            Vec3 p = g_RackPositions[0];
            ASSERT_NE(ConstrainCueBallPlacement(p), 0);
            g_Balls[kCueBall].m_position = p;
            g_Balls[kCueBall].m_velocity = g_ZeroVector;
            g_Balls[kCueBall].m_onTable = 1;
        }
    }
    static void Strike(const Vec3& stroke, Vec2 tip)
    {
        // The order matters. The snapshot reads the tip from the cue and the balls from the table,
        // so the tip is set first and the shot is recorded before the strike gives the cue ball a
        // velocity. Recorded later, an undo would bring back a ball already in motion.
        s_cue.tip = tip;
        RecordShot(&stroke, tip.x, tip.y);
        g_FrontEnd.ShootCueBall(&g_Balls[kCueBall], stroke, tip.x, tip.y);
        g_Match.m_onShotStart();
        RollAndClose();
    }
    static void RollAndClose()
    {
        ASSERT_LE(testsupport::RunUntilRest(kFrameLimit), kFrameLimit);
        // Taken between rest and judging, since closing the shot may move balls, for example a
        // scratched cue ball that is put back. A replay is not judged, so this is the state its
        // roll has to match.
        s_restHash = testsupport::BallStateHash();
        g_Match.m_onShotEnd();
        FinishTurn(g_Match, true);
    }
    // A stroke from the cue ball at ball n.
    static Vec3 StrokeAt(int n, float speed)
    {
        Vec3 d = Sub3(g_Balls[n].m_position, g_Balls[kCueBall].m_position);
        // Keeps the stroke level before it is scaled, so the whole speed goes into the plane. An
        // offset of (3, 4) at speed 1.4 gives (0.84, 1.12).
        d.z = 0.0f;
        return SetLength3(d, speed);
    }

    RKText* m_miscTexts = nullptr;
};

TEST_F(HistoryOnTable, UndoThenRedo_ComesToRestInTheShotsOwnHash)
{
    PlayShot(Vec3{3.0f, 0.02f, 0.0f}, Vec2{0.0f, 0.0f}); // the break
    // Done before the picture and apart from Strike: if the break left the cue ball in hand,
    // placing it afterwards would make the recorded table differ from the picture that the undo is
    // compared with.
    PlaceCueBallInHand();
    const MatchPicture before = MatchPicture::Take();
    Strike(StrokeAt(1, 1.4f), Vec2{0.1f, -0.05f});
    const Stroke played = s_cue.strokes.back();
    const MatchPicture after = MatchPicture::Take();
    const int shotStarts = s_cue.shotStarts;

    // Both texts must exist before they are compared with the popup's string, because comparing a
    // std::string with a null pointer is undefined.
    ASSERT_NE(LookupText(6013), nullptr);
    ASSERT_NE(LookupText(6014), nullptr);
    ASSERT_TRUE(UndoShot());
    EXPECT_EQ(m_frontEnd->lastPopupText, LookupText(6013));
    EXPECT_EQ(MatchPicture::Take(), before);
    EXPECT_EQ(ListLength(g_ShotHistory->m_undoHead), 1);
    EXPECT_EQ(ListLength(g_ShotHistory->m_redoHead), 1);

    ASSERT_TRUE(RedoShot());
    EXPECT_EQ(m_frontEnd->lastPopupText, LookupText(6014));
    // The break, the second shot and the redo's own strike. RedoShot strikes and starts the shot
    // itself, so the test only has to roll and close it.
    ASSERT_EQ(s_cue.strokes.size(), 3u);
    EXPECT_TRUE(SameVec(s_cue.strokes.back().stroke, played.stroke));
    EXPECT_EQ(s_cue.strokes.back().tipX, played.tipX);
    EXPECT_EQ(s_cue.strokes.back().tipY, played.tipY);
    EXPECT_EQ(s_cue.shotStarts, shotStarts + 1) << "redo starts the shot for the rules";
    RollAndClose();
    EXPECT_EQ(MatchPicture::Take(), after);
    EXPECT_EQ(ListLength(g_ShotHistory->m_undoHead), 2);
    EXPECT_EQ(g_ShotHistory->m_redoHead, nullptr);
}

TEST_F(HistoryOnTable, Replay_PlaysTheShotAgainAndEndsOnTheStateItStartedFrom)
{
    PlayShot(Vec3{3.0f, 0.02f, 0.0f}, Vec2{0.0f, 0.0f});
    PlayShot(StrokeAt(2, 1.2f), Vec2{-0.1f, 0.0f});
    const MatchPicture after = MatchPicture::Take();
    // Kept as a pointer to show that a replay leaves the very same snapshot at the head of the
    // undo list and neither moves it to the redo list nor records a new one.
    const ShotSnapshot* last = g_ShotHistory->m_undoHead;
    const int shotStarts = s_cue.shotStarts;

    ASSERT_TRUE(StartReplay());
    EXPECT_EQ(g_Match.m_replayRunning, 1);
    EXPECT_NE(testsupport::BallStateHash(), after.balls) << "the table before the shot is back";

    bool rolled = false;
    int frames = 0;
    while (ReplayState() != kReplayIdle && frames < kFrameLimit) {
        g_LogicClock.m_gameTime += 8;
        UpdateReplay();
        if (ReplayState() == kReplayIdle)
            break; // the table is back: compare it before the game goes on
        g_LogicClock.m_pendingFrames = 1;
        StepPhysics();
        ++frames;
        // The end position can be seen for one pass only: physics has just stopped the balls, and
        // the next UpdateReplay puts the old table back. The flag limits the comparison to that
        // pass and later proves that it took place.
        if (ReplayState() == kReplayRolling && !AnyBallMoving() && !rolled) {
            rolled = true;
            EXPECT_EQ(testsupport::BallStateHash(), s_restHash)
                << "the replayed shot stops where the shot did";
        }
    }
    ASSERT_EQ(ReplayState(), kReplayIdle);
    EXPECT_TRUE(rolled);
    EXPECT_EQ(MatchPicture::Take(), after);
    EXPECT_EQ(g_Match.m_replayRunning, 0);
    EXPECT_EQ(s_cue.shotStarts, shotStarts) << "the rules judge no replayed shot";
    EXPECT_EQ(g_ShotHistory->m_undoHead, last);
    EXPECT_EQ(ListLength(g_ShotHistory->m_undoHead), 2);
    EXPECT_EQ(s_cue.screenInvalidations, 1);
}

// ---- against a rules stand-in ----

struct FakeRules {
    std::intptr_t stateSize = 0;
    std::uint8_t state[8] = {};
    bool answerAddress = true;
    bool passesTurn = true;
    int nextPlayerCalls = 0;
    std::vector<std::vector<std::uint8_t>> restored;
    std::vector<const void*> restoredFrom;
};
FakeRules s_rules;

std::intptr_t FakeQuery(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    switch (code) {
    case kQueryStateSize:
        return s_rules.stateSize;
    case kQueryStateAddress:
        return s_rules.answerAddress ? reinterpret_cast<std::intptr_t>(s_rules.state) : 0;
    case kQueryRestoreState: {
        const auto* p = reinterpret_cast<const std::uint8_t*>(a);
        // For this query a is the address of the saved bytes and b their count. They are copied
        // during the call, so the check does not depend on how long the snapshot lives.
        s_rules.restored.emplace_back(p, p + b);
        s_rules.restoredFrom.push_back(p);
        return 0;
    }
    default:
        return 0;
    }
}

std::int32_t FakeNextPlayer()
{
    ++s_rules.nextPlayerCalls;
    // Goes round the table: with three players, 1 becomes 2 and then 0. With passesTurn off the
    // player stays, which lets a test see whether the restore gives up.
    if (s_rules.passesTurn)
        g_Match.m_currentPlayer = (g_Match.m_currentPlayer + 1) % g_Match.m_playerCount;
    return 1;
}

class HistoryRules : public HistoryBase {
protected:
    void SetUp() override
    {
        s_rules = FakeRules{};
        std::memset(g_Balls, 0, sizeof g_Balls);
        for (int i = 0; i < kBallCount; ++i) {
            g_Balls[i].m_onTable = 1;
            g_Balls[i].m_number = i;
            // Balls stand 3 apart along x, so ball 2 is at 6, and the cleared velocities mean that
            // nothing is moving.
            g_Balls[i].m_position = Vec3{static_cast<float>(i) * 3.0f, 0.0f, 1.0f};
        }
        ResetMatch();
        g_Match.m_playerCount = 2;
        g_Match.m_queryRules = FakeQuery;
        g_Match.m_nextPlayer = FakeNextPlayer;
        SetUpHistory();
        WrapShotStart();
        // Set after SetUpHistory, which clears the clock. The times in the replay tests count from
        // this 1000.
        g_LogicClock.m_gameTime = 1000;
    }
    void TearDown() override
    {
        HistoryBase::TearDown();
        ResetMatch();
    }
};

TEST_F(HistoryRules, RulesStateOfSizeZero_NoDataAndARestoreCallsNoPlugIn)
{
    ShotSnapshot s;
    TakeSnapshot(s);
    EXPECT_EQ(s.m_rulesData, nullptr);
    EXPECT_EQ(s.m_rulesDataSize, 0);
    RestoreSnapshot(s);
    EXPECT_TRUE(s_rules.restored.empty());

    // A size without an address keeps nothing either.
    s_rules.stateSize = 4;
    s_rules.answerAddress = false;
    TakeSnapshot(s);
    EXPECT_EQ(s.m_rulesData, nullptr);
}

TEST_F(HistoryRules, RulesState_CopiedAtTheSnapshotAndHandedBackFromTheCopy)
{
    s_rules.stateSize = 5;
    std::memcpy(s_rules.state, "abcde", 5);
    ShotSnapshot s;
    TakeSnapshot(s);
    ASSERT_NE(s.m_rulesData, nullptr);
    EXPECT_EQ(s.m_rulesDataSize, 5);
    // Changes the live state after the snapshot, so "abcde" can come back only from a copy.
    std::memcpy(s_rules.state, "vwxyz", 5);

    RestoreSnapshot(s);
    ASSERT_EQ(s_rules.restored.size(), 1u);
    EXPECT_EQ(std::string(s_rules.restored[0].begin(), s_rules.restored[0].end()), "abcde");
    EXPECT_NE(s_rules.restoredFrom[0], static_cast<const void*>(s_rules.state));
}

TEST_F(HistoryRules, Snapshot_KeepsTheTableTheCueAndTheMatch)
{
    s_cue.aim = Vec3{4.0f, 5.0f, 1.0f};
    s_cue.tip = Vec2{0.25f, -0.5f};
    g_Match.m_currentPlayer = 1;
    g_Match.m_ballInHand = 2;
    // Slot 3 lies beyond the two seated players: the snapshot must keep every slot and not just
    // those in use.
    g_Match.m_scores[3] = 7;
    g_Match.m_groups[1] = 2;
    g_Match.m_hintText = 7003;
    g_Match.m_shotCounter = 4;
    const MatchPicture then = MatchPicture::Take();
    ShotSnapshot s;
    TakeSnapshot(s);
    // A bare snapshot has no stroke; RecordShot is what adds one.
    EXPECT_TRUE(SameVec(s.m_stroke, g_ZeroVector));
    EXPECT_EQ(s.m_tipX, 0.25f);

    g_Balls[3].m_position.x += 1.0f;
    g_Match.m_ballInHand = 0;
    g_Match.m_scores[3] = 0;
    g_Match.m_groups[1] = 0;
    g_Match.m_hintText = 0;
    g_Match.m_shotCounter = 5;
    s_cue.aim = g_ZeroVector;
    s_cue.tip = Vec2{0.0f, 0.0f};
    RestoreSnapshot(s);
    EXPECT_EQ(MatchPicture::Take(), then);
    EXPECT_EQ(g_Match.m_hintText, 7003);
    EXPECT_TRUE(SameVec(s_cue.aim, Vec3{4.0f, 5.0f, 1.0f}));
    EXPECT_EQ(s_cue.tip.x, 0.25f);
    EXPECT_EQ(s_cue.tip.y, -0.5f);
}

// The saved values are in place when the snapshot is taken. state, playerNow and passesTurn are
// set afterwards, so they describe the moment of the restore.
struct TurnCase {
    const char* name;
    std::int32_t state;
    std::int32_t players;
    std::uint32_t savedFlags;
    std::int32_t savedPlayer;
    std::int32_t playerNow;
    bool passesTurn;
    int nextPlayerCalls;
    std::int32_t playerAfter;
    std::uint32_t flagsAfter;
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryTurnLoop : public HistoryRules, public testing::WithParamInterface<TurnCase> { };

TEST_P(HistoryTurnLoop, RestoreGivesTheTurnBack)
{
    const TurnCase& c = GetParam();
    g_Match.m_playerCount = c.players;
    g_Match.m_currentPlayer = c.savedPlayer;
    g_Match.m_flags = c.savedFlags;
    ShotSnapshot s;
    TakeSnapshot(s);
    g_Match.m_currentPlayer = c.playerNow;
    g_Match.m_state = c.state;
    s_rules.passesTurn = c.passesTurn;
    RestoreSnapshot(s);
    EXPECT_EQ(s_rules.nextPlayerCalls, c.nextPlayerCalls);
    EXPECT_EQ(g_Match.m_currentPlayer, c.playerAfter);
    EXPECT_EQ(g_Match.m_flags, c.flagsAfter);
}

// The expected calls follow from the distance to the saved player. With three players, going from
// 1 back to 0 takes two calls, through 2. If the turn does not move, the loop ends after players +
// 1 calls, here 3, with player 1 still on. When the player already matches there is no call and
// the saved flags survive; a pending new rack skips the loop altogether.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryTurnLoop,
    testing::Values(
        // The first call only clears the keep-turn flag, the second passes.
        TurnCase{"TurnChanged_SavedPlayerWithFlagsZero", 0, 2, kFlagKeepTurn, 0, 1, true, 1, 0, 0},
        TurnCase{"ThreePlayers_RoundToTheShooter", 0, 3, kFlagKeepTurn | kFlagFoul, 0, 1, true, 2, 0, 0},
        TurnCase{"SamePlayer_NoCallFlagsAsSaved", 0, 2, kFlagKeepTurn, 1, 1, true, 0, 1, kFlagKeepTurn},
        TurnCase{"RulesNeverPass_StopsAfterPlayersPlusOne", 0, 2, 0, 0, 1, false, 3, 1, 0},
        TurnCase{"RackAgain_NoTurnLoop", kStateNewRack, 2, 0, 0, 1, true, 0, 1, 0}),
    [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryRules, NewRecordedShot_DropsTheRedoList)
{
    const Vec3 stroke{1.0f, 0.0f, 0.0f};
    RecordShot(&stroke, 0.1f, 0.2f);
    RecordShot(&stroke, 0.0f, 0.0f);
    // The newest shot is at the head and older ones follow through m_next.
    EXPECT_EQ(g_ShotHistory->m_undoHead->m_tipX, 0.0f);
    EXPECT_EQ(g_ShotHistory->m_undoHead->m_next->m_tipY, 0.2f);
    ASSERT_TRUE(UndoShot());
    ASSERT_TRUE(UndoShot());
    EXPECT_EQ(ListLength(g_ShotHistory->m_redoHead), 2);

    s_cue.tip = Vec2{0.3f, 0.4f};
    // Without a stroke the passed offsets of 0.5 are ignored in favour of the cue's 0.3. The same
    // call has to empty the redo list, whose shots no longer follow from this table.
    RecordShot(nullptr, 0.5f, 0.5f);
    EXPECT_EQ(g_ShotHistory->m_redoHead, nullptr);
    ASSERT_EQ(ListLength(g_ShotHistory->m_undoHead), 1);
    EXPECT_EQ(g_ShotHistory->m_undoHead->m_tipX, 0.3f) << "no stroke given: the cue's own tip offsets";
    EXPECT_TRUE(SameVec(g_ShotHistory->m_undoHead->m_stroke, g_ZeroVector));

    // false empties the undo list, true the redo list.
    g_ShotHistory->Clear(false);
    EXPECT_EQ(g_ShotHistory->m_undoHead, nullptr);
}

enum class Action { Undo, Redo, Replay };

// refuse breaks a single precondition once the shots are on record, so the refusal can be put down
// to that one cause.
struct GuardCase {
    const char* name;
    Action action;
    std::function<void()> refuse;
    bool asks; // the question is asked before the refusal
};
void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryGuards : public HistoryRules, public testing::WithParamInterface<GuardCase> { };

TEST_P(HistoryGuards, RefusedGuard_FalseAndNothingChanged)
{
    const GuardCase& c = GetParam();
    const Vec3 stroke{1.0f, 0.5f, 0.0f};
    RecordShot(&stroke, 0.0f, 0.0f);
    RecordShot(&stroke, 0.0f, 0.0f);
    // Redo needs something to redo; after this each list holds one shot.
    if (c.action == Action::Redo) {
        ASSERT_TRUE(UndoShot());
    }
    // Moves the table and the turn away from what the snapshots hold. Without this, a wrongly
    // performed restore would give the same picture and go unnoticed.
    g_Balls[kCueBall].m_position.x = 40.0f;
    g_Match.m_currentPlayer = 1;
    // The undo above has already asked its own question, which must not be counted.
    m_frontEnd->popups = 0;
    c.refuse();
    // Read after refuse, since some cases empty a list or delete the history; the pointers are
    // then null.
    const ShotSnapshot* undo = g_ShotHistory ? g_ShotHistory->m_undoHead : nullptr;
    const ShotSnapshot* redo = g_ShotHistory ? g_ShotHistory->m_redoHead : nullptr;
    const MatchPicture before = MatchPicture::Take();
    const bool done = c.action == Action::Undo ? UndoShot()
        : c.action == Action::Redo             ? RedoShot()
                                               : StartReplay();
    const bool changed = !(MatchPicture::Take() == before);
    ClearAnyBallMovingForTest();
    EXPECT_FALSE(done);
    EXPECT_FALSE(changed);
    EXPECT_EQ(m_frontEnd->popups, c.asks ? 1 : 0);
    EXPECT_EQ(ReplayState(), kReplayIdle);
    EXPECT_EQ(g_Match.m_replayRunning, 0);
    EXPECT_TRUE(s_cue.strokes.empty());
    if (g_ShotHistory) {
        EXPECT_EQ(g_ShotHistory->m_undoHead, undo);
        EXPECT_EQ(g_ShotHistory->m_redoHead, redo);
    }
}

void NoHistory()
{
    delete g_ShotHistory;
    g_ShotHistory = nullptr;
}
void NotInGame()
{
    g_InGame = false;
}
void BallsMoving()
{
    SetAnyBallMovingForTest(true);
}
void NetworkMatch()
{
    g_NetworkMode = 1;
}
void PopupOpen()
{
    g_FrontEnd.IsPopupOpen = [] { return true; };
}
void PopupPage()
{
    g_FrontEnd.IsPopupPageShown = [] { return true; };
}
void RackOver()
{
    g_Match.m_rackOver = 1;
}
void AnswerNo()
{
    // 2 is the answer No. It is queued only when refuse runs, after the preparing undo, which
    // would otherwise use it up.
    s_fakeFrontEnd->answers.push_back(2);
}
void EmptyUndo()
{
    g_ShotHistory->Clear(false);
}
void EmptyRedo()
{
    g_ShotHistory->Clear(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryGuards,
    testing::Values(GuardCase{"Undo_NoHistory", Action::Undo, NoHistory, false},
        GuardCase{"Undo_EmptyList", Action::Undo, EmptyUndo, false},
        GuardCase{"Undo_NotInGame", Action::Undo, NotInGame, false},
        GuardCase{"Undo_BallsMoving", Action::Undo, BallsMoving, false},
        GuardCase{"Undo_NetworkMatch", Action::Undo, NetworkMatch, false},
        GuardCase{"Undo_PopupOpen", Action::Undo, PopupOpen, false},
        GuardCase{"Undo_PopupPage", Action::Undo, PopupPage, false},
        GuardCase{"Undo_RackOver", Action::Undo, RackOver, false},
        GuardCase{"Undo_AnsweredNo", Action::Undo, AnswerNo, true},
        GuardCase{"Redo_NoHistory", Action::Redo, NoHistory, false},
        GuardCase{"Redo_NotInGame", Action::Redo, NotInGame, false},
        GuardCase{"Redo_BallsMoving", Action::Redo, BallsMoving, false},
        GuardCase{"Redo_NetworkMatch", Action::Redo, NetworkMatch, false},
        GuardCase{"Redo_PopupOpen", Action::Redo, PopupOpen, false},
        GuardCase{"Redo_PopupPage", Action::Redo, PopupPage, false},
        GuardCase{"Redo_RackOver", Action::Redo, RackOver, false},
        GuardCase{"Redo_AnsweredNo", Action::Redo, AnswerNo, true},
        // The question comes before the list is looked at.
        GuardCase{"Redo_EmptyList", Action::Redo, EmptyRedo, true},
        GuardCase{"Replay_NoHistory", Action::Replay, NoHistory, false},
        GuardCase{"Replay_EmptyList", Action::Replay, EmptyUndo, false},
        GuardCase{"Replay_NotInGame", Action::Replay, NotInGame, false},
        GuardCase{"Replay_BallsMoving", Action::Replay, BallsMoving, false},
        GuardCase{"Replay_NetworkMatch", Action::Replay, NetworkMatch, false},
        GuardCase{"Replay_PopupPage", Action::Replay, PopupPage, false}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryRules, WhileAReplayRuns_UndoRedoAndASecondReplayAreRefused)
{
    const Vec3 stroke{1.0f, 0.5f, 0.0f};
    RecordShot(&stroke, 0.0f, 0.0f);
    RecordShot(&stroke, 0.0f, 0.0f);
    // Leaves one shot in each list, so the refusals below come from the running replay and not
    // from an empty list.
    ASSERT_TRUE(UndoShot());
    ASSERT_TRUE(StartReplay());
    const ShotSnapshot* undo = g_ShotHistory->m_undoHead;
    const ShotSnapshot* redo = g_ShotHistory->m_redoHead;
    m_frontEnd->popups = 0;
    EXPECT_FALSE(UndoShot());
    EXPECT_FALSE(RedoShot());
    EXPECT_FALSE(StartReplay());
    EXPECT_EQ(m_frontEnd->popups, 0);
    EXPECT_EQ(g_ShotHistory->m_undoHead, undo);
    EXPECT_EQ(g_ShotHistory->m_redoHead, redo);
    EXPECT_EQ(ReplayState(), kReplayWaiting);
}

TEST_F(HistoryRules, Replay_StrictDeadlinesDrawTheCueBackThenStrikeWithoutTheRules)
{
    const Vec3 stroke{2.0f, 0.0f, 0.0f}; // length² 4: the longest draw-back
    g_Match.m_shotCounter = 0;
    // The tip is set for the recording and then moved to zero, so the 0.2 and 0.1 seen at the
    // strike can come only from the restored snapshot.
    s_cue.tip = Vec2{0.2f, 0.1f};
    RecordShot(&stroke, 0.2f, 0.1f);
    s_cue.tip = Vec2{0.0f, 0.0f};
    ASSERT_TRUE(StartReplay()); // at 1000
    EXPECT_EQ(g_Match.m_replayRunning, 1);

    struct Step {
        std::uint32_t time;
        std::int32_t state;
        std::int32_t cue;
    };
    // A stage ends once the clock is past its deadline, not on it. Waiting lasts 50, so 1050 still
    // waits and 1051 draws back. Drawing back lasts 800 and grows evenly: 400 in, it is at 300 of
    // 600. Striking starts at 1852 and lasts 150, with 300 at its midpoint, 75 in. The update that
    // enters a stage reports 0.
    const Step steps[] = {
        {1050, kReplayWaiting, 0},
        {1051, kReplayDrawingBack, 0},
        {1451, kReplayDrawingBack, 300},
        {1851, kReplayDrawingBack, 600},
        {1852, kReplayStriking, 0},
        {1927, kReplayStriking, 300},
        {2002, kReplayStriking, 0},
    };
    for (const Step& step : steps) {
        g_LogicClock.m_gameTime = step.time;
        UpdateReplay();
        EXPECT_EQ(ReplayState(), step.state) << "at " << step.time;
        EXPECT_EQ(ReplayCueStroke(), step.cue) << "at " << step.time;
    }
    EXPECT_TRUE(s_cue.strokes.empty());

    g_LogicClock.m_gameTime = 2003;
    UpdateReplay();
    EXPECT_EQ(ReplayState(), kReplayRolling);
    ASSERT_EQ(s_cue.strokes.size(), 1u);
    EXPECT_TRUE(SameVec(s_cue.strokes[0].stroke, stroke));
    EXPECT_EQ(s_cue.strokes[0].tipX, 0.2f) << "the restored tip offsets";
    EXPECT_EQ(s_cue.strokes[0].tipY, 0.1f);
    // The replay marks the shot as under way itself, because the rules' shot-start function, which
    // is not called here, cannot do it.
    EXPECT_NE(g_Match.m_flags & kFlagShotUnderWay, 0u);
    EXPECT_EQ(s_cue.shotStarts, 0);

    UpdateReplay();
    EXPECT_EQ(ReplayState(), kReplayRolling) << "the cue ball still rolls";
    // No physics runs in this test, so the ball is stopped by hand to end the rolling stage.
    g_Balls[kCueBall].m_velocity = g_ZeroVector;
    UpdateReplay();
    EXPECT_EQ(ReplayState(), kReplayIdle);
    EXPECT_EQ(g_Match.m_replayRunning, 0);
    EXPECT_EQ(g_Match.m_shotCounter, 1) << "a replay of the break leaves the break played";
    EXPECT_EQ(g_Match.m_flags, 0u);
    EXPECT_EQ(s_cue.screenInvalidations, 1);
    EXPECT_EQ(ListLength(g_ShotHistory->m_undoHead), 1);
}

struct DrawBackCase {
    const char* name;
    Vec3 stroke;
    std::int32_t drawBack;
};
void PrintTo(const DrawBackCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryDrawBack : public HistoryRules, public testing::WithParamInterface<DrawBackCase> { };

TEST_P(HistoryDrawBack, WholeDrawBack_FromTheStrokesLength)
{
    RecordShot(&GetParam().stroke, 0.0f, 0.0f);
    ASSERT_TRUE(StartReplay());
    // Two updates are needed. The first enters the draw-back and starts its clock; the second,
    // exactly 800 later, is the last moment of that stage, when the cue is fully back. Jumping
    // straight to 1851 would only enter the stage and read 0.
    g_LogicClock.m_gameTime = 1051;
    UpdateReplay();
    g_LogicClock.m_gameTime = 1851;
    UpdateReplay();
    ASSERT_EQ(ReplayState(), kReplayDrawingBack);
    EXPECT_EQ(ReplayCueStroke(), GetParam().drawBack);
}

// The draw-back is the squared length times 300, kept between 20 and 600. A stroke of 0.2 gives
// 0.04 * 300 = 12, raised to 20; (0.5, 0.5) gives 0.5 * 300 = 150; 1.5 gives 2.25 * 300 = 675, cut
// to 600.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryDrawBack,
    testing::Values(DrawBackCase{"BelowTheShortest_Twenty", {0.2f, 0.0f, 0.0f}, 20},
        DrawBackCase{"Between_LengthSquaredTimes300", {0.5f, 0.5f, 0.0f}, 150},
        DrawBackCase{"AboveTwo_SixHundred", {1.5f, 0.0f, 0.0f}, 600}),
    [](const testing::TestParamInfo<DrawBackCase>& info) { return std::string(info.param.name); });

} // namespace

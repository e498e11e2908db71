/*
 * Builds small tables by hand, runs the ball physics on them and checks the positions, speeds,
 * sounds and calls to the rules that come out. The balls, cushion outline, pockets, clock, match
 * and sound manager are all globals, so the fixtures reset what they use before and after a test.
 * PhysicsTest starts from bare cloth; a test adds a wall or pocket, places balls with Put, then
 * calls MoveBall, CollideBalls or StepPhysics. PhysicsSounds adds a recording sound layer and rule
 * callbacks on top, and its SetUp and TearDown must run the base ones too.
 */
#include "game/core/physics.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/poolmatch.h"
#include "game/core/soundmgr.h"
#include "rigkit/sound.h"
#include "tests/support/recording_sound.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 1024 x 1024 24-bit picture, every pixel white when lit.
std::vector<std::uint8_t> Picture(bool lit)
{
    // A row takes 3 * 1024 = 3072 bytes, already a multiple of 4, so the bitmap needs no row
    // padding.
    std::vector<std::uint8_t> f(54 + 3u * 1024 * 1024, lit ? 255 : 0);
    // Writes the low n bytes of v, lowest first, as the bitmap header wants them: put(10, 54, 4)
    // stores 54, 0, 0, 0.
    auto put = [&f](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The fill above also ran over the header, with 255 when lit. Header fields that are not
    // written below must read as zero.
    std::memset(f.data(), 0, 54);
    f[0] = 'B';
    f[1] = 'M';
    put(2, static_cast<std::uint32_t>(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 1024, 4);
    put(22, 1024, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return f;
}

// Cloth everywhere the map reaches, no cushions, no pockets, no balls.
class PhysicsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetBallTable();
        ClearTableGeometry();
        // A fatal failure here keeps the test body from running; without this picture there is no
        // cloth under the balls.
        ASSERT_EQ(DecodeBmpTexture(Picture(true), g_TabletopTexture), PictureRead::Ok);
        ClearAnyBallMovingForTest();
        ClearLogicClock();
    }
    void TearDown() override
    {
        FreeTablePictures();
        ClearTableGeometry();
        ResetBallTable();
        ClearLogicClock();
    }

    // Sets only the fields below. The flash timer, pocket and dropped-out mark keep what the slot
    // held, which matters when a test places the same ball twice. The reference is to the global
    // slot, so a test that keeps it sees what later physics calls do to the ball.
    static BallState& Put(int i, Vec3 p, Vec3 v = g_ZeroVector, Vec3 s = g_ZeroVector)
    {
        BallState& b = g_Balls[i];
        b.m_onTable = 1;
        b.m_number = i;
        b.m_position = p;
        b.m_velocity = v;
        b.m_spin = s;
        b.m_orientation = g_Identity3;
        return b;
    }

    // A straight cushion along x = 10 with the given factor.
    static void WallAtX10(float factor)
    {
        g_CushionOutline[0] = {{10.0f, -20.0f}, factor};
        g_CushionOutline[1] = {{10.0f, 20.0f}, factor};
        // Two points make one segment, number 0, from y = -20 to y = 20.
        g_CushionPointCount = 2;
    }
};

TEST_F(PhysicsTest, Speed5_CutTo3BeforeTheMove)
{
    // The speed is 5 (3-4-5 triangle). Cutting it to 3 scales both parts by 0.6, so one frame
    // moves the ball by 1.8 and 2.4.
    Put(0, {0.0f, 0.0f, 1.0f}, {3.0f, 4.0f, 0.0f});
    MoveBall(0);
    const BallState& b = g_Balls[0];
    EXPECT_FLOAT_EQ(b.m_position.x, 1.8f);
    EXPECT_FLOAT_EQ(b.m_position.y, 2.4f);
    EXPECT_FLOAT_EQ(b.m_position.z, 1.0f);
    // Gravity and rolling resistance act on the capped velocity.
    EXPECT_NEAR(LengthSq3(Vec3{b.m_velocity.x, b.m_velocity.y, 0.0f}), 9.0f, 0.01f);
    EXPECT_LT(LengthSq3(b.m_velocity), 9.0f);
}

TEST_F(PhysicsTest, SpeedAtTheLimit_NotCut)
{
    Put(0, {0.0f, 0.0f, 1.0f}, {2.5f, 0.0f, 0.0f});
    MoveBall(0);
    // Compared exactly: an uncut velocity is added as it stands, and a needless rescale could show
    // up as a rounding error.
    EXPECT_EQ(g_Balls[0].m_position.x, 2.5f);
}

TEST_F(PhysicsTest, RestingOnTheCloth_StaysExactlyAtRest)
{
    const Vec3 p{3.0f, -2.0f, 1.0f};
    Put(0, p);
    // Many frames, so that a tiny push per frame, from gravity against the cloth for instance,
    // could not pass unnoticed.
    for (int f = 0; f < 50; ++f)
        MoveBall(0);
    const BallState& b = g_Balls[0];
    EXPECT_EQ(b.m_position.x, p.x);
    EXPECT_EQ(b.m_position.y, p.y);
    EXPECT_EQ(b.m_position.z, p.z);
    EXPECT_EQ(b.m_velocity.x, 0.0f);
    EXPECT_EQ(b.m_velocity.y, 0.0f);
    EXPECT_EQ(b.m_velocity.z, 0.0f);
    EXPECT_EQ(LengthSq3(b.m_spin), 0.0f);
}

TEST_F(PhysicsTest, RollingBall_SlowsAndComesToRest)
{
    Put(0, {0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f});
    int frames = 0;
    // Rest means exactly zero in both velocity and spin. The frame cap turns a ball that creeps
    // forever into a failure instead of a hang.
    while (
        frames < 5000 && (LengthSq3(g_Balls[0].m_velocity) != 0.0f || LengthSq3(g_Balls[0].m_spin) != 0.0f)) {
        MoveBall(0);
        ++frames;
    }
    EXPECT_LT(frames, 5000) << "never stopped";
    const BallState& b = g_Balls[0];
    EXPECT_GT(b.m_position.x, 0.0f);
    EXPECT_EQ(b.m_position.y, 0.0f);
    // The cloth holds it up: it may stop a little above the cloth level but
    // never sinks into it.
    EXPECT_GE(b.m_position.z, 0.98f);
    EXPECT_LT(b.m_position.z, 1.1f);
}

TEST_F(PhysicsTest, SpinningBall_OrientationTurns)
{
    Put(0, {0.0f, 0.0f, 1.0f}, g_ZeroVector, {0.0f, 0.0f, 0.1f});
    MoveBall(0);
    // A turn about z puts the cosine of the angle in the first matrix element, so any turn moves
    // it off the identity's 1.
    EXPECT_NE(g_Balls[0].m_orientation.m[0], 1.0f);
    EXPECT_NE(g_Balls[0].m_spin.z, 0.0f);
}

// ---------------------------------------------------------------- pairs

struct PairCase {
    const char* name;
    Vec3 pa, va, pb, vb;
    // When false, the velocities must come out exactly as they went in and the first ball must not
    // flash.
    bool responds;
};

class CollideTable : public PhysicsTest, public testing::WithParamInterface<PairCase> { };

TEST_P(CollideTable, ContactResponse)
{
    const PairCase& c = GetParam();
    Put(0, c.pa, c.va);
    Put(1, c.pb, c.vb);
    // Called without MoveBall, so the positions given count as those the frame's move has left.
    CollideBalls(0, 1);
    const BallState& a = g_Balls[0];
    const BallState& b = g_Balls[1];
    if (!c.responds) {
        EXPECT_EQ(a.m_velocity.x, c.va.x);
        EXPECT_EQ(a.m_velocity.y, c.va.y);
        EXPECT_EQ(b.m_velocity.x, c.vb.x);
        EXPECT_EQ(b.m_velocity.y, c.vb.y);
        EXPECT_EQ(a.m_flashTimer, 0.0f);
        return;
    }
    // A head-on hit hands the cue ball's speed over (approximately: the
    // normal comes from the fast inverse square root).
    EXPECT_NEAR(a.m_velocity.x, c.vb.x, 0.02f);
    // The balls swap speeds along x: with 0.3 and -0.2 going in, the first leaves with -0.2 and
    // the second with 0.3.
    EXPECT_NEAR(b.m_velocity.x, c.va.x, 0.02f);
    // Held much tighter than the single speeds: an inexact normal may shift the amount handed
    // over, but what one ball loses the other must gain.
    EXPECT_NEAR(a.m_velocity.x + b.m_velocity.x, c.va.x + c.vb.x, 1e-5f) << "momentum";
    EXPECT_EQ(a.m_flashTimer, 20.0f);
    EXPECT_EQ(b.m_flashTimer, 20.0f);
    // Positions are never corrected.
    EXPECT_EQ(a.m_position.x, c.pa.x);
    EXPECT_EQ(b.m_position.x, c.pb.x);
}

// Centres touch at a distance of 2, so 1.9 apart is an overlap, yet it counts as a contact only
// while the balls close in on each other. The ball passing beside is 2.5 off the line of travel
// and cannot be reached.
INSTANTIATE_TEST_SUITE_P(Pairs, CollideTable,
    testing::Values(
        PairCase{"BothRestingTouching_NoContact", {0, 0, 1}, {0, 0, 0}, {1.9f, 0, 1}, {0, 0, 0}, false},
        PairCase{
            "MovingApartAtContact_LeftAlone", {0, 0, 1}, {-0.5f, 0, 0}, {1.9f, 0, 1}, {0.5f, 0, 0}, false},
        PairCase{"FarApart_NoContact", {0, 0, 1}, {0.5f, 0, 0}, {10.0f, 0, 1}, {0, 0, 0}, false},
        PairCase{"PassingBeside_NoContact", {0, 0, 1}, {1.0f, 0, 0}, {0.5f, 2.5f, 1}, {0, 0, 0}, false},
        PairCase{"HeadOn_SpeedHandedOver", {0, 0, 1}, {0.4f, 0, 0}, {1.9f, 0, 1}, {0, 0, 0}, true},
        PairCase{"BothMovingTogether_Exchange", {0, 0, 1}, {0.3f, 0, 0}, {1.9f, 0, 1}, {-0.2f, 0, 0}, true}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, HardContact_DampsSpin)
{
    Put(0, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f});
    Put(1, {1.9f, 0.0f, 1.0f});
    CollideBalls(0, 1);
    // u is about 1: the spin keeps about 0.8 of itself.
    EXPECT_NEAR(g_Balls[0].m_spin.z, 0.08f, 0.002f);
    EXPECT_GT(g_Balls[0].m_spin.z, 0.0f);
}

// ---------------------------------------------------------------- table

TEST_F(PhysicsTest, Cushion_BouncesBackWithoutMoving)
{
    WallAtX10(0.8f);
    Put(0, {8.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    MoveBall(0);
    const BallState& b = g_Balls[0];
    // The full step would end at 9.5, past the touch at x = 9, where the centre is 1 away from the
    // wall. The frame that bounces turns the velocity and leaves the ball where it was.
    EXPECT_EQ(b.m_position.x, 8.5f);
    EXPECT_LT(b.m_velocity.x, -0.5f);
    EXPECT_GT(b.m_velocity.x, -1.0f) << "the cushion keeps only part of the speed";
}

TEST_F(PhysicsTest, Cushion_SweepFindsTheTouchAndMissesAParallelPath)
{
    WallAtX10(0.8f);
    // The touch lies half way along this step, where the centre reaches x = 9.
    const CushionContact hit = SweepToCushion({8.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(hit.m_hit, 1);
    EXPECT_EQ(hit.m_segment, 0);
    EXPECT_EQ(hit.m_factor, 0.8f);
    EXPECT_LE(LengthSq3(hit.m_offset), 1.0f);
    EXPECT_GT(LengthSq3(hit.m_offset), 0.97f) << "bisected to the first touch";
    // The offset points from the cushion to the ball's centre, so it is negative in x for a ball
    // left of the wall.
    EXPECT_LT(hit.m_offset.x, 0.0f);
    const CushionContact miss = SweepToCushion({5.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(miss.m_hit, 0);
}

TEST_F(PhysicsTest, DistanceToCushion_NearestSegmentAndNoneWithoutOutline)
{
    // With no outline the distance is huge rather than zero, so no ball seems to be near a
    // cushion.
    EXPECT_GT(DistanceSqToCushion(0.0f, 0.0f), 1.0e30f);
    WallAtX10(0.8f);
    // The result is squared: 10 - 7 = 3, giving 9.
    EXPECT_FLOAT_EQ(DistanceSqToCushion(7.0f, 3.0f), 9.0f);
}

TEST_F(PhysicsTest, TraceToCushion_StopsInFrontOrReturnsTheTarget)
{
    WallAtX10(0.8f);
    const Vec3 stop = TraceToCushion({0.0f, 0.0f, 1.0f}, {20.0f, 0.0f, 1.0f});
    // The path is cut 1.1 before the wall at 10, a little more than the distance of 1 at which a
    // ball touches.
    EXPECT_NEAR(stop.x, 8.9f, 1e-4f);
    EXPECT_EQ(stop.z, 1.0f);
    const Vec3 short_ = TraceToCushion({0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f});
    EXPECT_EQ(short_.x, 3.0f);
    // Start and target are the same, so the path has no direction. A division by its zero length
    // would give NaN and fail the comparison.
    const Vec3 same = TraceToCushion({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(same.x, 1.0f);
}

TEST_F(PhysicsTest, Pocket_CaughtOnlyWhenStartAndEndAreInTheMouth)
{
    g_Pockets[0] = {{0.0f, 0.0f}, 2.0f};
    g_PocketCount = 1;
    // Starts 3 from the pocket's centre, outside its radius of 2, and ends at -0.5, inside. The
    // end alone is not enough to be caught.
    Put(0, {-3.0f, 0.0f, 1.0f}, {2.5f, 0.0f, 0.0f});
    MoveBall(0);
    EXPECT_EQ(g_Balls[0].m_pocket, 0);
    // Goes from 0.5 to about 0.6, inside the mouth at both ends.
    Put(1, {0.5f, 0.0f, 0.5f}, {0.1f, 0.0f, -0.1f});
    MoveBall(1);
    EXPECT_EQ(g_Balls[1].m_pocket, 1);
}

TEST_F(PhysicsTest, SunkBelowMinus5_LeavesTheTableDroppedOut)
{
    // Already below -5 before the move, so the fall to -6 never takes place.
    Put(3, {0.0f, 0.0f, -5.5f}, {0.0f, 0.0f, -0.5f});
    MoveBall(3);
    EXPECT_EQ(g_Balls[3].m_onTable, 0);
    EXPECT_EQ(g_Balls[3].m_droppedOut, 1);
    EXPECT_EQ(g_Balls[3].m_position.z, -5.5f) << "the frame ends at the drop";
}

TEST_F(PhysicsTest, OffTheTable_FloorBouncesThenLeavesKeepingGravity)
{
    FreeTablePictures(); // nothing but floor
    // The step would end at -9.5, below the floor level of -9. The speed is damped to 0.3 and
    // turned upwards, and the move restarts from the floor: -9 + 0.3 = -8.7.
    BallState& b = Put(0, {0.0f, 0.0f, -8.5f}, {1.0f, 0.0f, -1.0f});
    MoveBall(0);
    EXPECT_EQ(b.m_onTable, 1);
    EXPECT_NEAR(b.m_velocity.x, 0.3f, 0.001f) << "0.3 of the speed";
    EXPECT_GT(b.m_velocity.z, 0.0f) << "bounced up";
    EXPECT_NEAR(b.m_position.z, -8.7f, 1e-5f) << "from the floor with the damped speed";

    // Reaches the floor too, at -9.01, but too slowly to bounce, so it is stopped and taken off
    // the table.
    Put(1, {0.0f, 5.0f, -8.99f}, {0.01f, 0.0f, -0.02f});
    MoveBall(1);
    EXPECT_EQ(g_Balls[1].m_onTable, 0);
    EXPECT_EQ(g_Balls[1].m_velocity.x, 0.0f);
    // Gravity and rolling resistance still act on the ball at rest there.
    EXPECT_FLOAT_EQ(g_Balls[1].m_velocity.z, -0.01815f);
}

TEST_F(PhysicsTest, StepPhysics_RunsEveryPendingFrame)
{
    g_LogicClock.m_pendingFrames = 3;
    g_LogicClock.m_framesAccounted = 10;
    BallState& b = Put(0, {0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f});
    b.m_flashTimer = 20.0f;
    // The counter is global and may still hold frames run by earlier tests.
    ResetPhysicsFramesRunForTest();
    StepPhysics();
    EXPECT_EQ(g_LogicClock.m_pendingFrames, 0u);
    EXPECT_EQ(PhysicsFramesRunForTest(), 3u);
    // The timer loses 1 per frame: 20 - 3 = 17.
    EXPECT_EQ(b.m_flashTimer, 17.0f);
    // Three frames at 0.5 make 1.5, less a little for the cloth's resistance.
    EXPECT_GT(b.m_position.x, 1.4f);
}

TEST_F(PhysicsTest, AnyBallMoving_OnlyForBallsOnTheTable)
{
    Put(0, {0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(AnyBallMoving());
    g_Balls[0].m_spin.z = 0.01f;
    EXPECT_TRUE(AnyBallMoving()) << "spin alone keeps the shot open";
    g_Balls[0].m_spin.z = 0.0f;
    // Written straight into the slot, without Put, so the ball has a velocity but stays off the
    // table.
    g_Balls[5].m_velocity.x = 1.0f; // not on the table
    EXPECT_FALSE(AnyBallMoving());
    g_Balls[5].m_onTable = 1;
    EXPECT_TRUE(AnyBallMoving());
    // The forced answer wins over the state of the balls: ball 5 is still moving here.
    SetAnyBallMovingForTest(false);
    EXPECT_FALSE(AnyBallMoving());
    ClearAnyBallMovingForTest();
}

// ---------------------------------------------------------------- sounds and rules

// What the physics told the rules, through slots a plug-in would fill.
struct RulesLog {
    std::vector<int> cushionHits;
    std::vector<int> offTableQueries; // ball numbers of query '5'
    std::uint32_t flags = 0;
};
// The match slots take plain functions, which cannot carry a fixture pointer, so the log lives at
// namespace scope and SetUp starts it afresh for each test.
RulesLog s_rules;

void LogCushionHit(BallState* ball)
{
    s_rules.cushionHits.push_back(ball->m_number);
}
std::intptr_t LogQuery(std::int32_t code, std::intptr_t a, std::intptr_t)
{
    if (code == '5')
        s_rules.offTableQueries.push_back(static_cast<int>(a));
    return 0;
}
std::uint32_t TestFlags(std::uint32_t bits)
{
    return s_rules.flags & bits;
}
// Bits stay set until the log is replaced. That is how the second ball off the table in a shot
// finds the mark left by the first.
void SetFlags(std::uint32_t bits)
{
    s_rules.flags |= bits;
}

class PhysicsSounds : public PhysicsTest, public testsupport::ConfigDirFixture {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Both switches are on, since the tests expect effects as well as the voice.
        m_sound.m_switches = kSoundEffects | kSoundVoice;
        g_SoundManager = &m_sound;
        s_rules = RulesLog{};
        g_Match.m_onCushionHit = LogCushionHit;
        g_Match.m_queryRules = LogQuery;
        g_Match.m_testFlags = TestFlags;
        g_Match.m_setFlags = SetFlags;
        m_recording.Reset();
    }
    void TearDown() override
    {
        ResetMatch();
        // The manager is a member and dies with the fixture, so the global must not go on pointing
        // to it.
        g_SoundManager = nullptr;
        PhysicsTest::TearDown();
    }

    // How often each sound id was asked for, and the volume of the last.
    int Plays(int id, int* volume = nullptr)
    {
        int n = 0;
        for (const testsupport::SoundPlay& p : m_recording.Plays()) {
            if (p.handle == id) {
                ++n;
                if (volume)
                    *volume = p.volume;
            }
        }
        return n;
    }
    int PlaysBetween(int first, int last)
    {
        int n = 0;
        for (int id = first; id <= last; ++id)
            n += Plays(id);
        return n;
    }

    SoundManager m_sound;
    // After the manager: it answers first, and goes before the manager ends.
    testsupport::ScopedRecordingSound m_recording;
};

TEST_F(PhysicsSounds, OffTheTable_SinksFallsRestsOnTheFloorOncePerShotVoice)
{
    FreeTablePictures(); // nothing but floor
    BallState& b = Put(4, {0.0f, 0.0f, 1.2f}, {0.3f, 0.0f, -0.4f});
    int frames = 0;
    while (b.m_onTable && frames < 2000) {
        MoveBall(4);
        ++frames;
    }
    ASSERT_EQ(b.m_onTable, 0) << "came to rest on the floor";
    EXPECT_EQ(b.m_position.z, -9.0f);
    EXPECT_EQ(Plays(3038), 1) << "the drop below the cloth, once";
    // The landing may use any one of five ids, so the whole range is counted.
    EXPECT_EQ(PlaysBetween(3039, 3043), 1) << "the landing";
    EXPECT_EQ(Plays(5033), 1);
    EXPECT_EQ(s_rules.offTableQueries, std::vector<int>{4});
    // The physics sets this flag along with the voice; with it set, the next ball still raises
    // query '5' but stays without a voice.
    EXPECT_EQ(s_rules.flags, 2048u);

    // A second ball off the table in the same shot: no second voice.
    BallState& c = Put(6, {0.0f, 3.0f, -8.99f}, {0.01f, 0.0f, -0.02f});
    MoveBall(6);
    EXPECT_EQ(c.m_onTable, 0);
    EXPECT_EQ(Plays(5033), 1);
    EXPECT_EQ(s_rules.offTableQueries, (std::vector<int>{4, 6}));
}

// The cushion's sound by the speed the ball leaves it with, none for a ball
// whose centre is below the cloth's level (in a jaw); the rules hear of
// every touch.
struct CushionSound {
    const char* name;
    float z;
    float speed;
    int volume; // -1: no sound
};

class CushionSounds : public PhysicsSounds, public testing::WithParamInterface<CushionSound> { };

TEST_P(CushionSounds, ByTheSpeedAfterTheBounce)
{
    const CushionSound& c = GetParam();
    WallAtX10(0.6f); // a bank: the ball leaves with 0.6 of its speed
    // Only 0.01 short of the touch at x = 9, so even the slowest case, 0.03, reaches the cushion
    // in one frame.
    Put(2, {8.99f, 0.0f, c.z}, {c.speed, 0.0f, 0.0f});
    MoveBall(2);
    EXPECT_EQ(s_rules.cushionHits, std::vector<int>{2});
    // A value no case expects, so a volume that was never filled in cannot pass for a real one.
    int volume = -2;
    EXPECT_EQ(Plays(3012, &volume), c.volume < 0 ? 0 : 1);
    if (c.volume >= 0) {
        EXPECT_EQ(volume, c.volume);
    }
}

// After the factor of 0.6 the speeds are 1.8, 0.3, 0.06 and 0.018. The softest touch still asks
// for its sound, at volume 0, while the ball below the cloth's level asks for none.
INSTANTIATE_TEST_SUITE_P(Cushion, CushionSounds,
    testing::Values(CushionSound{"Hard_65", 1.0f, 3.0f, 65}, CushionSound{"Firm_55", 1.0f, 0.5f, 55},
        CushionSound{"Soft_45", 1.0f, 0.1f, 45}, CushionSound{"Touch_0", 1.0f, 0.03f, 0},
        CushionSound{"BelowTheCloth_Silent", 0.9f, 0.5f, -1}),
    [](const testing::TestParamInfo<CushionSound>& info) { return std::string(info.param.name); });

// Ball on ball: a hard click, a click, a tap, or nothing, by the speed
// along the line of centres.
TEST_F(PhysicsSounds, BallContact_SoundBySpeed)
{
    // Each speed comes with the first and last sound id allowed; a first id of 0 means silence.
    const std::pair<float, std::pair<int, int>> cases[]
        = {{2.0f, {3001, 3003}}, {0.5f, {3004, 3004}}, {0.05f, {3005, 3005}}, {0.02f, {0, 0}}};
    for (const auto& [speed, ids] : cases) {
        m_recording.Reset();
        // Where the frame's move left them: overlapping.
        Put(0, {0.0f, 0.0f, 1.0f}, {speed, 0.0f, 0.0f});
        Put(1, {1.5f, 0.0f, 1.0f});
        CollideBalls(0, 1);
        const int expected = ids.first == 0 ? 0 : 1;
        // Counts every sound, so an extra one beside the expected click fails as well.
        EXPECT_EQ(static_cast<int>(m_recording.Plays().size()), expected) << speed;
        if (expected) {
            EXPECT_EQ(PlaysBetween(ids.first, ids.second), 1) << speed;
        }
    }
}

// What the rules answer to a contact decides the response.
std::int32_t s_contactAnswer = 1;
std::int32_t AnswerContact(BallState*, BallState*)
{
    return s_contactAnswer;
}

struct ContactAnswer {
    const char* name;
    std::int32_t answer;
    bool aPushedBack;
    bool bPushedOn;
    bool flashAndSound;
};

class ContactAnswers : public PhysicsSounds, public testing::WithParamInterface<ContactAnswer> { };

TEST_P(ContactAnswers, ChangeTheResponse)
{
    const ContactAnswer& c = GetParam();
    s_contactAnswer = c.answer;
    g_Match.m_onBallContact = AnswerContact;
    const Vec3 va{0.4f, 0.0f, 0.0f};
    Put(0, {0.0f, 0.0f, 1.0f}, va);
    Put(1, {1.9f, 0.0f, 1.0f});
    CollideBalls(0, 1);
    g_Match.m_onBallContact = nullptr;
    const BallState& a = g_Balls[0];
    const BallState& b = g_Balls[1];
    // Pushes are 1.5 times the closing speed when one side alone responds,
    // the closing speed itself in the normal exchange.
    const float push = c.flashAndSound ? 0.4f : 0.6f;
    // Closing at 0.4, a one-sided answer pushes by 1.5 * 0.4 = 0.6: the first ball alone goes to
    // -0.2, or the second alone to 0.6. The normal exchange leaves 0 and 0.4.
    EXPECT_NEAR(a.m_velocity.x, c.aPushedBack ? va.x - push : va.x, 0.01f);
    EXPECT_NEAR(b.m_velocity.x, c.bPushedOn ? push : 0.0f, 0.01f);
    EXPECT_EQ(a.m_flashTimer, c.flashAndSound ? 20.0f : 0.0f);
    EXPECT_EQ(m_recording.Plays().empty(), !c.flashAndSound);
}

INSTANTIATE_TEST_SUITE_P(Rules, ContactAnswers,
    testing::Values(ContactAnswer{"Zero_NoResponse", 0, false, false, false},
        ContactAnswer{"Two_OnlyAPushedBack", 2, true, false, false},
        ContactAnswer{"Three_OnlyBPushedOn", 3, false, true, false},
        ContactAnswer{"One_NormalExchange", 1, true, true, true}),
    [](const testing::TestParamInfo<ContactAnswer>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RestingAgainstACushion_ClothBounceLeavesItLow)
{
    WallAtX10(0.6f);
    // At 9.05 the centre is 0.95 from the wall, closer than the touching distance of 1. Ball 1
    // below makes the same fall far from the wall, so only the cushion makes the difference.
    BallState& b = Put(0, {9.05f, 0.0f, 0.99f}, {0.0f, 0.0f, -0.05f});
    MoveBall(0);
    EXPECT_LT(b.m_position.z, 1.0f) << "not lifted onto the cloth's level inside the cushion";
    Put(1, {0.0f, 0.0f, 0.99f}, {0.0f, 0.0f, -0.05f});
    MoveBall(1);
    EXPECT_EQ(g_Balls[1].m_position.z, 1.0f) << "away from cushions the cloth sets it on its level";
}

} // namespace

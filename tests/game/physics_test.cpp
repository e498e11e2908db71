#include "game/core/physics.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 1024 x 1024 24-bit picture, every pixel white when lit.
std::vector<std::uint8_t> Picture(bool lit)
{
    std::vector<std::uint8_t> f(54 + 3u * 1024 * 1024, lit ? 255 : 0);
    auto put = [&f](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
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
        std::memcpy(m_saved, g_Balls, sizeof g_Balls);
        std::memset(g_Balls, 0, sizeof g_Balls);
        ClearTableGeometry();
        ASSERT_TRUE(SetTablePicture(g_TabletopTexture, Picture(true)));
        ClearAnyBallMovingForTest();
        g_LogicClock = LogicClock{};
    }
    void TearDown() override
    {
        FreeTablePictures();
        ClearTableGeometry();
        std::memcpy(g_Balls, m_saved, sizeof g_Balls);
        g_LogicClock = LogicClock{};
    }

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
        g_CushionPointCount = 2;
    }

    BallState m_saved[kBallCount];
};

TEST_F(PhysicsTest, Speed5_CutTo3BeforeTheMove)
{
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
    EXPECT_EQ(g_Balls[0].m_position.x, 2.5f);
}

TEST_F(PhysicsTest, RestingOnTheCloth_StaysExactlyAtRest)
{
    const Vec3 p{3.0f, -2.0f, 1.0f};
    Put(0, p);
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
    EXPECT_NE(g_Balls[0].m_orientation.m[0], 1.0f);
    EXPECT_NE(g_Balls[0].m_spin.z, 0.0f);
}

// ---------------------------------------------------------------- pairs

struct PairCase {
    const char* name;
    Vec3 pa, va, pb, vb;
    bool responds;
};

class CollideTable : public PhysicsTest, public testing::WithParamInterface<PairCase> { };

TEST_P(CollideTable, ContactResponse)
{
    const PairCase& c = GetParam();
    Put(0, c.pa, c.va);
    Put(1, c.pb, c.vb);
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
    EXPECT_NEAR(b.m_velocity.x, c.va.x, 0.02f);
    EXPECT_NEAR(a.m_velocity.x + b.m_velocity.x, c.va.x + c.vb.x, 1e-5f) << "momentum";
    EXPECT_EQ(a.m_flashTimer, 20.0f);
    EXPECT_EQ(b.m_flashTimer, 20.0f);
    // Positions are never corrected.
    EXPECT_EQ(a.m_position.x, c.pa.x);
    EXPECT_EQ(b.m_position.x, c.pb.x);
}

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
    EXPECT_EQ(b.m_position.x, 8.5f);
    EXPECT_LT(b.m_velocity.x, -0.5f);
    EXPECT_GT(b.m_velocity.x, -1.0f) << "the cushion keeps only part of the speed";
}

TEST_F(PhysicsTest, Cushion_SweepFindsTheTouchAndMissesAParallelPath)
{
    WallAtX10(0.8f);
    const CushionContact hit = SweepToCushion({8.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(hit.m_hit, 1);
    EXPECT_EQ(hit.m_segment, 0);
    EXPECT_EQ(hit.m_factor, 0.8f);
    EXPECT_LE(LengthSq3(hit.m_offset), 1.0f);
    EXPECT_GT(LengthSq3(hit.m_offset), 0.97f) << "bisected to the first touch";
    EXPECT_LT(hit.m_offset.x, 0.0f);
    const CushionContact miss = SweepToCushion({5.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(miss.m_hit, 0);
}

TEST_F(PhysicsTest, DistanceToCushion_NearestSegmentAndNoneWithoutOutline)
{
    EXPECT_GT(DistanceSqToCushion(0.0f, 0.0f), 1.0e30f);
    WallAtX10(0.8f);
    EXPECT_FLOAT_EQ(DistanceSqToCushion(7.0f, 3.0f), 9.0f);
}

TEST_F(PhysicsTest, TraceToCushion_StopsInFrontOrReturnsTheTarget)
{
    WallAtX10(0.8f);
    const Vec3 stop = TraceToCushion({0.0f, 0.0f, 1.0f}, {20.0f, 0.0f, 1.0f});
    EXPECT_NEAR(stop.x, 8.9f, 1e-4f);
    EXPECT_EQ(stop.z, 1.0f);
    const Vec3 short_ = TraceToCushion({0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f});
    EXPECT_EQ(short_.x, 3.0f);
    const Vec3 same = TraceToCushion({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(same.x, 1.0f);
}

TEST_F(PhysicsTest, Pocket_CaughtOnlyWhenStartAndEndAreInTheMouth)
{
    g_Pockets[0] = {{0.0f, 0.0f}, 2.0f};
    g_PocketCount = 1;
    Put(0, {-3.0f, 0.0f, 1.0f}, {2.5f, 0.0f, 0.0f});
    MoveBall(0);
    EXPECT_EQ(g_Balls[0].m_pocket, 0);
    Put(1, {0.5f, 0.0f, 0.5f}, {0.1f, 0.0f, -0.1f});
    MoveBall(1);
    EXPECT_EQ(g_Balls[1].m_pocket, 1);
}

TEST_F(PhysicsTest, SunkBelowMinus5_LeavesTheTableDroppedOut)
{
    Put(3, {0.0f, 0.0f, -5.5f}, {0.0f, 0.0f, -0.5f});
    MoveBall(3);
    EXPECT_EQ(g_Balls[3].m_onTable, 0);
    EXPECT_EQ(g_Balls[3].m_droppedOut, 1);
    EXPECT_EQ(g_Balls[3].m_position.z, -5.5f) << "the frame ends at the drop";
}

TEST_F(PhysicsTest, OffTheTable_FloorBouncesThenLeavesKeepingGravity)
{
    FreeTablePictures(); // nothing but floor
    BallState& b = Put(0, {0.0f, 0.0f, -8.5f}, {1.0f, 0.0f, -1.0f});
    MoveBall(0);
    EXPECT_EQ(b.m_onTable, 1);
    EXPECT_NEAR(b.m_velocity.x, 0.3f, 0.001f) << "0.3 of the speed";
    EXPECT_GT(b.m_velocity.z, 0.0f) << "bounced up";
    EXPECT_NEAR(b.m_position.z, -8.7f, 1e-5f) << "from the floor with the damped speed";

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
    ResetPhysicsFramesRunForTest();
    StepPhysics();
    EXPECT_EQ(g_LogicClock.m_pendingFrames, 0u);
    EXPECT_EQ(PhysicsFramesRunForTest(), 3u);
    EXPECT_EQ(b.m_flashTimer, 17.0f);
    EXPECT_GT(b.m_position.x, 1.4f);
}

TEST_F(PhysicsTest, AnyBallMoving_OnlyForBallsOnTheTable)
{
    Put(0, {0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(AnyBallMoving());
    g_Balls[0].m_spin.z = 0.01f;
    EXPECT_TRUE(AnyBallMoving()) << "spin alone keeps the shot open";
    g_Balls[0].m_spin.z = 0.0f;
    g_Balls[5].m_velocity.x = 1.0f; // not on the table
    EXPECT_FALSE(AnyBallMoving());
    g_Balls[5].m_onTable = 1;
    EXPECT_TRUE(AnyBallMoving());
    SetAnyBallMovingForTest(false);
    EXPECT_FALSE(AnyBallMoving());
    ClearAnyBallMovingForTest();
}

} // namespace

// The table path tests: pockets near a point, the first ball on a shot
// line, cushions in the way, the ball under the mouse and span overlaps.
#include "game/core/pathtests.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/sprite.h"
#include "tests/support/present_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Counts calls of the trace routines below, so that a test can show when the tracing was skipped.
// SetUp zeroes it.
int s_traceCalls = 0;

// A cushion across the table at x = 12: a ball stops 1.1 in front of it.
Vec3 CushionAtTwelve(Vec3 from, Vec3 to)
{
    ++s_traceCalls;
    if (to.x <= 10.9f)
        return to;
    // The stop keeps the start's y, which is right just for paths along the x axis; the tests that
    // are stopped here use no others.
    return Vec3{10.9f, from.y, 1.0f};
}
// A table without cushions that still answers at the height of a ball.
Vec3 NoCushionAtBallHeight(Vec3, Vec3 to)
{
    ++s_traceCalls;
    // Answers at height 1 whatever the target's height, so that a comparison which took z into
    // account would see a cushion where there is none.
    return Vec3{to.x, to.y, 1.0f};
}

// Keeps the balls, pockets, mouse and seams of one test from the next.
class PathFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whole arrays are copied, as the tests write balls and pockets freely. TearDown copies
        // them back instead of calling a reset.
        std::memcpy(m_savedBalls, g_Balls, sizeof g_Balls);
        std::memcpy(m_savedPockets, g_Pockets, sizeof g_Pockets);
        m_savedPocketCount = g_PocketCount;
        m_savedMouse = g_MousePos;
        std::memset(g_Balls, 0, sizeof g_Balls);
        // Gives each ball the same ordinary depth in the view, well inside the limit that the
        // screen test tries. The zeroed balls are also off the table, so a test sees just those it
        // places.
        for (BallState& ball : g_Balls)
            ball.m_viewPosition.y = 50.0f;
        // Tests that need pockets set both the entries and the count; entries past the count are
        // to be ignored.
        g_PocketCount = 0;
        s_traceCalls = 0;
    }
    void TearDown() override
    {
        SetCushionTraceForTest(nullptr);
        std::memcpy(g_Balls, m_savedBalls, sizeof g_Balls);
        std::memcpy(g_Pockets, m_savedPockets, sizeof g_Pockets);
        g_PocketCount = m_savedPocketCount;
        g_MousePos = m_savedMouse;
    }

    static void PlaceBall(int i, float x, float y)
    {
        // Puts a ball on the table at the resting height of 1. The fields for its picture stay
        // zero, so such a ball is not found under the mouse.
        g_Balls[i].m_onTable = 1;
        g_Balls[i].m_position = Vec3{x, y, 1.0f};
    }

private:
    BallState m_savedBalls[kBallCount];
    Pocket m_savedPockets[kMaxPockets];
    std::int32_t m_savedPocketCount = 0;
    MousePosition m_savedMouse;
};

// Measured in the plane of the table, without height. Squared distances keep the checks free of a
// square root: touching balls, 2 apart, give exactly 4.
float DistanceSqTo(const Vec3& p, const BallState& ball)
{
    const float dx = p.x - ball.m_position.x;
    const float dy = p.y - ball.m_position.y;
    return dx * dx + dy * dy;
}

// ---------------------------------------------------------------------------
// PocketNear

struct PocketCase {
    const char* name;
    float x;
    float y;
    // The pocket's number, counted from 1, with 0 for none.
    std::int32_t expected;
};

class PocketNearTest : public PathFixture, public ::testing::WithParamInterface<PocketCase> { };

TEST_P(PocketNearTest, Cases)
{
    // A pocket reaches a quarter further than its size. The first reaches 5, so 15 is its edge on
    // x; the second reaches 2.5, so its edge is -12.5 and -12.501 is outside. The edge itself
    // counts. At (10, 1.5) the first and third both reach, and the lower number is given.
    g_Pockets[0] = Pocket{{10.0f, 0.0f}, 4.0f};
    g_Pockets[1] = Pocket{{-10.0f, 0.0f}, 2.0f};
    g_Pockets[2] = Pocket{{10.0f, 3.0f}, 4.0f}; // overlaps the first
    g_Pockets[3] = Pocket{{0.0f, 20.0f}, 4.0f}; // beyond the count
    g_PocketCount = 3;
    const PocketCase& c = GetParam();
    EXPECT_EQ(PocketNear(c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Path, PocketNearTest,
    ::testing::Values(PocketCase{"ExactlyOnReach_Reported", 15.0f, 0.0f, 1},
        PocketCase{"ExactlyOnReachOfSecond_Reported", -12.5f, 0.0f, 2},
        PocketCase{"JustBeyondReach_None", -12.501f, 0.0f, 0},
        PocketCase{"InsideMouthOnly_Reported", -11.9f, 0.0f, 2},
        PocketCase{"TwoPocketsReach_FirstInOrder", 10.0f, 1.5f, 1},
        PocketCase{"OnlyThirdReaches_Third", 10.0f, 7.5f, 3},
        PocketCase{"PocketPastCount_Ignored", 0.0f, 20.0f, 0}),
    [](const ::testing::TestParamInfo<PocketCase>& info) { return std::string(info.param.name); });

TEST_F(PathFixture, PocketNear_NoPockets_None)
{
    // SetUp left the count at 0, so no entry may be looked at.
    EXPECT_EQ(PocketNear(0.0f, 0.0f), 0);
}

// ---------------------------------------------------------------------------
// FirstBallOnPath: which ball lies on a straight line from (0, 0) to (20, 0)

struct OnPathCase {
    const char* name;
    float x;
    float y;
    // Whether the ball at (x, y) stops the roll. A ball is hit when the nearest point of the
    // stretch from start to end is no more than 2 from its centre.
    bool onPath;
};

class PathBallTest : public PathFixture, public ::testing::WithParamInterface<OnPathCase> { };

TEST_P(PathBallTest, Cases)
{
    const OnPathCase& c = GetParam();
    PlaceBall(6, c.x, c.y);
    Vec3 end{};
    // The first argument is the ball that rolls and is not tested against itself; a limit of 0
    // means no limit. The stopping place comes back in the last argument, hit or not.
    BallState* hit = FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end);
    if (c.onPath) {
        EXPECT_EQ(hit, &g_Balls[6]);
        // The rolling ball ends touching, never overlapping.
        EXPECT_GE(DistanceSqTo(end, g_Balls[6]), 4.0f);
        // 4.3 is a distance of about 2.07, so the backing off may overshoot the touch by less than
        // a tenth.
        EXPECT_LT(DistanceSqTo(end, g_Balls[6]), 4.3f);
    } else {
        EXPECT_EQ(hit, nullptr);
        // On a miss the end is the target itself, hence the exact comparison. The sharpest row is
        // 2.0001 aside, whose square is just above 4.
        EXPECT_EQ(end.x, 20.0f);
        EXPECT_EQ(end.y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Path, PathBallTest,
    ::testing::Values(OnPathCase{"StraightAhead_Hit", 10.0f, 0.0f, true},
        OnPathCase{"ExactlyTwoAside_Hit", 10.0f, 2.0f, true},
        OnPathCase{"ExactlyTwoBelow_Hit", 10.0f, -2.0f, true},
        OnPathCase{"JustOverTwoAside_Missed", 10.0f, 2.0001f, false},
        OnPathCase{"ExactlyTwoPastEnd_Hit", 22.0f, 0.0f, true},
        OnPathCase{"BeyondEnd_Missed", 22.5f, 0.0f, false},
        OnPathCase{"BehindStart_Missed", -2.5f, 0.0f, false}),
    [](const ::testing::TestParamInfo<OnPathCase>& info) { return std::string(info.param.name); });

TEST_F(PathFixture, PathBall_ExactlyTwoAside_EndsOnClosestPoint)
{
    // The nearest point of the line is (10, 0), exactly 2 away.
    PlaceBall(3, 10.0f, 2.0f);
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[3]);
    // Touching already: the contact is not backed off.
    EXPECT_EQ(end.x, 10.0f);
    EXPECT_EQ(end.y, 0.0f);
}

TEST_F(PathFixture, PathBall_NearestOfSeveral_Hit)
{
    PlaceBall(2, 15.0f, 0.5f);
    // Ball 9 touches at about 8 - 1.73 = 6.27, well before ball 2. It is placed second and has the
    // higher number, so neither order nor index can explain the result.
    PlaceBall(9, 8.0f, -1.0f);
    PlaceBall(11, 4.0f, 5.0f); // off the line
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[9]);
    EXPECT_LT(end.x, 8.0f);
}

TEST_F(PathFixture, PathBall_EqualDistances_LowerIndex)
{
    // Both balls are nearest to the same point of the line; whichever side
    // the lower index lies on, it is the ball reported.
    for (const bool lowerAbove : {true, false}) {
        // Takes away the two balls of the round before, which would otherwise be overwritten just
        // in their y and prove nothing if a stray one remained.
        std::memset(g_Balls, 0, sizeof g_Balls);
        PlaceBall(4, 10.0f, lowerAbove ? 1.5f : -1.5f);
        PlaceBall(7, 10.0f, lowerAbove ? -1.5f : 1.5f);
        Vec3 end{};
        EXPECT_EQ(FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[4])
            << "lower index above: " << lowerAbove;
    }
}

TEST_F(PathFixture, PathBall_IgnoredAndOffTable_Skipped)
{
    PlaceBall(5, 6.0f, 0.0f); // the moving ball itself
    PlaceBall(8, 9.0f, 0.0f);
    // PlaceBall puts the ball on the table, so the flag is cleared afterwards. Its position still
    // lies on the line and must not count.
    g_Balls[8].m_onTable = 0;
    PlaceBall(12, 14.0f, 0.0f);
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(5, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[12]);
}

TEST_F(PathFixture, PathBall_CueBallAlone_NeverOnPath)
{
    // The cue ball is not among the candidates for a first hit. It enters just when another ball
    // has been found and the end is backed off, as the next tests show.
    PlaceBall(kCueBall, 10.0f, 0.0f);
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(3, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), nullptr);
    EXPECT_EQ(end.x, 20.0f);
}

TEST_F(PathFixture, PathBall_CueBallInFrontOfContact_IsTheResult)
{
    // Ball 5 grazes the line; backing off from the cue ball leaves ball 5
    // out of reach, so the cue ball is the one touched.
    PlaceBall(5, 10.0f, 1.9f);
    // The nearest point to ball 5 is (10, 0), which overlaps the cue ball. Backing off to clear it
    // gives x of about 10.5 - 1.94 = 8.56; there ball 5 is about 2.4 away and no longer touched.
    PlaceBall(kCueBall, 10.5f, -0.5f);
    Vec3 end{};
    EXPECT_EQ(
        FirstBallOnPath(3, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[kCueBall]);
    EXPECT_GE(DistanceSqTo(end, g_Balls[kCueBall]), 4.0f);
    EXPECT_GT(DistanceSqTo(end, g_Balls[5]), 4.0f);
}

TEST_F(PathFixture, PathBall_ClusterBehindContact_LastTouchedWins)
{
    // Backing off from ball 0 runs into ball 5, which is examined later.
    PlaceBall(5, 10.0f, 0.0f);
    // The first contact, (10, 0), overlaps both. Clearing the cue ball gives x of about 9, still 1
    // from ball 5, so a second backing off leads to about 8 and ball 5 is the last one touched.
    PlaceBall(kCueBall, 11.0f, 0.0f);
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(3, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, 0.0f, end), &g_Balls[5]);
    EXPECT_GE(DistanceSqTo(end, g_Balls[5]), 4.0f);
}

struct LimitCase {
    const char* name;
    float limit;
    bool ballReported;
    // 0 is a marker here and not a place: it means that the end lies just short of contact and has
    // no exact value to compare.
    float endX;
};

class PathLimitTest : public PathFixture, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(PathLimitTest, Cases)
{
    const LimitCase& c = GetParam();
    PlaceBall(6, 10.0f, 0.0f);
    Vec3 end{};
    // Contact with the ball at x = 10 comes about 8 from the start. A limit of 9 therefore changes
    // nothing, while 5 cuts the path at x = 5, before the ball, and no ball is reported.
    BallState* hit = FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 1.0f}, c.limit, end);
    EXPECT_EQ(hit, c.ballReported ? &g_Balls[6] : nullptr);
    if (c.endX != 0.0f)
        EXPECT_FLOAT_EQ(end.x, c.endX);
    else
        EXPECT_LT(end.x, 8.0f);
    EXPECT_EQ(end.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Path, PathLimitTest,
    ::testing::Values(LimitCase{"LimitZero_NotCut", 0.0f, true, 0.0f},
        LimitCase{"LimitBeyondContact_NotCut", 9.0f, true, 0.0f},
        LimitCase{"LimitBeforeContact_CutNoBall", 5.0f, false, 5.0f}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(PathFixture, PathBall_CushionFirst_StopsThereAndSkipsBallsBeyond)
{
    SetCushionTraceForTest(CushionAtTwelve);
    // The path is stopped at 10.9, and this ball is 4.1 further on, out of reach. Without the cut
    // it would be the hit.
    PlaceBall(6, 15.0f, 0.0f);
    Vec3 end{};
    // The target's height is 3 while the trace answers 1, which tells apart the two sources for
    // the end's z.
    EXPECT_EQ(FirstBallOnPath(0, Vec3{0.0f, 0.0f, 1.0f}, Vec3{20.0f, 0.0f, 3.0f}, 0.0f, end), nullptr);
    EXPECT_EQ(s_traceCalls, 1);
    EXPECT_EQ(end.x, 10.9f);
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_EQ(end.z, 3.0f) << "z is the target's";
}

TEST_F(PathFixture, PathBall_SameStartAndEnd_NoTraceNoHang)
{
    SetCushionTraceForTest(CushionAtTwelve);
    // Start and end are one point, so there is no direction to back off along. The overlap is
    // still reported, and the end stays at the start.
    PlaceBall(6, 11.0f, 0.0f); // overlaps the start
    const Vec3 p{12.0f, 0.0f, 1.0f};
    Vec3 end{};
    EXPECT_EQ(FirstBallOnPath(0, p, p, 0.0f, end), &g_Balls[6]);
    EXPECT_EQ(s_traceCalls, 0);
    EXPECT_EQ(end.x, 12.0f);
    EXPECT_EQ(end.y, 0.0f);
}

// ---------------------------------------------------------------------------
// CushionBetween

struct CushionCase {
    const char* name;
    // Each row brings its own trace routine, as the rows differ in what the table answers as well
    // as in the path.
    CushionTraceRoutine trace;
    Vec3 from;
    Vec3 to;
    bool expected;
    Vec3 end;
    // How often the trace may be asked; 0 shows that the answer came without it.
    int traceCalls;
};

class CushionBetweenTest : public PathFixture, public ::testing::WithParamInterface<CushionCase> { };

TEST_P(CushionBetweenTest, Cases)
{
    const CushionCase& c = GetParam();
    SetCushionTraceForTest(c.trace);
    // Filled with values that no row expects, so an end left unwritten is noticed.
    Vec3 end{-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(CushionBetween(c.from, c.to, end), c.expected);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
    EXPECT_EQ(end.z, c.end.z);
    EXPECT_EQ(s_traceCalls, c.traceCalls);
}

// In the first row x = 15 lies behind the cushion, so a trace would have reported one; the points
// differ in z alone and count as the same. In the last row the trace returns z = 1 for a target at
// 7, and again x and y alone decide. The end carries the target's height in both.
INSTANTIATE_TEST_SUITE_P(Path, CushionBetweenTest,
    ::testing::Values(CushionCase{"SamePoint_FalseWithoutTrace", CushionAtTwelve, {15.0f, 2.0f, 1.0f},
                          {15.0f, 2.0f, 4.0f}, false, {15.0f, 2.0f, 4.0f}, 0},
        CushionCase{"CushionInTheWay_TrueStopsInFront", CushionAtTwelve, {0.0f, 2.0f, 1.0f},
            {20.0f, 2.0f, 1.0f}, true, {10.9f, 2.0f, 1.0f}, 1},
        CushionCase{"ShortOfCushion_FalseEndsAtTarget", CushionAtTwelve, {0.0f, 2.0f, 1.0f},
            {9.0f, 2.0f, 1.0f}, false, {9.0f, 2.0f, 1.0f}, 1},
        CushionCase{"TraceDiffersOnlyInHeight_False", NoCushionAtBallHeight, {0.0f, 0.0f, 1.0f},
            {5.0f, 5.0f, 7.0f}, false, {5.0f, 5.0f, 7.0f}, 1}),
    [](const ::testing::TestParamInfo<CushionCase>& info) { return std::string(info.param.name); });

TEST_F(PathFixture, CushionBetween_StandInTrace_NoCushion)
{
    // No routine is set here, so the path is answered by whatever is in place without one, and 90
    // units pass freely.
    Vec3 end{};
    EXPECT_FALSE(CushionBetween(Vec3{0.0f, 0.0f, 1.0f}, Vec3{90.0f, 0.0f, 1.0f}, end));
    EXPECT_EQ(end.x, 90.0f);
}

// ---------------------------------------------------------------------------
// BallAtScreenPoint

class PathScreenTest : public PathFixture {
protected:
    // Fills the fields that the search under the mouse reads: the depth, in the y of the view
    // position, and the circle on the screen. A smaller depth is nearer to the viewer.
    static void ShowBall(int i, float depth, float x, float y, float radius)
    {
        g_Balls[i].m_onTable = 1;
        g_Balls[i].m_viewPosition.y = depth;
        g_Balls[i].m_screenCentre = Vec2{x, y};
        g_Balls[i].m_screenRadius = radius;
    }
};

TEST_F(PathScreenTest, PathScreen_Overlapping_NearerWins)
{
    ShowBall(3, 40.0f, 100.0f, 100.0f, 10.0f);
    ShowBall(8, 30.0f, 105.0f, 100.0f, 10.0f);
    // The mouse is 3 from the centre of ball 3 and 2 from that of ball 8, inside both circles. The
    // next change makes ball 3 win although its centre is further off, so depth decides and not
    // the distance to the centre.
    g_MousePos = MousePosition{103.0f, 100.0f};
    EXPECT_EQ(BallAtScreenPoint(), 8);
    g_Balls[3].m_viewPosition.y = 20.0f;
    EXPECT_EQ(BallAtScreenPoint(), 3);
    g_Balls[3].m_viewPosition.y = 30.0f;
    EXPECT_EQ(BallAtScreenPoint(), 3) << "equal depths: the lower index";
}

TEST_F(PathScreenTest, PathScreen_OffTableUnderMouse_Skipped)
{
    ShowBall(2, 10.0f, 200.0f, 150.0f, 12.0f);
    g_Balls[2].m_onTable = 0; // its old picture position is still set
    ShowBall(6, 60.0f, 204.0f, 150.0f, 12.0f);
    g_MousePos = MousePosition{200.0f, 150.0f};
    EXPECT_EQ(BallAtScreenPoint(), 6);
    // With both balls off the table the answer is -1; 0 could not serve, as it is the cue ball.
    g_Balls[6].m_onTable = 0;
    EXPECT_EQ(BallAtScreenPoint(), -1);
}

TEST_F(PathScreenTest, PathScreen_TooDeep_NeverFound)
{
    // The search starts from a depth of 10000 and takes just what is nearer, so 10000 itself is
    // not found and 9999 is.
    ShowBall(4, 10000.0f, 300.0f, 300.0f, 20.0f);
    g_MousePos = MousePosition{300.0f, 300.0f};
    EXPECT_EQ(BallAtScreenPoint(), -1);
    g_Balls[4].m_viewPosition.y = 9999.0f;
    EXPECT_EQ(BallAtScreenPoint(), 4);
}

TEST_F(PathScreenTest, PathScreen_NoScreenCircle_NotFound)
{
    // The mouse is exactly on the centre, so a plain test of distance against radius would give 0
    // <= 0 and find the ball. A radius of 0 has to be ruled out separately.
    ShowBall(4, 10.0f, 300.0f, 300.0f, 0.0f);
    g_MousePos = MousePosition{300.0f, 300.0f};
    EXPECT_EQ(BallAtScreenPoint(), -1);
}

struct ScreenCase {
    const char* name;
    float mouseX;
    float mouseY;
    // The centre may have a fraction; it is rounded to a whole pixel before the distance is taken.
    float centreX;
    float centreY;
    bool found;
};

class PathScreenCircleTest : public PathScreenTest, public ::testing::WithParamInterface<ScreenCase> { };

TEST_P(PathScreenCircleTest, Cases)
{
    const ScreenCase& c = GetParam();
    ShowBall(9, 25.0f, c.centreX, c.centreY, 10.0f);
    g_MousePos = MousePosition{c.mouseX, c.mouseY};
    EXPECT_EQ(BallAtScreenPoint(), c.found ? 9 : -1);
}

// The radius is 10 and the edge counts. The last two rows pin the rounding of halves to the even
// number: 100.5 becomes 100, exactly 10 from the mouse at 90, where 101 would miss; 98.5 becomes
// 98, which is 11 from 109, where 99 would hit. The diagonal row gives 64 + 64 = 128, more than
// 100.
INSTANTIATE_TEST_SUITE_P(Path, PathScreenCircleTest,
    ::testing::Values(ScreenCase{"Centre_Found", 100.0f, 100.0f, 100.0f, 100.0f, true},
        ScreenCase{"OnEdgeRight_Found", 110.0f, 100.0f, 100.0f, 100.0f, true},
        ScreenCase{"OnEdgeAbove_Found", 100.0f, 90.0f, 100.0f, 100.0f, true},
        ScreenCase{"PastEdge_Missed", 111.0f, 100.0f, 100.0f, 100.0f, false},
        ScreenCase{"Diagonal_Missed", 108.0f, 108.0f, 100.0f, 100.0f, false},
        ScreenCase{"CentreTieRoundsToEvenBelow_Found", 90.0f, 100.0f, 100.5f, 100.0f, true},
        ScreenCase{"CentreTieRoundsToEvenAbove_Missed", 109.0f, 100.0f, 98.5f, 100.0f, false}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// SpanRowsOverlap

Sprite kOwnerA;
// Records no span, so naming it as owner excuses nothing. The sprites serve as owners by their
// address alone and hold no picture.
Sprite kOwnerB;
Sprite kOwnerC;

// Row 10: a span of A and one of C at columns 50..60. Row 20: a span without
// owner. Rows 598 and 599: spans of C over the whole row. Recorded by the
// table view's present, as marked sprite draws and restores record them.
class SpanOverlapFixture : public PathFixture {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so it is called by hand: first here, and last in
        // TearDown, in reverse order.
        PathFixture::SetUp();
        InitPresentSpans();
        const auto wide = testsupport::TintFrame(800, 2, {{0, 0, 799}, {1, 0, 799}});
        const auto a = testsupport::TintFrame(800, 1, {{0, 0, 799}});
        // Eleven columns, 0 to 10, drawn at x = 50 cover columns 50 to 60, both ends included.
        const auto c = testsupport::TintFrame(11, 1, {{0, 0, 10}});
        MarkFramePresent(a.data(), &kOwnerA, 0, 10);
        MarkFramePresent(c.data(), &kOwnerC, 50, 10);
        AddPresentSpan(0, 799, 20);
        MarkFramePresent(wide.data(), &kOwnerC, 0, 598);
    }
    void TearDown() override
    {
        // The span lists are made in this SetUp and belong to it; the test without lists at the
        // end of this section relies on their being gone.
        FreePresentSpans();
        PathFixture::TearDown();
    }
};

struct SpanCase {
    const char* name;
    std::int32_t x0;
    std::int32_t x1;
    std::int32_t y0;
    std::int32_t y1;
    // Spans recorded for either of these two owners are passed over, so that a sprite is not
    // stopped by its own picture. Null names no one.
    const void* ownerA;
    const void* ownerB;
    bool expected;
};

class SpanOverlapTest : public SpanOverlapFixture, public ::testing::WithParamInterface<SpanCase> { };

TEST_P(SpanOverlapTest, Cases)
{
    const SpanCase& c = GetParam();
    EXPECT_EQ(SpanRowsOverlap(c.x0, c.x1, c.y0, c.y1, c.ownerA, c.ownerB), c.expected);
}

// Columns and rows include both ends. A range starting above the screen is cut to its first row,
// one whose top is below its bottom is empty, and the last row looked at is 598: rows 590 to 1000
// find the span there, 599 to 1000 nothing. The largest 32-bit value as bottom must therefore end
// the loop as well.
INSTANTIATE_TEST_SUITE_P(Path, SpanOverlapTest,
    ::testing::Values(SpanCase{"OtherOwnerOverlaps_True", 55, 58, 10, 10, &kOwnerA, nullptr, true},
        SpanCase{"BothOwnersExcused_False", 55, 58, 10, 10, &kOwnerA, &kOwnerC, false},
        SpanCase{"SecondOwnerExcused_False", 55, 58, 10, 10, &kOwnerC, &kOwnerA, false},
        SpanCase{"TouchesLastColumn_True", 60, 70, 10, 10, &kOwnerA, nullptr, true},
        SpanCase{"TouchesFirstColumn_True", 40, 50, 10, 10, &kOwnerA, nullptr, true},
        SpanCase{"RightOfSpan_False", 61, 70, 10, 10, &kOwnerA, nullptr, false},
        SpanCase{"LeftOfSpan_False", 40, 49, 10, 10, &kOwnerA, nullptr, false},
        SpanCase{"LastRowIncluded_True", 55, 58, 5, 10, &kOwnerA, nullptr, true},
        SpanCase{"RowsAbove_False", 55, 58, 5, 9, &kOwnerA, nullptr, false},
        SpanCase{"RowsBelow_False", 55, 58, 11, 19, &kOwnerB, nullptr, false},
        SpanCase{"OwnerlessSpan_False", 0, 799, 20, 20, &kOwnerB, nullptr, false},
        SpanCase{"Row598_True", 0, 10, 590, 1000, &kOwnerA, nullptr, true},
        SpanCase{"Row599NeverExamined_False", 0, 10, 599, 1000, &kOwnerA, nullptr, false},
        SpanCase{"EmptyRange_False", 55, 58, 11, 10, &kOwnerA, nullptr, false},
        SpanCase{"Backwards_False", 55, 58, 30, 5, &kOwnerA, nullptr, false},
        SpanCase{"StartsAboveScreen_True", 55, 58, -40, 10, &kOwnerA, nullptr, true},
        SpanCase{"WhollyAboveScreen_False", 0, 799, -40, -2, nullptr, nullptr, false},
        SpanCase{"HugeBottom_StopsAt598", 0, 10, 598, 2147483647, &kOwnerA, nullptr, true}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST_F(PathFixture, SpanOverlap_NoPresentLists_False)
{
    // No lists have been made here. The answer must be false without reading them.
    EXPECT_FALSE(SpanRowsOverlap(0, 799, 0, 598, nullptr, nullptr));
}

} // namespace

// Vector math: the exact and fast forms, the rounding, and the shader tables.
#include "game/core/vecmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr float kTolerance = 1e-5f;

// Compares part by part, so the tolerance is per coordinate and not a distance. A tolerance of
// zero asks for equal values, with minus zero still passing as zero.
void ExpectNear3(Vec3 got, Vec3 want, float tolerance = kTolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void ExpectNear2(Vec2 got, Vec2 want, float tolerance = kTolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

// Works for any case struct with a name member, so each list below can use it for its test names.
template <typename T> std::string NameOf(const testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

struct RoundCase {
    const char* name;
    float x;
    int expected;
};

class MathFloatToIntTest : public testing::TestWithParam<RoundCase> { };

TEST_P(MathFloatToIntTest, RoundsToNearestEven)
{
    EXPECT_EQ(FloatToInt(GetParam().x), GetParam().expected);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 0.49999997 is the largest float
// below a half; adding 0.5 and cutting off would round it up to 1. NaN and values beyond 32 bits
// give the smallest integer, as the x86 conversion does.
INSTANTIATE_TEST_SUITE_P(Math, MathFloatToIntTest,
    testing::Values(RoundCase{"Half_ToZero", 0.5f, 0}, RoundCase{"OneAndHalf_ToTwo", 1.5f, 2},
        RoundCase{"TwoAndHalf_ToTwo", 2.5f, 2}, RoundCase{"ThreeAndHalf_ToFour", 3.5f, 4},
        RoundCase{"MinusOneAndHalf_ToMinusTwo", -1.5f, -2},
        RoundCase{"MinusTwoAndHalf_ToMinusTwo", -2.5f, -2}, RoundCase{"JustBelowHalf_Down", 0.49999997f, 0},
        RoundCase{"AboveHalf_Up", 0.50000006f, 1}, RoundCase{"MinusPointSix_ToMinusOne", -0.6f, -1},
        RoundCase{"Large_Exact", 1048576.5f, 1048576},
        RoundCase{"TooLarge_IntegerIndefinite", 3e9f, std::numeric_limits<std::int32_t>::min()},
        RoundCase{"TooSmall_IntegerIndefinite", -3e9f, std::numeric_limits<std::int32_t>::min()},
        RoundCase{"NaN_IntegerIndefinite", std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<std::int32_t>::min()}),
    NameOf<RoundCase>);

struct SqrtCase {
    const char* name;
    float x;
    float expected;
};

class MathFastSqrtTest : public testing::TestWithParam<SqrtCase> { };

// Compared exactly, since the estimate comes from the bits of the float and has one right answer
// for each input.
TEST_P(MathFastSqrtTest, BitEstimate)
{
    EXPECT_EQ(FastSqrt(GetParam().x), GetParam().expected);
}

// Halving the exponent makes powers of four exact. For an odd exponent the spare half falls into
// the mantissa: 2 is 2^1, which gives 1.5 instead of 1.414, and 8 is 2^3, which gives 2 * 1.5 = 3.
INSTANTIATE_TEST_SUITE_P(Math, MathFastSqrtTest,
    testing::Values(SqrtCase{"Four_Two", 4.0f, 2.0f}, SqrtCase{"Sixteen_Four", 16.0f, 4.0f},
        SqrtCase{"One_One", 1.0f, 1.0f}, SqrtCase{"Quarter_Half", 0.25f, 0.5f},
        SqrtCase{"Two_OneAndHalf", 2.0f, 1.5f}, SqrtCase{"Eight_Three", 8.0f, 3.0f}),
    NameOf<SqrtCase>);

TEST(MathApproxSqrtTest, OneNewtonStep)
{
    // One step from the estimate 1.5 gives (1.5 + 2 / 1.5) / 2 = 1.41667. For 4 the estimate is
    // already 2 and the step keeps it.
    EXPECT_FLOAT_EQ(ApproxSqrt(2.0f), 1.4166666f);
    EXPECT_EQ(ApproxSqrt(4.0f), 2.0f);
    // The step divides by the estimate, so zero needs an estimate above zero. The result is then
    // tiny but need not be exactly 0.
    EXPECT_NEAR(ApproxSqrt(0.0f), 0.0f, 1e-18f);
}

TEST(MathFastSqrtRangeTest, StaysWithinSixPercentHigh)
{
    // One factor of four is enough, as the relative error repeats from there. The step of 1/1024
    // is exact in binary, so x hits 2, the worst case, where the ratio is 1.5 / 1.41421 = 1.0607.
    for (float x = 1.0f; x < 4.0f; x += 1.0f / 1024.0f) {
        const double ratio = FastSqrt(x) / std::sqrt(static_cast<double>(x));
        EXPECT_GE(ratio, 1.0 - 1e-7) << x;
        EXPECT_LE(ratio, 1.0608) << x;
    }
}

// Every length routine leaves the zero vector zero, never NaN.
struct ZeroCase {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. The two-dimensional
    // routines are wrapped to return a Vec3 with z = 0 so that one test serves all.
    Vec3 (*apply)();
};

class VecZeroVectorTest : public testing::TestWithParam<ZeroCase> { };

TEST_P(VecZeroVectorTest, StaysZero)
{
    const Vec3 v = GetParam().apply();
    // A division by the zero length would give NaN, and NaN equals nothing, so these comparisons
    // catch it.
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Vec, VecZeroVectorTest,
    testing::Values(ZeroCase{"SetLength3", [] { return SetLength3(g_ZeroVector, 5.0f); }},
        ZeroCase{"Normalize3", [] { return Normalize3(g_ZeroVector); }},
        ZeroCase{"FastNormalize3", [] { return FastNormalize3(g_ZeroVector); }},
        ZeroCase{"FastSetLength3", [] { return FastSetLength3(g_ZeroVector, 5.0f); }},
        ZeroCase{"SetLength2",
            [] {
                const Vec2 v = SetLength2(Vec2{0.0f, 0.0f}, 5.0f);
                return Vec3{v.x, v.y, 0.0f};
            }},
        ZeroCase{"Normalize2",
            [] {
                const Vec2 v = Normalize2(Vec2{0.0f, 0.0f});
                return Vec3{v.x, v.y, 0.0f};
            }},
        ZeroCase{"FastSetLength2",
            [] {
                const Vec2 v = FastSetLength2(Vec2{0.0f, 0.0f}, 5.0f);
                return Vec3{v.x, v.y, 0.0f};
            }},
        ZeroCase{"AxisCrossOfZero",
            [] {
                // The first vector is zero and the second a unit axis, so no direction is left to
                // turn about.
                return AxisCross(g_ZeroVector, Vec3{1.0f, 0.0f, 0.0f});
            }}),
    NameOf<ZeroCase>);

TEST(VecLengthTest, ExactForms_Exact)
{
    // (3, 4, 0) has length 5, so a length of 10 doubles it to (6, 8, 0).
    ExpectNear3(SetLength3(Vec3{3.0f, 4.0f, 0.0f}, 10.0f), Vec3{6.0f, 8.0f, 0.0f});
    ExpectNear3(Normalize3(Vec3{0.0f, -2.0f, 0.0f}), Vec3{0.0f, -1.0f, 0.0f});
    ExpectNear2(SetLength2(Vec2{0.0f, 0.5f}, 3.0f), Vec2{0.0f, 3.0f});
    ExpectNear2(Normalize2(Vec2{3.0f, 4.0f}), Vec2{0.6f, 0.8f});
    // Small whole numbers are exact in a float, so these sums are compared without a tolerance: 1
    // + 4 + 9 = 14.
    EXPECT_EQ(LengthSq3(Vec3{1.0f, 2.0f, 3.0f}), 14.0f);
    EXPECT_EQ(LengthSq2(Vec2{1.0f, 2.0f}), 5.0f);
    EXPECT_EQ(Dot2(Vec2{1.0f, 2.0f}, Vec2{3.0f, -4.0f}), -5.0f);
}

TEST(VecFastSetLengthTest, ThreeAlongX_NotQuiteOne)
{
    // The fast form comes out about 0.4 percent short here, so its result must not be taken for a
    // true unit vector. The two-dimensional form has the same error, scaled by the length asked
    // for.
    ExpectNear3(FastSetLength3(Vec3{3.0f, 0.0f, 0.0f}, 1.0f), Vec3{0.99586f, 0.0f, 0.0f});
    ExpectNear2(FastSetLength2(Vec2{0.0f, 3.0f}, 2.0f), Vec2{0.0f, 2.0f * 0.99586f});
}

TEST(VecFastSetLengthTest, OverTwoOctaves_StaysWithinBounds)
{
    // The estimate's error repeats every factor of four in the squared length.
    double lowest = 2.0;
    double highest = 0.0;
    for (float s = 1.0f; s < 4.0f; s += 1.0f / 4096.0f) {
        // The vector lies along x with a squared length of s, so x of the result is its whole
        // length.
        const Vec3 v = FastSetLength3(Vec3{std::sqrt(s), 0.0f, 0.0f}, 1.0f);
        const double length = v.x;
        lowest = std::fmin(lowest, length);
        highest = std::fmax(highest, length);
    }
    EXPECT_GE(lowest, 0.9938);
    EXPECT_LE(highest, 1.0007);
    // A fast form that became exact would change every peer's results.
    EXPECT_LT(lowest, 0.995);
    EXPECT_GT(highest, 1.0);
}

TEST(VecAxisCrossTest, ParallelAndOpposite_Zero)
{
    // The tolerance is zero: parallel vectors have to give a true zero that a caller can test for,
    // not a small remainder.
    ExpectNear3(AxisCross(Vec3{2.0f, 0.0f, 0.0f}, Vec3{3.0f, 0.0f, 0.0f}), g_ZeroVector, 0.0f);
    ExpectNear3(AxisCross(Vec3{2.0f, 0.0f, 0.0f}, Vec3{-1.0f, 0.0f, 0.0f}), g_ZeroVector, 0.0f);
}

TEST(VecAxisCrossTest, UnitB_IsBCrossA)
{
    // The operands are taken in the order b x a: (0, 1, 0) x (2, 0, 0) = (0, 0, -2). Swapping them
    // would flip the sign and turn a rotation about this axis the other way.
    ExpectNear3(AxisCross(Vec3{2.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}), Vec3{0.0f, 0.0f, -2.0f});
    const Vec3 a{1.0f, 2.0f, -0.5f};
    // 0.36 + 0.64 = 1, so b is a unit vector, as the comparison with the plain cross product
    // needs.
    const Vec3 b{0.6f, 0.0f, 0.8f};
    ExpectNear3(AxisCross(a, b), Cross3(b, a));
}

// Entry (i, j) is row i of the first matrix times row j of the second, with the entries stored row
// by row. For a with itself, m[1] is 1*4 + 2*5 + 3*6 = 32. Entries 5 and 7 mirror each other and
// are both 7*4 + 8*5 + 9*6 = 122.
TEST(VecMatrixTest, MulTransposed_RowsDotRows)
{
    const Mat3 a{{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}};
    const Mat3 same = MulTransposed3(a, g_Identity3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(same.m[i], a.m[i]) << i;
    const Mat3 aat = MulTransposed3(a, a);
    EXPECT_EQ(aat.m[0], 14.0f);
    EXPECT_EQ(aat.m[1], 32.0f);
    EXPECT_EQ(aat.m[5], 122.0f);
    EXPECT_EQ(aat.m[7], 122.0f);
}

TEST(VecMatrixTest, RotateRowsZ_TurnsEachRowCounterClockwise)
{
    // A quarter turn. Each row is turned as a vector of its own: x goes to y, y to minus x, and z
    // stays.
    const Mat3 r = RotateRowsZ(g_Identity3, 1.5707964f);
    ExpectNear3({r.m[0], r.m[1], r.m[2]}, {0.0f, 1.0f, 0.0f});
    ExpectNear3({r.m[3], r.m[4], r.m[5]}, {-1.0f, 0.0f, 0.0f});
    ExpectNear3({r.m[6], r.m[7], r.m[8]}, {0.0f, 0.0f, 1.0f});
}

// The axis must have length one and the row must stand at right angles to it; the quarter turn
// then equals axis x row.
struct AxisCase {
    const char* name;
    Vec3 axis;
    Vec3 row; // a row across the axis
    Vec3 turned; // that row after a quarter turn
};

class VecRotateAboutAxisTest : public testing::TestWithParam<AxisCase> { };

TEST_P(VecRotateAboutAxisTest, QuarterTurn_RightHanded)
{
    const AxisCase& c = GetParam();
    // The row to turn comes first and the axis second, so a single call shows both the turn and
    // that the axis stays put.
    const Mat3 m{{c.row.x, c.row.y, c.row.z, c.axis.x, c.axis.y, c.axis.z, 0.0f, 0.0f, 0.0f}};
    const Mat3 r = RotateAboutAxis(m, c.axis, 1.5707964f);
    ExpectNear3({r.m[0], r.m[1], r.m[2]}, c.turned);
    // The axis itself does not move.
    ExpectNear3({r.m[3], r.m[4], r.m[5]}, c.axis);
}

// The diagonal case by hand: (1, 1, 1) x (1, -1, 0) = (1, 1, -2), scaled by 0.57735 * 0.70711 =
// 0.40825. The slanted axes use all nine terms of the rotation, which the cases along x, y and z
// do not.
INSTANTIATE_TEST_SUITE_P(Vec, VecRotateAboutAxisTest,
    testing::Values(AxisCase{"AboutX_YToZ", {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        AxisCase{"AboutY_ZToX", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        AxisCase{"AboutZ_XToY", {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        AxisCase{"AboutMinusX_YToMinusZ", {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        AxisCase{"AboutGoldenAxis_StaysARotation", {0.30901699f, 0.5f, 0.80901699f},
            {0.0f, 0.85065081f, -0.52573111f}, {-0.95105651f, 0.16245985f, 0.26286555f}},
        AxisCase{"AboutDiagonal_Cycles", {0.57735026f, 0.57735026f, 0.57735026f},
            {0.70710677f, -0.70710677f, 0.0f}, {0.40824829f, 0.40824829f, -0.81649658f}}),
    NameOf<AxisCase>);

// The fifth number of the segment is its squared length, which must match its ends: 16 for a
// length of 4, and 8 for the diagonal.
struct SegmentCase {
    const char* name;
    Segment2 segment;
    Vec2 point;
    Vec2 closest;
    float distanceSq;
};

class VecSegmentTest : public testing::TestWithParam<SegmentCase> { };

TEST_P(VecSegmentTest, ClampsToTheSegment)
{
    const SegmentCase& c = GetParam();
    ExpectNear2(SegmentClosestPoint(c.segment, c.point.x, c.point.y), c.closest);
    EXPECT_NEAR(SegmentDistanceSq(c.segment, c.point.x, c.point.y), c.distanceSq, kTolerance);
}

// The foot is found as a fraction of the segment and held between the ends. For Diagonal_Foot the
// dot product is 2*2 + 0*2 = 4, and 4 / 8 gives the middle, (2, 2). A segment of no length has
// nothing to divide by and answers its end, at squared distance 9 + 16 = 25.
INSTANTIATE_TEST_SUITE_P(Vec, VecSegmentTest,
    testing::Values(
        SegmentCase{"BeyondEnd_End", {0.0f, 0.0f, 4.0f, 0.0f, 16.0f}, {6.0f, 1.0f}, {4.0f, 0.0f}, 5.0f},
        SegmentCase{"BehindStart_Start", {0.0f, 0.0f, 4.0f, 0.0f, 16.0f}, {-2.0f, 3.0f}, {0.0f, 0.0f}, 13.0f},
        SegmentCase{"Between_Foot", {0.0f, 0.0f, 4.0f, 0.0f, 16.0f}, {1.0f, 2.0f}, {1.0f, 0.0f}, 4.0f},
        SegmentCase{"AboveEnd_End", {0.0f, 0.0f, 4.0f, 0.0f, 16.0f}, {4.0f, -5.0f}, {4.0f, 0.0f}, 25.0f},
        SegmentCase{"Diagonal_Foot", {1.0f, 1.0f, 3.0f, 3.0f, 8.0f}, {3.0f, 1.0f}, {2.0f, 2.0f}, 2.0f},
        SegmentCase{"Point_ItsEnd", {1.0f, 1.0f, 1.0f, 1.0f, 0.0f}, {4.0f, 5.0f}, {1.0f, 1.0f}, 25.0f}),
    NameOf<SegmentCase>);

TEST(VecSegmentLengthTest, LengthSq)
{
    // Worked out from the ends, 3*3 + 4*4 = 25; the stored fifth number, 0 here, is not used.
    EXPECT_EQ(SegmentLengthSq(Segment2{1.0f, 1.0f, 4.0f, 5.0f, 0.0f}), 25.0f);
}

// q is the corner and p and r its neighbours. The offset is measured from q, not from the origin.
struct MiterCase {
    const char* name;
    Vec2 p;
    Vec2 q;
    Vec2 r;
    float d;
    Vec2 offset;
};

class VecMiterOffsetTest : public testing::TestWithParam<MiterCase> { };

TEST_P(VecMiterOffsetTest, CornerOfTheOffsetPolygon)
{
    const MiterCase& c = GetParam();
    ExpectNear2(MiterOffset(c.p, c.q, c.r, c.d), c.offset);
}

// The offset corner lies d away from both edges, so a right angle with d = 1 gives (1, 1). Only
// the directions of the edges matter: Distance_Scales has arms of length 1 and 3 and still gives
// (2, 2). Swapping p and r changes the side. In a spike both edges run the same way and the corner
// would lie infinitely far off, so the answer is zero.
INSTANTIATE_TEST_SUITE_P(Vec, VecMiterOffsetTest,
    testing::Values(
        MiterCase{"RightAngle_Diagonal", {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, 1.0f, {1.0f, 1.0f}},
        MiterCase{"OtherTurn_OtherDiagonal", {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, 1.0f, {-1.0f, -1.0f}},
        MiterCase{"Distance_Scales", {3.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, 5.0f}, 2.0f, {2.0f, 2.0f}},
        MiterCase{"Straight_Perpendicular", {-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, 1.0f, {0.0f, -1.0f}},
        MiterCase{"Spike_Zero", {1.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}, 1.0f, {0.0f, 0.0f}}),
    NameOf<MiterCase>);

TEST(VecMiterOffsetRoundingTest, NearlyStraight_NeverNaN)
{
    // Unit vectors whose dot rounds just past -1 or 1.
    for (float y = 1e-7f; y < 1e-3f; y *= 3.0f) {
        const Vec2 a = MiterOffset({-1.0f, y}, {0.0f, 0.0f}, {1.0f, y}, 1.0f);
        const Vec2 b = MiterOffset({0.1f, y}, {0.0f, 0.0f}, {0.3f, y}, 1.0f);
        EXPECT_FALSE(std::isnan(a.x) || std::isnan(a.y)) << y;
        EXPECT_FALSE(std::isnan(b.x) || std::isnan(b.y)) << y;
    }
}

TEST(VecPointTest, AlongRayAndAtHeight)
{
    const Ray ray{{1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, -1.0f}, {9.0f, 9.0f, 9.0f}};
    // Start plus twice the direction: x is 1 + 2 * 0.5 = 2 and z is 3 - 2 = 1. The third vector of
    // the ray has no part in it.
    ExpectNear3(PointAlongRay(ray, 2.0f), Vec3{2.0f, 2.0f, 1.0f});
    // Height 1 is halfway from z = 0 to z = 2, so x and y are halved as well. The next case runs
    // downwards and asks for the height of the second point, which must come back exactly as that
    // point.
    ExpectNear3(PointAtHeight({0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 2.0f}, 1.0f), Vec3{1.0f, 2.0f, 1.0f});
    ExpectNear3(PointAtHeight({1.0f, 1.0f, 30.0f}, {1.0f, 3.0f, -30.0f}, -30.0f), Vec3{1.0f, 3.0f, -30.0f});
}

TEST(MathTablesTest, SizesEndsAndSamples)
{
    // Fills both tables, so it has to run before anything reads them.
    InitVecMathTables();
    static_assert(sizeof(g_SqrtTable) / sizeof(g_SqrtTable[0]) == 4097);
    static_assert(sizeof(g_SinTable) / sizeof(g_SinTable[0]) == 1000);
    EXPECT_EQ(g_SqrtTable[0], 0.0f);
    // Entry i is the root of i / 4096: 1024 gives the root of a quarter, and 1 gives 1 / 64 =
    // 0.015625. The extra 4097th entry holds the root of 1 itself.
    EXPECT_EQ(g_SqrtTable[1024], 0.5f);
    EXPECT_EQ(g_SqrtTable[4096], 1.0f);
    EXPECT_EQ(g_SqrtTable[1], 0.015625f);
    EXPECT_EQ(g_SinTable[0], 0.0f);
    EXPECT_NEAR(g_SinTable[250], 1.0f, 1e-6f);
    EXPECT_NEAR(g_SinTable[750], -1.0f, 1e-6f);
    // A thousand steps make the full circle, so the last entry is one step short of it and does
    // not repeat the zero of entry 0.
    EXPECT_NEAR(g_SinTable[999], -0.0062831436f, 1e-6f);
    // Each entry is the single-precision sine of the single-precision angle.
    EXPECT_EQ(g_SinTable[123], std::sin(123.0f * 0.0062831854f));
}

} // namespace

#include "game/core/vecmath.h"

#include <bit>
#include <cmath>
#include <limits>

float g_SqrtTable[kSqrtTableSize];
float g_SinTable[kSinTableSize];

namespace {

constexpr float kSqrtTableStep = 0.000244140625f; // 1 / 4096
constexpr float kSinTableStep = 0.0062831854f; // 2 pi / 1000
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// The bit tricks below are part of the results peers must agree on.
constexpr std::uint32_t kSqrtMagic = 0x1FC00000u;
constexpr std::uint32_t kInvSqrtMagic = 0x5F400000u;
// One modified Newton step for the inverse square root; the constants are
// tuned to keep the result close to 1 on both sides.
constexpr float kInvSqrtA = 1.47f;
constexpr float kInvSqrtB = 0.47f;
// Below this squared length a cross product has lost most of its direction
// to rounding.
constexpr float kDegenerateCrossSq = 1e-4f;

// bits(x) >> 1 with the sign shifted in, as the estimate was defined.
std::uint32_t HalfBits(float x)
{
    return static_cast<std::uint32_t>(std::bit_cast<std::int32_t>(x) >> 1);
}

float FastLengthFactor(float s, float length)
{
    const float r = std::bit_cast<float>(kInvSqrtMagic - HalfBits(s));
    return (kInvSqrtA - kInvSqrtB * s * r * r) * r * length;
}

} // namespace

void InitVecMathTables()
{
    for (int i = 0; i < kSqrtTableSize; ++i)
        g_SqrtTable[i] = std::sqrt(static_cast<float>(i) * kSqrtTableStep);
    for (int i = 0; i < kSinTableSize; ++i)
        g_SinTable[i] = std::sin(static_cast<float>(i) * kSinTableStep);
}

std::int32_t FloatToInt(float x)
{
    // Out of range and NaN give the processor's "integer indefinite", as
    // the 32-bit conversion always did, rather than whatever a 64-bit result
    // would wrap to.
    // The range is tested on the float: what lrintf gives outside it is up
    // to the compiler, and optimised builds differ.
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lrintf(x));
}

float FastSqrt(float x)
{
    return std::bit_cast<float>(HalfBits(x) + kSqrtMagic);
}

float ApproxSqrt(float x)
{
    const float y = FastSqrt(x);
    return (y * y + x) / (2.0f * y);
}

float Dot2(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}

float LengthSq3(Vec3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float LengthSq2(Vec2 v)
{
    return v.x * v.x + v.y * v.y;
}

Vec3 SetLength3(Vec3 v, float length)
{
    const float s = LengthSq3(v);
    if (s == 0.0f)
        return v;
    return Scale3(v, length / std::sqrt(s));
}

Vec2 SetLength2(Vec2 v, float length)
{
    const float s = LengthSq2(v);
    if (s == 0.0f)
        return v;
    return Scale2(v, length / std::sqrt(s));
}

Vec3 FastSetLength3(Vec3 v, float length)
{
    return Scale3(v, FastLengthFactor(LengthSq3(v), length));
}

Vec2 FastSetLength2(Vec2 v, float length)
{
    return Scale2(v, FastLengthFactor(LengthSq2(v), length));
}

Vec3 Normalize3(Vec3 v)
{
    const float s = LengthSq3(v);
    if (s == 0.0f)
        return v;
    const float len = std::sqrt(s);
    return {v.x / len, v.y / len, v.z / len};
}

Vec2 Normalize2(Vec2 v)
{
    const float s = LengthSq2(v);
    if (s == 0.0f)
        return v;
    const float len = std::sqrt(s);
    return {v.x / len, v.y / len};
}

Vec3 FastNormalize3(Vec3 v)
{
    return FastSetLength3(v, 1.0f);
}

Vec3 AxisCross(Vec3 a, Vec3 b)
{
    const float aa = LengthSq3(a);
    if (aa == 0.0f)
        return g_ZeroVector;
    const float la = std::sqrt(aa);
    const Vec3 unitA{a.x / la, a.y / la, a.z / la};
    const float c = Dot3(unitA, b);
    if (c >= 1.0f || c <= -1.0f)
        return g_ZeroVector;
    return Scale3(Normalize3(Cross3(b, unitA)), std::sqrt(1.0f - c * c) * la);
}

Mat3 RotateRowsZ(const Mat3& m, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Mat3 out;
    for (int row = 0; row < 3; ++row) {
        const float x = m.m[3 * row];
        const float y = m.m[3 * row + 1];
        out.m[3 * row] = x * c - y * s;
        out.m[3 * row + 1] = x * s + y * c;
        out.m[3 * row + 2] = m.m[3 * row + 2];
    }
    return out;
}

Mat3 MulTransposed3(const Mat3& a, const Mat3& b)
{
    Mat3 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[3 * i + j]
                = a.m[3 * i] * b.m[3 * j] + a.m[3 * i + 1] * b.m[3 * j + 1] + a.m[3 * i + 2] * b.m[3 * j + 2];
        }
    }
    return out;
}

Mat3 RotateAboutAxis(const Mat3& m, Vec3 u, float angle)
{
    // (u.y, u.z, u.x + 1) is across almost every unit u, but vanishes for
    // (-1, 0, 0) and runs along u for a few other axes; there p would lose
    // its direction (a ball rolling straight along y spins about -x), so the
    // coordinate axis least along u takes its place.
    Vec3 p = Cross3(u, Vec3{u.y, u.z, u.x + 1.0f});
    if (LengthSq3(p) < kDegenerateCrossSq) {
        const float ax = std::fabs(u.x);
        const float ay = std::fabs(u.y);
        const float az = std::fabs(u.z);
        const Vec3 across = ax <= ay && ax <= az ? Vec3{1.0f, 0.0f, 0.0f}
            : ay <= az                           ? Vec3{0.0f, 1.0f, 0.0f}
                                                 : Vec3{0.0f, 0.0f, 1.0f};
        p = Cross3(u, across);
    }
    p = Normalize3(p);
    const Vec3 q = Cross3(p, u);
    const Mat3 frame{{q.x, q.y, q.z, p.x, p.y, p.z, u.x, u.y, u.z}};
    // Into the frame, about its z (the axis), and back out.
    return MulTransposed3(RotateRowsZ(MulTransposed3(m, frame), angle), MulTransposed3(g_Identity3, frame));
}

float SegmentLengthSq(const Segment2& s)
{
    const float dx = s.x1 - s.x0;
    const float dy = s.y1 - s.y0;
    return dx * dx + dy * dy;
}

Vec2 SegmentClosestPoint(const Segment2& s, float x, float y)
{
    const float ex = s.x1 - s.x0;
    const float ey = s.y1 - s.y0;
    const float t = (x - s.x0) * ex + (y - s.y0) * ey;
    // The end test comes first, so a segment of length 0 never divides.
    if (t >= s.lengthSq)
        return {s.x1, s.y1};
    if (t <= 0.0f)
        return {s.x0, s.y0};
    const float k = t / s.lengthSq;
    return {s.x0 + ex * k, s.y0 + ey * k};
}

float SegmentDistanceSq(const Segment2& s, float x, float y)
{
    const Vec2 c = SegmentClosestPoint(s, x, y);
    const float dx = x - c.x;
    const float dy = y - c.y;
    return dx * dx + dy * dy;
}

Vec2 MiterOffset(Vec2 p, Vec2 q, Vec2 r, float d)
{
    const Vec2 toR = Sub2(r, q);
    const Vec2 toP = Sub2(p, q);
    const Vec2 u = Normalize2(toR);
    const Vec2 w = Normalize2(toP);
    // Rounding can take the dot of two unit vectors just past 1, where the
    // arc cosine has no value.
    float cosine = Dot2(u, w);
    if (cosine > 1.0f)
        cosine = 1.0f;
    else if (cosine < -1.0f)
        cosine = -1.0f;
    float theta = std::acos(cosine);
    if (u.x * w.y - w.x * u.y < 0.0f)
        theta = kTwoPi - theta;
    const float k = std::fabs(d / std::cos(kHalfPi - theta * 0.5f));
    const Vec2 g = Normalize2(Vec2{toP.y, -toP.x});
    const Vec2 h = Normalize2(Vec2{-toR.y, toR.x});
    const Vec2 s{-(g.x + h.x), -(g.y + h.y)};
    if (s.x == 0.0f && s.y == 0.0f)
        return s;
    return Scale2(s, k / std::sqrt(LengthSq2(s)));
}

void OffsetPolygonCorners(const Vec2* corners, int n, Vec2* inner)
{
    if (n <= 0)
        return;
    const Vec2 unit = MiterOffset(corners[n - 1], corners[0], corners[1 % n], 1.0f);
    const float d0 = LengthSq2(unit);
    const float ratio = std::sqrt(LengthSq2(Sub2(corners[0], inner[0])) / d0);
    for (int j = 0; j < n; ++j) {
        const int prev = (j + n - 1) % n;
        const int next = (j + 1) % n;
        inner[j] = Add2(corners[j], MiterOffset(corners[prev], corners[j], corners[next], ratio));
    }
}

Vec3 PointAlongRay(const Ray& ray, float t)
{
    return Add3(ray.origin, Scale3(ray.direction, t));
}

Vec3 PointAtHeight(Vec3 a, Vec3 b, float h)
{
    const float k = (h - a.z) / (b.z - a.z);
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, k * (b.z - a.z) + a.z};
}

#include "game/core/vecmath.h"

#include <cmath>
#include <limits>

float g_SqrtTable[kSqrtTableSize];
float g_SinTable[kSinTableSize];

namespace {

constexpr float kSqrtTableStep = 0.000244140625f; // 1 / 4096
constexpr float kSinTableStep = 0.0062831854f; // 2 pi / 1000
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// Below this squared length a cross product has lost most of its direction
// to rounding.
constexpr float kDegenerateCrossSq = 1e-4f;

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

Vec3 PointAtHeight(Vec3 a, Vec3 b, float h)
{
    const float k = (h - a.z) / (b.z - a.z);
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, k * (b.z - a.z) + a.z};
}

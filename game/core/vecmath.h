#pragma once
// Vectors, 3 x 3 matrices and 2-D segments in single precision, shared by the
// physics, the computer players, the camera and the renderers. Several
// routines come in an exact form and a fast form that guesses a square root
// from the float's bits; each caller uses the form its results were tuned
// with, and the two are not exchangeable.

#include <bit>
#include <cmath>
#include <cstdint>

struct Vec3 {
    float x;
    float y;
    float z;
};

struct Vec2 {
    float x;
    float y;
};

// Nine floats in row order: m[3 * row + column].
struct Mat3 {
    float m[9];
};

// A 2-D segment and its squared length, filled by the owner.
struct Segment2 {
    float x0;
    float y0;
    float x1;
    float y1;
    float lengthSq;
};

struct Ray {
    Vec3 origin;
    Vec3 direction;
    float extra[3]; // carried for the owner; nothing here reads them
};

inline constexpr Vec3 g_ZeroVector{0.0f, 0.0f, 0.0f};
inline constexpr Mat3 g_Identity3{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// The ball shaders' depth of the sphere: entry i = sqrt(i / 4096).
inline constexpr int kSqrtTableSize = 4097;
extern float g_SqrtTable[kSqrtTableSize];
// FastSin's table: entry i = sin(i * 0.0062831854), 2 pi / 1000 in single.
inline constexpr int kSinTableSize = 1000;
extern float g_SinTable[kSinTableSize];
// Fills both tables; called once by the game's set-up.
void InitVecMathTables();

// Rounds to nearest in the current rounding mode, which the game keeps at
// ties-to-even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -1.5 -> -2.
std::int32_t FloatToInt(float x);

namespace vecmath_detail {

// The bit tricks below are part of the results peers must agree on.
inline constexpr std::uint32_t kSqrtMagic = 0x1FC00000u;
inline constexpr std::uint32_t kInvSqrtMagic = 0x5F400000u;
// One modified Newton step for the inverse square root; the constants are
// tuned to keep the result close to 1 on both sides.
inline constexpr float kInvSqrtA = 1.47f;
inline constexpr float kInvSqrtB = 0.47f;

// bits(x) >> 1 with the sign shifted in, as the estimate was defined.
inline std::uint32_t HalfBits(float x)
{
    return static_cast<std::uint32_t>(std::bit_cast<std::int32_t>(x) >> 1);
}

inline float FastLengthFactor(float s, float length)
{
    const float r = std::bit_cast<float>(kInvSqrtMagic - HalfBits(s));
    return (kInvSqrtA - kInvSqrtB * s * r * r) * r * length;
}

} // namespace vecmath_detail

// The small routines below live here, inline, because the physics' inner
// loops call them millions of times a shot; a call each costs more than the
// arithmetic. Every operation stays as written, in the order written.

// A square-root estimate from the bits: exact for even powers of two, up to
// about 6 % high in between.
inline float FastSqrt(float x)
{
    return std::bit_cast<float>(vecmath_detail::HalfBits(x) + vecmath_detail::kSqrtMagic);
}
// FastSqrt refined by one Newton step.
inline float ApproxSqrt(float x)
{
    const float y = FastSqrt(x);
    return (y * y + x) / (2.0f * y);
}

// Plain component arithmetic, in the order written.
inline Vec3 Add3(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Sub3(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale3(Vec3 v, float k)
{
    return {v.x * k, v.y * k, v.z * k};
}
inline float Dot3(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross3(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec2 Add2(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 Sub2(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 Scale2(Vec2 v, float k)
{
    return {v.x * k, v.y * k};
}

inline float Dot2(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline float LengthSq3(Vec3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float LengthSq2(Vec2 v)
{
    return v.x * v.x + v.y * v.y;
}

// Exact: v scaled to length L; a zero vector comes back unchanged.
inline Vec3 SetLength3(Vec3 v, float length)
{
    const float s = LengthSq3(v);
    if (s == 0.0f)
        return v;
    return Scale3(v, length / std::sqrt(s));
}
inline Vec2 SetLength2(Vec2 v, float length)
{
    const float s = LengthSq2(v);
    if (s == 0.0f)
        return v;
    return Scale2(v, length / std::sqrt(s));
}
// Fast: within about 0.9939..1.0006 of L; a zero vector stays zero.
inline Vec3 FastSetLength3(Vec3 v, float length)
{
    return Scale3(v, vecmath_detail::FastLengthFactor(LengthSq3(v), length));
}
inline Vec2 FastSetLength2(Vec2 v, float length)
{
    return Scale2(v, vecmath_detail::FastLengthFactor(LengthSq2(v), length));
}
// Exact unit vectors; a zero vector comes back unchanged.
inline Vec3 Normalize3(Vec3 v)
{
    const float s = LengthSq3(v);
    if (s == 0.0f)
        return v;
    const float len = std::sqrt(s);
    return {v.x / len, v.y / len, v.z / len};
}
inline Vec2 Normalize2(Vec2 v)
{
    const float s = LengthSq2(v);
    if (s == 0.0f)
        return v;
    const float len = std::sqrt(s);
    return {v.x / len, v.y / len};
}
inline Vec3 FastNormalize3(Vec3 v)
{
    return FastSetLength3(v, 1.0f);
}

// The part of b across a, scaled by |a|: b x a for a unit b; zero for a zero
// a or a b parallel to a.
inline Vec3 AxisCross(Vec3 a, Vec3 b)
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

// Every row turned by angle (radians) about z.
Mat3 RotateRowsZ(const Mat3& m, float angle);
// A times B transposed: element (i, j) = row i of A . row j of B.
Mat3 MulTransposed3(const Mat3& a, const Mat3& b);
// M turned by angle about the unit axis u.
Mat3 RotateAboutAxis(const Mat3& m, Vec3 u, float angle);

inline float SegmentLengthSq(const Segment2& s)
{
    const float dx = s.x1 - s.x0;
    const float dy = s.y1 - s.y0;
    return dx * dx + dy * dy;
}
// The closest point of the segment to (x, y), and the squared distance.
inline Vec2 SegmentClosestPoint(const Segment2& s, float x, float y)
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
inline float SegmentDistanceSq(const Segment2& s, float x, float y)
{
    const Vec2 c = SegmentClosestPoint(s, x, y);
    const float dx = x - c.x;
    const float dy = y - c.y;
    return dx * dx + dy * dy;
}

// The offset of polygon corner q (neighbours p and r) to the corner of the
// polygon moved out by d.
Vec2 MiterOffset(Vec2 p, Vec2 q, Vec2 r, float d);
// The inner polygon of a closed corner polygon of n points: every corner
// moved by its miter offset, at the distance that keeps inner point 0 where
// inner[0] already lies. The table data tools use it too, so the text and
// binary forms of a table agree bit for bit.
void OffsetPolygonCorners(const Vec2* corners, int n, Vec2* inner);

inline Vec3 PointAlongRay(const Ray& ray, float t)
{
    return Add3(ray.origin, Scale3(ray.direction, t));
}
// The point of line a-b at height h.
Vec3 PointAtHeight(Vec3 a, Vec3 b, float h);

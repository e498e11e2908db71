#pragma once
// Vectors, 3 x 3 matrices and 2-D segments in single precision, shared by the
// physics, the computer players, the camera and the renderers. Several
// routines come in an exact form and a fast form that guesses a square root
// from the float's bits; each caller uses the form its results were tuned
// with, and the two are not exchangeable.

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

// A square-root estimate from the bits: exact for even powers of two, up to
// about 6 % high in between.
float FastSqrt(float x);
// FastSqrt refined by one Newton step.
float ApproxSqrt(float x);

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

float Dot2(Vec2 a, Vec2 b);
float LengthSq3(Vec3 v);
float LengthSq2(Vec2 v);

// Exact: v scaled to length L; a zero vector comes back unchanged.
Vec3 SetLength3(Vec3 v, float length);
Vec2 SetLength2(Vec2 v, float length);
// Fast: within about 0.9939..1.0006 of L; a zero vector stays zero.
Vec3 FastSetLength3(Vec3 v, float length);
Vec2 FastSetLength2(Vec2 v, float length);
// Exact unit vectors; a zero vector comes back unchanged.
Vec3 Normalize3(Vec3 v);
Vec2 Normalize2(Vec2 v);
Vec3 FastNormalize3(Vec3 v);

// The part of b across a, scaled by |a|: b x a for a unit b; zero for a zero
// a or a b parallel to a.
Vec3 AxisCross(Vec3 a, Vec3 b);

// Every row turned by angle (radians) about z.
Mat3 RotateRowsZ(const Mat3& m, float angle);
// A times B transposed: element (i, j) = row i of A . row j of B.
Mat3 MulTransposed3(const Mat3& a, const Mat3& b);
// M turned by angle about the unit axis u.
Mat3 RotateAboutAxis(const Mat3& m, Vec3 u, float angle);

float SegmentLengthSq(const Segment2& s);
// Squared distance from (x, y) to the segment, and the closest point.
float SegmentDistanceSq(const Segment2& s, float x, float y);
Vec2 SegmentClosestPoint(const Segment2& s, float x, float y);

// The offset of polygon corner q (neighbours p and r) to the corner of the
// polygon moved out by d.
Vec2 MiterOffset(Vec2 p, Vec2 q, Vec2 r, float d);
// The inner polygon of a closed corner polygon of n points: every corner
// moved by its miter offset, at the distance that keeps inner point 0 where
// inner[0] already lies. The table data tools use it too, so the text and
// binary forms of a table agree bit for bit.
void OffsetPolygonCorners(const Vec2* corners, int n, Vec2* inner);

Vec3 PointAlongRay(const Ray& ray, float t);
// The point of line a-b at height h.
Vec3 PointAtHeight(Vec3 a, Vec3 b, float h);

#pragma once
// The textured table renderer's shared machinery and its bed and floor:
// world polygons projected and clipped to the near plane, scanned into per
// row edges with perspective texture terms, shade and anti-alias ramps; the
// per row covered intervals (first the bed's, then the rails' that hide the
// balls behind them); and the pass that draws the bed and the floor into the
// background picture.

#include "game/core/vecmath.h"
#include "platform/display.h"

#include <cstdint>

inline constexpr int kScanRows = plat::kDisplayHeight;
inline constexpr int kScanColumns = plat::kDisplayWidth;
inline constexpr int kMaxRowSpans = 40;
inline constexpr int kMaxTablePolygons = 10;
inline constexpr int kMaxTablePolygonPoints = 30;
// Clipping a polygon of kMaxTablePolygonPoints points can at most double
// it; every vertex array handed to ProjectClipPolygon holds this many.
inline constexpr int kMaxClipVertices = 2 * kMaxTablePolygonPoints;

struct PolyVertex {
    float x, y, z; // world position in; screen x, y out
    float u, v; // texels; times w after a textured projection
    float w; // 5 / depth after a textured projection
    float shade;
    std::int32_t edgeFlag; // the edge to the next vertex is anti-aliased
};

struct ScanEdge {
    float x;
    float U, V, W;
    float shade;
    float rampStep; // coverage gained per pixel inward
    std::int32_t rampLength; // 0: no ramp
};

// Valid until the next scan: every scan overwrites the one pair of arrays.
struct ScanTable {
    std::int32_t rows = 0;
    std::int32_t firstRow = 0;
    const ScanEdge* right = nullptr;
    const ScanEdge* left = nullptr;
};

struct RowSpan {
    float x0, x1; // inclusive columns
};

struct RowSpanList {
    std::int32_t count;
    RowSpan spans[kMaxRowSpans];
};

extern RowSpanList g_RowSpans[kScanRows];

struct TablePolygon {
    std::uint32_t count;
    Vec2 points[kMaxTablePolygonPoints];
};

// The table bed as convex pieces, built once per table with the rails.
extern TablePolygon g_TablePolygons[kMaxTablePolygons];
extern std::int32_t g_TablePolygonCount;

inline constexpr int kFloorLightRecords = 17;
inline constexpr int kFloorLightColumns = 51;
extern float g_FloorLight[kFloorLightRecords][kFloorLightColumns];

// Projects the vertices through the camera and clips them to the plane 5
// units ahead of the eye, in place: the array holds kMaxClipVertices, count
// is at most kMaxTablePolygonPoints (0 answered beyond it, or without a
// camera). Answers the clipped count, 0 when nothing lies beyond the plane.
std::int32_t ProjectClipPolygon(PolyVertex* vertices, std::int32_t count, bool textured);
// A projected convex polygon, clockwise on screen, into per row edges;
// empty for fewer than three distinct points or more than kMaxClipVertices.
void ScanConvertPolygon(
    std::int32_t count, const PolyVertex* vertices, ScanTable* table, bool textured, bool shaded);

void ClearRowSpans();
// The row spans, the bed pieces and the floor light back to none, as the
// program starts them.
void ResetTableRenderer();
// Adds every row's left..right interval to the row spans.
void MergeRowSpans(const ScanTable& table);
// Removes columns a..b of row's spans.
void CutRowSpan(std::int32_t a, std::int32_t b, std::int32_t row);
// Whether a span of row y holds column x (false off the screen's rows).
bool IsRailCovered(std::int32_t x, std::int32_t y);

// The bed and floor pass into the background picture.
void DrawTableAndFloor();
// Its steps.
void ComputeFloorLight(std::int32_t row);
void FloorPoints(float x0, float x1, std::int32_t row, Vec3* p0, Vec3* p1);
void DrawTableSpan(float x0, float x1, std::int32_t row, std::uint16_t* rowAddress);
void DrawFloorSpan(float x0, float x1, std::int32_t row, std::uint16_t* rowAddress, const float* light);

// The section profiler, kept switched off: a call only reads the clock.
void ProfileBegin(const char* name);
void ProfileEnd(const char* name);

// The screen ray through pixel (x, y) of the current camera, not of unit
// length; false without a camera.
bool ScreenRay(float x, float y, Vec3* ray);

// A bilinear sample of a 24-bit picture at (u, v) plus dither, the three
// channels rounded and limited to 0..255 (blue, green, red). Taps wrap on a
// picture of 1024 x 1024 and are held to the last column and row of any
// other.
struct TextureMap {
    const std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
void SampleBilinear(const TextureMap& map, float u, float v, float dither, std::int32_t out[3]);
// The texture coordinates (u, v) at column x0 of a sample row where the
// rays meet the plane z = height, their steps per pixel toward column x1,
// and the ray parameter t at x0 (the distance in forward units).
struct PlaneRow {
    float u = 0.0f, v = 0.0f, du = 0.0f, dv = 0.0f, t = 0.0f;
};
PlaneRow IntersectPlaneRow(std::int32_t x0, std::int32_t x1, float row, float height);
// The sample of a row seen from far off averages the taps of two sample
// rows; near rows take the first alone.
void SampleRows(
    const TextureMap& map, const PlaneRow& first, const PlaneRow* second, float dither, std::int32_t out[3]);

// The table pictures as the renderer reads them; no pixels when a picture
// is missing or of another size.
TextureMap TabletopMap();
TextureMap RailsMap();

// Coverage of column x of a row whose ends round to xl and xr, from the
// ramps of its left and right edges.
float EdgeCoverage(
    std::int32_t x, std::int32_t xl, std::int32_t xr, const ScanEdge& left, const ScanEdge& right);
// A pixel of the background: red, green, blue (0..255) laid over old by
// coverage (below 1 the old pixel shows through), in the background's
// format.
std::uint16_t CoverPixel(
    std::uint16_t old, std::int32_t red, std::int32_t green, std::int32_t blue, float coverage);

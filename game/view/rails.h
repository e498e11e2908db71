#pragma once
// The textured table renderer's rails: the bed cut into convex pieces, the
// rail walls and tops, the pocket holes and the occluder mask, prepared from
// the table geometry once per table and drawn or rebuilt per view.

#include "game/core/tablelimits.h"
#include "game/core/vecmath.h"
#include "game/view/tablerenderer.h"

#include <cstdint>

struct RailFace {
    Vec3 corners[4];
    Vec2 uv[4];
    Vec3 normal;
    float shades[4];
};

struct RailRecord {
    Vec3 top[4];
    RailFace drop; // the outer wall down to below the cloth
    RailFace slope; // the cushion's face down to the cloth
};

struct PocketMask {
    std::int32_t firstEntry;
    std::int32_t firstRow;
    std::int32_t rows;
};

struct PocketSpan {
    std::int32_t right;
    std::int32_t left;
};

inline constexpr int kPocketPolygonPoints = 16;
inline constexpr int kPocketSpanPool = kMaxPockets * kScanRows;

extern RailRecord g_RailRecords[kMaxCushionEdges];
extern std::int32_t g_RailRecordCount;
extern TablePolygon g_PocketPolygons[kMaxPockets];
extern PocketMask g_PocketMasks[kMaxPockets];
extern PocketSpan g_PocketSpans[kPocketSpanPool];

// Works out the bed pieces, rail records and pocket outlines from the
// cushion edges and pockets; once per geometry read when the textured
// renderer is chosen. False when the bed does not split into at most
// kMaxTablePolygons convex pieces of 3 to kMaxTablePolygonPoints points
// (nothing is drawn of such a table).
bool PrepareRailGeometry();
// The rail records, pocket outlines and pocket masks back to none, as the
// program starts them; the bed pieces go with ResetTableRenderer.
void ClearRailGeometry();
// Its steps. BuildTablePolygons answers the piece count, or -1 when the
// split does not fit.
std::int32_t BuildTablePolygons(std::int32_t start);
std::int32_t FindConcaveVertex(const TablePolygon& polygon);
bool PolygonHasVertexInside(const TablePolygon& outline, const TablePolygon& piece);
void BuildRailPolygons();
void FinishRailFace(RailFace& face);

// The pockets' holes in the cloth for the current view.
void BuildPocketMasks();
bool IsInPocketHole(std::int32_t x, std::int32_t y);

// The rail pass of the background: with coverageOnly 0 the rails are drawn
// into the background and the occluder mask is built; with 1 only the mask.
void DrawRails(std::uint8_t coverageOnly);
bool DrawRailFace(const RailFace& face, bool merge, std::uint8_t coverageOnly);
void DrawRailTopRow(const ScanEdge& left, const ScanEdge& right, std::int32_t y, std::uint16_t* rowAddress,
    std::uint8_t coverageOnly);
// Pocket masks and rail coverage for a view read from its image.
void RebuildOcclusion();

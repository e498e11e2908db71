#pragma once
// The lit table renderer: the background picture drawn from the table
// pictures when the textured renderer is off. Bed and floor are drawn in
// screen tiles whose four corners alone are cast onto their planes, the
// floor lit by the table's light; the walls of the rails come after, face by
// face in 8 x 8 cells, their outer edges blended over what lies below.

#include "game/core/vecmath.h"
#include "game/view/edgetable.h"

#include <cstdint>

struct BallTexture;

inline constexpr std::int32_t kBedCorner = 0;
inline constexpr std::int32_t kFloorCorner = 1;

// One tile's corners: (x0, y0), (x1, y0), (x0, y1), (x1, y1).
struct LitTileCorners {
    std::int32_t kind[4] = {};
    Vec3 bed[4] = {};
    Vec3 floor[4] = {};
    float light[4] = {};
};

// One wall face, c0..c3 around it.
struct WallQuad {
    Vec3 corners[4] = {};
    Vec3 normal{};
    Vec3 u{};
    Vec3 v{};
    std::uint8_t textured = 0;
    const BallTexture* texture = nullptr;
    float s = 0.0f; // extent along u
    float l = 0.0f; // extent along v
    float leftSlope = 0.0f;
    float rightSlope = 0.0f;
    // Edge k blends into what lies below: 0 is c0-c1, 1 c1-c2, 2 c3-c2, 3
    // c0-c3.
    std::uint8_t edgeFlags[4] = {};
};

struct WallRecord {
    WallQuad top;
    WallQuad drop;
    WallQuad slope;
    std::uint8_t topVisible = 0;
    std::uint8_t dropVisible = 0;
    std::uint8_t slopeVisible = 0;
};

inline constexpr std::int32_t kWallPlain = 0;
inline constexpr std::int32_t kWallSlope = 1;

// The wall faces' rows and columns of 8 x 8 cells.
extern EdgeTable g_LitCellTable;

// One tile (columns x0..x1 - 1, rows y0..y1 - 1) of the bed and floor;
// tiles across the bed's outline are split down to 4 x 1.
void DrawLitTile(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// The walls of the table, over bed and floor.
void DrawLitWalls();

// The steps, for the tests.
void ClassifyTileCorner(LitTileCorners& corners, int i, float sx, float sy);
void ShadeFloorPoints(LitTileCorners& corners);
void DrawLitBedTile(
    std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const LitTileCorners& c);
void DrawLitFloorTile(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, LitTileCorners& c);
void BuildWallRecord(WallRecord& record, const Vec3 points[8]);
// Answers whether any of the face turns toward the eye.
bool SetupWallQuad(WallQuad& quad, std::uint8_t mode);
void PrepareWallQuad(WallQuad& quad);
void CellsFromEdgeTable(const EdgeTable& pixels, EdgeTable& cells);
void DrawLitWallCell(const WallQuad& quad, std::int32_t kind, std::int32_t sx, std::int32_t sy);

#pragma once
// The table's shape: rack places, head string, cushions (corner edges for the
// renderers, an outline with cushion factors for the physics), pockets and
// view presets, read once per match from the game's "geometry.ini" or the
// table block of its "table.dat"; and the table map, the tabletop and rails
// pictures that tell the physics where the cloth and the rails are.

#include "game/core/balltexture.h"
#include "game/core/tablelimits.h"
#include "game/core/vecmath.h"

#include <cstddef>
#include <cstdint>

class RKFile;

// What TableMapAt answers.
inline constexpr std::int32_t kTableMapOff = -10;
inline constexpr std::int32_t kTableMapCloth = 0;
inline constexpr std::int32_t kTableMapRail = 1;

// The table pictures are 1024 x 1024; 12 pixels make one table unit.
inline constexpr int kTableMapSize = 1024;
// A table point (x, y) lies at texel (x * 12 + 512, y * 12 + 512) of the
// table pictures; the floor is the plane z = -30.
inline constexpr float kTableMapTexelsPerUnit = 12.0f;
inline constexpr float kTableMapCentre = 512.0f;
inline constexpr float kFloorPlaneZ = -30.0f;

struct ViewPreset {
    Vec3 m_eye;
    Vec3 m_target;
};

// The current table's camera presets, kept here for the camera to take.
struct TableViewPresets {
    std::uint32_t m_count;
    std::uint32_t m_secondCount; // not used here; the camera keeps it
    ViewPreset m_presets[kMaxViewPresets];
};

// A corner of the cushion polygon and the matching corner of the polygon
// moved inward.
struct CushionEdge {
    Vec2 m_inner;
    Vec2 m_corner;
};

// Start of a cushion segment: its nose stands 1.61 - factor above the cloth,
// and a ball leaving it keeps factor of its speed into the cushion.
struct CushionPoint {
    Vec2 m_position;
    float m_factor;
};

struct Pocket {
    Vec2 m_centre;
    float m_radius; // of the mouth
};

extern TableViewPresets g_TableViewPresets;
// Points A and B; the head string is the line through them.
extern Vec3 g_HeadString[2];
extern CushionEdge g_CushionEdges[kMaxCushionEdges];
extern std::int32_t g_CushionEdgeCount;
// A closed polyline: the last point repeats point 0.
extern CushionPoint g_CushionOutline[kMaxCushionPoints];
extern std::int32_t g_CushionPointCount;
extern Pocket g_Pockets[kMaxPockets];
extern std::int32_t g_PocketCount;
// The rack places are g_RackPositions of the ball table, filled here too.

// Where the current game's geometry comes from.
struct TableGeometrySource {
    const char* m_dataFolder; // the game's folder below "data"
    std::int32_t m_ballCount; // balls racked, cue ball included
    std::uint32_t m_textureCount; // texture names at the start of the block
    std::uint32_t m_tablePosition; // where the block starts in table.dat
};

// Reads the geometry into the globals: the text "geometry.ini" from the
// game's data folder on disk when it opens, else ReadTableGeometry. False
// (the globals emptied) for a damaged file; counts beyond the tables'
// limits, fewer than three presets, a preset looking straight down and a
// missing table.dat end the program with kTextFileMissing.
bool LoadTableGeometry(const TableGeometrySource& source);
// The binary form: the block of "table.dat", found through the volumes.
bool ReadTableGeometry(const TableGeometrySource& source);
// The block itself, read from the file's position on.
bool ReadTableGeometryBlock(RKFile& file, std::int32_t ballCount, std::uint32_t textureCount);
// The text form, size bytes of text (no terminator needed).
bool ParseTableGeometryText(const char* text, std::size_t size, std::int32_t ballCount);
// Empties every geometry global.
void ClearTableGeometry();

// Test seam for the fuzzers: when set, data the game refuses calls
// this instead of ending the program, and the read fails. Null restores.
using TableOverflowHandler = void (*)();
void SetTableOverflowHandlerForTest(TableOverflowHandler handler);

extern BallTexture g_TabletopTexture;
extern BallTexture g_RailsTexture;
// The floor under the table (512 texels wide, tiling); drawn, never read
// by the physics.
extern BallTexture g_FloorTexture;
inline constexpr std::uint32_t kFloorTextureWidth = 512;

// Loads the three table pictures of the current game; a picture of another
// size or depth than its readers address ends the program with kTextOutOfMemory.
void LoadTablePictures();
void FreeTablePictures();

// Off the table (kTableMapOff) outside the pictures or where both are black,
// a rail where the rails picture is not black, else the cloth. A picture
// that is not 1024 x 1024 with 24 bits per pixel counts as black.
std::int32_t TableMapAt(float x, float y);

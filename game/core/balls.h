#pragma once
// The ball table and the rack, and the game's one-time set-up at start.
// Every part of the game works on g_Balls directly; the layout of BallState
// is shared with the shot history's copies and network play's packets.

#include "game/core/tablelimits.h"
#include "game/core/vecmath.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kCueBall = 0;

// Kinds of ball, as racked here and as other games' host commands set them.
inline constexpr std::int32_t kBallKindCue = 0;
inline constexpr std::int32_t kBallKindSolid = 1;
inline constexpr std::int32_t kBallKindStriped = 2;
inline constexpr std::int32_t kBallKindGlow = 3;
inline constexpr std::int32_t kBallKindColourChange = 4;

// A screen rectangle of what was drawn for a ball: x0, y0, x1, y1.
struct BallBox {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;
};

struct RgbColour {
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
};

// One ball, in table units (radius 1.0, cloth at z = 0); speeds and spins
// per 8 ms logic frame.
struct BallState {
    std::uint8_t m_onTable; // in play on the table
    std::int32_t m_number; // 0..15, 0 the cue ball
    Vec3 m_position;
    Vec3 m_viewPosition; // relative to the eye: right, forward (depth), up
    Vec2 m_screenCentre;
    Vec3 m_velocity;
    Vec3 m_spin; // turns about its direction by its length each frame
    Mat3 m_orientation; // rows
    Mat3 m_viewMatrix; // view to ball, rewritten by every shader
    float m_screenRadius;
    float m_screenDiameter;
    std::int32_t m_texture; // index into the texture cache
    RgbColour m_whiteColour; // stripe band, cue ball
    RgbColour m_colour;
    BallBox m_glowBox;
    BallBox m_shadowBox;
    BallBox m_ballBox;
    std::int32_t m_visible;
    float m_flashTimer; // logic frames of white flash left
    std::int32_t m_pocket; // 1-based pocket that caught the ball, 0 none
    std::int32_t m_kind;
    std::int32_t m_colourIndex; // colour-change balls: 0..4
    std::uint32_t m_colourChangeTime; // game time in ms
    std::int32_t m_previousColourIndex;
    std::int32_t m_gameValues[2]; // other games' rules keep these
    std::int32_t m_driveFlag; // a kind-3 ball drives itself
    RgbColour m_glowColour;
    std::uint8_t m_glowOn;
    std::uint8_t m_glowRedraw;
    std::uint8_t m_droppedOut; // fell into a pocket
    std::uint8_t m_redraw; // drop this ball's cached pictures once
};

extern BallState g_Balls[kBallCount];

// Rack places, one per ball: 0 the cue ball's, 1 the foot spot. Filled by
// the table geometry.
extern Vec3 g_RackPositions[kBallCount];

// The default main colour of every ball, the cue ball's first.
extern RgbColour g_BallColours[kBallCount];

// The white parts of every ball, and the cue ball's main colour once racked.
inline constexpr RgbColour kBallWhite{244, 242, 240};

// The four player names: 19 characters and their zero each.
inline constexpr int kPlayerCount = 4;
inline constexpr std::size_t kPlayerNameSize = 20;
extern char g_PlayerNames[kPlayerCount][kPlayerNameSize];

// The 4 x 4 ordered dither scaled for the table renderers: by 1/24 and by
// 1/128.
inline constexpr int kBayerSize = 16;
extern float g_BayerDiv24[kBayerSize];
extern float g_BayerDiv128[kBayerSize];

// Puts ball i on its rack place, still but for a tiny random drift, with no
// spin and an upright orientation. On table, colours, kind and texture stay.
// An index outside 0..15 is ignored.
void ResetBall(int i);

// Every ball as the program starts: off the table, still, with its default
// looks (texture and colour by number, the white of the cue ball).
void ResetBallTable();

// Sets up a new rack of the current game on the same table.
void NewRack();

// The game's globals, once at start-up after the shot history exists: the
// random seed, the player names, the dither and math tables and the balls'
// default looks.
void InitGameGlobals();

// The sine of an angle in radians, from g_SinTable.
float FastSin(float angle);

// The balls the current game racks, cue ball included: the game's own count
// (kept within 0..16), 16 before the first match. Test seam: sets it instead (kept
// within 0..16); a negative count gives the game's back.
int RackBallCount();
void SetRackBallCountForTest(int count);

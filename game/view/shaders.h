#pragma once
// The ball shaders: every ball a lit, ray-cast sphere (game/view/sphere.h)
// painted by its kind, drawn straight into the back buffer or rendered into
// a sprite that caches a resting ball's picture. The fast shaders of a
// rolling ball paint only every second (shadeMask 1) or fourth (shadeMask
// 3) pixel of a column. inPocket clips a ball that dropped into a pocket to
// the pocket mouth. Each writes the ball's box and view matrix; a sprite
// renderer leaves its sprite placed at the box's corner.

#include "game/core/balls.h"
#include "game/core/vecmath.h"
#include "game/view/halo.h"
#include "game/view/shadows.h"

#include <cstdint>

class Camera;
class Sprite;

// The table's one point light. The shaders read its position; the table
// renderers light the bed and the floor by its intensity as well.
struct TableLight {
    Vec3 position;
    float intensity;
};
inline constexpr TableLight g_TableLight{{0.0f, 0.0f, 42.0f}, 2000.0f};

// The cue ball: ivory with two clusters of blue spots.
void DrawCueBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket);
void DrawCueBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask);
void RenderCueBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

// The ball that changes colour: for a second after a change the new colour
// sweeps over the old one, and the direct shader sets the glow that the
// ball pass draws as a halo.
void DrawColourChangeBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket);
void RenderColourChangeBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

// Solid balls: the body colour with a number disc at both ends of the
// number axis.
void DrawSolidBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket);
void DrawSolidBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask);
void RenderSolidBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

// Striped balls: a band of the ball's colour round a white body.
void DrawStripedBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket);
void DrawStripedBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask);
void RenderStripedBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

// The glowing ball: a moving pattern of light, brighter lit. The direct
// shader also sets the ball's glow colour and turns its glow on.
void DrawGlowBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket);
void RenderGlowBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

// The shot guide's ghost ball: target rings round the disc's centre, on a
// ball record of the guide's own (its box and view matrix go there).
void RenderGhostBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite);

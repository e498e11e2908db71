#pragma once
// The balls' soft shadows on the cloth from the table light. A shadow pixel
// is found by casting the pixel's viewing ray onto the cloth and testing
// whether the line from that cloth point to the light passes through the
// ball; a hexagon around the shadow, scanned through the shared edge table,
// limits the pixels tested.

#include "game/core/vecmath.h"

struct BallState;
class Camera;
class Sprite;

// Six outline directions 60 degrees apart: entry k holds cos(k * 60
// degrees) and -sin(k * 60 degrees). Filled once at start-up.
inline constexpr int kShadowDirections = 6;
extern float g_ShadowDirCos[kShadowDirections];
extern float g_ShadowDirNegSin[kShadowDirections];
void InitShadowDirections();

// Darkens the shadow's pixels in g_RenderTarget toward the shadow colour and
// records the shadow box. Nothing at all (the box kept) when light is less
// than 10 units above the ball; only the box for a ball above 21 units; a
// back buffer row that cannot be locked ends the drawing.
void DrawBallShadow(BallState& ball, const Camera& camera, const Vec3& light);
// The same shadow as one frame of alpha runs at the shadow box's top-left
// corner, in sprite, for any light. A shadow that leaves nothing on the
// screen, or a ball above 21 units, leaves the sprite as it was.
void RenderBallShadowSprite(BallState& ball, const Camera& camera, const Vec3& light, Sprite& sprite);

#pragma once
// Two drawing primitives for points of the table: a dotted line between two
// points that the ball hides where it stands in front, and a glowing dot
// added straight into the back buffer.

#include "game/core/balls.h"
#include "game/core/vecmath.h"

class Camera;
class Sprite;

// 101 dots from b to a, each the 3 x 3 dot sprite in (240, 240, 200),
// marked; leaves out dots below z -1 and dots behind the ball inside its
// disc. Leaves the text colour at the dots' colour.
void DrawAimDots(const BallState& ball, const Camera& camera, Vec3 a, Vec3 b, Sprite& dot);
// A dot of radius pixels (white core, soft rim) that only brightens, cut at
// the screen's edges, its box recorded for the next restore and present. A
// radius not above 0 draws nothing.
void DrawAimDot(const Camera& camera, Vec3 point, float radius, RgbColour colour);

#pragma once
// The ball pass and the full table redraw. Once a frame the ball pass
// projects the sixteen balls, draws their shadows and then the balls far to
// near into the back buffer, and records what it drew for the next restore
// and present. A resting ball is drawn from its cached picture and shadow,
// rendered once by the shaders; a moving one is shaded straight into the
// back buffer, more cheaply the faster it rolls.

#include "game/core/balls.h"
#include "game/core/vecmath.h"

class Camera;
class Sprite;

// Renders the whole background anew into the table buffer and the back
// buffer, for the next present to show whole; the balls are left to the
// ball pass that follows.
void RedrawBackground();
// The whole table drawn anew, the background and the balls on it. Nothing
// is presented: the frame's own present shows the whole screen, so that no
// frame shows the table without its balls.
void RedrawTable();
// Draws the sixteen balls and their shadows into the back buffer.
void RenderBalls();
// Marks the cached pictures of every ball and shadow out of date (they are
// drawn again before they are next used).
void InvalidateBallSprites();

// Shades one ball straight into the back buffer by its kind and speed.
void DrawBall(BallState& ball, const Camera& camera, const Vec3& light);
// Renders one ball's picture into the sprite by its kind; a colour-change
// ball still fading is drawn straight into the back buffer instead.
void RenderBallSprite(BallState& ball, const Camera& camera, const Vec3& light, Sprite& sprite);
// Makes the ball's orientation a rotation again (the identity when a row
// has worn away to nothing).
void ReorthonormalizeBall(BallState& ball);

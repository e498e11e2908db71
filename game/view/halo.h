#pragma once
// The soft ring of light around a glowing ball: added straight into the back
// buffer in the ball's glow colour, or rendered as an alpha sprite that the
// game screen keeps for its ball preview. The ring reaches 1.6 times the
// ball's screen radius; its inner part is left for the ball to cover.

#include "game/core/balls.h"

class Camera;
class Sprite;

// Adds the ring to g_RenderTarget in colour (channels saturate at 255).
// Writes the ball box, the glow box and the glow redraw; a ball off the
// screen gets a zero ball box and keeps its glow box, and a back buffer that
// cannot be locked gets nothing drawn and keeps the glow box too.
void DrawBallHalo(BallState& ball, const Camera& camera, const RgbColour& colour);
// The same ring as one frame of alpha runs placed at the ring's top-left
// corner, in sprite. Writes the ball box only; a ball off the screen leaves
// the sprite as it was.
void RenderBallHaloSprite(BallState& ball, const Camera& camera, Sprite& sprite);

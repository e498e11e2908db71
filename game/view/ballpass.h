#pragma once
// The ball pass and the full table redraw. The ball pass is a stand-in until
// the shaders land: nothing is drawn; its calls are only counted. The full
// redraw and the cached ball pictures' valid flags are real.

// Redraws the whole background and presents it.
void RedrawTable();
// Draws the sixteen balls and their shadows into the back buffer.
void RenderBalls();
// Marks the cached pictures of every ball and shadow out of date (they are
// drawn again before they are next used).
void InvalidateBallSprites();

// Test seam: the calls since the last reset.
struct BallPassCalls {
    int renderBalls = 0;
};
const BallPassCalls& BallPassCallsForTest();
void ResetBallPassCallsForTest();

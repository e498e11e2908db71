#pragma once
// The ball pass and the full table redraw. Stand-in until the table view
// lands: nothing is drawn; the calls are only counted. The cached ball
// pictures' valid flags are real.

// Redraws the whole background and presents it.
void RedrawTable();
// Draws the sixteen balls and their shadows into the back buffer.
void RenderBalls();
// Marks the cached pictures of every ball and shadow out of date (they are
// drawn again before they are next used).
void InvalidateBallSprites();

// Test seams: the calls since the last reset.
struct BallPassCalls {
    int redrawTable = 0;
    int renderBalls = 0;
};
const BallPassCalls& BallPassCallsForTest();
void ResetBallPassCallsForTest();

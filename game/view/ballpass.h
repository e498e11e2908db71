#pragma once
// The ball pass and the full table redraw. Stand-in until the table view
// lands: nothing is drawn; the calls are only counted.

// Redraws the whole background and presents it.
void RedrawTable();
// Draws the sixteen balls and their shadows into the back buffer.
void RenderBalls();

// Test seams: the calls since the last reset.
struct BallPassCalls {
    int redrawTable = 0;
    int renderBalls = 0;
};
const BallPassCalls& BallPassCallsForTest();
void ResetBallPassCallsForTest();

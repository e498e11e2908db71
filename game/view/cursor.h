#pragma once
// The software cursor and the mouse position. Stand-in until the cursor
// sprite lands: the position is read, the cursor is not drawn.

// The mouse in client coordinates of the main window, whole pixels.
struct MousePosition {
    float x = 0.0f;
    float y = 0.0f;
};
extern MousePosition g_MousePos;

// Refreshes g_MousePos from the pointer; unchanged without a main window.
void ReadMousePosition();
// Draws the cursor after everything else of a frame.
void DrawCursor();

// Test seam: the DrawCursor calls since the last reset.
int DrawCursorCallsForTest();
void ResetDrawCursorCallsForTest();

#pragma once
// The software cursor and the mouse position. Stand-in until the cursor
// sprite lands: the position is read and the system pointer shown or
// hidden, the game's own cursor is not drawn.

#include <cstdint>

class Sprite;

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
// The system's own pointer over the window: shown while a match loads and
// for boxes, hidden while the game draws its own. Only a change reaches the
// system.
void ShowSystemCursor(bool show);
// 1 while the system's pointer is shown; the game's own cursor is drawn
// while it is hidden.
extern bool g_SystemCursorShown;
extern bool g_SoftCursorOn;
// The first pocket (1..n, in the table's order) whose centre, seen on the
// cloth through the table view's camera, lies within 10 pixels of the mouse
// in x and in y; 0 for none or without a camera.
std::int32_t PocketUnderMouse();
// The cursor's picture, "cursor.kla", loaded by the display set-up.
extern Sprite g_CursorSprite;
// Lets go of the cursor's sprite at the end of a match.
void FreeCursorSprite();

// Test seam: the DrawCursor calls since the last reset.
int DrawCursorCallsForTest();
void ResetDrawCursorCallsForTest();

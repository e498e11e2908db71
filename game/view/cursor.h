#pragma once
// The software cursor and the mouse position. Over the window the game
// draws its own animated pointer into the back buffer like any sprite;
// outside it the system's pointer shows.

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
// The kind of pointer the play screen asks for: 0 arrow, 1 over a control,
// 2 over something that can be dragged, 3 while dragging.
extern std::uint16_t g_CursorShape;
// The game's pointer is shown (1 at start); the play screen hides it while
// the mouse rests.
extern std::uint8_t g_CursorVisible;

// The pointer's animation between kinds, kept across frames and matches.
struct CursorAnimation {
    std::uint16_t shown = 0; // the kind shown, 0..3
    std::uint8_t animating = 0;
    std::uint16_t transition = 0; // running, 1..6; 0 none
    std::uint16_t followUp = 0; // queued after it; 0 none
    std::uint32_t startTime = 0; // game time the change began, ms
    std::int32_t lastX = 0; // where and which frame it was last drawn
    std::int32_t lastY = 0;
    std::int32_t lastFrame = 0;
};
extern CursorAnimation g_CursorAnimation;

// Draws the cursor after everything else of a frame: runs the change to
// the asked kind, draws it under the mouse at 0.6 opacity while the game's
// pointer is on and visible, and hands the pointer to the system outside
// the client area (erasing the game's).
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

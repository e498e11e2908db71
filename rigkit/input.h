#pragma once
// Mouse and keyboard latching for the menu screens, and the mouse cursor.
// The window procedures feed every input message to RKInputFilter; once per
// frame RKInput::Update latches what came in, so the hotspots, buttons and
// screens all read the same snapshot during that frame. Positions are pixels
// of the buffer under the mouse.

#include "platform/types.h"

#include <cstdint>

class RKBuffer;

// Bits of the three mouse-button states.
inline constexpr std::uint32_t RKMB_DOWN = 0x1;
inline constexpr std::uint32_t RKMB_PRESSED = 0x2; // went down during the frame
inline constexpr std::uint32_t RKMB_DOUBLE = 0x4; // double-click during the frame
inline constexpr std::uint32_t RKMB_HELD = 0x8; // already down at the previous latch

// Bits of g_RKKeyFlags.
inline constexpr std::uint32_t RKKF_CONTROL = 0x1;
inline constexpr std::uint32_t RKKF_ALT = 0x2;
inline constexpr std::uint32_t RKKF_SHIFT = 0x4;
inline constexpr std::uint32_t RKKF_RIGHT_ALT = 0x8;
inline constexpr std::uint32_t RKKF_REPEAT = 0x10;

// A mouse move passed with this wParam is one the program made itself.
inline constexpr plat::WPARAM RK_SYNTHETIC_MOVE = 0x8000;

// Cursor ids of RKSetCursor.
inline constexpr int RKC_DEFAULT = 0;
inline constexpr int RKC_PENDING = -1;
inline constexpr int RKC_HIDDEN = -2;
inline constexpr int RKC_QUERY = -3;
inline constexpr int RKC_ARROW = -4;
inline constexpr int RKC_WAIT = -5;
inline constexpr int RKC_CUSTOM = -6;
// The priority that applies the winning request.
inline constexpr int RKC_APPLY = -1;

// The latched state of the current frame.
extern std::int32_t g_RKMouseX;
extern std::int32_t g_RKMouseY;
extern RKBuffer* g_RKMouseBuffer; // null: g_RKMouseX/Y are main-window client coordinates
extern std::uint32_t g_RKMouseButtons[3]; // left, right, middle
extern bool g_RKMouseClicked; // a mouse-button message came in during the frame
extern std::uint32_t g_RKMouseTime;
extern std::int32_t g_RKKeyCode; // the last key pressed during the frame; 0 none
extern std::int32_t g_RKKeyChar; // the character it produced; 0 none
extern std::uint32_t g_RKKeyFlags;

// Where the last mouse button went down or up, written as the message comes.
struct RKMousePoint {
    RKBuffer* buffer = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t time = 0;
};
extern RKMousePoint g_RKLastPress;

// The cursor: the request of this frame, and what was applied last.
struct RKCursorRequest {
    int id = 0;
    std::uint32_t priority = 0;
};
extern RKCursorRequest g_RKCursorRequest;
extern int g_RKCursorId;
extern std::uintptr_t g_RKCursorHandle; // 0: the window class cursor
extern std::uintptr_t g_RKCustomCursor;

void RKInputFilter(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

class RKBuffer;

class RKInput {
public:
    static void Update();
    // Drops pending keys and buttons (a screen starting ignores what was
    // typed or held before it).
    static void Reset();
    // A buffer is going away: every point measured on it becomes a
    // main-window or screen point without a buffer.
    static void ForgetBuffer(RKBuffer* buffer);
    // Clears every latched, pending and cursor value.
    static void ResetForTest();
};

// Moves the pointer to a screen point and reports it as a mouse move.
bool RKSetMousePos(int x, int y);
// Requests a cursor with a priority (the highest wins, the last among
// equals); priority -1 applies the winner. Answers 2 when the id is the
// pending (or, applying, the shown) one, 1 when outranked, 0 when the
// cursor does not exist; id -3 answers the shown id, -3 for the default.
int RKSetCursor(int id, int priority);
// Requests a cursor by handle; 0 for a null handle, 2 when it became the
// custom cursor, 1 when outranked.
int RKSetCursorHandle(std::uintptr_t handle, int priority);
// The id to hand back to RKSetCursor to restore the cursor shown now.
int RKShownCursor();

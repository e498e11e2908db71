#pragma once
// The mouse, key and activation bytes the main window procedure keeps for
// the play screen, the popups and the match.

#include "platform/types.h"

#include <cstdint>

// 1 from a left button press to its release.
extern std::uint8_t g_MouseLeftDown;
// 1 from a right button press to its release.
extern std::uint8_t g_MouseRightDown;
// Set by a left double click; the play screen clears it once it used it.
extern std::uint8_t g_MouseLeftDoubleClick;
// The program is the active application (the last WM_ACTIVATEAPP said so).
extern bool g_AppActive;

// Keys and mouse buttons by virtual-key code, as the main window procedure
// hears of them: held while down, and pressed from going down until the
// attract demo asks (it asks them all at once and clears the presses).
// Shift, Control and Alt are kept by side (VK_LSHIFT ...). The program's
// focus going elsewhere lets go of everything held.
inline constexpr std::uint8_t kKeyHeld = 0x1;
inline constexpr std::uint8_t kKeyPressed = 0x2;
extern std::uint8_t g_KeyStates[256];
// No key held or pressed, as when the main window is made.
void ResetKeyStates();

// Posted to the main window when the program becomes active again, so the
// tune that stopped meanwhile starts over.
inline constexpr plat::UINT kMsgRestartMusic = plat::WM_USER + 5;

// The network match's timer on the main window.
inline constexpr plat::WPARAM kNetTimerId = 10;

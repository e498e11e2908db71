#pragma once
// The screen of a match: full screen or a window.

// Leaves exclusive full screen for the desktop's own mode; false when there
// was nothing to leave or the switch was refused.
bool LeaveFullscreen();

// Whether the hardware display can be used; the preferences take the default
// of UseDirectDraw from it.
bool DirectDrawAvailable();

// Gives the main window the style of full screen (a bare window over the
// whole 800 x 600 screen, topmost) or of a window (caption, system menu,
// minimise box, centred).
void SetMainWindowStyle(bool fullscreen);

// The display of a match: the hardware one and the plain one are shut down
// at match end and at shutdown; the hardware display's library is released
// at program exit only.
void ShutdownDirectDraw();
// Sets up the display of a match: the surfaces, the present, the dirty
// spans and the player-name sprites; hides the system pointer. Stand-in
// until the display lands: only the pointer is hidden.
void SetupGameDisplay();
void ShutdownGdiDisplay();
void ReleaseDirectDraw();

// Switches between full screen and a window during a match, keeping the
// picture.
void SwitchDisplayMode();

// Test seams while the display is a stand-in: what DirectDrawAvailable
// answers, and how many times SwitchDisplayMode was called.
void SetDirectDrawAvailableForTest(bool available);
int SwitchDisplayModeCallsForTest();

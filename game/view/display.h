#pragma once
// The screen of a match: full screen or a window.

// Leaves exclusive full screen for the desktop's own mode; false when there
// was nothing to leave or the switch was refused.
bool LeaveFullscreen();

// Whether the hardware display can be used; the preferences take the default
// of UseDirectDraw from it.
bool DirectDrawAvailable();

// Switches between full screen and a window during a match, keeping the
// picture.
void SwitchDisplayMode();

// Test seams while the display is a stand-in: what DirectDrawAvailable
// answers, and how many times SwitchDisplayMode was called.
void SetDirectDrawAvailableForTest(bool available);
int SwitchDisplayModeCallsForTest();

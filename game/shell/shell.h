#pragma once
// What the rest of the game asks of the menu shell.

// Outside a match, toggles between full screen and a window and updates the
// preference Fullscreen and the menu's full-screen control.
void ApplyDisplayModeChange();

// Test seam while the shell is a stand-in: how many times
// ApplyDisplayModeChange was called.
int ApplyDisplayModeChangeCallsForTest();

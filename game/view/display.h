#pragma once
// The screen of a match: full screen or a window.

// Leaves exclusive full screen for the desktop's own mode; false when there
// was nothing to leave or the switch was refused.
bool LeaveFullscreen();

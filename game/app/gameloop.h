#pragma once
// The in-game loop.

#include "game/play/framerate.h"

#include <cstdint>

// Runs one match from its set-up to its tear-down; returns when the match is
// over (the application state left 0, or the quit message came).
void RunGameLoop();

// The drawn half of a loop iteration, from the restore of the dirty spans
// to the present; first: the match's first frame, which draws the whole
// table.
void DrawMatchFrame(bool first);

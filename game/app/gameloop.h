#pragma once
// The in-game loop.

#include "game/play/framerate.h"

#include <cstdint>

// Runs one match from its set-up to its tear-down; returns when the match is
// over (the application state left 0, or the quit message came).
void RunGameLoop();

#pragma once
// Whether a match is set up, and the catalogue game it plays.

#include "game/core/catalogue.h"

// Whether a match is set up: true from the end of its start to the start of
// its end.
extern bool g_InGame;

// The catalogue game of the match (kept after its end), null before the
// first.
extern const GameConfig* g_CurrentGame;

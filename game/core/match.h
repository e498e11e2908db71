#pragma once
// Match start and end. Stand-in until match start and end land: the start
// binds the selected game's rules plug-in, sets up the match record and
// racks the first rack; no volumes, textures, geometry, screen or cue are
// set up yet, and a game the catalogue lacks plays without rules.

#include "game/core/catalogue.h"

#include <functional>

// Whether a match is set up: true from the end of its start to the start of
// its end.
extern bool g_InGame;

// The catalogue game of the match, null outside one.
extern const GameConfig* g_CurrentGame;

// Sets up a match; tears down a half-built one first.
void StartGame();
// Tears the match down; does nothing when none is set up.
void EndGame();

// Test seam: called at the end of StartGame, standing in for whatever the
// set-up does that the caller must react to (an empty function: nothing).
void SetStartGameHookForTest(std::function<void()> hook);

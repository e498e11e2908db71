#pragma once
// Match start and end: everything a match needs, from the game's record to
// the game screen, built in a fixed order and taken down again.

#include "game/core/match.h"

#include <functional>

// Sets up the match of g_SelectedGameId: its volumes, opponents' names,
// tips, textures, geometry, record and rules, table pictures, cue, display,
// view, game screen and sounds; tears down a half-built one first. The first
// rack is racked by the match state machine (state 13). A game the
// catalogue lacks ends the program with kTextFileMissing.
void StartGame();
// Tears the match down; does nothing when none is set up.
void EndGame();

// Test seam: called at the end of StartGame, standing in for whatever the
// set-up does that the caller must react to (an empty function: nothing).
void SetStartGameHookForTest(std::function<void()> hook);

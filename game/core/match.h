#pragma once
// Match start and end. Stand-in until match start and end land: they only
// raise and lower g_InGame; no match is set up yet.

#include <functional>

// Whether a match is set up: true from the end of its start to the start of
// its end.
extern bool g_InGame;

// Sets up a match; tears down a half-built one first.
void StartGame();
// Tears the match down; does nothing when none is set up.
void EndGame();

// Test seam: called at the end of StartGame, standing in for whatever the
// set-up does that the caller must react to (an empty function: nothing).
void SetStartGameHookForTest(std::function<void()> hook);

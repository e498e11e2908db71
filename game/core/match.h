#pragma once
// Match start and end.

// Whether a match is set up: true from the end of its start to the start of
// its end.
extern bool g_InGame;

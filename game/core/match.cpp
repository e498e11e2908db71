#include "game/core/match.h"

// Only the flag for now: nothing starts a match until match start and end
// land, so it stays false outside tests.
bool g_InGame = false;

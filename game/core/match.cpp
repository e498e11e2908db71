/*
 * Defines the match globals, starting with no match and no game.
 */
#include "game/core/match.h"

bool g_InGame = false;
const GameConfig* g_CurrentGame = nullptr;

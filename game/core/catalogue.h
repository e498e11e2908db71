#pragma once
// The game catalogue: every pool game found in the volumes.

#include <cstdint>

// The long name of the catalogue game with that id, or null when no
// catalogue game has it.
const char* GetGameLongName(std::int32_t id);

// Test seam while the catalogue is a stand-in: gives the game id the long
// name answered for it (null takes it away again), and forgets them all.
void SetGameLongNameForTest(std::int32_t id, const char* longName);
void ClearGameLongNamesForTest();

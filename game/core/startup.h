#pragma once
// Start-up, the shell loop and shutdown.

#include <cstdint>

// The preference "Disconnect": read at start-up, written back at shutdown;
// what it means belongs to network play.
inline constexpr std::uint16_t kDefaultDisconnect = 2;
extern std::uint16_t g_Disconnect;

// The id of the game that the next match plays.
extern std::uint8_t g_SelectedGameId;

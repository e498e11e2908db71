#pragma once
// The ball table and the rack, and the game's one-time set-up at start.

#include <cstddef>

// The four player names: 19 characters and their zero each.
inline constexpr int kPlayerCount = 4;
inline constexpr std::size_t kPlayerNameSize = 20;
extern char g_PlayerNames[kPlayerCount][kPlayerNameSize];

// The 4 x 4 ordered dither scaled for the table renderers: by 1/24 and by
// 1/128.
inline constexpr int kBayerSize = 16;
extern float g_BayerDiv24[kBayerSize];
extern float g_BayerDiv128[kBayerSize];

// The game's globals, once at start-up after the shot history exists: the
// random seed, the player names, the dither and math tables.
void InitGameGlobals();

#include "game/core/startup.h"

// Only the globals for now: start-up and shutdown land later and will read
// and write them.
std::uint16_t g_Disconnect = kDefaultDisconnect;
std::uint8_t g_SelectedGameId = 0;

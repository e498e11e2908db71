#include "game/core/inputstate.h"

std::uint8_t g_MouseLeftDown = 0;
std::uint8_t g_MouseRightDown = 0;
std::uint8_t g_MouseLeftDoubleClick = 0;
bool g_AppActive = false;

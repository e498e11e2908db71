/*
 * Holds the shared input state, which begins with nothing pressed, no double click waiting and the
 * program inactive.
 */
#include "game/core/inputstate.h"

#include <algorithm>
#include <iterator>

std::uint8_t g_MouseLeftDown = 0;
std::uint8_t g_MouseRightDown = 0;
std::uint8_t g_MouseLeftDoubleClick = 0;
bool g_AppActive = false;
std::uint8_t g_KeyStates[256] = {};

void ResetKeyStates()
{
    std::fill(std::begin(g_KeyStates), std::end(g_KeyStates), std::uint8_t{0});
}

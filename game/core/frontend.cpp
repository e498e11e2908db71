/*
 * Holds the front end in use, starting with the do-nothing defaults.
 */
#include "game/core/frontend.h"

FrontEnd g_FrontEnd;

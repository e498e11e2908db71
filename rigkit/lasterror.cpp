/*
 * Holds the library's shared error code, which starts at RKERR_NONE.
 */
#include "rigkit/lasterror.h"

std::uint32_t g_RKLastError = RKERR_NONE;

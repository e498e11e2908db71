#pragma once
// The window procedure of the program's one main window.

#include "game/core/inputstate.h"
#include "platform/types.h"

// Registered as the main window's procedure. The menu shell sees every
// message first; whatever is not answered here goes on to the library's
// window procedure.
plat::LRESULT MainWndProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

#pragma once
// The application's hooks under the library's entry: AppMain brings the
// game up and runs the shell loop, AppShutdown is the one orderly way out,
// HandleAppCommand takes the menu commands (the game has none).

#include "rigkit/window.h"

// The library's hooks.
int AppMain();
[[noreturn]] void AppShutdown();
void HandleAppCommand(int command);

// The table view's part of the game's globals, right after InitGameGlobals:
// the camera (null when it cannot be made) and the two game fonts.
void InitTableView();

// The name under which one copy of the program runs, and its window class.
inline constexpr const char* kAppName = "Clackton";

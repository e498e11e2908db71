#pragma once
// The application's hooks under the library's entry: AppMain brings the
// game up and runs it, AppShutdown ends the process in order.

#include "rigkit/window.h"

// The name under which one copy of the program runs, and its window class.
inline constexpr const char* kAppName = "Clackton";

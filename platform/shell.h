#pragma once
// Handing a document to the desktop's program for it.

#include <string>

namespace plat {

// Starts the desktop opener (xdg-open) for a host path, without waiting for
// it. False, quietly, when no display is there or no opener can be started;
// what the opener itself makes of the path is not reported.
bool OpenWithDesktop(const std::string& hostPath);

} // namespace plat

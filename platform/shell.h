#pragma once
// Handing a document to the desktop's program for it.

#include <string>

namespace plat {

// Starts the desktop opener (xdg-open) for a host path. False, quietly,
// when no display is there, no opener can be started, or the opener ends
// within a moment with a failure (it found no program for the document);
// true once it ended well or is still at work after that moment.
bool OpenWithDesktop(const std::string& hostPath);

} // namespace plat

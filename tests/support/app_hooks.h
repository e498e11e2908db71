#pragma once
// The application hooks the library calls, as a test double: suites that
// link the library without the game record what reached them.

#include <vector>

namespace testsupport {

// Commands that reached HandleAppCommand, oldest first.
std::vector<int>& AppCommands();

} // namespace testsupport

/*
 * Stands in for the application side of the library's hooks: commands are recorded in a list, and
 * shutdown exits with g_RKExitCode.
 */
#include "tests/support/app_hooks.h"

#include "rigkit/window.h"

#include <cstdlib>

namespace testsupport {

std::vector<int>& AppCommands()
{
    static std::vector<int> commands;
    return commands;
}

} // namespace testsupport

int AppMain()
{
    return 0;
}

void AppShutdown()
{
    std::exit(g_RKExitCode);
}

void HandleAppCommand(int command)
{
    testsupport::AppCommands().push_back(command);
}

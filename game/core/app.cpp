// Until the full start-up sequence lands, the program opens its main window
// and pumps its messages until the window is closed.
#include "game/core/app.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kMainWindowStyle = 0x00CA0000; // caption, system menu, minimise box
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPumpSliceMs = -50;

} // namespace

int AppMain()
{
    if (RKWindow::CheckPrevInstance(kAppName))
        return 1;
    // The title comes from the language table once texts are loaded.
    if (!RKWindow::CreateParent(
            kAppName, nullptr, kMainWindowStyle, RK_CENTRE, RK_CENTRE, kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "clackton: the main window could not be created\n");
        g_RKExitCode = 1;
        return 0;
    }
    while (RKPumpMessages(kPumpSliceMs, true)) { }
    return 0;
}

void AppShutdown()
{
    // Reached from several ways out; the second call only ends the process.
    static bool shuttingDown = false;
    if (!shuttingDown) {
        shuttingDown = true;
        if (g_RKMainWindow)
            RKWindow::Destroy(g_RKMainWindow);
    }
    std::exit(g_RKExitCode);
}

void HandleAppCommand(int)
{
}

#include "game/core/startup.h"

std::int32_t g_AppState = kAppStateMainMenu;
std::uint16_t g_Disconnect = kDefaultDisconnect;
std::uint8_t g_SelectedGameId = 0;

namespace {

std::vector<std::string>& Trace()
{
    // Built on first use and never destroyed: steps are noted from static
    // constructors and read by exit handlers.
    static auto* trace = new std::vector<std::string>;
    return *trace;
}

void (*s_traceListener)(const char*) = nullptr;

} // namespace

void TraceStartup(const char* step)
{
    if (!step)
        return;
    Trace().emplace_back(step);
    if (s_traceListener)
        s_traceListener(step);
}

const std::vector<std::string>& StartupTraceForTest()
{
    return Trace();
}

void SetStartupTraceListenerForTest(void (*listener)(const char* step))
{
    s_traceListener = listener;
}

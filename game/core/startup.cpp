#include "game/core/startup.h"

#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "platform/path.h"
#include "rigkit/volume.h"

#include <cstdio>
#include <set>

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

struct LocatedMount {
    RKMountResult result;
    // Where the volume was looked for, as the player's system names it.
    std::string place;
};

LocatedMount MountLocated(const char* name, std::uint32_t priority)
{
    char path[kGamePathSize] = {};
    LocateVolume(path, sizeof path, name, nullptr);
    std::string place = plat::ToHostPath(path);
    if (place.empty())
        place = name;
    return {RKMountVolumeChecked(path, priority), place};
}

const char* Problem(RKMountResult result)
{
    return result == RKMountResult::Missing ? "missing" : "damaged";
}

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

bool MountNeededVolume(const char* name, std::uint32_t priority)
{
    const LocatedMount m = MountLocated(name, priority);
    if (m.result == RKMountResult::Mounted)
        return true;
    // The text tables may be the very thing missing: the words are ours.
    WarningBox(
        1, "The data volume %s is %s: the game will lack what it holds.", m.place.c_str(), Problem(m.result));
    AcceptDamagedData();
    return false;
}

bool MountOptionalVolume(const char* name, std::uint32_t priority, const char* without)
{
    const LocatedMount m = MountLocated(name, priority);
    if (m.result == RKMountResult::Mounted)
        return true;
    static std::set<std::string> s_told;
    if (s_told.insert(m.place).second) {
        std::fprintf(stderr, "clackton: warning: the data volume %s is %s: the game runs without %s\n",
            m.place.c_str(), Problem(m.result), without);
    }
    return false;
}

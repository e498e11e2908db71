#include "game/core/catalogue.h"

#include "game/core/startup.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/rkstring.h"
#include "rigkit/window.h"

#include <cstring>
#include <map>
#include <string>

char g_CDRoot[kGamePathSize] = "D:";

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Quenbury\\Zestra Clackton";
constexpr const char* kCDPathValue = "CDPath";
constexpr const char* kCDFolder = "\\Clackton";
constexpr const char* kVolumesFolder = "volumes";

// The one game the stand-in catalogue knows, and the file that shows it is
// installed.
constexpr GameConfig kEightBallGame{1, 4001, 16, "stripesolid", "stripesolid", "Stripesolid"};
constexpr const char* kEightBallPlugin = "Stripesolid.so";
constexpr const char* kPluginFolder = "gamelogic";
bool s_eightBallListed = false;

// Names a test gave; the catalogue itself is empty until it is built from
// the game volumes.
std::map<std::int32_t, std::string>& TestNames()
{
    static std::map<std::int32_t, std::string> names;
    return names;
}

bool Opens(const char* path)
{
    return plat::File::Open(path, "rb") != nullptr;
}

} // namespace

void ReadCDPath()
{
    plat::HKEY key{};
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kInstallKey, &key) != plat::ERROR_SUCCESS)
        return;
    char value[kGamePathSize] = {};
    plat::DWORD type = plat::REG_NONE;
    plat::DWORD size = sizeof value;
    // A value that does not fit is not read at all: a cut folder name would
    // point somewhere else.
    const bool read = plat::RegQueryValueEx(key, kCDPathValue, &type, value, &size) == plat::ERROR_SUCCESS
        && type == plat::REG_SZ;
    plat::RegCloseKey(key);
    if (!read)
        return;
    value[sizeof value - 1] = 0;
    // On this system the setting names the host folder that holds the CD's
    // files: that folder becomes the CD drive, and the root is the drive.
    if (value[0] == '/') {
        plat::SetCdDrive(plat::CdDriveLetter(), value);
        const char drive[3] = {plat::CdDriveLetter(), ':', 0};
        std::memcpy(value, drive, sizeof drive);
    }
    std::size_t length = std::strlen(value);
    if (length > 1 && value[length - 1] == '\\')
        value[--length] = 0;
    // The root keeps its room; a folder too long for it leaves the default.
    if (length + std::strlen(kCDFolder) >= sizeof g_CDRoot)
        return;
    std::memcpy(g_CDRoot, value, length);
    std::memcpy(g_CDRoot + length, kCDFolder, std::strlen(kCDFolder) + 1);
}

bool BuildPath(char* out, std::size_t outSize, const char* root, const char* sub, const char* name)
{
    if (!out || outSize == 0)
        return false;
    std::string path = root ? root : "";
    path += '\\';
    if (sub && *sub) {
        path += sub;
        path += '\\';
    }
    if (name)
        path += name;
    if (path.size() >= outSize) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

int LocateFile(char* out, std::size_t outSize, const char* name, const char* sub)
{
    if (BuildPath(out, outSize, g_RKProgramDir, sub, name) && Opens(out))
        return 0;
    char cdPath[kGamePathSize];
    if (BuildPath(cdPath, sizeof cdPath, g_CDRoot, sub, name) && std::strlen(cdPath) < outSize
        && Opens(cdPath)) {
        std::memcpy(out, cdPath, std::strlen(cdPath) + 1);
        return 1;
    }
    BuildPath(out, outSize, g_RKProgramDir, sub, name);
    return 0;
}

int LocateVolume(char* out, std::size_t outSize, const char* name, const char* sub)
{
    std::string folder = kVolumesFolder;
    if (sub && *sub) {
        folder += '\\';
        folder += sub;
    }
    return LocateFile(out, outSize, name, folder.c_str());
}

// A stand-in until the catalogue lands: no game volume is read; the
// eight-ball game is listed when its rules plug-in is installed.
void LoadGameCatalogue()
{
    static bool s_loaded = false;
    if (s_loaded)
        return;
    s_loaded = true;
    TraceStartup("LoadGameCatalogue");
    char path[kGamePathSize];
    LocateFile(path, sizeof path, kEightBallPlugin, kPluginFolder);
    s_eightBallListed = Opens(path);
}

const GameConfig* FindGame(std::int32_t id)
{
    return s_eightBallListed && id == kEightBallGame.GameID ? &kEightBallGame : nullptr;
}

// A stand-in until the catalogue lands: only the eight-ball game, when
// listed, has a folder.
std::int32_t FindGameByName(const char* name)
{
    std::string step = "FindGameByName ";
    step += name ? name : "";
    TraceStartup(step.c_str());
    if (s_eightBallListed && name && RKStrICmp(name, kEightBallGame.folder) == 0)
        return kEightBallGame.GameID;
    return 0;
}

// A stand-in until the catalogue lands: no game is ever copied from the CD.
void DeleteCachedGameVolume()
{
    TraceStartup("DeleteCachedGameVolume");
}

// A stand-in until the catalogue lands: there are no records to free.
void FreeGameCatalogue()
{
    TraceStartup("FreeGameCatalogue");
}

// A stand-in until the catalogue lands: with no games found, no id has a
// long name, except those a test set.
const char* GetGameLongName(std::int32_t id)
{
    const auto it = TestNames().find(id);
    if (it != TestNames().end())
        return it->second.c_str();
    const GameConfig* game = FindGame(id);
    return game ? game->LongName : nullptr;
}

void SetGameLongNameForTest(std::int32_t id, const char* longName)
{
    if (longName)
        TestNames()[id] = longName;
    else
        TestNames().erase(id);
}

void ClearGameLongNamesForTest()
{
    TestNames().clear();
}

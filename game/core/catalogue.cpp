/*
 * Keeps the linked list of known games, answers lookups on it, and mounts the volumes of the game
 * to be played. LoadGameCatalogue passes volume names to AddGame, which mounts each volume only
 * while LoadGameConfig reads its settings and links a record at the head of the list.
 * MountGameVolumes may first copy a volume found only on the CD to disk; the id and path of that
 * copy are shared with the code that later deletes it. ReadCDPath has to run before the catalogue
 * is loaded if a configured CD folder is to be searched. FreeGameCatalogue empties the list and
 * allows a new load.
 */
#include "game/core/catalogue.h"

#include "game/core/errorbox.h"
#include "game/core/frontend.h"
#include "game/core/logicdll.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/anim.h"
#include "rigkit/bitmap.h"
#include "rigkit/dirlist.h"
#include "rigkit/file.h"
#include "rigkit/input.h"
#include "rigkit/rkstring.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The list owns its records: they are linked through next and deleted in FreeGameCatalogue.
GameConfig* g_GameCatalogue = nullptr;
std::int32_t g_GameTypeCounts[kGameTypeCount] = {};
// Shared by the records that have no picture of their own, so it must outlive them and be released
// once.
RKAnim* g_DefaultGameAnim = nullptr;
// Saved as a preference so that a copy left by an earlier run can still be deleted; 0 means no
// copy is remembered.
std::int32_t g_CachedGameId = 0;
bool g_CatalogueFromGamesIni = false;
bool g_CatalogueLoaded = false;
// Holds no trailing backslash, because BuildPath puts one after the root.
char g_CDRoot[kGamePathSize] = "D:";

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Quenbury\\Zestra Clackton";
constexpr const char* kCDPathValue = "CDPath";
constexpr const char* kCDFolder = "\\Clackton";
constexpr const char* kVolumesFolder = "volumes";
constexpr const char* kGamesSub = "games";
constexpr const char* kGamesFolder = "volumes\\games";
constexpr const char* kDataFolder = "data";
constexpr const char* kMountDataFolder = "Data\\";
constexpr const char* kVolumeExtension = ".rkv";
// Must stay equal to the length of kVolumeExtension without its zero: it sizes the file name
// buffers and cuts the extension off volume names.
constexpr std::size_t kVolumeExtensionLength = 4;
constexpr const char* kAnimExtension = ".rka";
constexpr const char* kDefaultAnimFile = "generic.rka";
constexpr const char* kGamesIni = "Games.ini";
constexpr const char* kGamesSection = "Games";
constexpr const char* kConfigIni = "config.ini";
constexpr const char* kConfigSection = "config";
constexpr const char* kTextureSection = "TextureCache";
constexpr const char* kTableDat = "table.dat";
constexpr const char* kGameCacheKey = "GameCache";
constexpr const char* kDefaultGameName = "stripesolid";
constexpr const char* kDefaultPlayers = "1,1,1,1";
constexpr const char* kUserFolder = "clackton";
constexpr std::int32_t kDefaultNumBalls = 16;
// A Games.ini count beyond any real list is a damaged file, not a reason to
// read keys for hours.
constexpr int kMaxGamesIniCount = 4096;
constexpr int kWaitCursor = -5;
constexpr int kApplyCursorNow = -1;
constexpr std::uint32_t kAnimOnDemand = 1;
constexpr std::uint32_t kCopyFailedText = 6043;
// Matches the 9/10 factor in CopyGameVolume, so the copy never reports more than this share of the
// loading bar.
constexpr std::int32_t kCopyDoneProgress = 90;

// Where the copy of the cached game went, when this run made it.
std::string s_cachedPath;
std::function<void(std::int32_t)> s_progressHook;
// A negative limit lets CopyGameVolume write everything; 0 or more caps the bytes it may write.
std::int64_t s_writeLimit = -1;

bool Opens(const char* path)
{
    // The opened file is a temporary, so it is closed again before the function returns.
    return path && path[0] && plat::File::Open(path, "rb") != nullptr;
}

template <std::size_t N> void CopyField(char (&field)[N], const char* text)
{
    // N comes from the array itself, so the bound follows the field's declared size; a null text
    // gives an empty field.
    RKStrCopyBounded(field, static_cast<std::uint32_t>(N), text ? text : "");
}

// A name that stays inside the folder it is looked up in.
bool IsPlainName(const char* name)
{
    return name && name[0] && !std::strpbrk(name, "\\/:");
}

// A volume's file name whose base fits a record's folder.
bool IsGameVolumeName(const char* name)
{
    if (!IsPlainName(name))
        return false;
    const std::size_t length = std::strlen(name);
    // The first test is strict so that a bare extension of 4 characters is refused and AddGame has
    // at least one character left for the base name.
    return length > kVolumeExtensionLength && length - kVolumeExtensionLength <= kGameFolderNameMax;
}

bool VolumeFileName(char (&out)[kGameFolderSize + kVolumeExtensionLength], const char* folder)
{
    // snprintf answers the length the whole text needs, so a result as large as the buffer means
    // the name was cut.
    const int written = std::snprintf(out, sizeof out, "%s%s", folder, kVolumeExtension);
    return written > 0 && static_cast<std::size_t>(written) < sizeof out;
}

void ReleaseAnim(RKAnim* anim)
{
    // Records without their own picture point at the default one; freeing it with a record would
    // leave the others with a dead pointer.
    if (!anim || anim == g_DefaultGameAnim)
        return;
    anim->Unload(kRKAnimAllFrames);
    anim->Delete();
}

void ReportProgress(std::int32_t percent)
{
    g_FrontEnd.SetLoadingProgress(percent);
    if (s_progressHook)
        s_progressHook(percent);
}

bool SameFile(const char* a, const char* b)
{
    // The host paths are compared because the CD drive can be mapped onto a host folder, where two
    // different program paths may name one file. A path that converts to nothing matches no file.
    const std::string hostA = plat::ToHostPath(a);
    return !hostA.empty() && hostA == plat::ToHostPath(b);
}

// The per-user data folder in the program's path form, made when missing
// and asked to; empty when there is none.
std::string UserDataFolder(bool make)
{
    std::string host;
    // Only absolute values are taken. XDG_DATA_HOME comes first, then .local/share below HOME, so
    // HOME=/home/u gives /home/u/.local/share with the program's own folder below it.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        host = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        host = std::string(home) + "/.local";
        if (make)
            plat::CreateFolder(plat::ToDosPath(host));
        host += "/share";
    } else {
        return {};
    }
    std::string folder = plat::ToDosPath(host);
    if (make)
        plat::CreateFolder(folder);
    folder += '\\';
    folder += kUserFolder;
    if (make)
        plat::CreateFolder(folder);
    // The results of the creation calls are ignored, so this check on disk decides whether the
    // folder can be used.
    return plat::FolderExists(folder) ? folder : std::string();
}

// Whether a file can be made at path (nothing is left there).
bool CanCreate(const char* path)
{
    // Opening with "wb" empties a file that is already there, and the delete below removes it, so
    // pass only a path with nothing to keep. MountGameVolumes gets here only after the volume
    // failed to open in the program's folder.
    std::unique_ptr<plat::File> probe = plat::File::Open(path, "wb");
    if (!probe)
        return false;
    probe->Close();
    plat::DeleteFile(path);
    return true;
}

void ForgetCachedGame()
{
    // Id, path and preference are cleared together; a preference left behind would make the next
    // run look for a copy that is gone.
    g_CachedGameId = 0;
    s_cachedPath.clear();
    WritePrefInt(kGameCacheKey, 0);
}

// The cached game's copy goes once the CD holds the volume again: only then
// is the copy surely a copy. A cached id no catalogue game has is only
// forgotten.
void DropCachedCopy()
{
    if (g_CachedGameId == 0)
        return;
    const GameConfig* game = FindGame(g_CachedGameId);
    if (!game) {
        ForgetCachedGame();
        return;
    }
    char file[kGameFolderSize + kVolumeExtensionLength];
    char onCd[kGamePathSize];
    // With the CD absent the function leaves the id in place, so the copy stays usable and a later
    // call can try again.
    if (!VolumeFileName(file, game->folder) || !BuildPath(onCd, sizeof onCd, g_CDRoot, kGamesFolder, file)
        || !Opens(onCd))
        return;
    // s_cachedPath is empty after a restart, so both folders that CacheDestination can choose are
    // tried as well.
    std::vector<std::string> copies;
    char onDisk[kGamePathSize];
    if (BuildPath(onDisk, sizeof onDisk, g_RKProgramDir, kGamesFolder, file))
        copies.emplace_back(onDisk);
    if (const std::string user = UserDataFolder(false); !user.empty())
        copies.push_back(user + '\\' + file);
    if (!s_cachedPath.empty())
        copies.push_back(s_cachedPath);
    for (const std::string& copy : copies) {
        // When the CD root and the program's folder map to the same host folder, this path is the
        // CD's own file and has to stay.
        if (!SameFile(copy.c_str(), onCd))
            plat::DeleteFile(copy);
    }
    ForgetCachedGame();
}

// Where the copy of a CD-only game goes: beside the installed games when the
// program's folder takes new files, else the per-user data folder.
std::string CacheDestination(const char* file)
{
    char path[kGamePathSize];
    if (BuildPath(path, sizeof path, g_RKProgramDir, kGamesFolder, file) && CanCreate(path))
        return path;
    // Without a usable user folder the program path is returned all the same, which leaves it to
    // CopyGameVolume to report the failure.
    const std::string user = UserDataFolder(true);
    if (user.empty())
        return path;
    return user + '\\' + file;
}

std::int32_t ReadI32(RKFile& file, bool& ok)
{
    std::uint8_t b[4] = {};
    if (file.Read(b, sizeof b) != sizeof b) {
        // ok is only ever set to false, so a caller can read several numbers in a row and test it
        // once at the end.
        ok = false;
        return 0;
    }
    // The lowest byte comes first in the file, whatever the byte order of the machine: bytes 16,
    // 0, 0, 0 give 16.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8
        | static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// A string of at most N bytes with its zero; one that the file ends inside
// is damaged, one that fills its field is cut to keep its zero.
template <std::size_t N> bool ReadField(RKFile& file, char (&field)[N])
{
    std::memset(field, 0, N);
    const std::uint32_t used = file.ReadString(field, static_cast<std::uint32_t>(N));
    // If the file ends after "abc", used is 3 and field[2] is 'c', not a zero, so the read fails.
    // Testing for 0 first keeps the index from going below the field.
    if (used < N && (used == 0 || field[used - 1] != '\0'))
        return false;
    field[N - 1] = '\0';
    return true;
}

std::int32_t PlayersMask(const char* text)
{
    long players[4] = {};
    std::sscanf(text, "%ld,%ld,%ld,%ld", &players[0], &players[1], &players[2], &players[3]);
    std::int32_t mask = 0;
    for (int n = 0; n < 4; ++n) {
        // Entry n sets bit n + 1 and bit 0 stays clear: "1,1,1,1" gives 2 + 4 + 8 + 16 = 30, and
        // "1,0,1,0" gives 10. Entries missing from the text stay 0.
        if (players[n] != 0)
            mask |= 2 << n;
    }
    return mask;
}

void ReadConfigIni(GameConfig& record, const char* path)
{
    record.GameID = ReadPrefInt("GameID", 0, kConfigSection, path);
    record.theme = ReadPrefInt("theme", kDefaultTheme, kConfigSection, path);
    record.NumBalls = ReadPrefInt("NumBalls", kDefaultNumBalls, kConfigSection, path);
    record.GameType = ReadPrefInt("GameType", 0, kConfigSection, path);
    record.textureCount = ReadPrefInt("Count", 0, kTextureSection, path);
    record.playersMask = PlayersMask(ReadPrefString("players", kDefaultPlayers, kConfigSection, path));
    record.CueStick = ReadPrefInt("CueStick", 0, kConfigSection, path);
    // The file carries no version of its own, so the current one is filled in and the version
    // check in LoadGameConfig passes.
    record.version = kGameConfigVersion;
    CopyField(record.LongName, ReadPrefString("LongName", kDefaultGameName, kConfigSection, path));
    CopyField(record.Dllname, ReadPrefString("Dllname", kDefaultGameName, kConfigSection, path));
}

// The geometry and texture readers seek table.dat past its header whichever
// file configured the game, so the position is found even with a config.ini.
std::int32_t TablePositionFromHeader()
{
    RKFile file;
    if (!file.Open(kTableDat, "rb"))
        return 0;
    // The header goes into a scratch record so that it does not overwrite the values just read
    // from config.ini.
    GameConfig scratch;
    return ReadTableDatHeader(file, scratch) ? scratch.tablePosition : 0;
}

bool MountLocatedVolume(const char* folder, std::uint32_t priority)
{
    char file[kGameFolderSize + kVolumeExtensionLength];
    char path[kGamePathSize];
    if (!VolumeFileName(file, folder))
        return false;
    LocateVolume(path, sizeof path, file, kGamesSub);
    return RKVolume::Mount(path, priority);
}

void MountDataFolder(const char* sub, std::uint32_t priority)
{
    std::string folder = kMountDataFolder;
    folder += sub;
    RKMountVolume(folder.c_str(), priority);
}

// Whether a game with an id was read from a volume of that folder already.
bool HasFolder(const char* folder)
{
    for (const GameConfig* game = g_GameCatalogue; game; game = game->next) {
        if (game->GameID != 0 && RKStrICmp(game->folder, folder) == 0)
            return true;
    }
    return false;
}

// The volumes of one folder of games, added from the last name to the first
// so that the catalogue shows them in listing order.
void AddGamesOf(const char* root)
{
    char folder[kGamePathSize];
    if (!BuildPath(folder, sizeof folder, root, nullptr, kGamesFolder))
        return;
    // The names are copied into own strings so that the listing can be cleared before any game is
    // loaded.
    std::vector<std::string> names;
    if (const char** listing = RKNameTable::ListDirectory(folder, "*.rkv", 0)) {
        for (const char** name = listing; *name; ++name)
            names.emplace_back(*name);
    }
    RKNameTable::ClearDirectory();
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        AddGame(name->c_str());
}

} // namespace

// Sets g_CDRoot from the user's registry setting. On each early return the root keeps its previous
// value, so a missing or unusable setting does no more than leave the default in force.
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
    // A registry string may be stored without its zero. The cleared buffer ends a shorter one;
    // this line ends one that fills the buffer.
    value[sizeof value - 1] = 0;
    // On this system the setting names the host folder that holds the CD's
    // files: that folder becomes the CD drive, and the root is the drive.
    if (value[0] == '/') {
        plat::SetCdDrive(plat::CdDriveLetter(), value);
        const char drive[3] = {plat::CdDriveLetter(), ':', 0};
        std::memcpy(value, drive, sizeof drive);
    }
    // A trailing backslash is dropped because kCDFolder begins with one: "E:\" is cut to "E:" and
    // becomes "E:\Clackton".
    std::size_t length = std::strlen(value);
    if (length > 1 && value[length - 1] == '\\')
        value[--length] = 0;
    // The root keeps its room; a folder too long for it leaves the default.
    if (length + std::strlen(kCDFolder) >= sizeof g_CDRoot)
        return;
    std::memcpy(g_CDRoot, value, length);
    std::memcpy(g_CDRoot + length, kCDFolder, std::strlen(kCDFolder) + 1);
}

// Joins root, sub and name with backslashes. A null or empty sub is left out together with its
// separator, and a null name leaves the path ending in a backslash. A result that does not fit
// gives an empty string and false, never a cut path.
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

bool BuildDataPath(char* out, std::size_t outSize, const char* sub, const char* name)
{
    std::string root = g_RKProgramDir;
    root += '\\';
    root += kDataFolder;
    return BuildPath(out, outSize, root.c_str(), sub, name);
}

// Answers 0 for the program's folder and 1 for the CD; the program's folder wins when both hold
// the file. When neither does, the answer is still 0 with the program path, so 0 does not prove
// that the file exists.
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

void LoadGameCatalogue()
{
    if (g_CatalogueLoaded)
        return;
    TraceStartup("LoadGameCatalogue");
    if (!g_DefaultGameAnim) {
        // The default picture is shown rarely: its bitmaps are read when drawn.
        const std::uint32_t flags = RKBitmapTable::SetAnimFlags(kAnimOnDemand);
        g_DefaultGameAnim = RKAnim::Load(kDefaultAnimFile);
        // The flags are put back at once, so reading bitmaps on demand applies to this one load
        // and not to the games' own pictures.
        RKBitmapTable::SetAnimFlags(flags);
    }
    // Applying answers 2, not the cursor it replaced: ask first.
    const int cursor = RKShownCursor();
    RKSetCursor(kWaitCursor, kApplyCursorNow);

    char ini[kGamePathSize];
    if (BuildPath(ini, sizeof ini, g_RKProgramDir, nullptr, kGamesIni)) {
        int count = ReadPrefInt("Count", 0, kGamesSection, ini);
        if (count > kMaxGamesIniCount)
            count = kMaxGamesIniCount;
        // Counting down makes Game1 the last one linked and so the first of these in the list. A
        // count of 0 or less skips the loop.
        for (int i = count; i >= 1; --i) {
            char key[16];
            std::snprintf(key, sizeof key, "Game%d", i);
            // The text lives in a buffer that the game's own reads reuse.
            char name[kGamePathSize];
            CopyField(name, ReadPrefString(key, "", kGamesSection, ini));
            AddGame(name);
        }
        // The count in the file decides, not how many of its games could be loaded. Once set,
        // MountGameVolumes makes no copies from the CD.
        if (count >= 1)
            g_CatalogueFromGamesIni = true;
    }
    // The program's folder goes before the CD, and AddGame skips a folder it already has, so a
    // volume present in both places is normally listed once.
    AddGamesOf(g_RKProgramDir);
    AddGamesOf(g_CDRoot);

    // This has to follow the loading of the games: DropCachedCopy looks the id up in the list, and
    // with an empty list it would forget the id and leave the copy on disk.
    g_CachedGameId = ReadPrefInt(kGameCacheKey, 0);
    DropCachedCopy();

    RKSetCursor(cursor, kApplyCursorNow);
    g_CatalogueLoaded = true;
}

bool AddGame(const char* volumeName)
{
    if (!IsGameVolumeName(volumeName))
        return false;
    char path[kGamePathSize];
    LocateVolume(path, sizeof path, volumeName, kGamesSub);
    // table.dat is opened by its bare name, so the volume must be mounted before LoadGameConfig
    // runs. The unmount at the end is reached on success and on failure, and leaves the priority
    // free for the next volume.
    RKVolume::Mount(path, kCatalogueReadPriority);

    char base[kGameFolderNameMax + 1] = {};
    std::memcpy(base, volumeName, std::strlen(volumeName) - kVolumeExtensionLength);
    bool added = false;
    if (!HasFolder(base)) {
        // On success the list owns the record. On failure it was never linked, so it is deleted
        // here.
        auto* record = new GameConfig;
        added = LoadGameConfig(record, base);
        if (added) {
            // The type comes from a file and is used as an index. A game with a type outside the
            // table stays in the list but is not counted.
            if (record->GameType >= 0 && record->GameType < kGameTypeCount)
                ++g_GameTypeCounts[record->GameType];
        } else {
            ReleaseAnim(record->anim);
            delete record;
        }
    }
    RKVolume::Unmount(kCatalogueReadPriority);
    return added;
}

// Reads eight 32-bit numbers, then three strings, in the fixed order of the file. On false the
// record may be partly filled and must not be used.
bool ReadTableDatHeader(RKFile& file, GameConfig& record)
{
    bool ok = true;
    record.GameID = ReadI32(file, ok);
    record.theme = ReadI32(file, ok);
    record.NumBalls = ReadI32(file, ok);
    record.GameType = ReadI32(file, ok);
    record.textureCount = ReadI32(file, ok);
    record.playersMask = ReadI32(file, ok);
    record.CueStick = ReadI32(file, ok);
    record.version = ReadI32(file, ok);
    if (!ok || !ReadField(file, record.folder) || !ReadField(file, record.LongName)
        || !ReadField(file, record.Dllname))
        return false;
    // The strings vary in length, so the start of the table data cannot be a constant and is taken
    // from where reading stopped.
    record.tablePosition = file.Tell();
    return record.tablePosition >= 0;
}

bool LoadGameConfig(GameConfig* record, const char* name)
{
    if (!record || !name || !IsPlainName(name) || std::strlen(name) > kGameFolderNameMax)
        return false;
    CopyField(record->baseName, name);
    CopyField(record->dataFolder, name);
    // The first underscore separates a base game from its variant: "pool_nine" gives baseName
    // "pool" and dataFolder "pool\nine". Without one, both hold the whole name.
    if (char* cut = std::strchr(record->baseName, '_')) {
        *cut = '\0';
        record->dataFolder[cut - record->baseName] = '\\';
    }

    char config[kGamePathSize];
    // A config.ini in the game's data folder takes precedence over the header of table.dat, and
    // folder is then the volume's name instead of the one stored in the header.
    if (BuildDataPath(config, sizeof config, record->dataFolder, kConfigIni) && Opens(config)) {
        ReadConfigIni(*record, config);
        CopyField(record->folder, name);
        record->tablePosition = TablePositionFromHeader();
    } else {
        RKFile file;
        if (!file.Open(kTableDat, "rb") || !ReadTableDatHeader(file, *record))
            return false;
        // The folder names the game's volume and its records elsewhere: a
        // long one or one with a separator would name another file.
        if (std::strlen(record->folder) > kGameFolderNameMax || !IsPlainName(record->folder))
            return false;
    }
    if (record->version != kGameConfigVersion)
        return false;

    // The picture is looked up under baseName, so for a game of another type than 0 the base
    // game's volume is mounted while the picture is loaded and unmounted again below.
    if (record->GameType != 0)
        MountLocatedVolume(record->baseName, kBaseGameVolumePriority);
    record->anim = nullptr;
    char anim[kGamePathSize];
    char file[kGameDllnameSize + 4];
    std::snprintf(file, sizeof file, "%s%s", record->Dllname, kAnimExtension);
    // Dllname becomes part of a path only after it passes the check; otherwise the record falls
    // back on the default picture.
    if (IsValidLogicName(record->Dllname) && BuildDataPath(anim, sizeof anim, record->baseName, file))
        record->anim = RKAnim::Load(anim);
    if (record->anim)
        record->anim->Preload(kRKAnimAllFrames);
    else
        record->anim = g_DefaultGameAnim;
    if (record->GameType != 0)
        RKVolume::Unmount(kBaseGameVolumePriority);

    // Linking is the last step, after every return of false, so a caller may delete a record that
    // failed.
    record->next = g_GameCatalogue;
    g_GameCatalogue = record;
    return true;
}

const GameConfig* FindGame(std::int32_t id)
{
    // The first match from the head wins, so of two games with the same id the one added later is
    // found.
    for (const GameConfig* game = g_GameCatalogue; game; game = game->next) {
        if (game->GameID == id)
            return game;
    }
    return nullptr;
}

std::int32_t FindGameOfType(std::int32_t type, std::int32_t n)
{
    for (const GameConfig* game = g_GameCatalogue; game; game = game->next) {
        // n counts from 0 and drops only on games of the wanted type, because && skips the
        // decrement for the others. With n = 1 the first match is passed over and the second
        // returned.
        if (game->GameType == type && n-- == 0)
            return game->GameID;
    }
    return 0;
}

std::int32_t FindGameByName(const char* name)
{
    std::string step = "FindGameByName ";
    step += name ? name : "";
    TraceStartup(step.c_str());
    if (!name)
        return 0;
    for (const GameConfig* game = g_GameCatalogue; game; game = game->next) {
        if (RKStrICmp(game->folder, name) == 0)
            return game->GameID;
    }
    return 0;
}

RKAnim* GetGameAnim(std::int32_t id)
{
    const GameConfig* game = FindGame(id);
    // An unknown id gets the shared default picture. The catalogue keeps ownership either way, so
    // the caller must not delete the result.
    return game ? game->anim : g_DefaultGameAnim;
}

const char* GetGameLongName(std::int32_t id)
{
    const GameConfig* game = FindGame(id);
    // The text lies inside the record and is gone after FreeGameCatalogue.
    return game ? game->LongName : nullptr;
}

std::int32_t PickRandomGameId()
{
    std::int64_t total = 0;
    for (const std::int32_t count : g_GameTypeCounts)
        total += count;
    if (total <= 0 || !g_GameCatalogue)
        return 0;
    // The remainder is 0 to total - 1, the number of steps from the head: with 5 games counted, a
    // random 13 gives 3 steps and so the fourth game.
    std::int64_t steps = static_cast<std::int64_t>(Random() % static_cast<std::uint64_t>(total));
    const GameConfig* game = g_GameCatalogue;
    while (steps-- > 0) {
        game = game->next;
        if (!game)
            return g_GameCatalogue->GameID;
    }
    return game->GameID;
}

void MountGameVolumes(const GameConfig* game)
{
    // An older copy is dealt with first, since the id and path can describe only one copy at a
    // time.
    DropCachedCopy();
    if (!game)
        return;
    char file[kGameFolderSize + kVolumeExtensionLength];
    if (!VolumeFileName(file, game->folder))
        return;
    char path[kGamePathSize];
    // The answer 1 means that the volume opened on the CD and not in the program's folder, so a
    // game already on disk is not copied again.
    if (!g_CatalogueFromGamesIni && LocateVolume(path, sizeof path, file, kGamesSub) == 1) {
        const std::string destination = CacheDestination(file);
        if (CopyGameVolume(path, destination.c_str())) {
            // The copy is recorded only once it is complete. After a failed one, the volume is
            // mounted from wherever LocateVolume finds it, which can be the CD.
            g_CachedGameId = game->GameID;
            s_cachedPath = destination;
            WritePrefInt(kGameCacheKey, game->GameID);
        }
    }
    // A copy in the per-user folder is not where the volume search looks.
    if (g_CachedGameId == game->GameID && !s_cachedPath.empty() && Opens(s_cachedPath.c_str()))
        RKVolume::Mount(s_cachedPath.c_str(), kGameVolumePriority);
    else
        MountLocatedVolume(game->folder, kGameVolumePriority);
    MountDataFolder(game->dataFolder, kGameFolderPriority);
    // A game of another type than 0 also needs its base game's volume and folder, mounted at
    // priorities of their own so that they can be removed separately.
    if (game->GameType != 0) {
        MountLocatedVolume(game->baseName, kBaseGameVolumePriority);
        MountDataFolder(game->baseName, kBaseGameFolderPriority);
    }
}

void UnmountGameVolumes()
{
    // Unmounting goes by priority alone, so it needs no game record and works after the catalogue
    // has changed.
    RKVolume::Unmount(kGameVolumePriority);
    RKVolume::Unmount(kBaseGameVolumePriority);
    RKVolume::Unmount(kGameFolderPriority);
    RKVolume::Unmount(kBaseGameFolderPriority);
}

void DeleteCachedGameVolume()
{
    TraceStartup("DeleteCachedGameVolume");
    DropCachedCopy();
}

void FreeGameCatalogue()
{
    TraceStartup("FreeGameCatalogue");
    while (GameConfig* game = g_GameCatalogue) {
        // The head moves on before the record is deleted, because next lies inside that record.
        g_GameCatalogue = game->next;
        // The last match's game goes with the catalogue.
        if (g_CurrentGame == game)
            g_CurrentGame = nullptr;
        // This must come before the default picture is taken out of its global: ReleaseAnim
        // recognises the shared picture by comparing with it.
        ReleaseAnim(game->anim);
        delete game;
    }
    // Taken out of the global first: ReleaseAnim keeps the default picture.
    ReleaseAnim(std::exchange(g_DefaultGameAnim, nullptr));
    for (std::int32_t& count : g_GameTypeCounts)
        count = 0;
    g_CatalogueFromGamesIni = false;
    g_CatalogueLoaded = false;
}

bool CopyGameVolume(const char* source, const char* destination)
{
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kGameCopyChunk]);
    if (!buffer) {
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        return false;
    }
    RKFile in;
    RKFile out;
    if (!in.Open(source, "rb") || !out.Open(destination, "wb")) {
        WarningBoxText(1, LookupText(kCopyFailedText));
        return false;
    }
    // The size fixes the number of whole chunks and the remainder, and the percentages are worked
    // out from it.
    const std::int64_t size = in.Size();
    std::int64_t written = 0;
    // Every byte that does not arrive (a full disk, a scratched CD) fails the
    // copy: a short volume must never become the one that is mounted.
    const auto copy = [&](std::uint32_t count) {
        if (in.Read(buffer.get(), count) != count)
            return false;
        std::uint32_t allowed = count;
        // With a limit of 100 and 80 bytes already written, a request for 50 may write 20; done
        // then differs from count and the copy fails as it would on a full disk.
        if (s_writeLimit >= 0 && written + count > s_writeLimit)
            allowed = static_cast<std::uint32_t>(s_writeLimit > written ? s_writeLimit - written : 0);
        const std::uint32_t done = allowed ? out.Write(buffer.get(), allowed) : 0;
        written += done;
        return done == count;
    };
    bool ok = true;
    const std::int64_t chunks = size / kGameCopyChunk;
    for (std::int64_t k = 1; ok && k <= chunks; ++k) {
        ok = copy(kGameCopyChunk);
        // The inner quotient is scaled down to stay within 0 to 90: with a size of 13107200, k =
        // 100 gives 50 and reports 45. An empty file has no whole chunk, so the division by size
        // is not reached.
        if (ok)
            ReportProgress(static_cast<std::int32_t>(9 * (k * 6553600 / size) / 10));
    }
    // The remainder follows the whole chunks. When the size is an exact multiple it is 0 and
    // nothing is written.
    if (ok)
        ok = copy(static_cast<std::uint32_t>(size % kGameCopyChunk));
    in.Close();
    // Close stands first so that it runs even after a failed copy; buffered bytes may reach the
    // disk only now, so its result counts as well.
    ok = out.Close() == 0 && ok;
    if (!ok) {
        // The file is closed by now, and the part that was written is removed so that no later
        // search finds it.
        plat::DeleteFile(destination);
        WarningBoxText(1, LookupText(kCopyFailedText));
        return false;
    }
    ReportProgress(kCopyDoneProgress);
    return true;
}

void SetCopyProgressHookForTest(std::function<void(std::int32_t)> hook)
{
    s_progressHook = std::move(hook);
}

void SetCopyWriteLimitForTest(std::int64_t bytes)
{
    s_writeLimit = bytes;
}

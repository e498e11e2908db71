/*
 * Keeps settings as text under a registry key or in an INI file; integers pass through as decimal
 * text. SetRoot picks the backend and fixes the root part of m_path. Each registry call then
 * appends section and key through BuildKeyPath and splits the result at its last backslash into
 * key path and value name. In INI mode the profile hands over to the RKIni functions with m_path
 * as the file; they fill in a null section or file from two globals that RKIniLocate works out.
 * Before SetRoot a profile is in INI mode with an empty path, so value reads answer the default
 * and writes fail.
 */
#include "rigkit/profile.h"

#include "platform/file.h"
#include "platform/inifile.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/memory.h"
#include "rigkit/path.h"
#include "rigkit/rkstring.h"

#include <cstdio>
#include <cstring>
#include <string>

char g_RKIniPath[kRKIniPathMax] = {};
char g_RKProgramName[kRKIniPathMax] = {};

namespace {

struct RootName {
    const char* name;
    plat::HKEY root;
};

// Tried in this order, so an abbreviation picks the first root it begins.
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", plat::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", plat::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", plat::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", plat::HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", plat::HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", plat::HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", plat::HKEY_DYN_DATA},
};

constexpr const char* kDefaultRegistryBase = "Software\\Marbrook\\";
constexpr const char* kMakerIni = "\\QUENBURY.INI";
constexpr const char* kInstallPathKey = "InstallPath";

char s_registryResult[kRKProfileValueMax];
char s_iniResult[kRKProfileValueMax];
bool s_iniLocated = false;

// A name list (each name ending in a zero, one more zero after the last)
// copied out of buf into a fresh block; the scan stays inside buf.
char* CopyNameList(const char* buf, std::uint32_t size)
{
    // Finds the zero that closes the list. For the bytes A 0 B 0 0 it stops at 4, where a zero
    // follows a zero, and five bytes are allocated. size must be at least 1, because size - 1 is
    // unsigned.
    std::uint32_t end = 0;
    while (end < size - 1 && !(buf[end] == '\0' && (end == 0 || buf[end - 1] == '\0')))
        ++end;
    auto* out = static_cast<char*>(RKAlloc(end + 1, 0));
    if (!out)
        return nullptr;
    std::memcpy(out, buf, end);
    out[end] = '\0';
    // Matters when the scan ran to the buffer's end inside a cut name: the last character gives
    // way to a zero, so the list still ends in two.
    if (end > 0)
        out[end - 1] = '\0';
    return out;
}

bool IsControl(char c)
{
    // Where plain char is signed, a letter such as 0xE9 would compare as -23 and be dropped as a
    // control character; the cast keeps it.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Settings files are line-based: a CR or LF in a value (a player's name, say)
// would start a line of its own. Values lose their control characters before
// they are written; names that carry any are refused by the store itself.
std::string WithoutControls(const char* value)
{
    // Tabs go too: A, tab, B is written as AB. A null value gives an empty text.
    std::string out;
    if (value)
        for (const char* p = value; *p; ++p)
            if (!IsControl(*p))
                out += *p;
    return out;
}

// Answers the copy rather than def itself, because def may be a DecimalText that dies at the end
// of the caller's statement.
const char* CopyDefault(char* buf, const char* def)
{
    RKStrCopyBounded(buf, kRKProfileValueMax, def ? def : "");
    return buf;
}

// The program's file name, in the case it has on disk where it can be found.
std::string ProgramFileName()
{
    const std::string module = plat::ModuleFileName();
    const std::vector<plat::FindEntry> found = plat::FindFiles(module);
    if (!found.empty())
        return found.front().name;
    const std::size_t slash = module.rfind('\\');
    return slash == std::string::npos ? module : module.substr(slash + 1);
}

// Expects a bare file name, PLAY.EXE giving PLAY; with a folder in front, a dot in the folder's
// name could be taken for the extension.
std::string WithoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void ApplyIniDefaults(const char*& section, const char*& file)
{
    // The globals are empty until located, so this has to come before they are handed out.
    if (!section || !file)
        RKIniLocate();
    if (!section)
        section = g_RKProgramName;
    if (!file)
        file = g_RKIniPath;
}

// An int as the decimal text every value is stored as.
struct DecimalText {
    explicit DecimalText(int value) { std::snprintf(m_text, sizeof m_text, "%d", value); }
    // Room for the longest int, -2147483648, which takes 11 characters and a zero.
    char m_text[16];
};

// An INI path that could not be worked out names no file at all.
bool IsNoFile(const char* file)
{
    return file[0] == '\0';
}

} // namespace

// path must not be this profile's own Path(): the reset below clears m_path before path is read.
RKProfile& RKProfile::SetRoot(const char* path)
{
    *this = RKProfile{};
    if (path) {
        if (const char* slash = RKStrChr(path, '\\')) {
            const auto partLen = static_cast<std::uint32_t>(slash - path);
            // An empty first part names no root; it must not match the first
            // entry by comparing nothing.
            for (const RootName& r : kRoots) {
                // Compares just the length of the given part, ignoring case, so HKEY_USER matches
                // HKEY_USERS, and HKEY_CURRENT stops at HKEY_CURRENT_USER because that entry comes
                // first.
                if (partLen > 0 && partLen <= RKStrLen(r.name) && RKStrNICmp(r.name, path, partLen) == 0) {
                    m_root = r.root;
                    path = slash + 1;
                    break;
                }
            }
        }
    }
    if (m_root == plat::HKEY{}) {
        const char* lastDot = path ? RKStrRChr(path, '.') : nullptr;
        const char* lastSlash = path ? RKStrRChr(path, '\\') : nullptr;
        // The dot must lie in the last component: C:\GAME.1\SETUP is no file, C:\GAME\PLAY.INI is
        // one. Without a root in front, a registry path such as Game\1.0 therefore selects INI
        // mode.
        const bool isFile = lastDot && (!lastSlash || lastDot > lastSlash);
        if (!isFile) {
            m_root = plat::HKEY_CURRENT_USER;
            RKStrCopyBounded(m_path, sizeof m_path, kDefaultRegistryBase);
        }
    }
    const std::uint32_t used = RKStrLen(m_path);
    if (!path) {
        RKStrCopyBounded(m_path + used, sizeof m_path - used, WithoutExtension(ProgramFileName()).c_str());
    } else {
        // The default base already ends in a backslash, so one leading backslash is dropped. An
        // INI path keeps its own, since there it means the drive's root.
        if (m_root != plat::HKEY{} && path[0] == '\\')
            ++path;
        RKStrCopyBounded(m_path + used, sizeof m_path - used, path);
    }
    m_end = RKStrLen(m_path);
    return *this;
}

// Section Window and key Left append \Window\Left. A non-null key brings its own backslash, so
// callers that split at the last one find it at or after m_end and leave the root part whole.
bool RKProfile::BuildKeyPath(const char* section, const char* key)
{
    // Drops what the previous call appended; without this, a failed build would leave that call's
    // key in the path.
    m_path[m_end] = '\0';
    std::string tail;
    if (section) {
        if (section[0] != '\\')
            tail += '\\';
        tail += section;
    }
    if (key) {
        if (key[0] == '\\')
            ++key;
        tail += '\\';
        tail += key;
    }
    // Equality fails too, as the closing zero needs a byte: the longest path is 999 characters.
    if (m_end + tail.size() >= sizeof m_path)
        return false;
    std::memcpy(m_path + m_end, tail.data(), tail.size());
    m_path[m_end + tail.size()] = '\0';
    return true;
}

const char* RKProfile::GetString(const char* section, const char* key, const char* def)
{
    if (IsIniMode())
        return RKIniGetString(section, key, def, m_path);
    const bool built = BuildKeyPath(section, key);

    if (!key) {
        // With no value name to split off, the whole built path is the key to open.
        plat::HKEY open{};
        if (!built || plat::RegOpenKeyEx(m_root, m_path, &open) != plat::ERROR_SUCCESS)
            return nullptr;
        std::uint32_t used = 0;
        for (plat::DWORD index = 0; used < kRKProfileValueMax - 1; ++index) {
            // Goes in as the space left and comes back as the name's length without its zero:
            // after Left it is 4, and used moves on by 5. One byte of the buffer is held back for
            // the list's final zero.
            plat::DWORD room = kRKProfileValueMax - 1 - used;
            if (plat::RegEnumValue(open, index, s_registryResult + used, &room, nullptr)
                != plat::ERROR_SUCCESS)
                break;
            used += room + 1;
        }
        s_registryResult[used] = '\0';
        plat::RegCloseKey(open);
        return CopyNameList(s_registryResult, kRKProfileValueMax);
    }

    if (!built)
        return CopyDefault(s_registryResult, def);
    // Turns ...\Window\Left into the key ...\Window and the value name Left, which is how a key
    // can carry sub-keys.
    char* valueName = RKStrRChr(m_path, '\\');
    *valueName++ = '\0';
    // Reading needs no more than read rights: a value readable by the player
    // but not writable still reads.
    plat::HKEY open{};
    if (plat::RegOpenKeyEx(m_root, m_path, &open) != plat::ERROR_SUCCESS)
        return CopyDefault(s_registryResult, def);
    // Read aside, so a default that points into the result buffer survives.
    char value[kRKProfileValueMax];
    plat::DWORD type = plat::REG_NONE;
    plat::DWORD size = sizeof value;
    const plat::LONG status = plat::RegQueryValueEx(open, valueName, &type, value, &size);
    plat::RegCloseKey(open);
    if (status != plat::ERROR_SUCCESS)
        return CopyDefault(s_registryResult, def);
    if (type == plat::REG_DWORD) {
        // Written by other tools as numbers; answer them as the text they mean.
        const auto number = static_cast<std::uint32_t>(static_cast<unsigned char>(value[0]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(value[1])) << 8
            | static_cast<std::uint32_t>(static_cast<unsigned char>(value[2])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(value[3])) << 24;
        // Shown as signed: the bytes 2C 01 00 00 give 300, and four FF bytes give -1.
        std::snprintf(s_registryResult, sizeof s_registryResult, "%d", static_cast<std::int32_t>(number));
        return s_registryResult;
    }
    // Stored text need not end in a zero, so one is set behind it; a value that fills the buffer
    // gives up its last byte.
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    RKStrCopyBounded(s_registryResult, sizeof s_registryResult, value);
    return s_registryResult;
}

int RKProfile::GetInt(const char* section, const char* key, int def)
{
    // A null key would answer an allocated name list, not a number.
    if (!key)
        return def;
    // The default travels as text and is parsed back, so a found and a missing value take the same
    // path.
    return RKAtoi(GetString(section, key, DecimalText(def).m_text));
}

bool RKProfile::SetString(const char* section, const char* key, const char* value)
{
    if (IsIniMode())
        return RKIniSetString(section, key, value, m_path);
    // With section Volume and a null key, the value Volume is written directly under the root
    // path. INI mode has returned by now, and there a null key deletes the section.
    if (!key) {
        key = section;
        section = nullptr;
    }
    if (!key || !BuildKeyPath(section, key))
        return false;
    char* valueName = RKStrRChr(m_path, '\\');
    *valueName++ = '\0';
    plat::HKEY open{};
    if (plat::RegCreateKeyEx(m_root, m_path, &open) != plat::ERROR_SUCCESS)
        return false;
    // A null value is stored as empty text here, whereas in INI mode it deletes the key. The size
    // passed below counts the closing zero.
    const std::string text = WithoutControls(value);
    const plat::LONG status = plat::RegSetValueEx(
        open, valueName, plat::REG_SZ, text.c_str(), static_cast<plat::DWORD>(text.size() + 1));
    plat::RegCloseKey(open);
    return status == plat::ERROR_SUCCESS;
}

bool RKProfile::SetInt(const char* section, const char* key, int value)
{
    return SetString(section, key, DecimalText(value).m_text);
}

void RKIniLocate()
{
    if (s_iniLocated)
        return;
    // Set before the search, so a search that finds nothing is not repeated until RKIniForget.
    s_iniLocated = true;
    g_RKIniPath[0] = '\0';
    g_RKProgramName[0] = '\0';

    std::string path = plat::ModuleFileName();
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('\\');
    // A dot in a folder name is no extension: C:\GAME.1\PLAY keeps its whole path and becomes
    // C:\GAME.1\PLAY.INI.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".INI";
    // A cut path would name some other file: leave it empty instead.
    if (path.size() < sizeof g_RKIniPath)
        RKStrCopyBounded(g_RKIniPath, sizeof g_RKIniPath, path.c_str());

    // slash is still valid, as the erase above cut only behind it.
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    RKStrCopyBounded(g_RKProgramName, sizeof g_RKProgramName, fileName.c_str());
    // g_RKProgramName still holds the name with .INI here, as this search needs; a file found this
    // way takes the place of the one beside the module.
    if (RKFileExists(g_RKProgramName, false)) {
        if (const char* full = RKFullPath(".", g_RKProgramName))
            RKStrCopyBounded(g_RKIniPath, sizeof g_RKIniPath, full);
    }
    // Must come before the lookup below, which uses the bare name as its section and adds .INI
    // itself.
    if (char* ext = RKStrRChr(g_RKProgramName, '.'))
        *ext = '\0';

    // Reached when no INI file was found. Without an InstallPath entry the module's path stays in
    // place, so later writes go to that name.
    if (g_RKIniPath[0] == '\0' || !plat::FileExists(g_RKIniPath)) {
        const std::string makerIni = plat::GetWindowsDir() + kMakerIni;
        char install[kRKIniPathMax];
        plat::GetPrivateProfileString(
            g_RKProgramName, kInstallPathKey, "", install, sizeof install, makerIni.c_str());
        if (install[0] != '\0') {
            char located[kRKIniPathMax];
            // InstallPath C:\GAMES and program PLAY give C:\GAMES\PLAY.INI. The result is taken
            // without checking that the file exists, but not when it was cut.
            const int n = std::snprintf(located, sizeof located, "%s\\%s.INI", install, g_RKProgramName);
            if (n > 0 && static_cast<std::size_t>(n) < sizeof located)
                RKStrCopyBounded(g_RKIniPath, sizeof g_RKIniPath, located);
        }
    }
}

void RKIniForget()
{
    s_iniLocated = false;
    g_RKIniPath[0] = '\0';
    g_RKProgramName[0] = '\0';
}

const char* RKIniGetString(const char* section, const char* key, const char* def, const char* file)
{
    ApplyIniDefaults(section, file);
    if (IsNoFile(file))
        return key ? CopyDefault(s_iniResult, def) : CopyNameList("", 1);
    // Read aside, as def may point into s_iniResult from an earlier read.
    char value[kRKProfileValueMax];
    plat::GetPrivateProfileString(section, key, kRKMissingValue, value, sizeof value, file);
    if (!key) {
        // For a section without keys the marker itself comes back; two zeros turn it into an empty
        // list instead of a key of that name.
        if (RKStrICmp(value, kRKMissingValue) == 0)
            value[0] = value[1] = '\0';
        return CopyNameList(value, sizeof value);
    }
    if (RKStrICmp(value, kRKMissingValue) == 0)
        return CopyDefault(s_iniResult, def);
    RKStrCopyBounded(s_iniResult, sizeof s_iniResult, value);
    return s_iniResult;
}

int RKIniGetInt(const char* section, const char* key, int def, const char* file)
{
    if (!key)
        return def;
    return RKAtoi(RKIniGetString(section, key, DecimalText(def).m_text, file));
}

bool RKIniSetString(const char* section, const char* key, const char* value, const char* file)
{
    // The section is filled in first, so a null section with a null key deletes the program's own
    // section.
    ApplyIniDefaults(section, file);
    if (IsNoFile(file))
        return false;
    // Null has to reach the platform as null to delete the key; through WithoutControls it would
    // be stored as empty text.
    if (!value)
        return plat::WritePrivateProfileString(section, key, nullptr, file);
    const std::string text = WithoutControls(value);
    return plat::WritePrivateProfileString(section, key, text.c_str(), file);
}

bool RKIniSetInt(const char* section, const char* key, int value, const char* file)
{
    return RKIniSetString(section, key, DecimalText(value).m_text, file);
}

#pragma once
// The library's settings store: a profile that keeps text and integer values
// under a registry key or in an INI file, chosen by the root it is given, and
// INI calls that default to the program's own INI file.
//
// Values are always stored as text; integers in decimal. Reads answer one of
// two shared static buffers (one for registry reads, one for INI reads) that
// the next read overwrites: callers copy the text first. Main thread only.

#include "platform/settings.h"

#include <cstdint>

// Size of every read's result buffer, its zero included.
inline constexpr std::uint32_t kRKProfileValueMax = 4096;
// Size of a profile's path buffer.
inline constexpr std::uint32_t kRKProfilePathMax = 1000;
// Size of g_RKIniPath.
inline constexpr std::uint32_t kRKIniPathMax = 300;

// The default INI reads pass to tell a missing value from an empty one; a
// stored value with this text (in any case) reads as missing.
inline constexpr const char* kRKMissingValue = "tirsnf";

// The program's INI file and its file name without extension (the default
// INI section), worked out by RKIniLocate at the first call needing them.
extern char g_RKIniPath[kRKIniPathMax];
extern char g_RKProgramName[kRKIniPathMax];

class RKProfile {
public:
    // A path whose first part names (or abbreviates) a predefined root
    // ("HKEY_USER\..." is HKEY_USERS) selects that registry root. Otherwise a
    // path ending in a file name with an extension is an INI file, and any
    // other path (null: the program's name) lies under
    // HKEY_CURRENT_USER\Software\Marbrook\.
    RKProfile& SetRoot(const char* path);

    // The value of key in section (either may be null; a key may carry
    // sub-keys before the value name: "Window\Left"), or def ("" for null)
    // when missing. With a null key: the value names of the section, each
    // ending in a zero and one more zero after the last, in a block the
    // caller frees with RKFree (null when the section does not exist).
    const char* GetString(const char* section, const char* key, const char* def);
    // The value read as a decimal number (leading blanks skipped, up to the
    // first non-digit); def when missing. A null key answers def.
    int GetInt(const char* section, const char* key, int def);
    // Writes a text value; with a null key the section names the value (in
    // registry mode). False when the key cannot be created or the value set.
    bool SetString(const char* section, const char* key, const char* value);
    bool SetInt(const char* section, const char* key, int value);

    // Zero in INI mode.
    plat::HKEY Root() const { return m_root; }
    // The registry root path, or the INI file's path.
    const char* Path() const { return m_path; }
    bool IsIniMode() const { return m_root == plat::HKEY{}; }

private:
    // Cuts the path back to the root part and appends section and key; false
    // when the result would not fit (the call then fails as if missing).
    bool BuildKeyPath(const char* section, const char* key);

    plat::HKEY m_root{};
    char m_path[kRKProfilePathMax] = {};
    // Length of the root part of m_path; an offset, so copies stay valid.
    std::uint32_t m_end = 0;
};

// Works out g_RKIniPath and g_RKProgramName if not done yet: the program's
// module path with ".INI" for its extension, found in the current folder or a
// mounted volume, else under the InstallPath of the maker's INI file.
void RKIniLocate();
// Forgets what RKIniLocate worked out, so the next call looks again (for
// tests that move the program folder).
void RKIniForget();

// INI access; a null section means g_RKProgramName, a null file g_RKIniPath.
// Missing values answer def ("" for null). A null key answers the section's
// key names in a block freed with RKFree (a single zero when there are none).
const char* RKIniGetString(const char* section, const char* key, const char* def, const char* file);
int RKIniGetInt(const char* section, const char* key, int def, const char* file);
// A null key deletes the section and a null value the key, as the platform's
// INI writer does.
bool RKIniSetString(const char* section, const char* key, const char* value, const char* file);
bool RKIniSetInt(const char* section, const char* key, int value, const char* file);

#pragma once
// Settings: a small per-user registry (the private-profile INI calls are in
// platform/inifile.h).
//
// The registry keeps HKEY_CURRENT_USER in one text file in the per-user folder
// (UserConfigDir()/registry.txt), read at first use and rewritten atomically on
// every change. The other predefined roots live in memory for the run only.
// Keys and value names match without regard to case and keep the case they
// were created with. Only string and 32-bit values are offered; text with
// control characters (below 0x20, and 0x7F) is refused, so every stored text
// can be written back to the store file as it is.
//
// Main-thread code is the intended user; calls are serialised all the same.

#include "platform/types.h"

#include <cstdint>

namespace plat {

// A key handle: a predefined root, or an id from RegOpenKeyEx/RegCreateKeyEx.
// Never a pointer, so a stale or forged handle is simply unknown.
enum class HKEY : std::uint32_t {};

inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};
inline constexpr HKEY HKEY_USERS = HKEY{0x80000003u};
// Recognised by name only; every call on them fails.
inline constexpr HKEY HKEY_PERFORMANCE_DATA = HKEY{0x80000004u};
inline constexpr HKEY HKEY_CURRENT_CONFIG = HKEY{0x80000005u};
inline constexpr HKEY HKEY_DYN_DATA = HKEY{0x80000006u};

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

// Status codes answered by the Reg* calls.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;

// Key paths are backslash-separated names below `key` (a root or an open key);
// empty components are ignored, so "\Software\\Game\" is "Software\Game".
// A null or empty path opens `key` itself again.
//
// Opens an existing key; ERROR_FILE_NOT_FOUND when any part is missing.
LONG RegOpenKeyEx(HKEY key, const char* path, HKEY* result);
// Opens a key, creating the missing parts. Refuses names with control
// characters, and names over 255 characters.
LONG RegCreateKeyEx(HKEY key, const char* path, HKEY* result);
// Closing a predefined root is allowed and does nothing.
LONG RegCloseKey(HKEY key);

// Reads a value (a null or empty name is the key's default value).
// `type` may be null. With `data` null only the needed size is reported.
// `*size` is the buffer size in bytes on entry and the value's size on return
// (a string's size counts its zero). A string that does not fit comes back
// truncated and zero-terminated, with ERROR_MORE_DATA and the needed size;
// a 32-bit value that does not fit writes nothing.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data, DWORD* size);
// Sets a value. REG_SZ takes the text up to its first zero within `size`
// bytes; REG_DWORD takes exactly 4 bytes, least significant first.
// A refused value (control characters, unknown type) changes nothing.
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);
// The value at `index` in the order the values were made. `*nameSize` is the
// name buffer's size in characters on entry, the name's length (without its
// zero) on return; ERROR_MORE_DATA when the name does not fit, and
// ERROR_NO_MORE_ITEMS past the last value. `type` may be null.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type);

// Forgets everything loaded and every open key (handles become unknown); the
// next call reads the store again. A change of the per-user folder does the
// same by itself, so each test's folder starts from its own store.
void ResetSettingsStore();

} // namespace plat

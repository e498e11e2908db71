#pragma once
// Private-profile INI files with the classic calls.

#include "platform/types.h"

#include <string>

namespace plat {

// The "Windows folder" of old-form paths: the per-user folder, where INI
// files named without any folder live ("C:\home\me\.config\clackton").
std::string GetWindowsDir();

// Private-profile INI files. `file` is an old-form path; a bare file name
// lives in GetWindowsDir(). Sections and keys match without regard to case;
// blanks around names and values are ignored, and a value wholly in matching
// double or single quotes loses them. Lines starting with ';' are comments.
//
// Copies the value (or `def`, or "" for a null default, when the key, section
// or file is missing) into `buf`, truncated to size - 1 characters and
// terminated; answers the number of characters copied. A null key lists the
// section's keys, a null section lists the file's sections: each name ends in
// a zero and one more zero ends the list; when it does not fit the last name
// is cut so the buffer still ends in two zeros, and the answer is size - 2.
DWORD GetPrivateProfileString(
    const char* section, const char* key, const char* def, char* buf, DWORD size, const char* file);
// The value read as a decimal number: leading blanks skipped, an optional
// sign, up to the first non-digit (saturating at the int range). `def` when
// the value is missing or empty.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// Sets a key, adding the section at the end of the file and the key at the
// end of its section when new. A null key deletes the section, a null value
// deletes the key. Every other line is kept as it was; lines end in CR LF.
// Refuses names and values with control characters, keys with '=' or that
// would read as a section or comment, and sections with ']'.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

} // namespace plat

#pragma once
// Text rules shared by the settings stores: the registry file and the INI
// files. Internal to platform/.

#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Control characters (below 0x20, and 0x7F) are refused by both stores, so
// every stored text can be written back to its file as it is.
bool HasControl(std::string_view s);

// Splits text into lines without their LF or CR LF; a final line ending
// does not start another line.
std::vector<std::string> SplitLines(std::string_view text);

// Copies text into buf (size > 0), cut to size - 1 characters and
// terminated; answers the number of characters copied.
DWORD CopyText(std::string_view text, char* buf, DWORD size);

} // namespace plat

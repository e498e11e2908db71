#pragma once
// The clipboard: text is shared with the desktop; formats the program names
// itself stay inside the process (no other program could read them anyway).
// Without a real video driver the text is kept inside the process too, so
// headless runs behave the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Puts Windows-1252 text on the clipboard (converted to UTF-8 for the host)
// and drops any private data. False when the host refuses it.
bool SetClipboardText(std::string_view text);
// The clipboard's text in Windows-1252, or nothing when it holds none.
std::optional<std::string> GetClipboardText();

// Private data under a format name (compared without regard to case);
// replaces whatever the clipboard held in this process.
void SetClipboardData(std::string_view format, std::vector<std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> GetClipboardData(std::string_view format);

// Creates a new, empty file with a unique name in the per-user folder,
// readable by the user only, for data passed through the clipboard. Answers
// its old-form path, or "" when it cannot be made.
std::string CreateClipboardFile();

} // namespace plat

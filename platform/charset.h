#pragma once
// Game text is Windows-1252, one byte a character; the host speaks UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Windows-1252 byte of a Unicode code point; -1 when it has none.
int CodePointToCp1252(std::uint32_t cp);
// Unicode code point of a Windows-1252 byte (the five unassigned bytes map
// to themselves, as the old system did).
std::uint32_t Cp1252ToCodePoint(unsigned char c);

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 byte, and malformed sequences, are dropped.
std::string Utf8ToCp1252(std::string_view text);

// Names (of files, settings, formats) match without regard to case; only the
// ASCII letters fold.
char LowerAscii(char c);
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace plat

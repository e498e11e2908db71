#pragma once
// The text-table compiler: turns a readable text source (data/text/*.txt,
// UTF-8) into the game's ".rkt" table (Windows-1252, one string per CR LF
// line, string id = base id + line number).
//
// Source form, one item a line:
//   # ...                    a comment (a '#' in the first column); blank lines are ignored
//   base <id>                the first item: the id of the table's first string
//   <id> <text>              a text; one blank after the id, the rest of the line is the text
//   <id> [<conv> ...] <text> a text the program uses as a printf format declares its
//                            conversions, e.g. "[%s %d]"; "[]" declares a format without any
//   <id>                     an empty text
// Ids are decimal, in any order, at or above the base, each once; gaps become empty strings.
// In a text, "\n" is a newline, "\\" a backslash and "\[" a '[' (for a text that starts with
// one); any other backslash is an error. Control characters other than tab are refused.
//
// The formats table (tools/text_formats.txt) lists the ids the program formats, with the
// conversions it passes: "<id> <conv> ..." or "<id> -" for none. A text whose conversions
// differ from its declaration, or from the formats table, fails the build.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace writers {

struct TextEntry {
    std::uint32_t id = 0;
    std::string text; // Windows-1252, escapes of the source resolved
    bool declared = false;
    std::vector<std::string> conversions; // the declared ones
    int line = 0;
};

struct TextSource {
    std::string fileName;
    std::uint32_t base = 0;
    std::vector<TextEntry> entries; // ascending ids
};

struct ExpectedFormat {
    std::vector<std::string> conversions;
    int line = 0;
};

struct FormatsTable {
    std::string fileName;
    std::map<std::uint32_t, ExpectedFormat> formats;
};

// Ids may lie at most this far above the base: a stray digit must not make
// a table of millions of empty strings.
inline constexpr std::uint32_t kMaxTableSpan = 100000;

// The printf conversions of a format text, each as the argument it takes:
// '%', one '*' per star width or precision, the length modifier and the
// conversion letter ("%s", "%d" for d and i, "%*d", "%lu"). Flags, digits and
// "%%" take no argument and are left out. False (problem set) for an
// incomplete or unknown conversion, and for "%n".
bool ParseConversions(std::string_view format, std::vector<std::string>& out, std::string& problem);

// Each function appends "file:line: message" texts to errors and answers
// whether it added none.
bool ParseTextSource(
    std::string_view bytes, const std::string& fileName, TextSource& out, std::vector<std::string>& errors);
bool ParseFormatsTable(
    std::string_view bytes, const std::string& fileName, FormatsTable& out, std::vector<std::string>& errors);
// Every declared text, and every id of the table's span that the formats
// table lists (gaps included), must have exactly the conversions expected.
bool CheckFormats(const TextSource& source, const FormatsTable& formats, std::vector<std::string>& errors);
// The ".rkt" bytes: every id from the base to the last one, escaped for the
// reader (a backslash doubled, a newline as "\n"), each line ended by CR LF.
std::string BuildTable(const TextSource& source);

// The whole program: rktext <formats table> <in.txt> <out.rkt>. Answers the
// exit code (0, or 1 with the messages written to stderr).
int RunTextCompiler(int argc, const char* const* argv);

} // namespace writers

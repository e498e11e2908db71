/*
 * Reads and edits INI files as lists of text lines, with no cache: each lookup or change loads the
 * file again. IniHostPath turns the caller's name into a host path, LoadIni splits the text, and
 * FindSection and ClassifyLine give the lines their meaning at every pass. A write changes only
 * the lines concerned and then puts the whole file back through WriteFileAtomic, so comments and
 * unknown lines survive.
 */
#include "platform/inifile.h"

#include "platform/charset.h"
#include "platform/hostfs.h"
#include "platform/path.h"
#include "platform/storetext.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace plat {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class LineKind { Other, Section, Key };

// The views point into the line that was classified, so they end when that string is changed or
// erased.
struct IniLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Comments, blank lines, an unclosed '[' and lines with no '=' or no key come back as Other, which
// lookups pass over. For example, ` Name = "a b" ` gives the key Name and the value a b. The UTF-8
// mark is skipped only on the file's first line, where it would otherwise hide a section header.
IniLine ClassifyLine(std::string_view raw, bool first)
{
    if (first && raw.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        raw.remove_prefix(kUtf8Mark.size());
    std::string_view line = Trim(raw);
    IniLine out;
    if (line.empty() || line.front() == ';')
        return out;
    if (line.front() == '[') {
        std::size_t close = line.find(']');
        if (close == std::string_view::npos)
            return out;
        out.kind = LineKind::Section;
        out.name = Trim(line.substr(1, close - 1));
        return out;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return out;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty())
        return out;
    std::string_view value = Trim(line.substr(eq + 1));
    // Two characters are needed so that a lone quote stays as it is. One pair is removed and the
    // inside is not trimmed again, so quotes can protect outer blanks.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    out.kind = LineKind::Key;
    out.name = key;
    out.value = value;
    return out;
}

// A name with no backslash, slash or colon goes to the settings folder. An empty result stands for
// no file: LoadIni then gives no lines and a write is refused.
std::string IniHostPath(const char* file)
{
    if (!file || !*file)
        return {};
    std::string path(file);
    if (path.find_first_of("\\/:") == std::string::npos)
        path = GetWindowsDir() + "\\" + path;
    return ToHostPath(path);
}

struct IniFile {
    std::vector<std::string> lines;
    bool exists = false;
};

IniFile LoadIni(const std::string& hostPath)
{
    IniFile f;
    if (hostPath.empty())
        return f;
    if (auto text = ReadWholeFile(hostPath)) {
        f.lines = SplitLines(*text);
        f.exists = true;
    }
    return f;
}

// Line range [begin, end) of the first section named `section` (its header
// at begin); begin == end == lines.size() when there is none.
std::pair<std::size_t, std::size_t> FindSection(
    const std::vector<std::string>& lines, std::string_view section, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        IniLine l = ClassifyLine(lines[i], i == 0);
        if (l.kind != LineKind::Section || !EqualNoCase(l.name, section))
            continue;
        std::size_t end = i + 1;
        // Only a complete header ends the section; a line with an unclosed '[' still belongs to
        // it.
        while (end < lines.size() && ClassifyLine(lines[end], false).kind != LineKind::Section)
            ++end;
        return {i, end};
    }
    return {lines.size(), lines.size()};
}

// The first match wins, and only in the first section of that name. With no such section begin
// equals end, so the loop does not run.
std::optional<std::string> FindIniValue(const IniFile& f, std::string_view section, std::string_view key)
{
    auto [begin, end] = FindSection(f.lines, section);
    for (std::size_t i = begin + 1; i < end; ++i) {
        IniLine l = ClassifyLine(f.lines[i], false);
        if (l.kind == LineKind::Key && EqualNoCase(l.name, key))
            return std::string(l.value);
    }
    return std::nullopt;
}

DWORD CopyList(const std::vector<std::string>& names, char* buf, DWORD size)
{
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    std::size_t pos = 0;
    for (const std::string& name : names) {
        // The 2 covers the name's own zero and the one that ends the list. With a size of 10, "ab"
        // and "cdef" take 3 and 5 bytes, the closing zero goes to index 8 and the answer is 8.
        if (pos + name.size() + 2 <= size) {
            std::memcpy(buf + pos, name.data(), name.size());
            pos += name.size();
            buf[pos++] = '\0';
            continue;
        }
        std::size_t room = size - 2 - pos;
        std::memcpy(buf + pos, name.data(), room);
        buf[size - 2] = '\0';
        buf[size - 1] = '\0';
        return size - 2;
    }
    buf[pos] = '\0';
    // An empty list still ends in two zeros; the size check at the top makes room for the second.
    if (pos == 0)
        buf[1] = '\0';
    return static_cast<DWORD>(pos);
}

// Keeps the first spelling met. An empty name is left out because it would read as the end of the
// list.
void AddUnique(std::vector<std::string>& names, std::string_view n)
{
    if (n.empty())
        return;
    for (const std::string& have : names)
        if (EqualNoCase(have, n))
            return;
    names.emplace_back(n);
}

} // namespace

std::string GetWindowsDir()
{
    return ToDosPath(UserConfigDir());
}

// The null section is tested before the null key, so with both null the sections are listed. Key
// lists, like lookups, use only the first section of that name.
DWORD GetPrivateProfileString(
    const char* section, const char* key, const char* def, char* buf, DWORD size, const char* file)
{
    if (!buf || size == 0)
        return 0;
    IniFile f = LoadIni(IniHostPath(file));
    if (!section) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < f.lines.size(); ++i) {
            IniLine l = ClassifyLine(f.lines[i], i == 0);
            if (l.kind == LineKind::Section)
                AddUnique(names, l.name);
        }
        return CopyList(names, buf, size);
    }
    std::string_view sec = Trim(section);
    if (!key) {
        std::vector<std::string> names;
        auto [begin, end] = FindSection(f.lines, sec);
        for (std::size_t i = begin + 1; i < end; ++i) {
            IniLine l = ClassifyLine(f.lines[i], false);
            if (l.kind == LineKind::Key)
                AddUnique(names, l.name);
        }
        return CopyList(names, buf, size);
    }
    if (auto v = FindIniValue(f, sec, Trim(key)))
        return CopyText(*v, buf, size);
    return CopyText(def ? std::string_view(def) : std::string_view{}, buf, size);
}

// A value that is there but does not start with a number gives 0, not `def`: "abc" gives 0 and
// "12px" gives 12.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file)
{
    if (!section || !key)
        return def;
    IniFile f = LoadIni(IniHostPath(file));
    auto v = FindIniValue(f, Trim(section), Trim(key));
    if (!v || v->empty())
        return def;
    // Trimmed once more because blanks inside quotes survive ClassifyLine.
    std::string_view s = Trim(*v);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        // Held at 2147483648, one above INT_MAX, so a long run of digits cannot overflow n while
        // -2147483648 can still be reached. A positive result is lowered to INT_MAX below.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

// All names are checked before the file is loaded, so a refused call leaves it untouched.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (!section)
        return false;
    std::string_view sec = Trim(section);
    if (sec.empty() || HasControl(section) || sec.find(']') != std::string_view::npos)
        return false;
    std::string_view k = key ? Trim(key) : std::string_view{};
    if (key
        && (k.empty() || HasControl(key) || k.find('=') != std::string_view::npos || k.front() == '['
            || k.front() == ';'))
        return false;
    if (value && HasControl(value))
        return false;
    const std::string hostPath = IniHostPath(file);
    if (hostPath.empty())
        return false;
    IniFile f = LoadIni(hostPath);
    std::vector<std::string>& lines = f.lines;
    bool changed = false;

    if (!key) {
        // Deletes every section of that name, while setting a key touches only the first. After
        // the erase the next line sits at begin, so the search goes on from there.
        for (auto [begin, end] = FindSection(lines, sec); begin < lines.size();) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
            std::tie(begin, end) = FindSection(lines, sec, begin);
        }
    } else {
        auto [begin, end] = FindSection(lines, sec);
        // Starting at the header puts the first key of an empty section right below it. Otherwise
        // a new key follows the last one, ahead of trailing blanks and comments: in "[a]", "x=1",
        // "", "[b]" it goes to index 2.
        std::size_t lastKey = begin;
        std::size_t found = lines.size();
        for (std::size_t i = begin + 1; i < end; ++i) {
            IniLine l = ClassifyLine(lines[i], false);
            if (l.kind != LineKind::Key)
                continue;
            lastKey = i;
            if (found == lines.size() && EqualNoCase(l.name, k))
                found = i;
        }
        if (!value) {
            if (found < lines.size()) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
                changed = true;
            }
        } else if (found < lines.size()) {
            // Keeps the file's spelling of the key but drops blanks around '=' and old quotes. The
            // new line is built in full before it replaces the old one, which the name still
            // points into.
            std::string line = std::string(ClassifyLine(lines[found], false).name) + "=" + value;
            changed = line != lines[found];
            lines[found] = std::move(line);
        } else if (begin < lines.size()) {
            lines.insert(
                lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::string(k) + "=" + value);
            changed = true;
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.emplace_back();
            std::string header = "[";
            header += sec;
            header += ']';
            lines.push_back(header);
            lines.push_back(std::string(k) + "=" + value);
            changed = true;
        }
    }
    // Setting an equal line, or deleting what is not there, succeeds without writing or creating
    // the file.
    if (!changed)
        return true;
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return WriteFileAtomic(hostPath, out);
}

} // namespace plat

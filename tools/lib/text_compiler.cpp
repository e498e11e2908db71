/*
 * Compiles a text source, one id and its text per line, into a table of CRLF-ended lines in
 * Windows-1252, refusing to write it when a text's printf conversions differ from the ones
 * expected. RunTextCompiler reads the formats table and the source, parses both, cross-checks them
 * with CheckFormats and hands the result to BuildTable. All stages append to one shared error
 * list, so a parser compares the list's size before and after to learn whether it added anything
 * itself. Conversions from the texts, their declarations and the formats table all go through
 * ParseConversions, so they are compared in the same reduced form.
 */
#include "tools/lib/text_compiler.h"

#include "platform/charset.h"
#include "platform/hostfs.h"

#include <cstdio>
#include <optional>

namespace writers {

namespace {

std::string At(const std::string& fileName, int line, const std::string& message)
{
    return fileName + ":" + std::to_string(line) + ": " + message;
}

std::string GivenTwice(std::uint32_t id, int firstLine)
{
    return "id " + std::to_string(id) + " is given twice (first on line " + std::to_string(firstLine) + ")";
}

// Splits bytes into lines without their LF (and a CR before it).
std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    // Blank lines are kept, because callers take index + 1 as the line number in their messages.
    // The views point into the given bytes, which must outlive them. A final LF doesn't produce an
    // extra empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // Worked out before end is clamped: npos + 1 would wrap to 0 and restart the loop from the
        // beginning.
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

bool IsBlank(std::string_view line)
{
    // True for an empty line too, which lets callers test this first and then read line[0].
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal id of digits only, within 32 bits.
bool ParseId(std::string_view text, std::uint32_t& id)
{
    // Ten digits are the length of 4294967295, so the 64-bit sum can't overflow and one comparison
    // at the end settles the range: 4294967296 gets that far and is refused there. Signs and
    // blanks fail the digit test, and id keeps its old value on failure.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

std::string JoinConversions(const std::vector<std::string>& conversions)
{
    if (conversions.empty())
        return "none";
    std::string joined;
    for (const std::string& c : conversions) {
        if (!joined.empty())
            joined += ' ';
        joined += c;
    }
    return joined;
}

// Conversion tokens of a declaration or a formats-table line: each exactly
// one conversion.
bool ParseConversionList(
    std::string_view list, std::vector<std::string>& out, std::string& problem, bool allowDash)
{
    // Tokens are split at spaces alone, so a conversion with the space flag can't be written here:
    // "% d" would fall apart into "%" and "d". Plain "%d" stands for it, since ParseConversions
    // drops flags.
    out.clear();
    std::size_t pos = 0;
    bool dash = false;
    bool any = false;
    while (pos < list.size()) {
        if (list[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = list.find(' ', pos);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view token = list.substr(pos, end - pos);
        pos = end;
        any = true;
        if (allowDash && token == "-") {
            dash = true;
            continue;
        }
        std::vector<std::string> found;
        if (!ParseConversions(token, found, problem))
            return false;
        // Refuses "%d%s" (two conversions), "%%" (none) and "x%d" (text in front).
        if (found.size() != 1 || token[0] != '%') {
            problem = "\"" + std::string(token) + "\" is not one conversion";
            return false;
        }
        // What is stored is the reduced form, so "%05d" in a list is kept as "%d".
        out.push_back(found[0]);
    }
    // In the formats table an empty list is an error, so that a forgotten list can't pass for "no
    // conversions"; "-" must say so. A declaration passes allowDash as false, and there an empty
    // "[]" does mean none.
    if (allowDash && (!any || (dash && !out.empty()))) {
        problem = "list the conversions, or \"-\" alone for none";
        return false;
    }
    return true;
}

// Appends the code point of a UTF-8 sequence at text[pos]; false when the
// sequence is malformed (overlong, surrogate, beyond U+10FFFF, cut off).
bool DecodeUtf8(std::string_view text, std::size_t& pos, std::uint32_t& cp)
{
    // As unsigned, because a plain char may be negative and would break the comparison with 0x80.
    // For example E2 82 AC starts with 0x2 and grows by six bits per byte to 0x20AC.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    std::uint32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte with no lead before it, or a lead of F8 and above.
        return false;
    }
    if (pos + static_cast<std::size_t>(extra) >= text.size())
        return false;
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // min is the smallest value that needs this many bytes, so C0 80, which decodes to 0, is
    // refused as overlong. pos moves only after this check has passed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

// The source text resolved: escapes applied, UTF-8 turned into Windows-1252.
bool ResolveText(std::string_view raw, std::string& out, std::string& problem)
{
    // On failure out holds the part resolved so far; the caller drops the entry.
    out.clear();
    std::size_t pos = 0;
    while (pos < raw.size()) {
        if (raw[pos] == '\\') {
            if (pos + 1 >= raw.size()) {
                problem = "a backslash ends the text (write \\\\ for one)";
                return false;
            }
            const char next = raw[pos + 1];
            if (next == 'n')
                out += '\n';
            else if (next == '\\' || next == '[')
                out += next;
            else {
                problem = std::string("unknown escape \\") + next;
                return false;
            }
            pos += 2;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t at = pos;
        if (!DecodeUtf8(raw, pos, cp)) {
            problem = "malformed UTF-8 at column " + std::to_string(at + 1);
            return false;
        }
        // A line break inside a text can therefore come only from the \n escape; a stray CR in
        // mid-line is refused here.
        if (cp < 0x20 && cp != '\t') {
            problem = "control character " + std::to_string(cp) + " in the text";
            return false;
        }
        const int byte = plat::CodePointToCp1252(cp);
        if (byte < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            problem = std::string("character ") + hex + " has no Windows-1252 byte";
            return false;
        }
        out += static_cast<char>(static_cast<unsigned char>(byte));
    }
    return true;
}

} // namespace

bool ParseConversions(std::string_view format, std::vector<std::string>& out, std::string& problem)
{
    // Reduces each conversion to what decides the argument it takes: '*' (an extra argument), the
    // length and the letter. Flags and the digits of width and precision are skipped, so "%-10ld"
    // gives "%ld" and "%*.2f" gives "%*f". A text may thus change its padding without failing the
    // comparison.
    out.clear();
    std::size_t pos = 0;
    while (pos < format.size()) {
        if (format[pos] != '%') {
            ++pos;
            continue;
        }
        const std::size_t start = pos++;
        // "%%" prints a percent sign and takes no argument, so it isn't listed.
        if (pos < format.size() && format[pos] == '%') {
            ++pos;
            continue;
        }
        std::string conversion = "%";
        // The space is a flag, so in a checked text "100% sure" contains the conversion "%s"; a
        // literal percent there has to be written "%%".
        while (pos < format.size() && std::string_view("-+ #0'").find(format[pos]) != std::string_view::npos)
            ++pos;
        auto number = [&]() {
            if (pos < format.size() && format[pos] == '*') {
                conversion += '*';
                ++pos;
                return;
            }
            while (pos < format.size() && IsDigit(format[pos]))
                ++pos;
        };
        number();
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            number();
        }
        // The two-letter lengths come first: with "h" ahead of "hh", "%hhd" would leave an 'h' to
        // be taken for the conversion letter.
        for (std::string_view length : {"hh", "ll", "h", "l", "z", "j", "t", "L"}) {
            if (format.substr(pos, length.size()) == length) {
                conversion += length;
                pos += length.size();
                break;
            }
        }
        // Built before the end check, which is fine because substr clamps its count and start is
        // always inside the format.
        const std::string shown(format.substr(start, pos + 1 - start));
        if (pos >= format.size()) {
            problem = "incomplete conversion \"" + std::string(format.substr(start)) + "\"";
            return false;
        }
        const char letter = format[pos++];
        // %n stores through a pointer argument instead of printing, so it gets its own message.
        if (letter == 'n') {
            problem = "\"" + shown + "\" writes to memory and is never allowed";
            return false;
        }
        if (std::string_view("diuoxXcspfFeEgGaA").find(letter) == std::string_view::npos) {
            problem = "unknown conversion \"" + shown + "\"";
            return false;
        }
        // In printf %i and %d are the same conversion, so either spelling matches the other.
        conversion += letter == 'i' ? 'd' : letter;
        out.push_back(conversion);
    }
    return true;
}

bool ParseTextSource(
    std::string_view bytes, const std::string& fileName, TextSource& out, std::vector<std::string>& errors)
{
    // A faulty line is reported and skipped while the rest is still read, so out holds the good
    // entries even when the result is false. Only a missing or malformed base line stops the
    // parsing, as no id can be judged without it.
    const std::size_t errorsBefore = errors.size();
    out = TextSource{};
    out.fileName = fileName;
    bool haveBase = false;
    // Keyed by id, so the entries come out ascending whatever their order in the source.
    // CheckFormats and BuildTable both depend on that order.
    std::map<std::uint32_t, TextEntry> entries;

    const std::vector<std::string_view> lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::string_view line = lines[i];
        // '#' starts a comment only in the first column; further along it is part of the text.
        if (IsBlank(line) || line[0] == '#')
            continue;
        auto fail = [&](const std::string& message) { errors.push_back(At(fileName, lineNo, message)); };

        // Only the first space separates. Further spaces belong to the text, and an id with
        // nothing after it is an empty text.
        std::size_t space = line.find(' ');
        const std::string_view head = line.substr(0, space);
        const std::string_view rest
            = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);

        if (!haveBase) {
            std::uint32_t base = 0;
            if (head != "base" || !ParseId(rest, base)) {
                fail("the first line must be \"base <id>\" with a decimal id");
                return false;
            }
            out.base = base;
            haveBase = true;
            continue;
        }

        TextEntry entry;
        entry.line = lineNo;
        if (!ParseId(head, entry.id)) {
            fail("\"" + std::string(head) + "\" is not a decimal id");
            continue;
        }
        // Must precede the span check, whose unsigned subtraction would wrap for an id below the
        // base.
        if (entry.id < out.base) {
            fail("id " + std::to_string(entry.id) + " lies below the base " + std::to_string(out.base));
            continue;
        }
        // The highest id accepted is base + kMaxTableSpan - 1. This also bounds the number of
        // empty lines BuildTable may have to write for a gap.
        if (entry.id - out.base >= kMaxTableSpan) {
            fail("id " + std::to_string(entry.id) + " lies more than " + std::to_string(kMaxTableSpan)
                + " ids above the base");
            continue;
        }
        std::string_view raw = rest;
        if (!raw.empty() && raw[0] == '[') {
            const std::size_t close = raw.find(']');
            if (close == std::string_view::npos) {
                fail("the declaration lacks its ']' (write \\[ for a text that starts with '[')");
                continue;
            }
            std::string problem;
            // For "[%d %s] text" close is 6, and the five characters from index 1 are "%d %s".
            if (!ParseConversionList(raw.substr(1, close - 1), entry.conversions, problem, false)) {
                fail("declaration: " + problem);
                continue;
            }
            // Set for "[]" as well: that text is then checked for having no conversions, whereas
            // an undeclared one may go unchecked.
            entry.declared = true;
            raw.remove_prefix(close + 1);
            if (!raw.empty()) {
                if (raw[0] != ' ') {
                    fail("a blank must follow the declaration");
                    continue;
                }
                // Removes exactly one blank; any more are leading spaces of the text.
                raw.remove_prefix(1);
            }
        }
        std::string problem;
        if (!ResolveText(raw, entry.text, problem)) {
            fail(problem);
            continue;
        }
        // The first good entry wins. A line that failed earlier was never stored, so a later line
        // with its id isn't called a repeat.
        if (auto it = entries.find(entry.id); it != entries.end()) {
            fail(GivenTwice(entry.id, it->second.line));
            continue;
        }
        entries.emplace(entry.id, std::move(entry));
    }
    if (!haveBase) {
        // Reached when the source has only blank lines and comments, or nothing at all; the line
        // named is then the last one, or 0 for an empty file.
        errors.push_back(At(fileName, static_cast<int>(lines.size()), "no \"base <id>\" line"));
        return false;
    }
    for (auto& [id, entry] : entries)
        out.entries.push_back(std::move(entry));
    return errors.size() == errorsBefore;
}

bool ParseFormatsTable(
    std::string_view bytes, const std::string& fileName, FormatsTable& out, std::vector<std::string>& errors)
{
    const std::size_t errorsBefore = errors.size();
    out = FormatsTable{};
    out.fileName = fileName;
    const std::vector<std::string_view> lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::string_view line = lines[i];
        if (IsBlank(line) || line[0] == '#')
            continue;
        const std::size_t space = line.find(' ');
        const std::string_view head = line.substr(0, space);
        std::uint32_t id = 0;
        if (!ParseId(head, id)) {
            errors.push_back(At(fileName, lineNo, "\"" + std::string(head) + "\" is not a decimal id"));
            continue;
        }
        ExpectedFormat expected;
        expected.line = lineNo;
        std::string problem;
        const std::string_view list
            = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // A line with an id alone passes an empty list and fails here.
        if (!ParseConversionList(list, expected.conversions, problem, true)) {
            errors.push_back(At(fileName, lineNo, problem));
            continue;
        }
        if (auto it = out.formats.find(id); it != out.formats.end()) {
            errors.push_back(At(fileName, lineNo, GivenTwice(id, it->second.line)));
            continue;
        }
        out.formats.emplace(id, std::move(expected));
    }
    return errors.size() == errorsBefore;
}

bool CheckFormats(const TextSource& source, const FormatsTable& formats, std::vector<std::string>& errors)
{
    const std::size_t errorsBefore = errors.size();
    std::map<std::uint32_t, const TextEntry*> byId;
    // The pointers refer to the source's own entries, which stay unchanged during the check.
    for (const TextEntry& entry : source.entries)
        byId.emplace(entry.id, &entry);

    for (const TextEntry& entry : source.entries) {
        const auto expected = formats.formats.find(entry.id);
        if (!entry.declared && expected == formats.formats.end())
            continue; // a plain text: a '%' in it is just a percent sign
        std::vector<std::string> found;
        std::string problem;
        if (!ParseConversions(entry.text, found, problem)) {
            errors.push_back(
                At(source.fileName, entry.line, "text " + std::to_string(entry.id) + ": " + problem));
            continue;
        }
        const std::string id = "text " + std::to_string(entry.id);
        // Order counts as well as content: "%s %d" doesn't match "%d %s", since printf takes its
        // arguments in sequence. This test and the next are independent, so one text can fail
        // both.
        if (entry.declared && found != entry.conversions) {
            errors.push_back(At(source.fileName, entry.line,
                id + " has conversions " + JoinConversions(found) + " but declares "
                    + JoinConversions(entry.conversions)));
        }
        if (expected != formats.formats.end() && found != expected->second.conversions) {
            errors.push_back(At(source.fileName, entry.line,
                id + " has conversions " + JoinConversions(found) + " but the program passes "
                    + JoinConversions(expected->second.conversions) + " (" + formats.fileName + ":"
                    + std::to_string(expected->second.line) + ")"));
        }
    }

    // A gap inside the table becomes an empty string, which has no conversions.
    if (!source.entries.empty()) {
        // The entries are sorted, so the last has the highest id. Only gaps between the base and
        // that id are checked; expected formats outside this range are ignored, and so are those
        // listed with "-".
        const std::uint32_t last = source.entries.back().id;
        for (const auto& [id, expected] : formats.formats) {
            if (id < source.base || id > last || byId.count(id) != 0 || expected.conversions.empty())
                continue;
            errors.push_back(source.fileName + ": "
                + ("text " + std::to_string(id) + " is missing but the program passes "
                    + JoinConversions(expected.conversions) + " (" + formats.fileName + ":"
                    + std::to_string(expected.line) + ")"));
        }
    }
    return errors.size() == errorsBefore;
}

std::string BuildTable(const TextSource& source)
{
    // A text's position gives its id: line n, counted from 0, belongs to base + n, and the base
    // itself isn't written. With base 100 and texts "a" at 100 and "b" at 103, the result is "a",
    // two empty lines for 101 and 102, then "b". Needs ascending ids, none below the base.
    std::string bytes;
    std::uint32_t next = source.base;
    for (const TextEntry& entry : source.entries) {
        for (; next < entry.id; ++next)
            bytes += "\r\n";
        // Puts back the escapes for backslash and line break that ResolveText had undone, so that
        // each text stays on a single line. "\[" is not restored; the bracket goes out bare.
        for (char c : entry.text) {
            if (c == '\\')
                bytes += "\\\\";
            else if (c == '\n')
                bytes += "\\n";
            else
                bytes += c;
        }
        bytes += "\r\n";
        // Wraps to 0 after id 4294967295, which does no harm because no higher id can follow.
        next = entry.id + 1;
    }
    return bytes;
}

int RunTextCompiler(int argc, const char* const* argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rktext <formats table> <in.txt> <out.rkt>\n");
        return 1;
    }
    const std::string formatsPath = argv[1];
    const std::string sourcePath = argv[2];
    const std::string outPath = argv[3];
    std::vector<std::string> errors;

    // Both files are tried before either failure is reported, so one run names both.
    const std::optional<std::string> formatsBytes = plat::ReadWholeFile(formatsPath);
    const std::optional<std::string> sourceBytes = plat::ReadWholeFile(sourcePath);
    if (!formatsBytes)
        errors.push_back(formatsPath + ": cannot read");
    if (!sourceBytes)
        errors.push_back(sourcePath + ": cannot read");

    FormatsTable formats;
    TextSource source;
    // Guards the dereferences below: with no errors so far, both files were read.
    if (errors.empty()) {
        const bool formatsOk = ParseFormatsTable(*formatsBytes, formatsPath, formats, errors);
        // The result is ignored on purpose, as the errors are in the list anyway. Without a valid
        // base line source has no entries, and CheckFormats then finds nothing to compare.
        ParseTextSource(*sourceBytes, sourcePath, source, errors);
        // The texts that did parse are checked too, so one run shows every fault.
        if (formatsOk)
            CheckFormats(source, formats, errors);
    }
    // Any error at all prevents the write, so a failed check leaves an existing output file as it
    // was.
    if (errors.empty()) {
        if (!plat::WriteFileAtomic(outPath, BuildTable(source)))
            errors.push_back("cannot write " + outPath);
    }
    for (const std::string& e : errors)
        std::fprintf(stderr, "rktext: %s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}

} // namespace writers

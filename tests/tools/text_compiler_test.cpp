/*
 * Checks the path from numbered source lines to a table of CRLF-ended strings, first stage by
 * stage and then as a whole program. ParseTextSource turns bytes into a TextSource, BuildTable
 * lays its strings out by id, and CheckFormats compares the conversions in a text with its
 * bracketed declaration and with a FormatsTable. Refusals are judged by the file and line that
 * open the first message. One test reads a built table back through RKText, and the last group
 * runs RunTextCompiler on files in a temporary folder, looking at the exit code and the output
 * left behind.
 */
#include "tools/lib/text_compiler.h"

#include "rigkit/names.h"
#include "rigkit/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using writers::FormatsTable;
using writers::TextSource;

std::string Joined(const std::vector<std::string>& errors)
{
    std::string out;
    for (const std::string& e : errors)
        out += e + "\n";
    return out;
}

// The name t.txt stays with the parsed source: messages from CheckFormats, which is handed only
// the source and the formats, begin with it.
TextSource Parse(const std::string& bytes)
{
    TextSource source;
    std::vector<std::string> errors;
    EXPECT_TRUE(writers::ParseTextSource(bytes, "t.txt", source, errors)) << Joined(errors);
    return source;
}

FormatsTable Formats(const std::string& bytes)
{
    FormatsTable formats;
    std::vector<std::string> errors;
    EXPECT_TRUE(writers::ParseFormatsTable(bytes, "formats.txt", formats, errors)) << Joined(errors);
    return formats;
}

TEST(TextCompiler, IdsInAnyOrderWithGaps_EmptyStringsAndCrLfEverywhere)
{
    // A string's line is its id less the base, so order in the source is irrelevant. Ids 100 to
    // 103 give four lines: a, an empty one for 101, which has no text, another for 102, which is
    // absent, and d.
    const TextSource source = Parse("# a comment\n\nbase 100\n103 d\n100 a\n101\n");
    EXPECT_EQ(writers::BuildTable(source), "a\r\n\r\n\r\nd\r\n");
    EXPECT_EQ(writers::BuildTable(Parse("base 5\n")), "");
}

TEST(TextCompiler, CrLfSource_SameTable)
{
    // Exactly one space separates id and text. The second space before "two" and the one after it
    // belong to the string, while the source's carriage return does not.
    EXPECT_EQ(writers::BuildTable(Parse("base 1\r\n1 one\r\n2  two \r\n")), "one\r\n two \r\n");
}

TEST(TextCompiler, Windows1252_OneByteACharacter)
{
    // The literals are split before the 5 because a hex escape takes in every hex digit that
    // follows, and \xAC5 would be a single escape. Two UTF-8 bytes for the accented e become E9,
    // and three for the euro sign become 80.
    const TextSource source = Parse("base 1\n1 Caf\xC3\xA9 \xE2\x82\xAC"
                                    "5 \xE2\x80\x9Cok\xE2\x80\x9D\t\xC3\xBF\n");
    EXPECT_EQ(writers::BuildTable(source),
        "Caf\xE9 \x80"
        "5 \x93ok\x94\t\xFF\r\n");
}

// Whatever a text holds comes back unchanged through the program's reader.
TEST(TextCompiler, Escapes_RoundTripThroughTheReader)
{
    // The name table is set up before the reader loads anything and shut down only after the text
    // is released.
    ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
    // Two layers of escapes: four backslashes here are two in the source and one in the finished
    // string. Id 48 reads as five backslashes and an n, which is two escaped backslashes and a
    // newline. Id 45 is left out to make a gap, and the declaration on 47 must not reach the
    // table.
    const std::string source = "base 40\n"
                               "40 plain\n"
                               "41 back\\\\slash\n"
                               "42 two\\nlines\n"
                               "43 \\\\n is not a newline\n"
                               "44 ends in a backslash \\\\\n"
                               "46 \\[bracketed] and 100% and %%\n"
                               "47 [%s] Hello %s\n"
                               "48 \\\\\\\\\\n\n";
    const TextSource parsed = Parse(source);
    const std::string table = writers::BuildTable(parsed);
    RKText* text = RKText::LoadBytes(
        40, "C:\\compiled.rkt", table.data(), static_cast<std::uint32_t>(table.size()), 0);
    ASSERT_NE(text, nullptr);
    // Counts 40 to 48 with the gap, which holds an empty string of its own.
    EXPECT_EQ(RKText::Count(40), 9u);
    const std::vector<std::string> expected = {"plain", "back\\slash", "two\nlines", "\\n is not a newline",
        "ends in a backslash \\", "", "[bracketed] and 100% and %%", "Hello %s", "\\\\\n"};
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        // Has to stop the test on null, since building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(RKText::GetString(40 + i), nullptr) << i;
        EXPECT_EQ(std::string(RKText::GetString(40 + i)), expected[i]) << "id " << 40 + i;
    }
    EXPECT_TRUE(RKText::Release(40));
    RKNameTable::Shutdown();
}

// -- Faults of the source ---------------------------------------------------

struct SourceFault {
    const char* name;
    std::string source;
    const char* where; // "file:line" of the message
};

class TextCompilerSourceFault : public testing::TestWithParam<SourceFault> { };

TEST_P(TextCompilerSourceFault, Refused)
{
    const SourceFault& c = GetParam();
    TextSource source;
    std::vector<std::string> errors;
    EXPECT_FALSE(writers::ParseTextSource(c.source, "t.txt", source, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind(std::string(c.where) + ": ", 0), 0u) << errors[0];
}

const SourceFault kSourceFaults[] = {
    {"NoBase", "1 a\n", "t.txt:1"},
    {"EmptyFile", "", "t.txt:0"},
    {"BaseNotDecimal", "base 0x10\n", "t.txt:1"},
    {"HexId", "base 1\n0x10 a\n", "t.txt:2"},
    {"SignedId", "base 1\n+3 a\n", "t.txt:2"},
    {"IdWithLetters", "base 1\n12a b\n", "t.txt:2"},
    {"IdOver32Bits", "base 1\n4294967296 a\n", "t.txt:2"},
    {"TabAfterId", "base 1\n1\ta\n", "t.txt:2"},
    {"IdBelowBase", "base 10\n10 a\n9 b\n", "t.txt:3"},
    {"DuplicateId", "base 1\n2 a\n1 b\n2 c\n", "t.txt:4"},
    {"IdFarAboveBase", "base 1\n1 a\n100001 b\n", "t.txt:3"},
    {"UnknownEscape", "base 1\n1 a\\tb\n", "t.txt:2"},
    {"TrailingBackslash", "base 1\n1 a\\\n", "t.txt:2"},
    {"NoWindows1252Byte", "base 1\n1 snow \xE2\x98\x83\n", "t.txt:2"},
    {"MalformedUtf8", "base 1\n1 \xC3\n", "t.txt:2"},
    {"OverlongUtf8", "base 1\n1 \xC0\xAF\n", "t.txt:2"},
    {"ControlCharacter", "base 1\n1 a\rb\n", "t.txt:2"},
    {"NulByte", std::string("base 1\n1 a\0b\n", 13), "t.txt:2"},
    {"UnclosedDeclaration", "base 1\n1 [%s Hello %s\n", "t.txt:2"},
    {"DeclarationNotAConversion", "base 1\n1 [s] Hello %s\n", "t.txt:2"},
    {"DeclaresWriteToMemory", "base 1\n1 [%n] x%n\n", "t.txt:2"},
    {"DeclarationGluedToText", "base 1\n1 [%s]Hello %s\n", "t.txt:2"},
};

INSTANTIATE_TEST_SUITE_P(TextCompiler, TextCompilerSourceFault, testing::ValuesIn(kSourceFaults),
    [](const auto& info) { return std::string(info.param.name); });

// -- Format checks ----------------------------------------------------------------

struct FormatCase {
    const char* name;
    std::string source;
    std::string formats;
    // Means the result of CheckFormats alone. Source and formats must both parse in every case, or
    // the helpers record a failure of their own.
    bool passes;
};

class TextCompilerFormats : public testing::TestWithParam<FormatCase> { };

TEST_P(TextCompilerFormats, Check)
{
    const FormatCase& c = GetParam();
    std::vector<std::string> errors;
    const bool passed = writers::CheckFormats(Parse(c.source), Formats(c.formats), errors);
    EXPECT_EQ(passed, c.passes) << Joined(errors);
    if (!c.passes) {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].rfind("t.txt:", 0), 0u) << errors[0];
    }
}

// A text with neither a declaration nor an entry in the table is not checked, so "100% pure"
// passes, while "[]" declares that there are no arguments and is held to it. Flags, width and
// precision are dropped and %i equals %d, so "%+03i" matches %d. A star takes an argument and a
// length modifier changes its type, so neither "%*d" nor "%ld" matches a plain %d. A gap inside
// the table's range counts as a text without arguments.
const FormatCase kFormatCases[] = {
    {"DeclaredAndUsed_Pass", "base 1\n1 [%s %d] %s has %d balls\n", "", true},
    {"DeclaredMoreThanUsed_Fail", "base 1\n1 [%s %s] %s waits\n", "", false},
    {"UsedButDeclaredNone_Fail", "base 1\n1 [] %s waits\n", "", false},
    {"DeclaredOtherType_Fail", "base 1\n1 [%d] %s waits\n", "", false},
    {"TableMatches_Pass", "base 10026\n10026 Waiting for %s to answer %s.\n", "10026 %s %s\n", true},
    {"TableWantsTwoTextHasOne_Fail", "base 10026\n10026 Waiting for %s.\n", "10026 %s %s\n", false},
    {"TableOrderDiffers_Fail", "base 1\n1 %d of %s\n", "1 %s %d\n", false},
    {"TableWantsNoneTextHasOne_Fail", "base 10018\n10018 Need 16 bits, have %s.\n", "10018 -\n", false},
    {"TableWantsNonePercentEscaped_Pass", "base 10018\n10018 Only 100%% sure.\n", "10018 -\n", true},
    {"DeclarationAgreesTableDiffers_Fail", "base 1\n1 [%s] Hi %s\n", "1 %d\n", false},
    {"FlagsWidthPrecision_Ignored", "base 1\n1 [%s %f %d] %-10s %5.2f %+03i\n", "1 %s %f %d\n", true},
    {"StarWidth_TakesAnArgument", "base 1\n1 [%*d] %*d\n", "", true},
    {"StarWidthUndeclared_Fail", "base 1\n1 [%d] %*d\n", "", false},
    {"LengthModifier_Counts", "base 1\n1 [%d] %ld\n", "", false},
    {"PercentN_FailsEvenInTable", "base 1\n1 x%n\n", "1 -\n", false},
    {"IncompleteConversion_Fail", "base 1\n1 50%\n", "1 -\n", false},
    {"UnknownConversion_Fail", "base 1\n1 [%s] %s %q\n", "", false},
    {"PlainTextWithPercent_NotChecked", "base 1\n1 100% pure\n", "", true},
    {"GapWhereTableWantsArguments_Fail", "base 1\n1 a\n3 c\n", "2 %s\n", false},
    {"TableIdsOutsideTheTable_Ignored", "base 1\n1 a\n", "7005 %s\n", true},
};

INSTANTIATE_TEST_SUITE_P(TextCompiler, TextCompilerFormats, testing::ValuesIn(kFormatCases),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatsTableFault {
    const char* name;
    std::string formats;
};

class TextCompilerFormatsTableFault : public testing::TestWithParam<FormatsTableFault> { };

TEST_P(TextCompilerFormatsTableFault, Refused)
{
    FormatsTable formats;
    std::vector<std::string> errors;
    EXPECT_FALSE(writers::ParseFormatsTable(GetParam().formats, "f.txt", formats, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("f.txt:2: ", 0), 0u) << errors[0];
}

// A dash stands for no arguments and cannot be followed by conversions. An entry must say one or
// the other, with each conversion as its own word.
const FormatsTableFault kFormatsTableFaults[] = {
    {"NoConversionsGiven", "# x\n10018\n"},
    {"DashWithConversions", "# x\n10018 - %s\n"},
    {"NotAConversion", "# x\n10018 s\n"},
    {"TwoInOneToken", "# x\n10018 %s%s\n"},
    {"BadId", "# x\nx1 %s\n"},
    {"DuplicateId", "1 %s\n1 %s\n"},
};

INSTANTIATE_TEST_SUITE_P(TextCompiler, TextCompilerFormatsTableFault, testing::ValuesIn(kFormatsTableFaults),
    [](const auto& info) { return std::string(info.param.name); });

// The table of expected formats kept beside the compiler must itself parse.
TEST(TextCompiler, ExpectedFormatsTable_Parses)
{
    // __FILE__ may be relative to the build folder: the source folder is named.
    const std::filesystem::path file
        = std::filesystem::path(CLACKTON_SOURCE_DIR) / "tools" / "text_formats.txt";
    testsupport::TempDir dir;
    // The array keeps bare pointers into the path strings, so those must live until the compiler
    // returns. The last two are filled in once their strings exist.
    const char* argv[] = {"rktext", file.c_str(), nullptr, nullptr};
    const std::string in = dir.File("in.txt");
    const std::string out = dir.File("out.rkt");
    dir.Write("in.txt", "base 10018\n10018 Your screen needs 16-bit colour.\n");
    argv[2] = in.c_str();
    argv[3] = out.c_str();
    // A fault in the formats table would give a nonzero code here. The run also needs that table
    // to ask for no arguments from 10018, as the text has none.
    ASSERT_EQ(writers::RunTextCompiler(4, argv), 0);
    EXPECT_EQ(dir.Read("out.rkt"), "Your screen needs 16-bit colour.\r\n");
}

// -- The program ----------------------------------------------------------------------

class TextCompilerProgram : public testing::Test {
protected:
    // Writes fresh inputs and runs the program once. The paths are kept in members so a test can
    // look at the output afterwards; before the first call they are empty.
    int Run(const std::string& source)
    {
        // Makes 10026 need two strings, so a test can provoke a failed format check just by
        // leaving one out.
        m_dir.Write("formats.txt", "10026 %s %s\n");
        m_dir.Write("in.txt", source);
        m_formats = m_dir.File("formats.txt");
        m_in = m_dir.File("in.txt");
        m_out = m_dir.File("out.rkt");
        const char* argv[] = {"rktext", m_formats.c_str(), m_in.c_str(), m_out.c_str()};
        return writers::RunTextCompiler(4, argv);
    }

    testsupport::TempDir m_dir;
    std::string m_formats;
    std::string m_in;
    std::string m_out;
};

TEST_F(TextCompilerProgram, GoodSource_TableWrittenSameBytesEachRun)
{
    ASSERT_EQ(Run("base 10025\n10026 %s asks %s\n10025 Hi\n"), 0);
    const std::string first = m_dir.Read("out.rkt");
    EXPECT_EQ(first, "Hi\r\n%s asks %s\r\n");
    // The second run finds the first run's output in place, so replacing an existing file is
    // tested as well as equal bytes.
    ASSERT_EQ(Run("base 10025\n10026 %s asks %s\n10025 Hi\n"), 0);
    EXPECT_EQ(m_dir.Read("out.rkt"), first);
    EXPECT_FALSE(std::filesystem::exists(m_out + ".tmp"));
}

TEST_F(TextCompilerProgram, BadSource_Exit1AndTheOldTableStays)
{
    m_dir.Write("out.rkt", "old\r\n");
    // One %s where the table wants two: the source parses, and the failure comes from the format
    // check. The old file must survive it, and no temporary file may remain.
    EXPECT_EQ(Run("base 10025\n10026 %s asks\n"), 1);
    EXPECT_EQ(m_dir.Read("out.rkt"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_out + ".tmp"));
}

TEST_F(TextCompilerProgram, WrongArguments_Exit1)
{
    // The count includes the program's name, so this is one argument where three are needed.
    const char* argv[] = {"rktext", "only-one"};
    EXPECT_EQ(writers::RunTextCompiler(2, argv), 1);
    // Run is not called in this test, so no inputs have been written and this path names a file
    // that does not exist.
    m_in = m_dir.File("missing.txt");
    const char* missing[] = {"rktext", m_in.c_str(), m_in.c_str(), m_in.c_str()};
    EXPECT_EQ(writers::RunTextCompiler(4, missing), 1);
}

} // namespace

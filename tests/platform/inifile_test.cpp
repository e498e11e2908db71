/*
 * Checks the private profile calls on real INI files: how values and name lists are copied into a
 * caller's buffer, how integers are parsed, and how a write edits a file while keeping the lines
 * it does not concern. Tests place a file through Dir(), call the API with a bare name that
 * resolves to the same folder, and compare either the buffer or the file's full bytes. Reads are
 * table-driven, with sizes and return values spelled out. Writes are compared byte for byte, since
 * line ends, comments and blank lines are part of what must be kept.
 */
#include "platform/inifile.h"

#include "platform/path.h"
#include "tests/platform/settings_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using plat::DWORD;
using settingstest::SettingsTest;

// ---- reads ----------------------------------------------------------------

const std::string kReadIni = "; settings written by hand\r\n"
                             "[Clackton]\r\n"
                             "Fullscreen=0\r\n"
                             "   Spaced Key   =   spaced value   \r\n"
                             "Quoted=\"  inner  \"\r\n"
                             "Single='single'\r\n"
                             "Mixed=\"half'\r\n"
                             "Empty=\r\n"
                             ";Hidden=1\r\n"
                             "not a key line\r\n"
                             "\r\n"
                             "[ Other ]\r\n"
                             "Fullscreen=1\r\n"
                             "[clackton]\r\n"
                             "Late=second copy\r\n";

// One read call and its full outcome. A null section or key is a request for a list of names, not
// a missing argument.
struct IniReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    // Written with the s suffix in the table, because a string built from a plain literal would
    // stop at its first zero byte.
    std::string expected; // the buffer's bytes up to and including the final zero(s)
    DWORD answer;
};

class IniRead : public SettingsTest, public ::testing::WithParamInterface<IniReadCase> { };

// The buffer is filled with 'X' and made 16 bytes longer than the size passed in, so a write past
// the stated end shows up as a changed guard byte.
TEST_P(IniRead, CopiesWhatTheFileSays)
{
    const IniReadCase& c = GetParam();
    Dir().Write("Read.ini", kReadIni);
    constexpr DWORD kGuard = 16;
    std::vector<char> buf(c.size + kGuard, 'X');
    DWORD got = plat::GetPrivateProfileString(c.section, c.key, c.def, buf.data(), c.size, "Read.ini");
    EXPECT_EQ(got, c.answer);
    // Stops before the comparison could read beyond the part of the buffer the call was given.
    ASSERT_LE(c.expected.size(), c.size);
    EXPECT_EQ(std::string(buf.data(), c.expected.size()), c.expected);
    for (DWORD i = c.size; i < c.size + kGuard; ++i)
        ASSERT_EQ(buf[i], 'X') << "wrote past the buffer at " << i;
}

// For a single value the answer leaves out the final zero: "spaced value" cut to a 7-byte buffer
// gives 6 characters plus the zero. For a list it counts each name's own zero but not the last
// one: Clackton and Other give 8 + 1 + 5 + 1 = 15. A cut list keeps two bytes for the closing
// zeros, so size 5 leaves 3 characters of "Fullscreen" and size 11 leaves 9, just enough for
// "Clackton" and its zero.
INSTANTIATE_TEST_SUITE_P(Settings, IniRead,
    ::testing::Values(
        IniReadCase{"SectionAndKeyInOtherCase_Found", "CLACKTON", "fullSCREEN", "d", 64, "0\0"s, 1},
        IniReadCase{
            "BlanksAroundNameAndValue_Trimmed", "Clackton", "Spaced Key", "d", 64, "spaced value\0"s, 12},
        IniReadCase{"BlanksAroundCallerNames_Trimmed", " Other ", " Fullscreen ", "d", 64, "1\0"s, 1},
        IniReadCase{"DoubleQuotes_Removed", "Clackton", "Quoted", "d", 64, "  inner  \0"s, 9},
        IniReadCase{"SingleQuotes_Removed", "Clackton", "Single", "d", 64, "single\0"s, 6},
        IniReadCase{"UnmatchedQuotes_Kept", "Clackton", "Mixed", "d", 64, "\"half'\0"s, 6},
        IniReadCase{"EmptyValue_EmptyNotDefault", "Clackton", "Empty", "d", 64, "\0"s, 0},
        IniReadCase{"CommentedKey_Default", "Clackton", "Hidden", "dflt", 64, "dflt\0"s, 4},
        IniReadCase{"MissingKey_Default", "Clackton", "Nope", "dflt", 64, "dflt\0"s, 4},
        IniReadCase{"MissingSection_Default", "Nowhere", "Fullscreen", "dflt", 64, "dflt\0"s, 4},
        IniReadCase{"NullDefault_Empty", "Clackton", "Nope", nullptr, 64, "\0"s, 0},
        IniReadCase{"KeyOnlyInSecondCopyOfSection_Default", "Clackton", "Late", "d", 64, "d\0"s, 1},
        IniReadCase{"SmallBuffer_ValueTruncated", "Clackton", "Spaced Key", "d", 7, "spaced\0"s, 6},
        IniReadCase{"SmallBuffer_DefaultTruncated", "Clackton", "Nope", "defaultvalue", 4, "def\0"s, 3},
        IniReadCase{"OneByteBuffer_EmptyValue", "Clackton", "Fullscreen", "d", 1, "\0"s, 0},
        IniReadCase{"NullKey_ListsKeys", "Clackton", nullptr, "d", 64,
            "Fullscreen\0Spaced Key\0Quoted\0Single\0Mixed\0Empty\0\0"s, 48},
        IniReadCase{"NullKeyMissingSection_EmptyList", "Nowhere", nullptr, "d", 64, "\0\0"s, 0},
        IniReadCase{"NullSection_ListsSectionsOnce", nullptr, nullptr, "d", 64, "Clackton\0Other\0\0"s, 15},
        IniReadCase{"SmallBuffer_KeyListCut", "Other", nullptr, "d", 5, "Ful\0\0"s, 3},
        IniReadCase{"ListEndsOnNameBoundary_CutToTwoZeros", nullptr, nullptr, "d", 11, "Clackton\0\0\0"s, 9},
        IniReadCase{"TwoByteBuffer_EmptyList", nullptr, nullptr, "d", 2, "\0\0"s, 0},
        IniReadCase{"OneByteBuffer_EmptyList", "Clackton", nullptr, "d", 1, "\0"s, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, IniMissingFile_ReadsDefaultAndEmptyLists)
{
    char buf[32];
    EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "dflt", buf, sizeof buf, "Missing.ini"), 4u);
    EXPECT_STREQ(buf, "dflt");
    EXPECT_EQ(plat::GetPrivateProfileString(nullptr, nullptr, "dflt", buf, sizeof buf, "Missing.ini"), 0u);
    // An empty list still ends in two zeros, so a caller that walks the names stops at once.
    EXPECT_EQ(std::string(buf, 2), "\0\0"s);
    EXPECT_EQ(plat::GetPrivateProfileInt("S", "k", -5, "Missing.ini"), -5);
    // Reading must not create the file.
    EXPECT_FALSE(fs::exists(Dir().File("Missing.ini")));
}

struct IniIntCase {
    const char* name;
    const char* line; // nullptr: the key is absent
    int expected;
};

class IniInt : public SettingsTest, public ::testing::WithParamInterface<IniIntCase> { };

// The key is written as n and asked for as N, and the section likewise differs in case. The
// default of 77 is no case's parsed value, so a fallback cannot be mistaken for a number read from
// the file.
TEST_P(IniInt, ParsesDecimal)
{
    std::string text = "[S]\n";
    if (GetParam().line)
        text += std::string("n=") + GetParam().line + "\n";
    Dir().Write("Int.ini", text);
    EXPECT_EQ(plat::GetPrivateProfileInt("s", "N", 77, "Int.ini"), GetParam().expected);
}

// An empty value and a missing key both give the default, but text without digits gives 0. Numbers
// outside the range of int stop at its nearest end instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Settings, IniInt,
    ::testing::Values(IniIntCase{"Plain_Value", "42", 42},
        IniIntCase{"LeadingBlanksAndTrailingText_NumberPart", "  -12x", -12},
        IniIntCase{"PlusSign_Accepted", "+7", 7}, IniIntCase{"NoDigits_Zero", "abc", 0},
        IniIntCase{"QuotedNumber_QuotesRemoved", "\"15\"", 15}, IniIntCase{"Empty_Default", "", 77},
        IniIntCase{"Missing_Default", nullptr, 77}, IniIntCase{"TooLarge_Saturates", "99999999999", INT_MAX},
        IniIntCase{"TooSmall_Saturates", "-99999999999", INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- writes ---------------------------------------------------------------

const std::string kEditIni = "; top comment\n"
                             "[Video]\n"
                             "  Width = 800 \n"
                             "; about height\n"
                             "Height=600\n"
                             "\n"
                             "[Sound]\n"
                             "music=1\n"
                             "; trailing comment of Sound\n"
                             "\n"
                             "[Net]\n"
                             "port=6003";

// The source has bare line feeds and no line end after its last line, yet each line comes out with
// CR LF. Height keeps its own spelling although HEIGHT was asked for. The new key sfx goes right
// after the last key of its section, ahead of the trailing comment, and a new section is added at
// the end after one blank line.
TEST_F(SettingsTest, IniWrite_KeepsOtherLinesAndWritesCrLf)
{
    Dir().Write("Edit.ini", kEditIni);
    EXPECT_TRUE(plat::WritePrivateProfileString("video", "HEIGHT", "768", "Edit.ini"));
    EXPECT_TRUE(plat::WritePrivateProfileString("Sound", "sfx", "0", "Edit.ini"));
    EXPECT_TRUE(plat::WritePrivateProfileString("Clackton", "Fullscreen", "0", "Edit.ini"));
    EXPECT_EQ(Dir().Read("Edit.ini"),
        "; top comment\r\n"
        "[Video]\r\n"
        "  Width = 800 \r\n"
        "; about height\r\n"
        "Height=768\r\n"
        "\r\n"
        "[Sound]\r\n"
        "music=1\r\n"
        "sfx=0\r\n"
        "; trailing comment of Sound\r\n"
        "\r\n"
        "[Net]\r\n"
        "port=6003\r\n"
        "\r\n"
        "[Clackton]\r\n"
        "Fullscreen=0\r\n");
    char buf[16];
    plat::GetPrivateProfileString("Clackton", "fullscreen", "d", buf, sizeof buf, "Edit.ini");
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Edit.ini"}) << "a temporary file was left behind";
}

// Deleting a key takes out its line alone, so the comment about height stays. Deleting a section
// takes everything from its header up to the next one, including its comment and the blank line.
TEST_F(SettingsTest, IniWrite_NullValueDeletesKeyNullKeyDeletesSection)
{
    Dir().Write("Edit.ini", kEditIni);
    EXPECT_TRUE(plat::WritePrivateProfileString("VIDEO", "width", nullptr, "Edit.ini"));
    EXPECT_TRUE(plat::WritePrivateProfileString("sound", nullptr, nullptr, "Edit.ini"));
    EXPECT_EQ(Dir().Read("Edit.ini"),
        "; top comment\r\n"
        "[Video]\r\n"
        "; about height\r\n"
        "Height=600\r\n"
        "\r\n"
        "[Net]\r\n"
        "port=6003\r\n");
    // Deleting what is not there succeeds and leaves the file as it is.
    const std::string before = Dir().Read("Edit.ini");
    EXPECT_TRUE(plat::WritePrivateProfileString("Video", "Nope", nullptr, "Edit.ini"));
    EXPECT_TRUE(plat::WritePrivateProfileString("Nowhere", nullptr, nullptr, "Edit.ini"));
    EXPECT_EQ(Dir().Read("Edit.ini"), before);
    // With no file there is nothing to delete, which counts as success and must not leave an empty
    // file behind.
    EXPECT_TRUE(plat::WritePrivateProfileString("S", "k", nullptr, "Absent.ini"));
    EXPECT_FALSE(fs::exists(Dir().File("Absent.ini")));
}

TEST_F(SettingsTest, IniWrite_NewFileAndOldFormPathsResolve)
{
    // A full old-form path, written in another case than the folder on disk.
    fs::create_directories(Dir().File("Game/Data"));
    const std::string iniPath = plat::ToDosPath(Dir().File("GAME/data/Clackton.ini"));
    // Although the path is spelled GAME/data, the file must land in the existing Game/Data folder,
    // where the next check reads it.
    EXPECT_TRUE(plat::WritePrivateProfileString("Clackton", "Glow", "1", iniPath.c_str()));
    EXPECT_EQ(Dir().Read("Game/Data/Clackton.ini"), "[Clackton]\r\nGlow=1\r\n");
    EXPECT_EQ(plat::GetPrivateProfileInt("clackton", "glow", 0, iniPath.c_str()), 1);

    // A bare name lives in the Windows folder, which is the per-user folder.
    EXPECT_EQ(plat::GetWindowsDir(), plat::ToDosPath(Dir().Path()));
    EXPECT_TRUE(plat::WritePrivateProfileString("Clackton", "InstallPath", "C:\\games", "QUENBURY.INI"));
    EXPECT_EQ(Dir().Read("QUENBURY.INI"), "[Clackton]\r\nInstallPath=C:\\games\r\n");
    char buf[32];
    // Read back with the file name in lower case, so the lookup has to find the file that was
    // created in capitals.
    plat::GetPrivateProfileString("Clackton", "InstallPath", "", buf, sizeof buf, "quenbury.ini");
    EXPECT_STREQ(buf, "C:\\games");
}

// Each row holds text that could not be read back as written: a line break would split the entry,
// '=' would end the key early, a leading ';' would make it a comment, and brackets clash with
// section headers. Other control bytes, a blank key and a null section are turned down too.
TEST_F(SettingsTest, IniWrite_RefusesTextThatWouldBreakTheFile)
{
    Dir().Write("Edit.ini", kEditIni);
    struct Refused {
        const char* section;
        const char* key;
        const char* value;
    };
    const Refused refused[] = {
        {"Video", "Width", "80\n0"},
        {"Video", "Width", "a\tb"},
        {"Video", "Wi\rdth", "1"},
        {"Vid\x7F", "Width", "1"},
        {"Video", "Wid=th", "1"},
        {"Video", "[Width]", "1"},
        {"Video", ";Width", "1"},
        {"Vi]deo", "Width", "1"},
        {nullptr, "Width", "1"},
        {"Video", "   ", "1"},
        {"Video", "Width", "\x1b"},
    };
    for (const Refused& r : refused) {
        // The section may be null, and a null char pointer must not be streamed, so the message
        // substitutes a word for it.
        EXPECT_FALSE(plat::WritePrivateProfileString(r.section, r.key, r.value, "Edit.ini"))
            << (r.section ? r.section : "(null)") << " / " << r.key;
    }
    // The bare line feeds are still there, and an accepted write would have changed them to CR LF,
    // so the refused calls did not rewrite the file at all.
    EXPECT_EQ(Dir().Read("Edit.ini"), kEditIni);
    // A folder that does not exist cannot take the file.
    const std::string nowhere = plat::ToDosPath(Dir().File("no/such/folder/x.ini"));
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", nowhere.c_str()));
}

TEST_F(SettingsTest, IniWrite_FailedReplaceLeavesNoTemporaryFile)
{
    // A folder where the file should be: the final rename fails.
    fs::create_directories(Dir().File("Blocked.ini"));
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", "Blocked.ini"));
    // The new text may have been written to a temporary file before the replace failed, so the
    // folder listing must show the blocking folder and nothing else.
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Blocked.ini"});
}

} // namespace

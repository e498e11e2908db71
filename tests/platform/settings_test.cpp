#include "platform/settings.h"

#include "platform/path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using plat::DWORD;
using plat::HKEY;

// Every test gets its own per-user folder and a store read afresh from it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetSettingsStore(); }
    void TearDown() override { plat::ResetSettingsStore(); }

    const testsupport::TempDir& Dir() const { return m_config.Dir(); }
    std::string StoreText() const { return Dir().Read("registry.txt"); }
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir().Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    testsupport::ConfigDirFixture m_config;
};

// ---------------------------------------------------------------------------
// INI reads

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

struct IniReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    std::string expected; // the buffer's bytes up to and including the final zero(s)
    DWORD answer;
};

class IniRead : public SettingsTest, public ::testing::WithParamInterface<IniReadCase> { };

TEST_P(IniRead, CopiesWhatTheFileSays)
{
    const IniReadCase& c = GetParam();
    Dir().Write("Read.ini", kReadIni);
    constexpr DWORD kGuard = 16;
    std::vector<char> buf(c.size + kGuard, 'X');
    DWORD got = plat::GetPrivateProfileString(c.section, c.key, c.def, buf.data(), c.size, "Read.ini");
    EXPECT_EQ(got, c.answer);
    ASSERT_LE(c.expected.size(), c.size);
    EXPECT_EQ(std::string(buf.data(), c.expected.size()), c.expected);
    for (DWORD i = c.size; i < c.size + kGuard; ++i)
        ASSERT_EQ(buf[i], 'X') << "wrote past the buffer at " << i;
}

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
    EXPECT_EQ(std::string(buf, 2), "\0\0"s);
    EXPECT_EQ(plat::GetPrivateProfileInt("S", "k", -5, "Missing.ini"), -5);
    EXPECT_FALSE(fs::exists(Dir().File("Missing.ini")));
}

struct IniIntCase {
    const char* name;
    const char* line; // nullptr: the key is absent
    int expected;
};

class IniInt : public SettingsTest, public ::testing::WithParamInterface<IniIntCase> { };

TEST_P(IniInt, ParsesDecimal)
{
    std::string text = "[S]\n";
    if (GetParam().line)
        text += std::string("n=") + GetParam().line + "\n";
    Dir().Write("Int.ini", text);
    EXPECT_EQ(plat::GetPrivateProfileInt("s", "N", 77, "Int.ini"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, IniInt,
    ::testing::Values(IniIntCase{"Plain_Value", "42", 42},
        IniIntCase{"LeadingBlanksAndTrailingText_NumberPart", "  -12x", -12},
        IniIntCase{"PlusSign_Accepted", "+7", 7}, IniIntCase{"NoDigits_Zero", "abc", 0},
        IniIntCase{"QuotedNumber_QuotesRemoved", "\"15\"", 15}, IniIntCase{"Empty_Default", "", 77},
        IniIntCase{"Missing_Default", nullptr, 77}, IniIntCase{"TooLarge_Saturates", "99999999999", INT_MAX},
        IniIntCase{"TooSmall_Saturates", "-99999999999", INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// INI writes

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
    EXPECT_TRUE(plat::WritePrivateProfileString("S", "k", nullptr, "Absent.ini"));
    EXPECT_FALSE(fs::exists(Dir().File("Absent.ini")));
}

TEST_F(SettingsTest, IniWrite_NewFileAndOldFormPathsResolve)
{
    // A full old-form path, written in another case than the folder on disk.
    fs::create_directories(Dir().File("Game/Data"));
    const std::string iniPath = plat::ToDosPath(Dir().File("GAME/data/Clackton.ini"));
    EXPECT_TRUE(plat::WritePrivateProfileString("Clackton", "Glow", "1", iniPath.c_str()));
    EXPECT_EQ(Dir().Read("Game/Data/Clackton.ini"), "[Clackton]\r\nGlow=1\r\n");
    EXPECT_EQ(plat::GetPrivateProfileInt("clackton", "glow", 0, iniPath.c_str()), 1);

    // A bare name lives in the Windows folder, which is the per-user folder.
    EXPECT_EQ(plat::GetWindowsDir(), plat::ToDosPath(Dir().Path()));
    EXPECT_TRUE(plat::WritePrivateProfileString("Clackton", "InstallPath", "C:\\games", "QUENBURY.INI"));
    EXPECT_EQ(Dir().Read("QUENBURY.INI"), "[Clackton]\r\nInstallPath=C:\\games\r\n");
    char buf[32];
    plat::GetPrivateProfileString("Clackton", "InstallPath", "", buf, sizeof buf, "quenbury.ini");
    EXPECT_STREQ(buf, "C:\\games");
}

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
        EXPECT_FALSE(plat::WritePrivateProfileString(r.section, r.key, r.value, "Edit.ini"))
            << (r.section ? r.section : "(null)") << " / " << r.key;
    }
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
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Blocked.ini"});
}

// ---------------------------------------------------------------------------
// Registry

constexpr const char* kPrefs = "Software\\Quenbury\\Zestra Clackton\\Prefs";

plat::LONG SetText(HKEY key, const char* name, const std::string& text)
{
    return plat::RegSetValueEx(key, name, plat::REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

plat::LONG SetNumber(HKEY key, const char* name, DWORD n)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return plat::RegSetValueEx(key, name, plat::REG_DWORD, bytes, 4);
}

std::string GetText(HKEY key, const char* name)
{
    char buf[256];
    DWORD size = sizeof buf;
    DWORD type = plat::REG_NONE;
    if (plat::RegQueryValueEx(key, name, &type, buf, &size) != plat::ERROR_SUCCESS || type != plat::REG_SZ)
        return "<missing>";
    return std::string(buf);
}

TEST_F(SettingsTest, Registry_ValuesSurviveReloadFromDisk)
{
    HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kPrefs, &key), plat::ERROR_SUCCESS);
    // Names and texts with the store file's own structure characters.
    const std::string odd = "100% [x] a=b; c\\d \xE9t\xE9 ";
    EXPECT_EQ(SetText(key, "Fullscreen", "0"), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "[odd=name;%\\]", odd), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "", "default value"), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "Empty", ""), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetNumber(key, "Count", 0xDEADBEEF), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "FULLSCREEN", "1"), plat::ERROR_SUCCESS); // replaces, keeps its place
    EXPECT_EQ(plat::RegCloseKey(key), plat::ERROR_SUCCESS);
    HKEY empty{};
    ASSERT_EQ(
        plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Empty Key", &empty), plat::ERROR_SUCCESS);
    plat::RegCloseKey(empty);

    plat::ResetSettingsStore(); // as a fresh run: everything comes from the file

    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "software\\QUENBURY\\zestra clackton\\prefs", &key),
        plat::ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "fullscreen"), "1");
    EXPECT_EQ(GetText(key, "[ODD=NAME;%\\]"), odd);
    EXPECT_EQ(GetText(key, nullptr), "default value");
    EXPECT_EQ(GetText(key, "Empty"), "");
    unsigned char number[4] = {};
    DWORD size = sizeof number;
    DWORD type = plat::REG_NONE;
    ASSERT_EQ(plat::RegQueryValueEx(key, "count", &type, number, &size), plat::ERROR_SUCCESS);
    EXPECT_EQ(type, plat::REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::vector<int>(number, number + 4), (std::vector<int>{0xEF, 0xBE, 0xAD, 0xDE}));

    // Values enumerate in the order they were made.
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name;
        plat::LONG r = plat::RegEnumValue(key, i, name, &nameSize, nullptr);
        if (r == plat::ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, plat::ERROR_SUCCESS);
        EXPECT_EQ(nameSize, std::strlen(name));
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fullscreen", "[odd=name;%\\]", "", "Empty", "Count"}));
    plat::RegCloseKey(key);
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\empty key", &key), plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"registry.txt"}) << "a temporary file was left behind";
}

TEST_F(SettingsTest, Registry_MissingKeyFailsToOpenAndIsNotCreated)
{
    HKEY key = HKEY{123};
    EXPECT_EQ(
        plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Nope", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, HKEY{});
    HKEY software{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software", &software), plat::ERROR_SUCCESS);
    EXPECT_EQ(plat::RegOpenKeyEx(software, "Nope", &key), plat::ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(software);
    plat::ResetSettingsStore();
    EXPECT_EQ(
        plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Nope", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software", &key), plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

TEST_F(SettingsTest, Registry_QueryTruncatesAndReportsSize)
{
    HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kPrefs, &key), plat::ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Player 1", "Longname"), plat::ERROR_SUCCESS);
    ASSERT_EQ(SetNumber(key, "n", 5), plat::ERROR_SUCCESS);

    DWORD size = 0;
    EXPECT_EQ(plat::RegQueryValueEx(key, "Player 1", nullptr, nullptr, &size), plat::ERROR_SUCCESS);
    EXPECT_EQ(size, 9u);
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    size = 5;
    EXPECT_EQ(plat::RegQueryValueEx(key, "Player 1", nullptr, buf, &size), plat::ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::string(buf, 6), "Long\0X"s);
    unsigned char small[3] = {9, 9, 9};
    size = sizeof small;
    EXPECT_EQ(plat::RegQueryValueEx(key, "n", nullptr, small, &size), plat::ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 9);

    EXPECT_EQ(plat::RegQueryValueEx(key, "absent", nullptr, buf, &size), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::RegDeleteValue(key, "PLAYER 1"), plat::ERROR_SUCCESS);
    EXPECT_EQ(plat::RegDeleteValue(key, "Player 1"), plat::ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(key);
    plat::ResetSettingsStore();
    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPrefs, &key), plat::ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "Player 1"), "<missing>");
    plat::RegCloseKey(key);
}

TEST_F(SettingsTest, Registry_ControlCharactersRefusedAndNothingWritten)
{
    HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kPrefs, &key), plat::ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Name", "kept"), plat::ERROR_SUCCESS);
    const std::string before = StoreText();
    EXPECT_EQ(SetText(key, "Name", "line\nbreak"), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetText(key, "Name", "tab\there"), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetText(key, "Name", "del\x7F"), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetText(key, "Na\rme", "ok"), plat::ERROR_INVALID_PARAMETER);
    HKEY bad{};
    EXPECT_EQ(plat::RegCreateKeyEx(key, "Sub\x01Key", &bad), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(plat::RegSetValueEx(key, "Name", 3 /* binary: not offered */, "ab", 2),
        plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetText(key, "Name"), "kept");
    EXPECT_EQ(StoreText(), before);
    plat::RegCloseKey(key);
}

TEST_F(SettingsTest, Registry_UnwritableStoreKeepsMemoryAsTheFile)
{
    fs::create_directories(Dir().File("registry.txt")); // the rename onto it fails
    HKEY key{};
    EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kPrefs, &key), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetText(plat::HKEY_CURRENT_USER, "Top", "x"), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(GetText(plat::HKEY_CURRENT_USER, "Top"), "<missing>");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"registry.txt"});
}

TEST_F(SettingsTest, Registry_OtherRootsLiveInMemoryOnly)
{
    HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "Software\\X", &key), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "v", "run only"), plat::ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "v"), "run only");
    EXPECT_FALSE(fs::exists(Dir().File("registry.txt")));
    plat::ResetSettingsStore();
    EXPECT_EQ(plat::RegCloseKey(key), plat::ERROR_INVALID_HANDLE) << "handles do not outlive the store";
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "Software\\X", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_DYN_DATA, "A", &key), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(plat::RegOpenKeyEx(HKEY{0x12345}, nullptr, &key), plat::ERROR_INVALID_HANDLE);
}

TEST_F(SettingsTest, Registry_DamagedStoreReadsWhatIsSound)
{
    Dir().Write("registry.txt",
        "orphan=sz:before any key\n"
        "[Software\\Good]\n"
        "ok=sz:yes\n"
        "bad%zz=sz:x\n"
        "cut%4=sz:x\n"
        "noequals\n"
        "ctl=sz:%0A\n"
        "long=dword:123456789\n"
        "hex=dword:zz\n"
        "n=dword:0000002A\n"
        "other=weird:1\n"
        "dangling=sz:%\n"
        "[Software\\Broken\n"
        "lost=sz:1\n"
        "[Software\\\\%41b]\r\n"
        "crlf=sz:fine\r\n"
        "[Software\\Bad%01]\n"
        "lost2=sz:1\n");
    HKEY key{};
    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Good", &key), plat::ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "ok"), "yes");
    for (const char* skipped :
        {"bad%zz", "badzz", "cut%4", "ctl", "long", "hex", "other", "dangling", "lost"})
        EXPECT_EQ(GetText(key, skipped), "<missing>") << skipped;
    unsigned char n[4] = {};
    DWORD size = sizeof n;
    EXPECT_EQ(plat::RegQueryValueEx(key, "n", nullptr, n, &size), plat::ERROR_SUCCESS);
    EXPECT_EQ(n[0], 42);
    plat::RegCloseKey(key);
    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "software\\ab", &key), plat::ERROR_SUCCESS);
    EXPECT_EQ(GetText(key, "crlf"), "fine");
    plat::RegCloseKey(key);
    EXPECT_EQ(GetText(plat::HKEY_CURRENT_USER, "orphan"), "<missing>");
    EXPECT_EQ(
        plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Broken", &key), plat::ERROR_FILE_NOT_FOUND);

    // Noise made of the format's own characters never upsets the reader.
    std::mt19937 rng(1234);
    const std::string alphabet = "[]\\=%:;sz:dword0123456789aFx \r\n\x01\x7F\xFF";
    for (int round = 0; round < 200; ++round) {
        std::string noise(rng() % 300, ' ');
        for (char& c : noise)
            c = alphabet[rng() % alphabet.size()];
        Dir().Write("registry.txt", noise);
        plat::ResetSettingsStore();
        HKEY root{};
        ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, nullptr, &root), plat::ERROR_SUCCESS);
        char name[8];
        for (DWORD i = 0; i < 64; ++i) {
            DWORD nameSize = sizeof name;
            if (plat::RegEnumValue(root, i, name, &nameSize, nullptr) == plat::ERROR_NO_MORE_ITEMS)
                break;
            EXPECT_LT(std::strlen(name), sizeof name);
        }
        plat::RegCloseKey(root);
    }
}

} // namespace

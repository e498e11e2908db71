/*
 * Drives the registry calls of the platform layer against a per-user folder that is fresh for each
 * test. Values go in through SetText and SetNumber and come back through GetText or a raw query. A
 * reset of the store between the two makes the second half read the file instead of memory, and it
 * also ends the handles opened before it, so the tests open their keys again afterwards. Other
 * tests write the store file by hand, or block it with a folder, to see what the reader and the
 * writer do then.
 */
#include "platform/settings.h"

#include "tests/platform/settings_fixture.h"

#include <gtest/gtest.h>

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
using settingstest::SettingsTest;

constexpr const char* kPrefs = "Software\\Quenbury\\Zestra Clackton\\Prefs";

// The size passed includes the terminating zero, so "Longname" is stored as 9 bytes. GetText
// relies on that zero to find the end of the text.
plat::LONG SetText(HKEY key, const char* name, const std::string& text)
{
    return plat::RegSetValueEx(key, name, plat::REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// Splits the number low byte first by shifting, so the stored bytes don't depend on the host's
// byte order: 0xDEADBEEF goes in as EF BE AD DE.
plat::LONG SetNumber(HKEY key, const char* name, DWORD n)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return plat::RegSetValueEx(key, name, plat::REG_DWORD, bytes, 4);
}

// Answers "<missing>" for a failed query and for a value of another type. A text that needs more
// than 256 bytes with its zero gets the same answer, because a short buffer is not a success.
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
    // The name holds the characters that close a heading, split a name from its value and start an
    // escape, so it survives only if names are escaped as well as texts.
    EXPECT_EQ(SetText(key, "[odd=name;%\\]", odd), plat::ERROR_SUCCESS);
    // An empty name is the key's default value; the null name used further down has to find the
    // same one.
    EXPECT_EQ(SetText(key, "", "default value"), plat::ERROR_SUCCESS);
    // An empty text still stores its terminating zero, which keeps it apart from a value that
    // doesn't exist.
    EXPECT_EQ(SetText(key, "Empty", ""), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetNumber(key, "Count", 0xDEADBEEF), plat::ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "FULLSCREEN", "1"), plat::ERROR_SUCCESS); // replaces, keeps its place
    EXPECT_EQ(plat::RegCloseKey(key), plat::ERROR_SUCCESS);
    HKEY empty{};
    // A key without values must be saved too, so the file has to record keys and not just the
    // values in them.
    ASSERT_EQ(
        plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Empty Key", &empty), plat::ERROR_SUCCESS);
    plat::RegCloseKey(empty);

    plat::ResetSettingsStore(); // as a fresh run: everything comes from the file

    // Path and value names are looked up here in a different case from the one they were made in.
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
        // The size is room on the way in and length without the zero on the way out, so it has to
        // be set again for each call.
        DWORD nameSize = sizeof name;
        plat::LONG r = plat::RegEnumValue(key, i, name, &nameSize, nullptr);
        if (r == plat::ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, plat::ERROR_SUCCESS);
        EXPECT_EQ(nameSize, std::strlen(name));
        names.emplace_back(name);
    }
    // "Fullscreen" stays first and keeps its first spelling, although the later write called it
    // "FULLSCREEN".
    EXPECT_EQ(names, (std::vector<std::string>{"Fullscreen", "[odd=name;%\\]", "", "Empty", "Count"}));
    plat::RegCloseKey(key);
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\empty key", &key), plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"registry.txt"}) << "a temporary file was left behind";
}

TEST_F(SettingsTest, Registry_MissingKeyFailsToOpenAndIsNotCreated)
{
    // Starts as a nonzero handle, so the check after the failed open proves that the call cleared
    // it.
    HKEY key = HKEY{123};
    EXPECT_EQ(
        plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Nope", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, HKEY{});
    HKEY software{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software", &software), plat::ERROR_SUCCESS);
    EXPECT_EQ(plat::RegOpenKeyEx(software, "Nope", &key), plat::ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(software);
    // Reading the file again shows that the failed opens left no key behind, while "Software",
    // made without values, was saved.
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
    // With no buffer the call only reports the size: eight characters and the zero make 9.
    EXPECT_EQ(plat::RegQueryValueEx(key, "Player 1", nullptr, nullptr, &size), plat::ERROR_SUCCESS);
    EXPECT_EQ(size, 9u);
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    size = 5;
    // Room for 5 bytes takes "Long" and a zero, while the size comes back as the 9 that the whole
    // text needs.
    EXPECT_EQ(plat::RegQueryValueEx(key, "Player 1", nullptr, buf, &size), plat::ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    // The X in the sixth byte shows that nothing was written past the room given. The s suffix
    // keeps the zero inside the expected string, which a plain literal would end at.
    EXPECT_EQ(std::string(buf, 6), "Long\0X"s);
    unsigned char small[3] = {9, 9, 9};
    size = sizeof small;
    // A number is not cut like a text: with 3 bytes of room for 4, the first byte keeps its old 9.
    EXPECT_EQ(plat::RegQueryValueEx(key, "n", nullptr, small, &size), plat::ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 9);

    EXPECT_EQ(plat::RegQueryValueEx(key, "absent", nullptr, buf, &size), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::RegDeleteValue(key, "PLAYER 1"), plat::ERROR_SUCCESS);
    EXPECT_EQ(plat::RegDeleteValue(key, "Player 1"), plat::ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(key);
    // The deletion must have reached the file, or the value would return with this reload.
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
    // Compared with the file at the end, to show that none of the refused calls changed it.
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
    // Not even the first part of the path stays in memory after the failed write, so memory never
    // holds a key that the file lacks.
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetText(plat::HKEY_CURRENT_USER, "Top", "x"), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(GetText(plat::HKEY_CURRENT_USER, "Top"), "<missing>");
    // The single entry is the blocking folder itself; the failed save has removed its temporary
    // file.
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
    // Nearly every line has a fault of its own: an escape with wrong digits or cut short, a
    // control character once decoded, nine hex digits, an unknown type, a heading without its
    // bracket. The store was reset in SetUp, so the first open below reads this text.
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
    // "lost" stands under the broken heading and must not fall into the key above it. "badzz"
    // would turn up if the reader merely dropped the percent sign.
    for (const char* skipped :
        {"bad%zz", "badzz", "cut%4", "ctl", "long", "hex", "other", "dangling", "lost"})
        EXPECT_EQ(GetText(key, skipped), "<missing>") << skipped;
    unsigned char n[4] = {};
    DWORD size = sizeof n;
    EXPECT_EQ(plat::RegQueryValueEx(key, "n", nullptr, n, &size), plat::ERROR_SUCCESS);
    // 0x2A is 42 and sits in the first byte, as the low byte comes first.
    EXPECT_EQ(n[0], 42);
    plat::RegCloseKey(key);
    // The heading has a doubled backslash, a %41 that decodes to "A", and a carriage return at its
    // end, yet it names the key Software\Ab.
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
        // Lengths run from 0 to 299, so an empty file can come up too. The fixed seed repeats the
        // same noise in each run.
        std::string noise(rng() % 300, ' ');
        for (char& c : noise)
            c = alphabet[rng() % alphabet.size()];
        Dir().Write("registry.txt", noise);
        plat::ResetSettingsStore();
        HKEY root{};
        // A null path opens the root itself, which must succeed whatever the file holds.
        ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, nullptr, &root), plat::ERROR_SUCCESS);
        char name[8];
        for (DWORD i = 0; i < 64; ++i) {
            DWORD nameSize = sizeof name;
            if (plat::RegEnumValue(root, i, name, &nameSize, nullptr) == plat::ERROR_NO_MORE_ITEMS)
                break;
            // Names longer than seven characters don't fit the buffer, so the zero has to be
            // placed inside its eight bytes even when the name is cut.
            EXPECT_LT(std::strlen(name), sizeof name);
        }
        plat::RegCloseKey(root);
    }
}

} // namespace

/*
 * Checks the profile class, which keeps settings either in the registry or in an INI file, and the
 * INI functions that also work without it. SetRoot chooses between the two from the form of the
 * path, and the later reads and writes go there. Registry tests plant or inspect values with
 * PutRaw and GetRaw, while INI tests look at the file's text, so a mistake shared by reading and
 * writing cannot cancel itself out. The settings store, the program folder and the INI location
 * are global, so the fixture resets them around each test.
 */
#include "rigkit/profile.h"

#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The same key twice: with the root's name, as SetRoot takes it, and without, as Path() and the
// raw registry calls use it.
constexpr const char* kRootPath = "HKEY_CURRENT_USER\\Software\\Quenbury\\Zestra Clackton\\Prefs";
constexpr const char* kRootKey = "Software\\Quenbury\\Zestra Clackton\\Prefs";

// The per-user store and the INI location start afresh in every test.
class ProfileTest : public testing::Test {
protected:
    ProfileTest()
    {
        plat::ResetSettingsStore();
        RKIniForget();
    }
    ~ProfileTest() override
    {
        // Some tests point the program folder at their temporary folder, which does not outlast
        // them, so it is set again here.
        plat::SetProgramHostDir("");
        RKIniForget();
        plat::ResetSettingsStore();
    }

    // Values are planted and inspected with the platform's own calls, so the
    // profile's reads and writes are each checked against the store itself.
    static void PutRaw(const std::string& keyPath, const char* name, const std::string& text)
    {
        plat::HKEY key{};
        // ASSERT macros need a function returning void, and a failure leaves just this helper: the
        // calling test goes on.
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, keyPath.c_str(), &key), plat::ERROR_SUCCESS);
        // The size includes the closing zero, which belongs to the data of a REG_SZ value.
        ASSERT_EQ(plat::RegSetValueEx(
                      key, name, plat::REG_SZ, text.c_str(), static_cast<plat::DWORD>(text.size() + 1)),
            plat::ERROR_SUCCESS);
        plat::RegCloseKey(key);
    }
    // Nothing is returned for a missing key or value, while an empty stored text comes back as an
    // empty string. The key is opened, not created, so looking does not change the store.
    static std::optional<std::string> GetRaw(const std::string& keyPath, const char* name)
    {
        plat::HKEY key{};
        if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, keyPath.c_str(), &key) != plat::ERROR_SUCCESS)
            return std::nullopt;
        char buf[4096];
        plat::DWORD size = sizeof buf;
        const plat::LONG status = plat::RegQueryValueEx(key, name, nullptr, buf, &size);
        plat::RegCloseKey(key);
        if (status != plat::ERROR_SUCCESS)
            return std::nullopt;
        return std::string(buf);
    }
    // A name list ("a\0b\0\0") as its names, freeing the block.
    static std::vector<std::string> TakeList(const char* list)
    {
        std::vector<std::string> names;
        // Each step skips a name and its zero: in "a\0b\0\0" p goes from "a" to "b" and then to
        // the last zero, which ends the loop. A null list gives no names.
        for (const char* p = list; p && *p; p += std::string(p).size() + 1)
            names.emplace_back(p);
        // The caller owns the list. The names were copied above, so the block can go before they
        // are returned.
        RKFree(const_cast<char*>(list));
        return names;
    }

    std::string IniPath(const char* name) const { return plat::ToDosPath(m_dir.File(name)); }

    // Members are built before the constructor's body runs and destroyed after the destructor's
    // body, so both resets of the store happen while this fixture exists.
    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_dir;
};

// -- RKProfile::SetRoot -------------------------------------------------------

struct RootCase {
    const char* name;
    const char* path;
    plat::HKEY root; // zero: INI mode
    const char* rootPath;
};

class ProfileRoot : public ProfileTest, public testing::WithParamInterface<RootCase> { };

TEST_P(ProfileRoot, SelectsRootAndPath)
{
    const RootCase& c = GetParam();
    RKProfile profile;
    profile.SetRoot(c.path);
    EXPECT_EQ(profile.Root(), c.root);
    EXPECT_STREQ(profile.Path(), c.rootPath);
    // A zero root and INI mode must go together, since there is no registry key to work under
    // then.
    EXPECT_EQ(profile.IsIniMode(), c.root == plat::HKEY{});
}

// The part before the first backslash may shorten a root's name, in either case: HKEY_C would fit
// several roots and gives HKEY_CLASSES_ROOT. A part longer than the name, such as HKEY_USERSX,
// does not match, and the whole path then goes under the maker's key in HKEY_CURRENT_USER. A dot
// in the last component selects INI mode; one in an earlier folder does not.
const RootCase kRootCases[] = {
    {"FullRootName_Selected", kRootPath, plat::HKEY_CURRENT_USER, kRootKey},
    {"Abbreviation_FirstRootItBegins", "hkey_user\\Game", plat::HKEY_USERS, "Game"},
    {"ShortAbbreviation_ClassesRoot", "HKEY_C\\Game", plat::HKEY_CLASSES_ROOT, "Game"},
    {"LocalMachine_Selected", "HKEY_LOCAL\\Game", plat::HKEY_LOCAL_MACHINE, "Game"},
    {"LongerThanName_NoRoot", "HKEY_USERSX\\Game", plat::HKEY_CURRENT_USER,
        "Software\\Marbrook\\HKEY_USERSX\\Game"},
    {"LeadingBackslash_NoRootUnderMaker", "\\Games\\Pool", plat::HKEY_CURRENT_USER,
        "Software\\Marbrook\\Games\\Pool"},
    {"SecondBackslash_OneSkipped", "HKEY_CURRENT_USER\\\\Game", plat::HKEY_CURRENT_USER, "Game"},
    {"NoBackslash_UnderMaker", "Pool", plat::HKEY_CURRENT_USER, "Software\\Marbrook\\Pool"},
    {"DotInFolderOnly_Registry", "C:\\games.d\\Pool", plat::HKEY_CURRENT_USER,
        "Software\\Marbrook\\C:\\games.d\\Pool"},
    {"FileWithExtension_IniMode", "C:\\games\\Pool.INI", plat::HKEY{}, "C:\\games\\Pool.INI"},
    {"Null_ProgramName", nullptr, plat::HKEY_CURRENT_USER, "Software\\Marbrook\\Clackton"},
};

INSTANTIATE_TEST_SUITE_P(Profile, ProfileRoot, testing::ValuesIn(kRootCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Registry reads -----------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    // Null is allowed and makes a missing value read as an empty string.
    const char* def;
    const char* expected;
};

class ProfileRegistryRead : public ProfileTest, public testing::WithParamInterface<ReadCase> {
protected:
    void SetUp() override
    {
        // The root key itself ends in Prefs, so the section Prefs is a second key of that name
        // below it.
        PutRaw(std::string(kRootKey) + "\\Prefs\\Window", "Left", "120");
        PutRaw(std::string(kRootKey) + "\\Prefs", "Empty", "");
        PutRaw(std::string(kRootKey) + "\\Prefs", "Lost", "TirSnf");
        PutRaw(kRootKey, "Top", "7");
        plat::HKEY key{};
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kRootKey, &key), plat::ERROR_SUCCESS);
        // Planted without PutRaw, which stores text only. Four 0xFF bytes are -1 as a signed
        // 32-bit number, and the read is expected to give it as the text "-1".
        const unsigned char minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(plat::RegSetValueEx(key, "Number", plat::REG_DWORD, minusOne, 4), plat::ERROR_SUCCESS);
        plat::RegCloseKey(key);
        m_profile.SetRoot(kRootPath);
    }
    RKProfile m_profile;
};

TEST_P(ProfileRegistryRead, AnswersValueOrDefault)
{
    const ReadCase& c = GetParam();
    EXPECT_STREQ(m_profile.GetString(c.section, c.key, c.def), c.expected);
}

// Section and key are joined and the last backslash parts key from value: "Prefs" and
// "Window\Left" read the value Left of Prefs\Window. The default stands in for a missing key or
// value, not for an empty one.
const ReadCase kRegistryReads[] = {
    {"SubKeyInKey_ValueOfSubKey", "Prefs", "Window\\Left", "d", "120"},
    {"LeadingBackslashes_SameValue", "\\Prefs", "\\Window\\Left", "d", "120"},
    {"NoSection_UnderRoot", nullptr, "Top", "d", "7"},
    {"MissingValue_Default", "Prefs", "Right", "d", "d"},
    {"MissingValueNullDefault_Empty", "Prefs", "Right", nullptr, ""},
    {"MissingKey_Default", "Nowhere", "Left", "d", "d"},
    {"EmptyValue_NotMissing", "Prefs", "Empty", "d", ""},
    // Only INI reads treat the sentinel text as missing.
    {"SentinelText_ReadAsStored", "Prefs", "Lost", "d", "TirSnf"},
    {"NumberValue_DecimalText", nullptr, "Number", "d", "-1"},
};

INSTANTIATE_TEST_SUITE_P(Profile, ProfileRegistryRead, testing::ValuesIn(kRegistryReads),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* name;
    const char* stored; // null: no value
    int def;
    int expected;
};

class ProfileGetInt : public ProfileTest, public testing::WithParamInterface<IntCase> { };

TEST_P(ProfileGetInt, ParsesLikeAtoi)
{
    const IntCase& c = GetParam();
    // With a null the value is never stored, so GetInt has to fall back on the default.
    if (c.stored)
        PutRaw(kRootKey, "Value", c.stored);
    RKProfile profile;
    profile.SetRoot(kRootPath);
    EXPECT_EQ(profile.GetInt(nullptr, "Value", c.def), c.expected);
}

// The default is for a missing value only: text without digits, like "abc", gives 0 and not 5.
const IntCase kIntCases[] = {
    {"BlanksSignTrailing_MinusTwelve", "  -12x", 5, -12},
    {"Missing_Default", nullptr, -77, -77},
    {"NoDigits_Zero", "abc", 5, 0},
    {"Empty_Zero", "", 5, 0},
};

INSTANTIATE_TEST_SUITE_P(Profile, ProfileGetInt, testing::ValuesIn(kIntCases),
    [](const auto& info) { return std::string(info.param.name); });

// A null key asks for the names of the values in the section. The answer is a block the caller
// frees, or null when the section does not exist; GetInt has no number to give for a list and
// answers its default.
TEST_F(ProfileTest, NullKey_ListsValueNamesOrNull)
{
    PutRaw(std::string(kRootKey) + "\\Names", "Alpha", "1");
    PutRaw(std::string(kRootKey) + "\\Names", "Beta", "2");
    RKProfile profile;
    profile.SetRoot(kRootPath);
    EXPECT_EQ(
        TakeList(profile.GetString("Names", nullptr, "d")), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(profile.GetString("Nowhere", nullptr, "d"), nullptr);
    EXPECT_EQ(profile.GetInt("Names", nullptr, 9), 9);
}

// -- Registry writes ----------------------------------------------------------

TEST_F(ProfileTest, RegistryWrites_LandWhereReadsLook)
{
    RKProfile profile;
    profile.SetRoot(kRootPath);
    EXPECT_TRUE(profile.SetString("Prefs", "Window\\Left", "33"));
    EXPECT_EQ(GetRaw(std::string(kRootKey) + "\\Prefs\\Window", "Left"), "33");
    EXPECT_TRUE(profile.SetInt(nullptr, "Glow", -4));
    EXPECT_EQ(GetRaw(kRootKey, "Glow"), "-4");
    // With a null key the section names the value.
    EXPECT_TRUE(profile.SetString("Volume", nullptr, "7"));
    EXPECT_EQ(GetRaw(kRootKey, "Volume"), "7");
    // With neither section nor key there is no name to store the value under.
    EXPECT_FALSE(profile.SetString(nullptr, nullptr, "7"));
    // The cut back to the root part leaves no trace of earlier calls.
    EXPECT_STREQ(profile.Path(), kRootKey);
}

TEST_F(ProfileTest, ControlCharacters_StrippedFromValuesRefusedInNames)
{
    RKProfile profile;
    profile.SetRoot(kRootPath);
    // Control characters are dropped and the rest is kept, brackets included. A name containing
    // one is refused instead, as the next write shows.
    EXPECT_TRUE(profile.SetString(nullptr, "Player 1", "Bob\r\n[Clackton]\tX"));
    EXPECT_EQ(GetRaw(kRootKey, "Player 1"), "Bob[Clackton]X");
    EXPECT_FALSE(profile.SetString(nullptr, "Bad\nName", "1"));

    RKProfile ini;
    ini.SetRoot(IniPath("Game.ini").c_str());
    // If the line break were kept, the text after it would become a line of its own in the file
    // and read back as the key Fullscreen. The last check makes sure no such key appears.
    EXPECT_TRUE(ini.SetString("Clackton", "Player 1", "Bob\r\nFullscreen=0"));
    EXPECT_STREQ(ini.GetString("Clackton", "Player 1", "d"), "BobFullscreen=0");
    EXPECT_STREQ(ini.GetString("Clackton", "Fullscreen", "d"), "d");
}

TEST_F(ProfileTest, KeyPathTooLong_ReadsDefaultWriteFails)
{
    RKProfile profile;
    profile.SetRoot(kRootPath);
    // This name alone is as long as the limit, so it cannot fit once the root key and the section
    // stand before it.
    const std::string longKey(kRKProfilePathMax, 'k');
    EXPECT_FALSE(profile.SetString("Prefs", longKey.c_str(), "1"));
    EXPECT_STREQ(profile.GetString("Prefs", longKey.c_str(), "d"), "d");
    // The failed calls must not leave part of the long name behind in the path.
    EXPECT_STREQ(profile.Path(), kRootKey);
}

// -- INI mode and the INI functions -------------------------------------------

TEST_F(ProfileTest, IniMode_RoundTripsThroughTheFile)
{
    const std::string path = IniPath("Game.ini");
    RKProfile profile;
    profile.SetRoot(path.c_str());
    ASSERT_TRUE(profile.IsIniMode());
    EXPECT_TRUE(profile.SetString("Clackton", "Name", "Ann"));
    EXPECT_TRUE(profile.SetInt("Clackton", "Glow", -3));
    EXPECT_TRUE(profile.SetString("Network", "game_guid", "g"));

    // Sections and keys are found regardless of case, though the file keeps them as first written.
    EXPECT_STREQ(profile.GetString("clackton", "name", "d"), "Ann");
    EXPECT_EQ(profile.GetInt("Clackton", "Glow", 1), -3);
    EXPECT_EQ(profile.GetInt("Clackton", "Missing", 11), 11);
    // Names are listed in the order in which they were written.
    EXPECT_EQ(TakeList(profile.GetString("Clackton", nullptr, nullptr)),
        (std::vector<std::string>{"Name", "Glow"}));
    const std::string text = m_dir.Read("Game.ini");
    EXPECT_NE(text.find("[Clackton]\r\nName=Ann\r\nGlow=-3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Network]\r\ngame_guid=g\r\n"), std::string::npos) << text;
}

TEST_F(ProfileTest, IniSentinelValue_ReadsAsMissing)
{
    // The sentinel is written in capitals here, so the comparison has to ignore case. An empty
    // value is still a value and does not give the default.
    m_dir.Write("Game.ini", "[S]\r\nLost=TIRSNF\r\nEmpty=\r\n");
    const std::string path = IniPath("Game.ini");
    EXPECT_STREQ(RKIniGetString("S", "Lost", "d", path.c_str()), "d");
    EXPECT_EQ(RKIniGetInt("S", "Lost", 42, path.c_str()), 42);
    EXPECT_STREQ(RKIniGetString("S", "Empty", "d", path.c_str()), "");
    EXPECT_STREQ(RKIniGetString("S", "Nothing", nullptr, path.c_str()), "");
}

TEST_F(ProfileTest, IniNullKeyOnMissingSection_SingleZero)
{
    m_dir.Write("Game.ini", "[S]\r\na=1\r\n");
    // A file without the section and a file that does not exist must behave alike: both give an
    // empty list to be freed. The registry answers null for a missing section.
    for (const std::string& file : {IniPath("Game.ini"), IniPath("Absent.ini")}) {
        const char* list = RKIniGetString("Nowhere", nullptr, "d", file.c_str());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0], '\0');
        RKFree(const_cast<char*>(list));
    }
}

TEST_F(ProfileTest, IniDefaults_ProgramsOwnFileAndSection)
{
    plat::SetProgramHostDir(m_dir.Path());
    m_dir.Write("Clackton.ini", "[Clackton]\r\nFullscreen=0\r\n");
    // A null section means the one named after the program, and a null file means the INI file
    // found in the program's folder.
    EXPECT_EQ(RKIniGetInt(nullptr, "Fullscreen", 1, nullptr), 0);
    EXPECT_STREQ(g_RKProgramName, "Clackton");
    EXPECT_EQ(plat::ToHostPath(g_RKIniPath), m_dir.File("Clackton.ini"));
    EXPECT_TRUE(RKIniSetInt(nullptr, "Glow", 0, nullptr));
    // The whole file is compared: the new key goes after the last one in its section and the
    // existing lines stay as they were.
    EXPECT_EQ(m_dir.Read("Clackton.ini"), "[Clackton]\r\nFullscreen=0\r\nGlow=0\r\n");
}

TEST_F(ProfileTest, IniMissingBesideProgram_MakersInstallPath)
{
    testsupport::TempDir install;
    // The program folder has no INI file in this test, so the search has to go on to the maker's
    // file, whose section for this program names the install folder.
    plat::SetProgramHostDir(m_dir.Path());
    m_config.Dir().Write(
        "QUENBURY.INI", "[Clackton]\r\nInstallPath=" + plat::ToDosPath(install.Path()) + "\r\n");
    RKIniLocate();
    // The test puts no INI file in the install folder, so the path is given whether or not the
    // file exists yet.
    EXPECT_EQ(std::string(g_RKIniPath), plat::ToDosPath(install.Path()) + "\\Clackton.INI");
}

} // namespace

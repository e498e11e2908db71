/*
 * Checks how preferences are found, read, written and closed, and how the options operations carry
 * them into the sound manager and the display. Load picks and opens a store, the INI beside the
 * program if there is one and otherwise the per-user registry; the preference functions work on it
 * until Save writes the saved fields and closes it. Tests plant and inspect values through
 * platform calls instead of the functions under test, so a mistake shared by reading and writing
 * cannot cancel itself out. The store tests run once for each kind of store, while the options
 * tests add a sound manager and a display of their own.
 */
#include "game/core/prefs.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/shell/shell.h"
#include "game/view/display.h"
#include "platform/inifile.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/profile.h"
#include "tests/support/display_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Has to be the same key the preferences code uses, or planted values would go unseen. Sections
// are subkeys below it.
constexpr const char* kRegistryKey = "Software\\Quenbury\\Zestra Clackton\\Prefs";

// Tells Put and Get where to work. It does not steer the game, which chooses its store by whether
// the INI exists.
enum class Store { kIni, kRegistry };

// What the options code reads of the rest of the game, back to how the
// program starts.
void ResetServices()
{
    g_InGame = false;
    // The pointer is only cleared, not deleted: the sound manager used here is a member of a
    // fixture.
    g_SoundManager = nullptr;
    g_Disconnect = kDefaultDisconnect;
    g_SelectedGameId = 0;
    // Also frees the records that AddCatalogueGame put in the list.
    FreeGameCatalogue();
    testsupport::ResetDisplayState();
}

// A record in the game catalogue, as its loader would have made it; the
// catalogue frees it.
void AddCatalogueGame(std::int32_t id, const char* longName)
{
    auto* game = new GameConfig;
    game->GameID = id;
    std::snprintf(game->LongName, sizeof game->LongName, "%s", longName);
    // Put in at the head, so the list runs in the reverse order of the calls.
    game->next = g_GameCatalogue;
    g_GameCatalogue = game;
}

// The program folder and the per-user store are private to each test; the
// store is planted and inspected with the platform's own calls.
class PrefsTest : public testing::Test {
protected:
    // Done in the constructor and not in SetUp, because PrefsOptions already loads preferences in
    // its own constructor and needs the private folder and store in place by then.
    PrefsTest()
    {
        plat::SetProgramHostDir(m_program.Path());
        plat::ResetSettingsStore();
        RKIniForget();
        ResetServices();
    }
    ~PrefsTest() override
    {
        // A test may have closed the store itself. If it is still open, Save closes it while the
        // private folder and store exist; left open, it would carry over into the next test.
        if (HavePrefsStore())
            Prefs{}.Save();
        ResetServices();
        plat::SetProgramHostDir("");
        RKIniForget();
        plat::ResetSettingsStore();
    }

    std::string IniPath() const { return plat::ToDosPath(m_program.File("Clackton.ini")); }

    // A null section is the preferences' own one.
    void Put(Store store, const char* section, const char* key, const std::string& value)
    {
        if (store == Store::kIni) {
            // A failed ASSERT returns from Put alone; the test that called it carries on and is
            // marked as failed.
            ASSERT_TRUE(plat::WritePrivateProfileString(
                section ? section : "Clackton", key, value.c_str(), IniPath().c_str()));
            return;
        }
        plat::HKEY k{};
        ASSERT_EQ(
            plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, KeyPath(section).c_str(), &k), plat::ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating zero, hence the added 1.
        ASSERT_EQ(plat::RegSetValueEx(
                      k, key, plat::REG_SZ, value.c_str(), static_cast<plat::DWORD>(value.size() + 1)),
            plat::ERROR_SUCCESS);
        plat::RegCloseKey(k);
    }
    std::optional<std::string> Get(Store store, const char* section, const char* key) const
    {
        char buf[4096];
        if (store == Store::kIni) {
            // The default is a marker that no test stores, so an absent key can be told from one
            // stored as an empty string.
            plat::GetPrivateProfileString(
                section ? section : "Clackton", key, "\x01missing", buf, sizeof buf, IniPath().c_str());
            if (std::string(buf) == "\x01missing")
                return std::nullopt;
            return std::string(buf);
        }
        plat::HKEY k{};
        // A key that was never created counts as an absent value, not as an error.
        if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, KeyPath(section).c_str(), &k) != plat::ERROR_SUCCESS)
            return std::nullopt;
        // Goes in as the room in the buffer and comes back as the size of the value.
        plat::DWORD size = sizeof buf;
        const plat::LONG status = plat::RegQueryValueEx(k, key, nullptr, buf, &size);
        // Closed before the status is looked at, so the handle is released on both ways out.
        plat::RegCloseKey(k);
        if (status != plat::ERROR_SUCCESS)
            return std::nullopt;
        return std::string(buf);
    }
    static std::string KeyPath(const char* section)
    {
        // Without a section the values lie directly in the preferences key; "Window", for example,
        // becomes a subkey of that name.
        return section ? std::string(kRegistryKey) + "\\" + section : std::string(kRegistryKey);
    }

    testsupport::ConfigDirFixture m_config;
    // Members are built before the constructor's body runs, which already asks this folder for its
    // path.
    testsupport::TempDir m_program;
};

// Every behaviour holds alike for the INI beside the program and for the
// per-user store used when there is none.
class PrefsStore : public PrefsTest, public testing::WithParamInterface<Store> {
protected:
    void SetUp() override
    {
        // The INI mode starts from the file being there at all.
        if (GetParam() == Store::kIni)
            m_program.Write("Clackton.ini", "; the player's preferences\r\n");
    }
    void Put(const char* section, const char* key, const std::string& value)
    {
        // The base class has to be named: this three-argument Put hides the four-argument one it
        // calls.
        PrefsTest::Put(GetParam(), section, key, value);
    }
    std::optional<std::string> Get(const char* section, const char* key) const
    {
        return PrefsTest::Get(GetParam(), section, key);
    }
};

TEST_P(PrefsStore, Load_FindsTheStoreAndReadsFields)
{
    Put(nullptr, "Fullscreen", "0");
    Put(nullptr, "GamePlayMode", "2");
    // The leading blanks check that a number written by hand with spaces before it still reads as
    // 25.
    Put(nullptr, "MaxChat", "  25");
    Prefs prefs;
    // Set to 1 beforehand, so the 0 expected below shows that Load overwrites a field even when
    // nothing is stored for it.
    prefs.AttractDemo = 1;
    prefs.Load();
    ASSERT_TRUE(HavePrefsStore());
    EXPECT_EQ(IsPrefsIniMode(), GetParam() == Store::kIni);
    EXPECT_EQ(prefs.Fullscreen, 0) << "a stored 0 starts the game in a window";
    EXPECT_EQ(prefs.GamePlayMode, 2);
    EXPECT_EQ(prefs.MaxChat, 25);
    EXPECT_EQ(prefs.AttractDemo, 0);
    // Unset fields take their defaults.
    EXPECT_EQ(prefs.UseDirectDraw, 1);
    EXPECT_EQ(prefs.UseQuillsCode, 1);
    EXPECT_EQ(prefs.BallsOff, 1);
    EXPECT_EQ(prefs.CheckInternet, 1);
    EXPECT_EQ(prefs.Practice, 0);
    EXPECT_EQ(prefs.NetPlayMode, 1);
}

TEST_P(PrefsStore, Save_WritesOnlyTheSavedFields)
{
    Put(nullptr, "UseQuillsCode", "0");
    Prefs prefs;
    prefs.Load();
    prefs.UseQuillsCode = 1;
    prefs.BotsActive = 1;
    prefs.MaxChat = 3;
    prefs.Glow = 0;
    prefs.Fullscreen = 0;
    prefs.Save();
    // Save also closes the store. The checks below still work because Get opens it on its own.
    EXPECT_FALSE(HavePrefsStore());

    // The field was changed to 1 in memory, but Save leaves this key alone and the stored 0
    // remains.
    EXPECT_EQ(Get(nullptr, "UseQuillsCode"), "0") << "a value set by hand survives";
    for (const char* never : {"BotsActive", "ForceLowMemory", "MaxChat", "CheckInternet"})
        EXPECT_EQ(Get(nullptr, never), std::nullopt) << never;
    EXPECT_EQ(Get(nullptr, "Glow"), "0");
    EXPECT_EQ(Get(nullptr, "Fullscreen"), "0");
    // Here it matters only that the keys exist; their values are the defaults that Load filled in.
    for (const char* saved : {"UseDirectDraw", "GamePlayMode", "NetPlayMode", "UseQuickTips", "CustomBalls",
             "ShowFrameRate", "ShotGuide", "BallsOff", "Practice"})
        EXPECT_NE(Get(nullptr, saved), std::nullopt) << saved;
}

TEST_P(PrefsStore, AfterSave_ReadsDefaultWritesDropped)
{
    Put(nullptr, "Glow", "0");
    Prefs prefs;
    prefs.Load();
    // With the store open the stored 0 wins over the default 5. After Save the same call gives 5,
    // although the key is still there.
    EXPECT_EQ(ReadPrefInt("Glow", 5), 0);
    prefs.Save();
    EXPECT_EQ(ReadPrefInt("Glow", 5), 5);
    EXPECT_STREQ(ReadPrefString("Glow", "d"), "d");
    // With no store open the write has nowhere to go, and it is not kept back for a later Load.
    WritePrefInt("Late", 1);
    EXPECT_EQ(Get(nullptr, "Late"), std::nullopt);
}

TEST_P(PrefsStore, PrefFunctions_SectionsAndOtherFiles)
{
    Prefs prefs;
    prefs.Load();
    WritePrefString("Player 1", "Ann");
    // The section comes after the value, and leaving it out means the preferences' own section.
    WritePrefInt("Left", 40, "Window");
    EXPECT_EQ(Get(nullptr, "Player 1"), "Ann");
    EXPECT_EQ(Get("Window", "Left"), "40");
    EXPECT_STREQ(ReadPrefString("Player 1", "d"), "Ann");
    EXPECT_EQ(ReadPrefInt("Left", 0, "Window"), 40);

    // A file names some other INI, whatever the store is.
    testsupport::TempDir other;
    other.Write("config.ini", "[TextureCache]\r\nCount=3\r\n");
    const std::string file = plat::ToDosPath(other.File("config.ini"));
    EXPECT_EQ(ReadPrefInt("Count", 0, "TextureCache", file.c_str()), 3);
    WritePrefString("cache0", "a.raw", "TextureCache", file.c_str());
    EXPECT_STREQ(ReadPrefString("cache0", "", "TextureCache", file.c_str()), "a.raw");
    // The write went to the named file and must not show up in the player's store as well.
    EXPECT_EQ(Get(nullptr, "cache0"), std::nullopt);
}

TEST_P(PrefsStore, EmptyGameGuid_WritesNetworkDefaults)
{
    Prefs prefs;
    prefs.Load();
    // Load itself writes these defaults; nothing else has touched the store. Each server entry has
    // the form transport, host, port.
    EXPECT_EQ(Get("Network", "game_guid"), kDefaultGameGuid);
    EXPECT_EQ(Get("Network", "meta_server1"), std::string("TCP:") + kDefaultMetaServerHost1 + ":6003");
    EXPECT_EQ(Get("Network", "meta_server2"), std::string("TCP:") + kDefaultMetaServerHost2 + ":6003");
    EXPECT_EQ(Get("Network", "meta_server3"), std::string("UDP:") + kDefaultMetaServerHost3 + ":35000");
}

TEST_P(PrefsStore, ExistingGameGuid_KeepsMetaServers)
{
    Put("Network", "game_guid", "mine");
    Put("Network", "meta_server1", "TCP:example.test:1");
    Prefs prefs;
    prefs.Load();
    EXPECT_EQ(Get("Network", "game_guid"), "mine");
    EXPECT_EQ(Get("Network", "meta_server1"), "TCP:example.test:1");
    // The game_guid decides for the whole group: once it is set, even a server entry that is
    // missing is not filled in.
    EXPECT_EQ(Get("Network", "meta_server2"), std::nullopt);
}

TEST_P(PrefsStore, Difficulty_KeptPerGame)
{
    // The key for a game's difficulty is its long name followed by " mode", so the names given
    // here reappear in the keys below.
    AddCatalogueGame(1, "Eight Ball");
    AddCatalogueGame(2, "Nine Ball");
    AddCatalogueGame(3, "Straight Pool");
    Prefs prefs;
    prefs.Load();
    g_SelectedGameId = 1;
    prefs.GamePlayMode = 2;
    // Unlike Prefs::Save, SaveOptions leaves the store open; the later LoadOptions calls could not
    // read the modes back otherwise.
    SaveOptions(prefs);
    g_SelectedGameId = 2;
    prefs.GamePlayMode = 0;
    SaveOptions(prefs);
    EXPECT_EQ(Get(nullptr, "Eight Ball mode"), "2");
    EXPECT_EQ(Get(nullptr, "Nine Ball mode"), "0");

    g_SelectedGameId = 1;
    LoadOptions(prefs);
    EXPECT_EQ(prefs.GamePlayMode, 2);
    g_SelectedGameId = 3;
    LoadOptions(prefs);
    // Nothing was stored for game 3, so it gets the default 1 and not the 2 just loaded for game
    // 1.
    EXPECT_EQ(prefs.GamePlayMode, 1);
    // A game the catalogue does not know has no key of its own.
    g_SelectedGameId = 9;
    prefs.GamePlayMode = 2;
    SaveOptions(prefs);
    LoadOptions(prefs);
    // The 2 was not stored under some shared key, so loading falls back to the default.
    EXPECT_EQ(prefs.GamePlayMode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsStore, testing::Values(Store::kIni, Store::kRegistry), [](const auto& info) {
        return info.param == Store::kIni ? std::string("Ini") : std::string("Registry");
    });

TEST_F(PrefsTest, Load_TwiceKeepsTheFirstStore)
{
    Prefs prefs;
    prefs.Load();
    // No INI exists yet, so the first Load settles on the registry. The file written next would
    // win a fresh search, but the open store is kept.
    ASSERT_FALSE(IsPrefsIniMode());
    m_program.Write("Clackton.ini", "[Clackton]\r\nGlow=0\r\n");
    prefs.Load();
    EXPECT_FALSE(IsPrefsIniMode());
    // The INI says 0; getting the default 1 shows that its value is not read.
    EXPECT_EQ(ReadPrefInt("Glow", 1), 1);
}

TEST_F(PrefsTest, NoDirectDraw_DefaultsToGdi)
{
    // Set before Load, because Load chooses the default for the display when no value is stored.
    plat::SetDisplayMissingForTest(true);
    Prefs prefs;
    prefs.Load();
    EXPECT_EQ(prefs.UseDirectDraw, 0);
}

// -- The options popup's operations -----------------------------------------

// The options code works on a sound manager of the test's own, over a
// match display in a window; a match's switch takes it to full screen.
class PrefsOptions : public PrefsTest {
protected:
    PrefsOptions()
        : m_shellSwitches0(ApplyDisplayModeChangeCallsForTest())
    {
        g_SoundManager = &m_sound;
        m_prefs.Load();
        g_Prefs.UseDirectDraw = 1;
        // The result is only remembered here, since a gtest ASSERT cannot be used in a
        // constructor; SetUp checks it.
        m_displayReady = SetupDirectDraw(true);
    }
    // m_sound is destroyed before the base destructor runs, and that one may still save
    // preferences, so the global pointer has to be cleared here.
    ~PrefsOptions() override { g_SoundManager = nullptr; }

    void SetUp() override { ASSERT_TRUE(m_displayReady); }

    // Reads the present state and counts nothing: 1 means that the match display is full screen
    // now, by the game's flag and by the platform.
    int MatchSwitches() const { return g_IsWindowed == 0 && plat::IsDisplayFullscreen() ? 1 : 0; }
    int ShellSwitches() const { return ApplyDisplayModeChangeCallsForTest() - m_shellSwitches0; }

    static constexpr std::uint32_t kAllOn = kSoundMusic | kSoundEffects | kSoundVoice;
    SoundManager m_sound;
    Prefs m_prefs;
    bool m_displayReady = false;
    const int m_shellSwitches0;
};

TEST_F(PrefsOptions, SetDefaults_SwitchesOnAndFullscreen)
{
    // Effects start on and the other two off, so simply flipping all three would switch effects
    // off.
    m_sound.m_switches = kSoundEffects;
    g_Disconnect = 7;
    m_prefs.Fullscreen = 0;
    m_prefs.Glow = 0;
    m_prefs.CustomBalls = 1;
    m_prefs.UseQuickTips = 0;
    m_prefs.GamePlayMode = 2;
    SetDefaultOptions(m_prefs);
    EXPECT_EQ(m_sound.m_switches, kAllOn) << "a switch already on stays on";
    // No match is running, so the change from window to full screen goes through the shell and not
    // through the match display.
    EXPECT_EQ(ShellSwitches(), 1);
    EXPECT_EQ(MatchSwitches(), 0);
    EXPECT_EQ(m_prefs.Fullscreen, 1);
    EXPECT_EQ(m_prefs.Glow, 1);
    EXPECT_EQ(m_prefs.CustomBalls, 0);
    EXPECT_EQ(m_prefs.UseQuickTips, 1);
    EXPECT_EQ(m_prefs.GamePlayMode, 1);
    EXPECT_EQ(m_sound.m_musicVolume, 6);
    EXPECT_EQ(m_sound.m_sfxVolume, 9);
    EXPECT_EQ(m_sound.m_voiceVolume, 6);
    // The defaults leave this setting alone, whereas LoadOptions does replace it.
    EXPECT_EQ(g_Disconnect, 7);
}

TEST_F(PrefsOptions, SaveThenLoad_RestoresAndAppliesWhatDiffers)
{
    g_Disconnect = 3;
    m_sound.m_switches = kSoundMusic | kSoundVoice;
    m_sound.m_musicVolume = 2;
    m_sound.m_sfxVolume = 3;
    m_sound.m_voiceVolume = 11;
    m_prefs.Fullscreen = 1;
    m_prefs.Glow = 0;
    m_prefs.CustomBalls = 1;
    m_prefs.UseQuickTips = 0;
    SaveOptions(m_prefs);
    EXPECT_EQ(Get(Store::kRegistry, nullptr, "sfx"), "0") << "the sound manager saved its switches";
    EXPECT_EQ(Get(Store::kRegistry, nullptr, "voicevolume"), "11");
    EXPECT_EQ(Get(Store::kRegistry, nullptr, "Disconnect"), "3");
    // The store is changed after saving, so the values checked below can only have come from there
    // and not from something kept in memory.
    WritePrefInt("music", 0);
    WritePrefInt("sfxvolume", 4);

    g_Disconnect = 0;
    m_sound = SoundManager{};
    // Live state is now set against the stored one: sound switches on, a window where full screen
    // is stored, and other volumes. LoadOptions has to act on these differences.
    m_sound.m_switches = kAllOn;
    g_InGame = true;
    m_prefs = Prefs{};
    m_prefs.Fullscreen = 0;
    LoadOptions(m_prefs);
    // Music was set to 0 by hand and effects were saved as off, so of the three switches voice
    // alone stays on.
    EXPECT_EQ(m_sound.m_switches, kSoundVoice);
    EXPECT_EQ(MatchSwitches(), 1) << "the stored full screen differs from the window";
    EXPECT_EQ(ShellSwitches(), 0);
    EXPECT_EQ(m_prefs.Glow, 0);
    EXPECT_EQ(m_prefs.CustomBalls, 1);
    EXPECT_EQ(m_prefs.UseQuickTips, 0);
    EXPECT_EQ(g_Disconnect, 3);
    EXPECT_EQ(m_sound.m_musicVolume, 2);
    EXPECT_EQ(m_sound.m_sfxVolume, 4);
    EXPECT_EQ(m_sound.m_voiceVolume, 11);
}

TEST_F(PrefsOptions, LoadWithNothingStored_Defaults)
{
    m_sound.m_switches = kAllOn;
    g_Disconnect = 9;
    m_prefs.Fullscreen = 1;
    LoadOptions(m_prefs);
    EXPECT_EQ(m_sound.m_switches, kAllOn);
    // The default is full screen and the field already says so, so nothing is switched.
    EXPECT_EQ(ShellSwitches() + MatchSwitches(), 0);
    // The 9 set above does not survive: with nothing stored, LoadOptions puts the default in its
    // place.
    EXPECT_EQ(g_Disconnect, 2);
    EXPECT_EQ(m_prefs.Glow, 1);
    EXPECT_EQ(m_sound.m_musicVolume, 6);
    EXPECT_EQ(m_sound.m_sfxVolume, 9);
    EXPECT_EQ(m_sound.m_voiceVolume, 6);
}

// Before start-up has made a sound manager the options still do the rest.
TEST_F(PrefsOptions, NoSoundManager_RestStillApplies)
{
    g_SoundManager = nullptr;
    m_prefs.Glow = 0;
    SaveOptions(m_prefs);
    // The sound keys are written by the sound manager, so without one they stay absent while the
    // other options are still saved.
    EXPECT_EQ(Get(Store::kRegistry, nullptr, "music"), std::nullopt);
    EXPECT_EQ(Get(Store::kRegistry, nullptr, "Glow"), "0");
    m_prefs.Fullscreen = 0;
    SetDefaultOptions(m_prefs);
    EXPECT_EQ(m_prefs.Fullscreen, 1);
    EXPECT_EQ(m_prefs.Glow, 1);
    LoadOptions(m_prefs);
    // The defaults had raised Glow to 1 in memory; the 0 saved earlier is still stored and comes
    // back.
    EXPECT_EQ(m_prefs.Glow, 0);
}

} // namespace

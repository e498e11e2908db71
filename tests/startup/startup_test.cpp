// Start-up, the shell loop and shutdown, run through the library's entry in
// a process of their own: shutdown ends the process, so each run forks (a
// death test) and leaves a record of what it did in a file for the test to
// read.
#include "game/app/app.h"
#include "game/app/match.h"
#include "game/core/catalogue.h"
#include "game/core/history.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/shell/shell.h"
#include "game/view/camera.h"
#include "game/view/display.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefsKey = "Software\\Quenbury\\Zestra Clackton\\Prefs";
constexpr const char* kInstallKey = "Software\\Quenbury\\Zestra Clackton";
// Set for the copy of this binary that plays the running first copy.
constexpr const char* kFirstCopyEnv = "CLACKTON_STARTUP_FIRST_COPY";
constexpr int kLeftShiftScancode = 225;

void SetValue(const char* keyPath, const char* name, const char* value)
{
    plat::HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, keyPath, &key), plat::ERROR_SUCCESS);
    ASSERT_EQ(
        plat::RegSetValueEx(key, name, plat::REG_SZ, value, static_cast<plat::DWORD>(std::strlen(value) + 1)),
        plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

// The stored text, read afresh from the store the child wrote.
std::optional<std::string> StoredValue(const char* name)
{
    plat::ResetSettingsStore();
    plat::HKEY key{};
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPrefsKey, &key) != plat::ERROR_SUCCESS)
        return std::nullopt;
    char value[256] = {};
    plat::DWORD size = sizeof value;
    const plat::LONG status = plat::RegQueryValueEx(key, name, nullptr, value, &size);
    plat::RegCloseKey(key);
    if (status != plat::ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

// A whole program folder: the eight-ball game and every volume of the
// program's own.
void InstallProgram(const fs::path& programDir)
{
    testsupport::InstallEightBall(CLACKTON_GAME_DIR, programDir.string());
    for (const char* volume : {"language.rkv", "common.rkv", "sounds.rkv", "music.rkv"}) {
        fs::copy_file(fs::path(CLACKTON_GAME_DIR) / "volumes" / volume, programDir / "volumes" / volume,
            fs::copy_options::overwrite_existing);
    }
}

// -- The child's side --------------------------------------------------------

std::string s_recordPath;

// Runs at the process's end, after shutdown: what the run noted, then the
// state shutdown left behind.
void WriteRecord()
{
    std::ofstream out(s_recordPath);
    for (const std::string& step : StartupTraceForTest())
        out << step << '\n';
    for (const plat::MessageBoxRecord& box : plat::MessageBoxRecords()) {
        std::string text = box.text;
        std::replace(text.begin(), text.end(), '\n', '|');
        out << "box " << box.caption << ": " << text << '\n';
    }
    out << "end state=" << g_AppState << " game=" << int(g_SelectedGameId)
        << " sound=" << (g_SoundManager != nullptr) << " history=" << (g_ShotHistory != nullptr)
        << " camera=" << (g_Camera != nullptr) << " window=" << (g_RKMainWindow != nullptr)
        << " volumes=" << (g_RKVolumes != nullptr) << " texts=" << (g_RKTextTables != nullptr)
        << " displaySwitches=" << ApplyDisplayModeChangeCallsForTest() << '\n';
}

[[noreturn]] void RunProgram(const std::string& recordPath)
{
    s_recordPath = recordPath;
    std::atexit(WriteRecord);
    RKSetAppHooks({AppMain, AppShutdown, HandleAppCommand});
    WinMain(0, 0, "", 1);
    std::abort(); // never reached: WinMain ends in shutdown
}

// -- The test's side ---------------------------------------------------------

struct Record {
    std::vector<std::string> steps;
    std::vector<std::string> boxes; // "caption: text", new lines as '|'
    std::string end;

    bool Has(const std::string& step) const
    {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest()
    {
        InstallProgram(ProgramHostDir());
        // Nothing stored decides for the tests but what they store.
        SetValue(kPrefsKey, "UseDirectDraw", "0");
        SetValue(kPrefsKey, "Fullscreen", "0");
        SetValue(kPrefsKey, "SkipIntro", "1");
    }

    std::string ProgramHostDir() const { return m_config.Dir().File("game"); }
    std::string RecordPath() const { return m_config.Dir().File("record.txt"); }

    // Makes the child's program folder a private one and its screen wide
    // enough for the window, unless a test says otherwise.
    void PrepareChild(int screenWidth = 1280)
    {
        plat::SetProgramHostDir(ProgramHostDir());
        plat::SetSystemMetricForTest(plat::SM_CXSCREEN, screenWidth);
    }

    Record ReadRecord() const
    {
        Record r;
        std::ifstream in(RecordPath());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("end ", 0) == 0)
                r.end = line;
            else if (line.rfind("box ", 0) == 0)
                r.boxes.push_back(line.substr(4));
            else
                r.steps.push_back(line);
        }
        return r;
    }

    testsupport::ConfigDirFixture m_config;
};

// The steps the game's own parts note, start-up and shutdown in their fixed
// order, and the shutdown's results: everything released, preferences saved.
class StartupOrder : public StartupTest, public ::testing::WithParamInterface<bool> { };

TEST_P(StartupOrder, RunToQuit_StepsInOrderAndEverythingReleased)
{
    const bool directDraw = GetParam();
    SetValue(kPrefsKey, "UseDirectDraw", directDraw ? "1" : "0");
    SetValue(kPrefsKey, "Disconnect", "1");
    EXPECT_EXIT(
        {
            PrepareChild();
            g_AppState = kAppStateQuit; // no menu screen: straight from start-up to shutdown
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    const Record r = ReadRecord();
    const std::vector<std::string> expected = {
        "SetMainWindowStyle window",
        "SoundManager",
        "LoadGameCatalogue",
        "InitGameGlobals",
        "FreeBotChat",
        "LeaveFullscreen",
        "DeleteCachedGameVolume",
        "FreeGameCatalogue",
        directDraw ? "ShutdownDirectDraw" : "ShutdownGdiDisplay",
        "ReleaseDirectDraw",
        "FreeCamera",
        "~SoundManager",
    };
    EXPECT_EQ(r.steps, expected);
    EXPECT_EQ(
        r.end, "end state=4 game=0 sound=0 history=0 camera=0 window=1 volumes=0 texts=0 displaySwitches=0");
    EXPECT_EQ(StoredValue("Disconnect"), "1") << "read at start-up and written back";
    EXPECT_EQ(StoredValue("musicvolume"), "6") << "the sound manager saved before the store closed";
    EXPECT_EQ(StoredValue("ShotGuide"), "1") << "the preferences were saved";
}

INSTANTIATE_TEST_SUITE_P(Display, StartupOrder, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "DirectDraw" : "Gdi"; });

// A screen no wider than the picture forces full screen, whatever is stored.
struct ScreenCase {
    const char* name;
    int width;
    bool fullscreen;
};

class StartupScreen : public StartupTest, public ::testing::WithParamInterface<ScreenCase> { };

TEST_P(StartupScreen, StoredWindow_FullScreenOnlyOnNarrowScreens)
{
    const ScreenCase c = GetParam();
    EXPECT_EXIT(
        {
            PrepareChild(c.width);
            g_AppState = kAppStateQuit;
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    const Record r = ReadRecord();
    EXPECT_TRUE(r.Has(c.fullscreen ? "SetMainWindowStyle fullscreen" : "SetMainWindowStyle window"));
    EXPECT_NE(r.end.find(c.fullscreen ? "displaySwitches=1" : "displaySwitches=0"), std::string::npos)
        << r.end;
}

INSTANTIATE_TEST_SUITE_P(Widths, StartupScreen,
    ::testing::Values(ScreenCase{"Width640_FullScreen", 640, true},
        ScreenCase{"Width800_FullScreen", 800, true}, ScreenCase{"Width801_Window", 801, false}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// Shift held at start plays one match at once: the stored last game, by
// default the one the catalogue finds by the name "stripesolid".
struct QuickStartCase {
    const char* name;
    const char* lastGameId; // null: none stored
    int selected;
};

class StartupQuickStart : public StartupTest, public ::testing::WithParamInterface<QuickStartCase> { };

TEST_P(StartupQuickStart, ShiftHeld_PlaysTheLastGameAtOnce)
{
    const QuickStartCase c = GetParam();
    if (c.lastGameId)
        SetValue(kPrefsKey, "LastGameID", c.lastGameId);
    EXPECT_EXIT(
        {
            PrepareChild();
            plat::HostEvent shift;
            shift.type = plat::HostEventType::Key;
            shift.down = true;
            shift.scancode = kLeftShiftScancode;
            plat::InjectHostEvent(shift);
            // The match ends at its first look at the messages: closed like
            // a window whose quit message arrives during the match.
            SetStartGameHookForTest([] { plat::PostQuitMessage(0); });
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    const Record r = ReadRecord();
    const auto asked = std::find(r.steps.begin(), r.steps.end(), "FindGameByName stripesolid");
    const auto globals = std::find(r.steps.begin(), r.steps.end(), "InitGameGlobals");
    ASSERT_NE(asked, r.steps.end());
    EXPECT_LT(globals, asked) << "the quick start comes after the set-up";
    EXPECT_NE(r.end.find("state=4 game=" + std::to_string(c.selected) + " "), std::string::npos)
        << "a match left by the quit message ends the run: " << r.end;
}

INSTANTIATE_TEST_SUITE_P(LastGame, StartupQuickStart,
    ::testing::Values(QuickStartCase{"NoneStored_PlaysStripesolid", nullptr, 1},
        QuickStartCase{"Stored1_PlaysGame1", "1", 1}),
    [](const ::testing::TestParamInfo<QuickStartCase>& info) { return info.param.name; });

TEST_F(StartupTest, NoShift_NoQuickStart)
{
    EXPECT_EXIT(
        {
            PrepareChild();
            g_AppState = kAppStateQuit;
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(ReadRecord().Has("FindGameByName stripesolid"));
}

// The shell loop: a screen asks for a match, the match ends back at the main
// menu, and the next screen's quit is stored before shutdown.
TEST_F(StartupTest, ShellMatchThenQuit_StoresQuitBeforeShutdown)
{
    EXPECT_EXIT(
        {
            PrepareChild();
            SetStartGameHookForTest([] { g_AppState = kAppStateMainMenu; });
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    const Record r = ReadRecord();
    EXPECT_EQ(r.end.rfind("end state=4 ", 0), 0u) << r.end;
    EXPECT_TRUE(r.Has("~SoundManager")) << "shutdown ran";
}

// Damaged data: a volume the game runs without is said once on standard
// error; one the game needs asks once, however many of its files are then
// not found (the match's sprites and fonts among them), and a player who
// will not go on ends the program as a failure.
// A death test's "matcher" that keeps the child's whole standard error.
class StderrCapture : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit StderrCapture(std::string* out)
        : m_out(out)
    {
    }
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override
    {
        *m_out = text;
        return true;
    }
    void DescribeTo(std::ostream* os) const override { *os << "any text"; }

private:
    std::string* m_out;
};

::testing::Matcher<const std::string&> Capture(std::string* out)
{
    return ::testing::Matcher<const std::string&>(new StderrCapture(out));
}

struct DamagedDataCase {
    const char* name;
    const char* volume;
    bool cutShort; // else removed
    int answer; // to the question; 0 when none may be asked
    const char* told; // the one box's text, or else the one stderr line's, in part
    int exitCode;
};

class StartupDamagedData : public StartupTest, public ::testing::WithParamInterface<DamagedDataCase> { };

TEST_P(StartupDamagedData, ToldOncePerVolume_ThenGoesOnOrEnds)
{
    const DamagedDataCase c = GetParam();
    const fs::path volume = fs::path(ProgramHostDir()) / "volumes" / c.volume;
    if (c.cutShort)
        fs::resize_file(volume, fs::file_size(volume) / 200); // the directory and a few members
    else
        fs::remove(volume);

    std::string said;
    EXPECT_EXIT(
        {
            PrepareChild();
            if (c.answer != 0)
                plat::PushScriptedMessageBoxAnswer(c.answer);
            // A match is played, so its pictures are looked for too.
            SetStartGameHookForTest([] { g_AppState = kAppStateMainMenu; });
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(c.exitCode), Capture(&said));
    const Record r = ReadRecord();
    const std::string place = (fs::path(ProgramHostDir()) / "volumes" / c.volume).string();
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    if (c.answer != 0) {
        ASSERT_EQ(r.boxes.size(), 1u) << "one question for the volume, none for its files";
        EXPECT_EQ(r.boxes[0].rfind("Warning: The data volume " + place + " is " + c.told, 0), 0u)
            << r.boxes[0];
        EXPECT_EQ(count(said, "data volume"), 0) << said;
    } else {
        EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
        EXPECT_EQ(count(said, "data volume"), 1) << said;
        EXPECT_EQ(count(said, "clackton: warning: the data volume " + place + " is " + c.told), 1) << said;
    }
    const bool goesOn = c.exitCode == 0;
    EXPECT_EQ(r.Has("LoadGameCatalogue"), goesOn) << "No ends the run at the question";
    if (goesOn) {
        EXPECT_EQ(r.end.rfind("end state=4 ", 0), 0u) << "the run went on to its end: " << r.end;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, StartupDamagedData,
    ::testing::Values(DamagedDataCase{"SoundsMissing_SaidOnStderr", "sounds.rkv", false, 0,
                          "missing: the game runs without its sound effects and voices", 0},
        DamagedDataCase{"CommonCutShort_Yes_GoesOn", "common.rkv", true, plat::IDYES, "damaged", 0},
        DamagedDataCase{"CommonCutShort_No_EndsWithOne", "common.rkv", true, plat::IDNO, "damaged", 1},
        DamagedDataCase{"CommonMissing_No_EndsWithOne", "common.rkv", false, plat::IDNO, "missing", 1}),
    [](const ::testing::TestParamInfo<DamagedDataCase>& info) { return info.param.name; });

// The display the player chose is what the settings keep, however the run
// ends: the window closed during the match (the shutdown leaves full screen
// before the match is torn down) or the match left for the menu first. The
// choice is the stored one or one made during the match (the preferences
// page's display switch, then its Save).
struct KeptModeCase {
    const char* name;
    const char* stored;
    bool switchInMatch;
    bool closeInMatch; // else the match is left for the menu and the program quits from there
    const char* kept;
};

class StartupKeepsFullscreen : public StartupTest, public ::testing::WithParamInterface<KeptModeCase> { };

TEST_P(StartupKeepsFullscreen, ChosenDisplayStored)
{
    const KeptModeCase c = GetParam();
    SetValue(kPrefsKey, "UseDirectDraw", "1");
    SetValue(kPrefsKey, "Fullscreen", c.stored);
    EXPECT_EXIT(
        {
            PrepareChild();
            SetStartGameHookForTest([c] {
                if (c.switchInMatch) {
                    SwitchDisplayMode();
                    SaveOptions(g_Prefs);
                }
                if (c.closeInMatch)
                    plat::PostMessage(g_RKMainWindow, plat::WM_CLOSE, 0, 0); // the question is answered yes
                else
                    g_AppState = kAppStateMainMenu;
            });
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ReadRecord().Has("~SoundManager")) << "shutdown ran";
    EXPECT_EQ(StoredValue("Fullscreen"), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Runs, StartupKeepsFullscreen,
    ::testing::Values(KeptModeCase{"FullScreen_ClosedInMatch", "1", false, true, "1"},
        KeptModeCase{"FullScreen_LeftForTheMenu", "1", false, false, "1"},
        KeptModeCase{"WindowSwitchedToFullScreen_ClosedInMatch", "0", true, true, "1"},
        KeptModeCase{"FullScreenSwitchedToWindow_ClosedInMatch", "1", true, true, "0"},
        KeptModeCase{"Window_ClosedInMatch", "0", false, true, "0"}),
    [](const ::testing::TestParamInfo<KeptModeCase>& info) { return info.param.name; });

// A second copy brings the first to the front and ends with 0 without a
// window, still writing its preferences back.
// Whether the first copy listens on its socket: the file stands from the
// bind, a moment before the listen, and a second copy that knocks in that
// moment finds nobody. Knocking asks the first copy to come to the front,
// which it may.
bool Listening(const fs::path& socket)
{
    return fs::exists(socket) && plat::instance::RaiseRunningCopy(socket.stem().c_str());
}

TEST_F(StartupTest, SecondCopy_EndsWithZeroWithoutAWindowAndSavesPrefs)
{
    plat::ChildProcess first;
    {
        testsupport::ScopedEnv firstCopy(kFirstCopyEnv, "1");
        const fs::path self = fs::read_symlink("/proc/self/exe");
        ASSERT_TRUE(first.SpawnProcess(self.string(), {"--gtest_filter=StartupFirstCopy.Runs"}));
    }
    const fs::path socket = fs::path(m_config.Dir().Path()) / "Clackton.sock";
    bool up = false;
    for (int i = 0; i < 2000 && !up; ++i) {
        up = Listening(socket);
        if (!up) {
            ASSERT_FALSE(first.WaitExit(0).has_value()) << "the first copy ended early";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(up) << "the first copy never opened its window";

    EXPECT_EXIT(
        {
            PrepareChild();
            RunProgram(RecordPath());
        },
        ::testing::ExitedWithCode(0), "");
    const Record r = ReadRecord();
    EXPECT_FALSE(r.Has("SetMainWindowStyle window")) << "no window was made";
    EXPECT_FALSE(r.Has("SoundManager")) << "nothing after the window was made either";
    EXPECT_TRUE(r.Has("FreeGameCatalogue")) << "the shutdown ran";
    EXPECT_NE(r.end.find("window=0"), std::string::npos) << r.end;
    EXPECT_EQ(StoredValue("ShotGuide"), "1") << "the preferences were saved";
    EXPECT_FALSE(first.WaitExit(0).has_value()) << "the first copy keeps running";

    ASSERT_TRUE(first.Terminate());
    const auto code = first.WaitExit(20000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// The first copy of the test above: the program, run until it is closed.
TEST(StartupFirstCopy, Runs)
{
    if (!std::getenv(kFirstCopyEnv))
        GTEST_SKIP() << "only as the first copy of the single-instance test";
    const std::string config = std::getenv("CLACKTON_CONFIG_DIR") ? std::getenv("CLACKTON_CONFIG_DIR") : ".";
    const fs::path programDir = fs::path(config) / "first-copy-game";
    InstallProgram(programDir);
    plat::SetProgramHostDir(programDir.string());
    RunProgram(config + "/first-copy-record.txt");
}

// -- Where data files are found ----------------------------------------------

class DataPathTest : public ::testing::Test {
protected:
    DataPathTest()
    {
        std::strcpy(m_savedProgramDir, g_RKProgramDir);
        std::snprintf(
            g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.File("game")).c_str());
        std::snprintf(g_CDRoot, sizeof g_CDRoot, "%s", plat::ToDosPath(m_dir.File("cd")).c_str());
    }
    ~DataPathTest() override
    {
        std::strcpy(g_RKProgramDir, m_savedProgramDir);
        std::strcpy(g_CDRoot, "D:");
    }

    std::string Dos(const std::string& relative) const { return plat::ToDosPath(m_dir.File(relative)); }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_dir;
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
};

TEST_F(DataPathTest, LocateVolume_ProgramFolderFirstThenCd)
{
    m_dir.Write("game/volumes/both.rkv", "x");
    m_dir.Write("cd/volumes/both.rkv", "x");
    m_dir.Write("cd/volumes/games/cdonly.rkv", "x");
    char path[kGamePathSize];

    EXPECT_EQ(LocateVolume(path, sizeof path, "both.rkv", nullptr), 0);
    EXPECT_STREQ(path, (Dos("game") + "\\volumes\\both.rkv").c_str());

    EXPECT_EQ(LocateVolume(path, sizeof path, "cdonly.rkv", "games"), 1);
    EXPECT_STREQ(path, (Dos("cd") + "\\volumes\\games\\cdonly.rkv").c_str());

    EXPECT_EQ(LocateVolume(path, sizeof path, "missing.rkv", ""), 0) << "an empty sub-folder is none";
    EXPECT_STREQ(path, (Dos("game") + "\\volumes\\missing.rkv").c_str());
}

TEST_F(DataPathTest, LocateVolume_PathTooLongForTheBuffer_Empty)
{
    char path[16];
    EXPECT_EQ(LocateVolume(path, sizeof path, "language.rkv", nullptr), 0);
    EXPECT_STREQ(path, "");
}

struct CDPathCase {
    const char* name;
    const char* stored; // null: no value
    const char* root;
};

class ReadCDPathTest : public ::testing::TestWithParam<CDPathCase> {
protected:
    testsupport::ConfigDirFixture m_config;
};

TEST_P(ReadCDPathTest, StoredFolder_GivesRoot)
{
    const CDPathCase c = GetParam();
    plat::ResetSettingsStore();
    if (c.stored)
        SetValue(kInstallKey, "CDPath", c.stored);
    std::strcpy(g_CDRoot, "D:");
    ReadCDPath();
    EXPECT_STREQ(g_CDRoot, c.root);
    std::strcpy(g_CDRoot, "D:");
}

const std::string kLongFolder = "E:\\" + std::string(250, 'a');

INSTANTIATE_TEST_SUITE_P(Values, ReadCDPathTest,
    ::testing::Values(CDPathCase{"Missing_StaysD", nullptr, "D:"},
        CDPathCase{"DriveRoot_OneBackslashDropped", "E:\\", "E:\\Clackton"},
        CDPathCase{"Folder_Appended", "E:\\Games", "E:\\Games\\Clackton"},
        CDPathCase{"LoneBackslash_Kept", "\\", "\\\\Clackton"},
        CDPathCase{"TooLongForTheRoot_StaysD", kLongFolder.c_str(), "D:"}),
    [](const ::testing::TestParamInfo<CDPathCase>& info) { return info.param.name; });

} // namespace

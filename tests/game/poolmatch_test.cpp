// The match record, its host services, and the loader of the rules plug-in.
#include "game/core/matchstate.h"
#include "game/core/poolmatch.h"

#include "game/app/match.h"
#include "game/core/balls.h"
#include "game/core/catalogue.h"
#include "game/core/hostservices.h"
#include "game/core/logicdll.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/profile.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Neither 0 nor 1, the codes of an ordinary end and of a common failure, so a match shows that the
// exit took its code from g_RKExitCode.
constexpr int kExitCode = 3;
// SetUp mounts with this number and TearDown unmounts by it, so both have to use the same one.
constexpr std::uint32_t kFolderPriority = 17;

// One null slot makes the whole answer false. The slots are listed by hand: a service added to the
// record stays unchecked until it is added here too.
bool AllHostSlotsFilled(const PoolMatch& m)
{
    return m.m_setTargetBall && m.m_nextPlayerIndex && m.m_sprintf && m.m_isBallInHand && m.m_swapRackPlaces
        && m.m_getBall && m.m_random && m.m_command && m.m_isBehindHeadString && m.m_showFlash
        && m.m_selectPocket && m.m_startArrowEffect && m.m_clearArrowEffects && m.m_setGameSoundRange
        && m.m_setFlags && m.m_testFlags && m.m_clearFlags && m.m_addScore;
}

// This is not the opposite of the check above: a single leftover pointer is enough for true. After
// Teardown such a pointer would lead into a library that is no longer loaded.
bool AnyRuleSlotFilled(const PoolMatch& m)
{
    return m.m_queryRules || m.m_rackBalls || m.m_nextPlayer || m.m_onBallContact || m.m_onBallPocketed
        || m.m_onShotStart || m.m_onShotEnd || m.m_onCushionHit;
}

// Death tests end in another process: it writes the boxes it showed.
void PrintBoxes()
{
    const auto boxes = plat::MessageBoxRecords();
    // The count comes first, so that "boxes 0" can prove that no box was shown; silence alone
    // could also mean that this hook did not run.
    std::fprintf(stderr, "boxes %zu\n", boxes.size());
    for (const auto& box : boxes)
        std::fprintf(stderr, "box [%s]\n", box.text.c_str());
}

// The record as a match sees it: a private program folder with the two test
// libraries in its "gamelogic" folder, the game's data folder mounted, and a
// preference store; g_Match is put back afterwards.
class MatchRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        // In this style the child process runs the test binary again from its start, so it passes
        // through this SetUp itself and builds its own folder, store and mount.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ResetMatch();
        // copy_file does not create missing folders, so this one has to exist before the libraries
        // are copied in.
        fs::create_directories(m_program.File("gamelogic"));
        fs::copy_file(CLACKTON_TEST_LOGIC_EXPORT, m_program.File("gamelogic/WithExport.so"));
        fs::copy_file(CLACKTON_TEST_LOGIC_NO_EXPORT, m_program.File("gamelogic/NoExport.so"));
        // Beside the folder, within reach of a name with "..".
        fs::copy_file(CLACKTON_TEST_LOGIC_EXPORT, m_program.File("Outside.so"));
        // The five carriage returns put the message sixth, at index 5 counted from zero; the tests
        // look it up as text 7005. Its %s takes the name of the library that could not be loaded.
        m_program.Write("Data/game/logic.rkt", std::string(5, '\r') + "Rules %s are missing.\r");
        // The whole array is saved before the next line overwrites it, and TearDown copies it back
        // byte for byte.
        std::memcpy(m_savedProgramDir, g_RKProgramDir, sizeof m_savedProgramDir);
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_program.Path()).c_str());
        plat::SetProgramHostDir(m_program.Path());
        plat::ResetSettingsStore();
        RKIniForget();
        // The temporary object is thrown away; what counts is that Load leaves the preference
        // store open, so that WritePrefInt in a test reaches what Setup reads.
        Prefs{}.Load();
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its texts.
        ASSERT_EQ(RKMountVolume(plat::ToDosPath(m_program.File("Data/game")).c_str(), kFolderPriority), 0);
        // The failed-load tests compare exact box counts, so the record has to start empty.
        plat::ResetMessageBoxesForTest();
        // The record finds the library's name through this pointer. It refers to a member of the
        // fixture, so TearDown has to clear it before the fixture is destroyed.
        g_CurrentGame = &m_game;
    }
    void TearDown() override
    {
        ResetMatch();
        g_CurrentGame = nullptr;
        RKUnmountVolumes(kFolderPriority);
        // Save closes the store that SetUp opened. It has to run while the private program folder
        // and settings store are still in place, so that its writes land there.
        Prefs{}.Save();
        plat::SetProgramHostDir("");
        RKIniForget();
        plat::ResetSettingsStore();
        std::memcpy(g_RKProgramDir, m_savedProgramDir, sizeof m_savedProgramDir);
    }

    // Fills the name that Setup binds, so it has to be called before Setup. A name longer than the
    // field is cut to fit and stays terminated.
    void UseLogic(const char* name) { std::snprintf(m_game.Dllname, sizeof m_game.Dllname, "%s", name); }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_program;
    GameConfig m_game{};
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
};

TEST_F(MatchRecordTest, Setup_BindsThePlugInAndClearsTheMatch)
{
    UseLogic("WithExport");
    // Stale values are planted first; otherwise the zeros checked below could simply be the state
    // ResetMatch left behind.
    g_Match.m_flags = 0xFFFFu;
    g_Match.m_rackOver = 1;
    g_Match.m_scores[2] = 9;
    g_Match.m_shotBits = 0xFF;
    g_Match.Setup();
    ASSERT_NE(g_LogicDll, nullptr);
    ASSERT_NE(g_Match.m_queryRules, nullptr);
    // 42 is the test library's own answer to this query, so the slot leads into the library's code
    // and is not merely non-null.
    EXPECT_EQ(g_Match.m_queryRules(kQueryStillMoving, -1, -1), 42) << "ConfigureLogic ran";
    EXPECT_TRUE(AllHostSlotsFilled(g_Match));
    EXPECT_EQ(g_Match.m_flags, 0u);
    EXPECT_EQ(g_Match.m_rackOver, 0);
    EXPECT_EQ(g_Match.m_scores[2], 0);
    EXPECT_EQ(g_Match.m_shotBits, 0);
    EXPECT_EQ(g_Match.m_scoreDisplay, 1);
    EXPECT_EQ(g_Match.m_playerCount, 2) << "the default NumPlayers";
    ASSERT_NE(RKText::GetString(7005), nullptr) << "the rules texts were loaded";

    // The two groups of slots part ways here: the host services are the program's own functions
    // and stay valid, while the rule slots point into the library being unloaded and have to be
    // cleared.
    g_Match.Teardown();
    EXPECT_EQ(g_LogicDll, nullptr);
    EXPECT_TRUE(AllHostSlotsFilled(g_Match)) << "the host services stay filled";
    EXPECT_FALSE(AnyRuleSlotFilled(g_Match)) << "nothing may reach the freed library";
    EXPECT_EQ(RKText::GetString(7005), nullptr) << "the rules texts were released";
}

TEST_F(MatchRecordTest, LoaderFindsTheNameInAnyCase)
{
    // The file is called WithExport.so, so the loader has to match it without regard to case and
    // add the ending itself.
    EXPECT_TRUE(LoadLogicDll("withexport"));
    EXPECT_TRUE(CallConfigureLogic(&g_Match));
    FreeLogicDll();
    EXPECT_EQ(g_LogicDll, nullptr);
    EXPECT_FALSE(CallConfigureLogic(&g_Match)) << "nothing loaded";
}

TEST_F(MatchRecordTest, LibraryWithoutTheExport_LoadsButDoesNotConfigure)
{
    // Loading and configuring fail separately: the library opens without trouble, and the missing
    // function shows only when CallConfigureLogic looks for it.
    ASSERT_TRUE(LoadLogicDll("NoExport"));
    EXPECT_FALSE(CallConfigureLogic(&g_Match));
}

// Names from the game's data never reach outside the plug-ins' folder.
struct NameCase {
    // Becomes part of the test's name, for which gtest accepts letters and digits but no dots or
    // slashes; the logic name itself could not serve.
    const char* name;
    const char* logic;
};

class LogicNames : public MatchRecordTest, public testing::WithParamInterface<NameCase> { };

TEST_P(LogicNames, NotABareName_IsRefused)
{
    // The check and the loader are both asked, because the loader has to apply the rule itself and
    // not rely on its caller.
    EXPECT_FALSE(IsValidLogicName(GetParam().logic));
    EXPECT_FALSE(LoadLogicDll(GetParam().logic));
    EXPECT_EQ(g_LogicDll, nullptr);
}

// Outside.so really exists one folder up, so refusing "../Outside" cannot be mistaken for a
// missing file. "WithExport.so" likewise names a file that is there and is refused for its form.
// The TooLong name has 24 characters, all letters and digits, so its length is what rules it out.
// Null has to be refused before a character is read.
INSTANTIATE_TEST_SUITE_P(Names, LogicNames,
    testing::Values(NameCase{"ParentFolder", "../Outside"}, NameCase{"Backslash", "..\\Outside"},
        NameCase{"Drive", "C:Outside"}, NameCase{"Dots", ".."}, NameCase{"Empty", ""},
        NameCase{"Null", nullptr}, NameCase{"TooLong", "WithExportWithExport1234"},
        NameCase{"Extension", "WithExport.so"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A plug-in that is missing ends with the fatal box naming it; one without
// the export ends without a message.
struct FailedLoad {
    const char* name;
    const char* logic;
    const char* output; // the boxes shown, as the exit hook prints them
};

class FailedLoads : public MatchRecordTest, public testing::WithParamInterface<FailedLoad> { };

TEST_P(FailedLoads, SetupEndsTheProgram)
{
    UseLogic(GetParam().logic);
    // The exit code and the hook are set before Setup, because Setup is not meant to return. If it
    // did return, the statement would run to its end and gtest would report that the process did
    // not die. The hook runs on an ordinary exit, so the expected text also shows that the program
    // left by that way.
    EXPECT_EXIT(
        {
            g_RKExitCode = kExitCode;
            std::atexit(PrintBoxes);
            g_Match.Setup();
            std::fprintf(stderr, "came back\n");
        },
        testing::ExitedWithCode(kExitCode), GetParam().output);
}

// The output is a regular expression matched against the child's error stream, which is why the
// square brackets are escaped.
INSTANTIATE_TEST_SUITE_P(PlugIns, FailedLoads,
    testing::Values(FailedLoad{"Missing_FatalBoxNamingIt", "NoSuchRules",
                        "boxes 1\nbox \\[Rules NoSuchRules are missing.\\]"},
        FailedLoad{"WithoutTheExport_NoMessage", "NoExport", "boxes 0\n"}),
    [](const testing::TestParamInfo<FailedLoad>& info) { return std::string(info.param.name); });

// The preference is text anyone may edit; the rules divide by the count.
class PlayerCounts : public MatchRecordTest, public testing::WithParamInterface<std::pair<int, int>> { };

TEST_P(PlayerCounts, NumPlayersIsKeptWithinOneToFour)
{
    UseLogic("WithExport");
    // Stored before Setup, which reads the count while it prepares the match.
    WritePrefInt("NumPlayers", GetParam().first);
    g_Match.Setup();
    EXPECT_EQ(g_Match.m_playerCount, GetParam().second);
    // From player 0 the next index is 1, except with one player, where it wraps back to 0. A count
    // of 0 would leave nothing to wrap by.
    EXPECT_EQ(g_Match.m_nextPlayerIndex(), GetParam().second == 1 ? 0 : 1);
}

// 0 and -3 are raised to 1, 3 passes unchanged and 9 is lowered to 4.
INSTANTIATE_TEST_SUITE_P(Prefs, PlayerCounts,
    testing::Values(std::pair{0, 1}, std::pair{-3, 1}, std::pair{3, 3}, std::pair{9, 4}),
    [](const testing::TestParamInfo<std::pair<int, int>>& info) {
        // The index keeps the names apart, since 0 and -3 both give 1. The stored value is left
        // out because a minus sign is not allowed in a test name.
        return "Stored" + std::to_string(info.index) + "_Gives" + std::to_string(info.param.second);
    });

// The host services that only touch the record.
class HostServices : public testing::Test {
protected:
    // These tests call the host services without Setup or a library, so ResetMatch alone has to
    // leave those slots filled.
    void SetUp() override { ResetMatch(); }
    void TearDown() override { ResetMatch(); }
};

TEST_F(HostServices, AddScore_OnlyForPlayersZeroToThreeAndNotDuringTheReplay)
{
    g_Match.m_scores[1] = 4;
    // The result is the player's new total, 4 + 3 = 7. A player outside 0 to 3 yields 0, and
    // during the replay the old total comes back.
    EXPECT_EQ(g_Match.m_addScore(1, 3), 7);
    EXPECT_EQ(g_Match.m_addScore(-1, 3), 0);
    EXPECT_EQ(g_Match.m_addScore(4, 3), 0);
    g_Match.m_replayRunning = 1;
    EXPECT_EQ(g_Match.m_addScore(1, 3), 7) << "unchanged while the replay runs";
    EXPECT_EQ(g_Match.m_scores[0] + g_Match.m_scores[2] + g_Match.m_scores[3], 0) << "no other player scored";
}

TEST_F(HostServices, Flags_ClearAllButKeepTurnLeavesOnlyIt)
{
    g_Match.m_flags = 0;
    g_Match.m_setFlags(0xFFFFFFFFu);
    // The matching bits themselves are returned, not just 1 for a hit.
    EXPECT_EQ(g_Match.m_testFlags(kFlagFoul | kFlagScratch), kFlagFoul | kFlagScratch);
    // The mask names what to clear, here everything but one flag, and the result is what remains
    // set.
    EXPECT_EQ(g_Match.m_clearFlags(~static_cast<std::uint32_t>(kFlagKeepTurn)), kFlagKeepTurn);
    EXPECT_EQ(g_Match.m_flags, kFlagKeepTurn);
}

TEST_F(HostServices, ShotBits_OnlyBitsZeroToSeven)
{
    g_Match.m_shotBits = 0;
    g_Match.SetShotBit(0);
    g_Match.SetShotBit(7);
    g_Match.SetShotBit(8);
    g_Match.SetShotBit(-1);
    // Bit 0 gives 0x01 and bit 7 gives 0x80, together 0x81. The requests for 8 and -1 leave no
    // trace.
    EXPECT_EQ(g_Match.m_shotBits, 0x81);
    EXPECT_TRUE(g_Match.TestShotBit(7));
    EXPECT_FALSE(g_Match.TestShotBit(6));
    EXPECT_FALSE(g_Match.TestShotBit(8));
}

TEST_F(HostServices, AddressesOutsideTheTablesAreNull)
{
    EXPECT_EQ(g_Match.m_getBall(3), &g_Balls[3]);
    EXPECT_EQ(g_Match.m_getBall(16), nullptr);
    EXPECT_EQ(g_Match.m_getBall(-1), nullptr);
    // Commands answer with an integer wide enough for a pointer, so an address is compared after a
    // cast and 0 stands for no address. Place 15 is the last one; 16 is already refused.
    EXPECT_EQ(g_Match.m_command(kCmdRackPlace, 15, 0), reinterpret_cast<std::intptr_t>(&g_RackPositions[15]));
    EXPECT_EQ(g_Match.m_command(kCmdRackPlace, 16, 0), 0);
    // Colours are counted from one: index 2 is the palette's entry 1, and the fallback, colour 5,
    // is its entry 4.
    EXPECT_EQ(g_Match.m_command(kCmdColour, 2, 0), reinterpret_cast<std::intptr_t>(&g_ColourPalette[1]));
    EXPECT_EQ(g_Match.m_command(kCmdColour, 11, 0), reinterpret_cast<std::intptr_t>(&g_ColourPalette[4]))
        << "colour 5 for any other index";
    // Valid commands lie between 1 and kHostCommandCount; the numbers just outside at either end
    // give 0.
    EXPECT_EQ(g_Match.m_command(0, 0, 0), 0);
    EXPECT_EQ(g_Match.m_command(kHostCommandCount + 1, 0, 0), 0);
}

TEST_F(HostServices, FormatText_StaysInItsBuffer)
{
    char buffer[8];
    // "Tilly wins" needs 10 characters, but 8 bytes hold 7 and the terminator. The result is the 7
    // actually written, where the standard snprintf would report 10.
    EXPECT_EQ(g_Match.m_sprintf(buffer, sizeof buffer, "%s wins", "Tilly"), 7);
    EXPECT_STREQ(buffer, "Tilly w");
}

TEST_F(HostServices, SwapRackPlaces_OnlyBallsStandingExactlyOnThem)
{
    // The rack places and balls are global tables shared with other tests, so the entries used
    // here are saved and put back at the end.
    const Vec3 savedPlaces[3] = {g_RackPositions[1], g_RackPositions[2], g_RackPositions[3]};
    const BallState saved[3] = {g_Balls[1], g_Balls[2], g_Balls[3]};
    for (int i = 1; i <= 3; ++i) {
        // Gives x values of 101, 102 and 103, which a float holds exactly, so the comparisons
        // below need no tolerance.
        g_RackPositions[i] = Vec3{100.0f + i, 0.0f, 1.0f};
        g_Balls[i].m_position = g_RackPositions[i];
    }
    // Ball 3 now stands at 103.5, half a unit off its place, and so no longer counts as standing
    // on it.
    g_Balls[3].m_position.x += 0.5f;
    g_Match.m_swapRackPlaces(1, 2);
    EXPECT_EQ(g_Balls[1].m_position.x, 102.0f);
    EXPECT_EQ(g_Balls[2].m_position.x, 101.0f);
    // After the first swap ball 2 stands on place 1 at 101. Place 3 has no ball exactly on it, so
    // ball 2 stays where it is.
    g_Match.m_swapRackPlaces(1, 3);
    EXPECT_EQ(g_Balls[2].m_position.x, 101.0f) << "no ball stands on place 3";
    for (int i = 1; i <= 3; ++i) {
        g_RackPositions[i] = savedPlaces[i - 1];
        g_Balls[i] = saved[i - 1];
    }
}

// The program binds the eight-ball plug-in of the program folder at match
// start and racks through it. Run in a fresh process: the catalogue is built
// once per run.
TEST(MatchStart, EightBallGame_LoadsStripesolidAndRacksThroughIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::ConfigDirFixture config;
    const auto child = [] {
        std::snprintf(
            g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(CLACKTON_GAME_DIR).c_str());
        // A different x for each place, 2.5 apart, lets the x of a ball tell where it was racked;
        // place 5 lies at 12.5.
        for (int i = 0; i < kBallCount; ++i)
            g_RackPositions[i] = Vec3{static_cast<float>(i) * 2.5f, 0.0f, 1.0f};
        // The catalogue has to be loaded before a game can be found in it by name.
        LoadGameCatalogue();
        g_SelectedGameId = static_cast<std::uint8_t>(FindGameByName("stripesolid"));
        // No main window here: the plain display would have no window to
        // show in, the hardware one needs none.
        g_Prefs.UseDirectDraw = 1;
        StartGame();
        // The match state machine racks the first rack.
        UpdateMatch(g_Match);
        // These results are taken before EndGame, which unloads the library and clears the slots
        // they look at.
        const bool bound = g_LogicDll != nullptr && g_Match.m_rackBalls != nullptr;
        const bool eightOnPlace5 = g_Balls[8].m_position.x == g_RackPositions[5].x;
        const bool racked = g_Match.m_ballInHand == 1 && g_Match.m_scoreDisplay == 3;
        EndGame();
        // The last value is worked out after EndGame, so it reports the state the match leaves
        // behind.
        std::fprintf(stderr, "bound %d eight %d racked %d freed %d\n", bound, eightOnPlace5, racked,
            g_LogicDll == nullptr && !AnyRuleSlotFilled(g_Match));
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "bound 1 eight 1 racked 1 freed 1");
}

} // namespace

// Match start and end on the eight-ball game of a program folder of the
// test's own. Each run is a child process: a match binds a plug-in, mounts
// volumes and loads pictures, and a fatal box would end the process.
#include "game/app/match.h"

#include "game/core/balls.h"
#include "game/core/catalogue.h"
#include "game/core/geometry.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/camera.h"
#include "game/view/textures.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/path.h"
#include "rigkit/text.h"
#include "rigkit/window.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class MatchStartEnd : public testing::Test {
protected:
    MatchStartEnd() { testsupport::InstallEightBall(CLACKTON_GAME_DIR, m_dir.Path()); }

    // In the child: the program folder, its catalogue and the game chosen.
    void PrepareChild()
    {
        g_Prefs.Load();
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
        // As at start-up: the game's loose folders are found from the
        // program folder.
        RKSetCurrentDir(g_RKProgramDir);
        LoadGameCatalogue();
        g_SelectedGameId = static_cast<std::uint8_t>(FindGameByName("stripesolid"));
        g_Camera = new Camera;
    }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_dir;
};

TEST_F(MatchStartEnd, StartBuildsTheMatchEndTakesItDownOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [this] {
        PrepareChild();
        StartGame();
        const bool built = g_InGame && g_Match.m_state == 13 && g_GameScreen && g_CueStick
            && RKText::GetString(3000) != nullptr && g_PocketCount == 6 && TableMapAt(0.0f, 0.0f) == 0
            && g_Camera->m_eye.y == 98.0f
            && g_AutoView == 0
            // The game's fifteen number textures, each ball at its own.
            && g_TextureCache.count == 15 && g_Balls[0].m_texture == -1 && g_Balls[8].m_texture == 7
            && std::strcmp(g_TextureCache.names[7], "8.bmp") == 0;
        // A second start tears the first match down before it builds anew.
        g_CueStick->state = kStrokeShot;
        StartGame();
        const bool rebuilt = g_InGame && g_CueStick && g_CueStick->state == kStrokeIdle;
        EndGame();
        const bool down = !g_InGame && !g_GameScreen && !g_CueStick && RKText::GetString(3000) == nullptr
            && g_TextureCache.count == 0 && TableMapAt(0.0f, 0.0f) == kTableMapOff
            && !RKFileExists("tabletop.bmp", false);
        EndGame(); // a second end does nothing
        std::fprintf(stderr, "built %d rebuilt %d down %d again %d\n", built, rebuilt, down, !g_InGame);
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "built 1 rebuilt 1 down 1 again 1");
}

TEST_F(MatchStartEnd, PracticeWithoutTwoPlayers_ThreePlayersAndBot3)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The game allows one, three or four players.
    const std::string config = m_dir.File("Data/stripesolid/config.ini");
    std::ifstream in(config);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("players=1,1,1,1"), 15, "players=1,0,1,1");
    std::ofstream(config, std::ios::trunc) << text;
    const auto child = [this] {
        g_Prefs.Load();
        WritePrefString("Bot1", "Ada");
        WritePrefString("Bot2", "Bea");
        WritePrefString("Bot3", "Cyd");
        PrepareChild();
        std::snprintf(g_PlayerNames[0], kPlayerNameSize, "%s", "Me");
        g_Prefs.Practice = 1;
        StartGame();
        std::fprintf(stderr, "players %d names %s %s %s %s\n", ReadPrefInt("NumPlayers", 0), g_PlayerNames[0],
            g_PlayerNames[1], g_PlayerNames[2], g_PlayerNames[3]);
        EndGame();
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "players 3 names Me Ada Bea Cyd");
}

} // namespace

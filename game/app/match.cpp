/*
 * Brings a match up and takes it down again, working on the shared globals for the current game,
 * cue stick, screen and camera. StartGame clears what an earlier match left, looks up the selected
 * game, loads its data and then opens the display and the screen. g_InGame links the two halves:
 * StartGame raises it late in the set-up, and EndGame does nothing unless it is up.
 */
#include "game/app/match.h"

#include "game/core/balls.h"
#include "game/core/errorbox.h"
#include "game/core/flashes.h"
#include "game/core/geometry.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/matchstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/shell/shell.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/display.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "rigkit/text.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace {

std::function<void()> s_startHook;

constexpr const char* kTipsFile = "tips.rkt";
constexpr std::uint32_t kBotNameTexts[3] = {10004, 10005, 10006};
// Bit value of "two players may play" in a game's players mask.
constexpr std::int32_t kTwoPlayersAllowed = 4;
constexpr Vec3 kStartEye{20.0f, 98.0f, 88.0f};

// Player slot gets the computer opponent named by preference Bot<n>.
void NameBot(int slot, int n)
{
    // n runs from 1 to 3, as it also indexes the three fallback texts, so "Bot3" and its
    // terminator fit with room to spare.
    char key[8];
    std::snprintf(key, sizeof key, "Bot%d", n);
    const char* fallback = RKText::GetString(kBotNameTexts[n - 1]);
    const char* name = ReadPrefString(key, fallback ? fallback : key);
    std::snprintf(g_PlayerNames[slot], kPlayerNameSize, "%s", name ? name : key);
}

// A practice game or the attract demo is played against the computer: the
// opponents get their names and the player count is stored.
void NameOpponents(const GameConfig& game)
{
    const bool twoPlayers = (game.playersMask & kTwoPlayersAllowed) != 0;
    // Practice keeps slot 0 for the person at the machine, so bots 1 to 3 take slots 1 to 3. The
    // demo has nobody to keep a slot for and fills slots 0 to 2.
    int first = 0;
    if (g_Prefs.Practice)
        first = 1;
    else if (!g_Prefs.AttractDemo)
        return;
    NameBot(first, 1);
    NameBot(first + 1, 2);
    if (twoPlayers) {
        WritePrefInt("NumPlayers", 2);
    } else {
        WritePrefInt("NumPlayers", 3);
        NameBot(first + 2, 3);
    }
}

} // namespace

void StartGame()
{
    ShowSystemCursor(true);
    FreeShellBuffer();
    EndGame();

    WritePrefInt("LastGameID", g_SelectedGameId);
    g_CurrentGame = FindGame(g_SelectedGameId);
    ShowLoadingScreen();
    // Leaving here keeps g_InGame false, so a later EndGame returns at once.
    if (!g_CurrentGame) {
        FatalErrorBoxText(1, RKText::GetString(kTextFileMissing));
        return;
    }
    const GameConfig& game = *g_CurrentGame;
    MountGameVolumes(&game);
    if (!g_NetworkMode)
        NameOpponents(game);

    RKText::Load(kTipsTextBase, kTipsFile, 0);
    LoadTextureCache(game);
    // The count comes from the game's record and is held to the size of the ball table: a record
    // asking for 20 gets kBallCount.
    const std::int32_t balls = std::clamp(game.NumBalls, 0, kBallCount);
    LoadTableGeometry({game.GetDataFolder(), balls, static_cast<std::uint32_t>(game.textureCount),
        static_cast<std::uint32_t>(game.tablePosition)});
    g_Match.Setup();
    LoadTablePictures();

    g_CueStick = new (std::nothrow) CueStick;
    if (g_CueStick)
        g_CueStick->LoadBitmap();

    CloseLoadingScreen();
    SetupGameDisplay();
    if (g_Camera) {
        g_Camera->PrerenderViews();
        // Set after PrerenderViews, so the match opens from this point whatever eye the
        // prerendering left behind.
        g_Camera->m_eye = kStartEye;
        g_AutoView = 0;
        g_Camera->LookAt(g_ZeroVector);
    }

    g_Match.m_state = kStateNewRack;
    g_InGame = true;
    ShowSystemCursor(false);
    g_GameScreen = new (std::nothrow) GameScreen;
    // Every part of the match's loop expects the screen: without it the
    // match cannot go on.
    FatalErrorBoxText(g_GameScreen == nullptr, RKText::GetString(kTextOutOfMemory));
    if (g_SoundManager)
        g_SoundManager->StartGameSounds();
    // The hook stays for later matches until replaced. Calling an empty std::function would throw,
    // hence the test.
    if (s_startHook)
        s_startHook();
}

void EndGame()
{
    if (!g_InGame)
        return;
    // Lowered before the teardown starts, so a nested or repeated call finds nothing to do.
    g_InGame = false;
    // Goes by the preference as it stands now, not as it was when the match began.
    if (g_Prefs.UseDirectDraw)
        ShutdownDirectDraw();
    else
        ShutdownGdiDisplay();

    ClearEffects();
    RKText::Release(kTipsTextBase);
    UnmountGameVolumes();
    ResetShotHistory();
    if (g_SoundManager)
        g_SoundManager->EndGameSounds();
    // The explosions belong to the match that showed them.
    ClearExplosions();
    ResetMatch();
    ResetBallTable();

    FreeTablePictures();
    ClearTableGeometry();
    delete g_CueStick;
    g_CueStick = nullptr;
    delete g_GameScreen;
    // The window procedure tests this pointer before using the screen, so it must not keep a
    // deleted address.
    g_GameScreen = nullptr;
    ResetTableView();
}

void SetStartGameHookForTest(std::function<void()> hook)
{
    s_startHook = std::move(hook);
}

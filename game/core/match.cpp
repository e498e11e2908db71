#include "game/core/match.h"

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/core/poolmatch.h"
#include "game/core/startup.h"

#include <utility>

bool g_InGame = false;
const GameConfig* g_CurrentGame = nullptr;

namespace {

std::function<void()> s_startHook;

} // namespace

// The record and the rules are set up for a game the catalogue has; the
// rest of the match (table, screen, cue) is still the stand-ins'. The first
// rack is racked here until the match state machine does it.
void StartGame()
{
    EndGame();
    g_CurrentGame = FindGame(g_SelectedGameId);
    if (g_CurrentGame) {
        g_Match.Setup();
        NewRack();
    }
    g_InGame = true;
    if (s_startHook)
        s_startHook();
}

void EndGame()
{
    if (!g_InGame)
        return;
    g_InGame = false;
    // The flash and the explosions belong to the match that showed them.
    FreeFlashSprite();
    ClearExplosions();
    if (g_CurrentGame)
        g_Match.Teardown();
    g_CurrentGame = nullptr;
}

void SetStartGameHookForTest(std::function<void()> hook)
{
    s_startHook = std::move(hook);
}

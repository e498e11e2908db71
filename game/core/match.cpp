#include "game/core/match.h"

#include <utility>

bool g_InGame = false;

namespace {

std::function<void()> s_startHook;

} // namespace

// Neither sets up nor frees a match yet (no game record, table, screen or
// cue): the in-game loop runs over the stand-ins of those parts.
void StartGame()
{
    EndGame();
    g_InGame = true;
    if (s_startHook)
        s_startHook();
}

void EndGame()
{
    if (!g_InGame)
        return;
    g_InGame = false;
}

void SetStartGameHookForTest(std::function<void()> hook)
{
    s_startHook = std::move(hook);
}

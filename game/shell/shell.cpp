#include "game/shell/shell.h"

#include "game/core/catalogue.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"

#include <cstdio>

namespace {

// The catalogue folder of the eight-ball game the stand-in plays.
constexpr const char* kPracticeGame = "stripesolid";
constexpr int kPracticePlayers = 2;
// ShowMessage's answer for the first button.
constexpr std::int32_t kFirstButton = 1;

int s_applyDisplayModeChangeCalls = 0;
int s_resetAttractTimerCalls = 0;
int s_runCreditsCalls = 0;
bool s_matchPlayed = false;
std::int32_t s_showMessageAnswer = kFirstButton;
ShowMessageRecord s_showMessage;

} // namespace

// No menu screen is ever up, so every message is the game's.
std::int32_t ShellMessageHandler(plat::UINT, plat::WPARAM, plat::LPARAM)
{
    return 0;
}

// Without menus the program plays one practice match against a computer
// player and then quits, so a run still shows a whole match.
std::int32_t RunShellScreen(std::int32_t)
{
    if (s_matchPlayed)
        return kAppStateQuit;
    s_matchPlayed = true;
    g_Prefs.Practice = 1;
    WritePrefInt("NumPlayers", kPracticePlayers);
    // When the catalogue lacks the game the selection stays, and the match
    // start reports the missing game.
    if (std::int32_t id = FindGameByName(kPracticeGame); id > 0 && id <= 0xFF)
        g_SelectedGameId = static_cast<std::uint8_t>(id);
    return kAppStatePlayMatch;
}

// No intro to play: only the catalogue, which the program needs anyway.
void RunIntro()
{
    LoadGameCatalogue();
}

// No loading screen, interface, buffer, attract demo or credits exist yet,
// so there is nothing to show, free or end.
void ShowLoadingScreen()
{
}

void SetLoadingProgress(std::int32_t)
{
}

void CloseLoadingScreen()
{
}

void FreeShellInterface()
{
}

void FreeShellBuffer()
{
}

void ResetAttractTimer()
{
    ++s_resetAttractTimerCalls;
}

// No credits screen yet: the call is only counted.
void RunCredits()
{
    ++s_runCreditsCalls;
}

int RunCreditsCallsForTest()
{
    return s_runCreditsCalls;
}

// There is no menu to repaint and no mode to change yet, so it only counts
// the call.
void ApplyDisplayModeChange()
{
    ++s_applyDisplayModeChangeCalls;
}

// No dialog is shown: the first button is taken, so a question that guards
// an action lets it happen.
std::int32_t ShowMessage(std::int32_t kind, const char* text, const char*)
{
    ++s_showMessage.calls;
    s_showMessage.lastKind = kind;
    std::snprintf(s_showMessage.lastText, sizeof s_showMessage.lastText, "%s", text ? text : "");
    return s_showMessageAnswer;
}

int ApplyDisplayModeChangeCallsForTest()
{
    return s_applyDisplayModeChangeCalls;
}

void SetShowMessageAnswerForTest(std::int32_t answer)
{
    s_showMessageAnswer = answer;
}

const ShowMessageRecord& ShowMessageRecordForTest()
{
    return s_showMessage;
}

int ResetAttractTimerCallsForTest()
{
    return s_resetAttractTimerCalls;
}

void ResetShellForTest()
{
    s_resetAttractTimerCalls = 0;
    s_runCreditsCalls = 0;
    s_matchPlayed = false;
    s_showMessageAnswer = kFirstButton;
    s_showMessage = {};
}

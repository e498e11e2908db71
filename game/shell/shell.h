#pragma once
// What the rest of the game asks of the menu shell. Stand-in until the menu
// shell lands: no screen, dialog, intro or loading screen is shown; the
// shell screen plays one eight-ball practice match and then quits, and a
// message dialog answers its first button.

#include "platform/types.h"

#include <cstdint>

// The shell's first look at every main-window message: non-zero when a menu
// screen is up and took it. Always 0 meanwhile: there are no menu screens.
std::int32_t ShellMessageHandler(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

// Runs the menu screen screenId (1..16) until it sets the next application
// state, and answers that state. Meanwhile: the first call sets up an
// eight-ball practice match for two players and answers 3 (play it); every
// later call answers 4 (quit).
std::int32_t RunShellScreen(std::int32_t screenId);

// Plays the intro and loads the game catalogue; meanwhile only the
// catalogue.
void RunIntro();

// The loading screen before a match; its progress in percent; its end.
void ShowLoadingScreen();
void SetLoadingProgress(std::int32_t percent);
void CloseLoadingScreen();

// Unloads the menu screen's interface; deletes the shell's drawing buffer.
void FreeShellInterface();
void FreeShellBuffer();

// Outside a match, toggles between full screen and a window and updates the
// preference Fullscreen and the menu's full-screen control.
void ApplyDisplayModeChange();

// Modal message dialog: kind 0 one button, 1 two (1 yes, 2 no), 2 three;
// font null is the dialog's small font. 4 when a dialog is open already or
// dialogs are off. Meanwhile nothing is shown and it answers 1 (the first
// button) unless a test set another answer.
std::int32_t ShowMessage(std::int32_t kind, const char* text, const char* font = nullptr);

// Restarts the attract demo's idle deadline; ends a running demo match.
void ResetAttractTimer();

// Shows the credits over the table view until input.
void RunCredits();

// Test seams while the shell is a stand-in: how many times
// ApplyDisplayModeChange was called; the answer ShowMessage gives (1 unless
// set), its calls and the latest text and kind; how many times
// ResetAttractTimer ran; RunShellScreen's first-call state again.
int ApplyDisplayModeChangeCallsForTest();
void SetShowMessageAnswerForTest(std::int32_t answer);
struct ShowMessageRecord {
    int calls = 0;
    std::int32_t lastKind = -1;
    char lastText[256] = {};
};
const ShowMessageRecord& ShowMessageRecordForTest();
int ResetAttractTimerCallsForTest();
// How many times RunCredits ran.
int RunCreditsCallsForTest();
void ResetShellForTest();

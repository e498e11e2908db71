#pragma once
// The in-game popups. Stand-in until the play screen lands: nothing is shown
// and each answers its first button (1) at once, so the match goes on as if
// the player had agreed, unless a test queued other answers.

#include <cstdint>
#include <string>

// Question panel with two buttons (null labels take the defaults): 1 first,
// 2 second; 3 when a popup is open already.
std::int32_t ShowPopup(const char* text, const char* firstLabel, const char* secondLabel);
// Message panel with one button (null: "OK"); answers as ShowPopup.
std::int32_t ShowMessagePopup(const char* text, const char* buttonLabel);
// Panel without buttons; 3 when a popup is open, else the value it ends
// with (in a network game the waited-for player's answer).
std::int32_t ShowInfoPopup(const char* text);
// End-of-game results panel; the button pressed (1 first).
std::int32_t ShowResultsPopup(
    const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel);
// Waits for the player on turn in a network game.
std::int32_t WaitForPeerModal(std::int32_t a);
// Tip panel with two buttons (null labels take the defaults): 1 first, 2
// second. Answers 2 (no further tip) unless a test queued another answer.
std::int32_t ShowTipPopup(const char* text, const char* firstLabel, const char* secondLabel);
// Runs popup page n (1 preferences, 2 help, 5 rankings, ...) until it
// closes; answers as the page ends.
std::int32_t RunPopup(std::int32_t page);

// Test seam while the popups are a stand-in: how many were asked for, and
// the text of the latest ("" for a null text); answers to give, oldest
// first, before the first button again; which panel the latest was and its
// first label ("" for none).
enum class PopupKind { None, Question, Message, Info, Results, PeerWait, Tip, Page };
int PopupCallsForTest();
const std::string& LastPopupTextForTest();
PopupKind LastPopupKindForTest();
const std::string& LastPopupLabelForTest();
void QueuePopupAnswerForTest(std::int32_t answer);
void ResetPopupsForTest();
// The page of the latest RunPopup, 0 before any.
std::int32_t LastPopupPageForTest();

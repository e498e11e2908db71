#pragma once
// The in-game panels: questions, messages, information, quick tips and the
// end-of-rack results, each a modal panel over the frozen table. The call
// returns once the panel is answered; meanwhile the panel's own frame loop
// keeps the clock, the physics, the network and the sound going.
//
// Every entry point answers the button chosen (1..3), 3 when the panel was
// closed without a choice or another panel is open, or an answer that came
// from outside (a peer's, through g_PopupAnswer).

#include <cstdint>

class Sprite;

// Question, buttons 1 and 2 (null labels: texts 6001 and 6002). Answers 1
// without a panel while a computer player is asked.
std::int32_t ShowPopup(const char* text, const char* firstLabel, const char* secondLabel);
// Message, one button (null label: "OK"); refuses as ShowPopup.
std::int32_t ShowMessagePopup(const char* text, const char* buttonLabel);
// Information without buttons; ends by a peer's answer, a time-out or
// Escape.
std::int32_t ShowInfoPopup(const char* text);
// Quick tip, buttons 1 and 2 (null labels: texts 6003 and 6004); 3 during
// the attract demo.
std::int32_t ShowTipPopup(const char* text, const char* firstLabel, const char* secondLabel);
// Results with a row per player (null labels: 6001, 6002, and 6005 for the
// button of a network player who waits for the winner).
std::int32_t ShowResultsPopup(
    const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel);
// Waits for the player on turn in a network game. Stand-in until the wait
// for peers lands: answers 1 at once.
std::int32_t WaitForPeerModal(std::int32_t a);

// Non-zero while a panel runs (declared with the game screen too).
extern std::uint32_t g_PopupOpen;
// An answer from outside the panel (a peer's general response); cleared when
// a panel returns (not a tip's).
extern std::uint32_t g_PopupAnswer;
// timeGetTime at which the running panel's loop started.
extern std::uint32_t g_PopupStart;
// Set for a results panel: the results drawing and the ready hand-shake.
extern std::uint8_t g_ResultsMode;

inline constexpr int kPopupButtons = 3;

// One open panel; the entry points make, build, run and delete it.
struct PopupPanel {
    // Lets the balls of a new rack settle first (runs frames while one is
    // still high above the cloth).
    PopupPanel();
    // Frees every sprite and the saved background.
    ~PopupPanel();
    PopupPanel(const PopupPanel&) = delete;
    PopupPanel& operator=(const PopupPanel&) = delete;

    // The builders: picture, placement, text and labels, then the first
    // drawing and the bake.
    void BuildQuestion(const char* text, const char* firstLabel, const char* secondLabel);
    void BuildMessage(const char* text, const char* label);
    void BuildInfo(const char* text);
    void BuildTip(const char* text, const char* firstLabel, const char* secondLabel);
    void BuildResults(
        const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel);
    void BuildResultsWait(const char* text, const char* label);

    // Loads the picture (and, with buttons, the plate) and places frame 3
    // in the middle of the screen, higher in a network game.
    void Place(const char* picture, bool withButtons, bool results);
    // Puts the measured panel on the screen: the rectangle, the picture.
    void PlaceExtent(std::int32_t width, std::int32_t height, bool results);

    // Draws the panel once over the current table and bakes it in.
    void Draw();
    void DrawResults();
    // One frame of the buttons: the answer chosen this frame, else
    // g_PopupAnswer.
    std::int32_t UpdateButtons();
    // What a candidate answer becomes (computer players, time-outs, the
    // results hand-shake).
    std::int32_t FilterAnswer(std::int32_t answer);
    // The panel's frame loop until an answer; closes the panel.
    std::int32_t RunModal();

    std::uint32_t m_unused = 0;
    Sprite* m_message = nullptr;
    Sprite* m_labels[kPopupButtons] = {nullptr, nullptr, nullptr};
    std::uint8_t m_enabled[kPopupButtons + 1] = {0, 0, 0, 0};
    Sprite* m_background = nullptr;
    Sprite* m_buttonSprite = nullptr;
    Sprite* m_hint = nullptr;
    Sprite* m_winnerCaption = nullptr;
    Sprite* m_winnerText = nullptr;
    std::uint8_t m_canTimeOut = 0;
    std::uint32_t m_pressed[kPopupButtons + 1] = {0, 0, 0, 0};
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
    std::uint16_t* m_savedBackground = nullptr;
    std::uint32_t m_hidden = 0;

private:
    void PlaceLabel(int button, const char* label, std::int32_t x, std::int32_t y);
    void SaveAndBake();
    void Hide();
    void DrawPlayerRow(int player, Sprite& deck, Sprite& dark);
};

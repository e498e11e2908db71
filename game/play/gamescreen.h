#pragma once
// The in-game screen of a match. Stand-in until the play screen lands: the
// screen builds no controls or name plates and draws nothing; it keeps its
// three message lists (text, colour, flags, expiry) so that the match can ask
// what is on show, and its Update plays the flash and the hint line.

#include "game/core/frontend.h"

#include <cstdint>
#include <string>
#include <vector>

class Sprite;

// The hide bit of the screen's state word: while it is set with the left
// button down, typed characters are ignored and the screen draws nothing.
inline constexpr std::uint32_t kGameScreenHidden = 1u << 4;

inline constexpr std::uint32_t kMessageLineSize = 256;

struct MessageLine {
    std::uint32_t flags = 0;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::string text;
    std::uint32_t shownAt = 0; // game time
};

class GameScreen {
public:
    // Builds the screen for the current game; once per match after the
    // display is set up.
    GameScreen();
    // Frees everything the constructor made.
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Once per drawn frame: controls, aiming aids, tooltips, the leave
    // question, the window-flash request and the network turn icon.
    void Update();
    // Once per drawn frame, after the cursor.
    void Draw();
    // Releases a pressed control and erases the shown message line; full
    // also redraws and resets the score icons.
    void ResetControls(std::uint8_t full);
    // Clears the per-rack state; called by each new rack.
    void ResetForRack();
    // Erases the shown message line and frees every line of the lists.
    void ClearMessages();
    // Formats a message line (font 1 at (110, 565)). Flag 8: expires after
    // 5000 ms; 32: first deletes the earlier lines with flag 32; 1, 2 or
    // neither pick list 0, 1 or 2. Answers 0, 4 or 8.
    int AddMessageLine(std::uint32_t flags, std::int32_t a, std::int32_t b, std::int32_t c,
        const char* format, ...) __attribute__((format(printf, 6, 7)));
    // Whether a line with exactly these flags is on show in the list the
    // flags pick (lines past their expiry are dropped first).
    bool HasMessageLine(std::uint32_t flags);
    // Replaces the score-panel picture by the named animation file.
    void SetPanelSprite(const char* name);
    // Loads the signature animation again when the preferences allow it.
    void StartSignature();
    // Frees the ball tray's small pictures and empties it.
    void ClearBallTray();

    bool IsHidden() const { return (m_state & kGameScreenHidden) != 0; }

    // The state word (kGameScreenHidden among its bits).
    std::uint32_t m_state = 0;
    // The signature animation; null when none plays (computer players wait
    // while it is set).
    Sprite* m_signatureSprite = nullptr;
    // Set to 1 when a ball falls through the table; the tray is redrawn and
    // the byte cleared.
    std::uint8_t m_trayChanged = 0;
    // The window should flash for the player's turn; cleared when the main
    // window is activated.
    std::uint8_t m_flashPending = 0;
    // The three message lists, oldest line first.
    std::vector<MessageLine> m_messages[3];
};

// The screen of the running match; null outside a match.
extern GameScreen* g_GameScreen;

// The four player-name plates (font 1 text pictures); null when a plate
// must be built again.
extern Sprite* g_NamePlates[4];

// A new text picture owned by the caller, or null when format is null.
Sprite* MakeTextSprite(int fontId, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Aim refresh: raised to 1 when the aim or the table changed; the play
// screen recomputes its aim (the ghost ball and g_AimTarget) on its next
// frame and clears it.
extern std::uint8_t g_ShotGuideDirty;
// Control refresh: raised to 1 after the screen was repainted under the
// controls; the next Draw redraws every control and clears it.
extern std::uint8_t g_HudRedrawAll;

// The point at which the local shot aims (the ghost ball's centre, z = 1).
extern float g_AimTarget[3];

// Tells the camera what the play screen does when the view changes and
// where it aims; once, when the front end is put together.
void ConnectPlayScreenToView();

// Non-zero while an in-game popup runs.
extern std::uint32_t g_PopupOpen;
// The popup page that runs, 0 when none.
extern std::uint16_t g_PopupPage;

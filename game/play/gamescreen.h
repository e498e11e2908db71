#pragma once
// The in-game screen of a match: the hot controls at the screen's edges
// (cue ball, stick, camera, cue rotation, help), the HUD buttons, the
// message lists and the small pictures other parts of the play screen draw
// over the table. The shot guide, the ball handling and the leave question
// live in shotguide.cpp, ballhandling.cpp and gamekeys.cpp; the message
// lines and the score panel in messagelines.cpp and scorepanel.cpp; the
// ball preview and the tooltips in preview.cpp; the score icons and the
// signature in scoreicons.cpp and signature.cpp.

#include "game/core/frontend.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HotSprite;
class HudButton;
class PoolHotScoreIcon;
class PoolHotZone;
struct BallState;

// The hover word's bits: what is under the mouse.
inline constexpr std::uint32_t kHoverClosedArea = 0x2;
inline constexpr std::uint32_t kHoverPanelArea = 0x4;
inline constexpr std::uint32_t kHoverQball = 0x8;
inline constexpr std::uint32_t kHoverStick = 0x10;
inline constexpr std::uint32_t kHoverCamera = 0x20;
inline constexpr std::uint32_t kHoverCameraTop = 0x40;
inline constexpr std::uint32_t kHoverCameraMiddle = 0x80;
inline constexpr std::uint32_t kHoverCameraBottom = 0x100;
inline constexpr std::uint32_t kHoverChat = 0x200;
inline constexpr std::uint32_t kHoverCues = 0x400;
inline constexpr std::uint32_t kHoverCuesFineLeft = 0x800;
inline constexpr std::uint32_t kHoverCuesCoarseLeft = 0x1000;
inline constexpr std::uint32_t kHoverCuesCoarseRight = 0x2000;
inline constexpr std::uint32_t kHoverCuesFineRight = 0x4000;
inline constexpr std::uint32_t kHoverHelp = 0x8000;
inline constexpr std::uint32_t kHoverHelpItems = 0xFF0000; // item i: 0x800000 >> i
inline constexpr std::uint32_t kHoverCue = 0x1000000;
inline constexpr std::uint32_t kHoverGhostBall = 0x2000000;
inline constexpr std::uint32_t kHoverRankings = 0x4000000;
inline constexpr std::uint32_t kHoverBallDrag = 0x8000000;
inline constexpr std::uint32_t kHoverBallInHand = 0x10000000;
inline constexpr std::uint32_t kHoverStandPat = 0x20000000;
inline constexpr std::uint32_t kHoverTargetPick = 0x40000000;
inline constexpr std::uint32_t kHoverMainButton = 0x80000000;

// Every hot control stays under these while the left button is held
// elsewhere: the HUD buttons, help and target pick.
inline constexpr std::uint32_t kHotKeepMask = 0xE4008000;

// The hide flag: the stick bit of the hover word. While it is set with the
// left button down, typed characters are ignored and the frame rate is not
// drawn.
inline constexpr std::uint32_t kGameScreenHidden = kHoverStick;

inline constexpr std::uint32_t kMessageLineSize = 256;

struct MessageLine;

// The card games' icon strip of one player.
struct StandPatSlot {
    std::uint8_t shown = 0;
    std::uint8_t needsDraw = 1;
    std::uint8_t covered = 0;
    std::int32_t lastValue = 0;
    std::int32_t rect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1
};

class GameScreen {
public:
    // Builds the screen and its controls for the current game; once per
    // match after the display is set up.
    GameScreen();
    // Frees everything the constructor made.
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Once per drawn frame: the controls, the cursor's rest, quick tips,
    // the flash and the message lines.
    void Update();
    // Once per drawn frame, after the cursor: the controls and buttons.
    void Draw();
    // The hover word from the mouse, the buttons and the controls.
    void UpdateHover();
    // Takes every control and button off the screen so it is drawn again
    // from scratch; full also the score icons.
    void ResetControls(std::uint8_t full);
    // Clears the per-rack state; called by each new rack.
    void ResetForRack();
    // Shows the quick tips while some are pending.
    void ShowQuickTips();
    // Erases the shown message line and frees every line of the lists.
    void ClearMessages();
    // Formats a message line (font 1 at (110, 565), at most 255
    // characters) in colour (red, green, blue). Flag 8: expires after
    // 5000 ms; 32: first deletes the earlier lines with flag 32; 1, 2 or
    // neither pick list 0, 1 or 2. Answers 0.
    int AddMessageLine(std::uint32_t flags, std::int32_t red, std::int32_t green, std::int32_t blue,
        const char* format, ...) __attribute__((format(printf, 6, 7)));
    // Once per frame: picks the line on show, draws it when it must be,
    // drops expired lines and the hint that a shot ended.
    void UpdateMessageLine();
    // Whether the list the flags pick holds a line with exactly these flags
    // that has not expired.
    bool HasMessageLine(std::uint32_t flags) const;
    // Replaces the score-panel picture by the named animation file.
    void SetPanelSprite(const char* name);
    // Loads the signature animation again when the preferences allow it.
    void StartSignature();
    // Frees the ball tray's small pictures and empties it.
    void ClearBallTray();
    // Per frame: the players' name plates, scores and the game's score
    // icons at the top of the screen.
    void DrawScorePanel();
    // Per frame, first in Update: pictures of the balls that left the
    // table, two columns of eight at the left edge.
    void UpdateBallTray();
    // Renders a ball picture record (see BallPictureRecord) into the sprite
    // by the ball's kind, through the screen's own camera.
    void RenderBallPicture(BallState& record, Sprite& sprite);
    // Per frame while the left button is up: the object ball under the
    // pointer, large in the top-left corner.
    void UpdateBallPreview();
    // Per frame while the player can act: the help line of the control the
    // pointer rests on.
    void UpdateTooltip();

    // The shot guide: the ghost ball and, with the preference ShotGuide,
    // its dotted lines; aiming by dragging the cue or the ghost.
    void UpdateAim();
    void UpdateGhostBall();
    void DrawShotGuide();
    // Dots from the ball's surface toward end, at most `most` of them;
    // with stopNearEnd none within a ball's diameter of end.
    void DrawGuideLine(const BallState& ball, Vec3 end, bool stopNearEnd, std::uint16_t most);
    // Shift + drag lifts and carries a ball (with "MoveBalls").
    void UpdateBallMover();
    // The cue ball in hand follows the pointer where the rules allow.
    void UpdateBallInHand();
    // Hover marks a ball, a click names it the target; Tab steps it.
    void UpdateTargetPick();
    // The leave question that Escape asked for.
    void AskLeaveGame();

    // The signature's step of the score panel: its current frame by the
    // wall clock, or its end at the last frame or a held left button.
    void PlaySignature();

    // The score icons by game, beside the name plates: built and freed with
    // the screen.
    void BuildScoreIcons();
    void FreeScoreIcons();
    // The score panel's step: the icons of the current game, then the
    // dirty ball icons of the games that have them.
    void DrawScoreIcons();
    // Game 4: which group each player owns and what the player on turn
    // still has to sink.
    void LoadGroupIcons();
    void DrawGroupIcons();
    // Games 6 and 14: a ball in each player's colour, bright on turn.
    void CreateScoreIcons();
    void UpdateScoreIcons();
    void DrawScoreIconZones();
    // Games 7 and 15: the rules' icons of each player, the stand-pat mark
    // and the stand-pat button.
    void LoadStandPatIcons();
    void DrawStandPatIcons();
    void TrackStandPatIcons();
    void EraseStandPatIcons();
    void UpdateStandPatButton();

    bool IsHidden() const { return (m_hover & kGameScreenHidden) != 0; }

    std::uint32_t m_hover = 0;
    std::uint8_t m_quickTipsPending = 0;
    std::uint8_t m_controlsActive = 0;
    // Set to 1 when a ball falls through the table; the tray is redrawn and
    // the byte cleared.
    std::uint8_t m_trayChanged = 0;
    std::uint32_t m_signatureStart = 0;
    std::uint8_t m_moveBallsEnabled = 0;
    std::uint16_t m_trayCount = 0;
    HotSprite* m_qballControl = nullptr;
    HotSprite* m_stickControl = nullptr;
    HotSprite* m_cameraControl = nullptr;
    HudButton* m_chatButton = nullptr;
    HotSprite* m_cuesControl = nullptr;
    HotSprite* m_helpControl = nullptr; // null in the attract demo and with ForceLowMemory
    HudButton* m_mainButton = nullptr;
    HudButton* m_rankingsButton = nullptr; // games 7 and 15 only
    HudButton* m_standPatButton = nullptr; // games 7 and 15 only
    Sprite m_ghostBallSprite;
    Sprite m_dotSprite;
    // The signature animation; null when none plays (computer players wait
    // while it is set).
    Sprite* m_signatureSprite = nullptr;
    Sprite m_scoreSprite;
    Sprite m_turnBarSprite;
    Sprite m_panelSprite;
    Sprite m_haloSprite;
    Sprite m_previewSprite;
    Sprite m_traySprites[16];
    Sprite* m_tooltipSprite = nullptr;
    // The three message-line lists' heads (newest first); null when the
    // screen keeps none.
    MessageLine** m_messageLists = nullptr;
    // The line on show (always the head of its list), or null.
    MessageLine* m_shownMessage = nullptr;
    // The score icons' pictures (games 4, 6, 14, 7, 15), null otherwise.
    std::unique_ptr<Sprite[]> m_scoreIconSprites;
    std::int32_t m_scoreIconCount = 0;
    // Games 7 and 15: one strip per player.
    std::unique_ptr<StandPatSlot[]> m_scoreIconStates;
    std::int32_t m_scoreIconStateCount = 0;
    std::int32_t m_waitAnswer = 0;
    std::int32_t m_waitEvent = 0;
    Camera m_trayCamera;
    BallState* m_firstBallOnPath = nullptr;
    // The window should flash for the player's turn; cleared when the main
    // window is activated.
    std::uint8_t m_flashPending = 0;
    std::uint32_t m_flashStart = 0;
    std::uint8_t m_spinKeys = 0;
    // Games 6 and 14: a ball icon per player; Draw tracks the same zones.
    std::vector<std::unique_ptr<PoolHotScoreIcon>> m_hotZones;
    std::vector<PoolHotZone*> m_trackedZones;

private:
    // The player can act: every peer ready, no ball moving, no replay.
    bool PlayerCanAct() const;
    void HideControls();
    void UpdateCursorRest();
    // Message lines: takes a shown line off the screen; unlinks and frees
    // one line.
    void EraseMessageLine(MessageLine* line);
    void DeleteMessageLine(MessageLine* line);
    // Draw's cover test of the shown line.
    void RefreshMessageLine(bool force);

    // The text tables 1000 and 5000 were loaded by the screen.
    bool m_commonTexts = false;
    bool m_tooltipTexts = false;
};

// The screen of the running match; null outside a match.
extern GameScreen* g_GameScreen;

// The current player seen by the card games' last icon tracking.
extern std::int32_t g_LastTurnPlayer;

// The four player-name plates (font 1 text pictures); null when a plate
// must be built again.
extern Sprite* g_NamePlates[4];
// Frees and deletes the four plates; the score panel builds them again.
void FreePlayerNameSprites();

// A new text picture owned by the caller, or null when format is null: the
// arguments formatted once (at most 255 characters) and the result drawn
// as it stands.
Sprite* MakeTextSprite(int fontId, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Aim refresh: raised to 1 when the aim or the table changed; the play
// screen recomputes its aim (the ghost ball, g_GhostBall) on its next frame
// and clears it.
extern std::uint8_t g_ShotGuideDirty;
// Control refresh: raised to 1 after the screen was repainted under the
// controls; the next Draw redraws every control and clears it.
extern std::uint8_t g_HudRedrawAll;
// The help item under the mouse, -1 none.
extern std::int8_t g_HelpItem;

// The game keyboard's held keys and the leave request; the keyboard's
// handlers set them.
extern std::uint8_t g_KeyLeft;
extern std::uint8_t g_KeyRight;
extern std::uint8_t g_KeyUp;
extern std::uint8_t g_KeyDown;
extern std::uint8_t g_KeyEnter;
extern std::uint8_t g_KeySpace;
extern std::uint8_t g_KeyEscape;
// Set by Escape's release while a game screen exists; the next update asks
// whether to leave (GameScreen::AskLeaveGame).
extern std::uint8_t g_LeaveRequested;

// Where the mouse was at the last update and the game time it last moved;
// it hides after 5000 ms at rest over the table.
struct CursorRest {
    float x = -1.0f;
    float y = -1.0f;
    std::uint32_t movedAt = 0;
};
extern CursorRest g_CursorRest;
inline constexpr std::uint32_t kCursorRestMs = 5000;

// Tells the view what the play screen does when the camera's view or the
// display mode changes, where it aims and which cue picture it holds; once,
// when the front end is put together.
void ConnectPlayScreenToView();

// Non-zero while an in-game popup runs.
extern std::uint32_t g_PopupOpen;
// The popup page that runs, 0 when none.
extern std::uint16_t g_PopupPage;

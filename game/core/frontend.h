#pragma once
// What the headless game asks of whatever shows it: the table view, the play
// screen, the menu shell and network play. The core calls these routines and
// never their modules, so a match runs whole with nothing installed (tests,
// the computer players' look-ahead, replays); the program installs its front
// end at start-up.
//
// Every routine has a default for "nothing is shown": it does nothing, a
// question answers 0 (no), a lookup finds nothing.

#include "game/core/balls.h"
#include "game/core/vecmath.h"
#include "platform/types.h"

#include <cstdint>

class Sprite;
struct GameConfig;
struct TableViewPresets;

// Commands of SelectViewForCueBall besides a preset's index.
inline constexpr std::uint32_t kViewLastPreset = 69;
inline constexpr std::uint32_t kViewFallback = 70;
inline constexpr std::uint32_t kViewBehindCueBall = 71;

// Flags of a message line: its list, and whether it expires or replaces
// the line before it.
inline constexpr std::uint32_t kMessageList0 = 1u;
inline constexpr std::uint32_t kMessageList1 = 2u;
inline constexpr std::uint32_t kMessageExpires = 8u;
inline constexpr std::uint32_t kMessageReplaces = 32u;

// Kinds of on-table effect.
inline constexpr std::int32_t kEffectArrows = 1;
inline constexpr std::int32_t kEffectFlare = 2;

// A span of the table view's present lists: columns x0..x1 inclusive, the
// sprite whose picture put it there (null for none), the next span of the
// row, newest first.
struct PresentSpan {
    std::int32_t x0;
    std::int32_t x1;
    const Sprite* owner;
    PresentSpan* next;
};
inline constexpr int kPresentRowCount = plat::kDisplayHeight;

struct FrontEnd {
    // ---- table view ----
    // The cached pictures of every ball, of one ball (and its shadow), of
    // the cue stick.
    void (*InvalidateBallSprites)() = [] {};
    void (*InvalidateBallPicture)(int ball) = [](int) {};
    void (*InvalidateCuePicture)() = [] {};
    void (*RenderBalls)() = [] {};
    void (*RedrawTable)() = [] {};
    void (*CopyTableBufferToBackBuffer)() = [] {};
    void (*InvalidateScreen)() = [] {};
    void (*PresentFrame)(std::uint8_t whole) = [](std::uint8_t) {};
    // The newest present span of screen row 0..599, null for none.
    const PresentSpan* (*PresentSpans)(std::int32_t row)
        = [](std::int32_t) -> const PresentSpan* { return nullptr; };
    // Whether a stored view (preset) is shown rather than a free camera.
    bool (*IsAutoView)() = [] { return false; };
    void (*SelectViewForCueBall)(std::uint32_t command) = [](std::uint32_t) {};
    // The current table's views go to the camera, its rails to the
    // textured renderer.
    void (*SetCameraPresets)(const TableViewPresets& presets) = [](const TableViewPresets&) {};
    bool (*PrepareRailGeometry)() = [] { return true; };
    // The texture cache: emptied, filled with a game's list (and its balls'
    // indexes), or given one more name (its entry; -1 when it takes none).
    void (*ClearTextureCache)() = [] {};
    void (*LoadTextureCache)(const GameConfig& game) = [](const GameConfig&) {};
    std::int32_t (*AddTexture)(const char* name) = [](const char*) { return -1; };
    void (*InitShadowDirections)() = [] {};
    // The pocket (1..n) whose mouth lies under the mouse, 0 for none.
    std::int32_t (*PocketUnderMouse)() = [] { return 0; };
    // The mouse in whole screen pixels, as read once per loop iteration.
    Vec2 (*MousePosition)() = [] { return Vec2{0.0f, 0.0f}; };

    // Sprites the core plays (flashes, explosions): null when none loads.
    Sprite* (*LoadSprite)(const char* file) = [](const char*) -> Sprite* { return nullptr; };
    void (*FreeSprite)(Sprite* sprite) = [](Sprite*) {};
    std::uint32_t (*SpriteFrameCount)(const Sprite* sprite) = [](const Sprite*) { return 0u; };
    // Draws a frame with its box at (x, y), opaque, marked for the next
    // restore and present.
    void (*DrawSpriteFrame)(Sprite* sprite, std::int32_t frame, std::int32_t x, std::int32_t y)
        = [](Sprite*, std::int32_t, std::int32_t, std::int32_t) {};
    // A table point on the screen, through the table view's camera.
    Vec2 (*ProjectToScreen)(const Vec3& point) = [](const Vec3&) { return Vec2{0.0f, 0.0f}; };
    // The colour text is drawn in from now on (the tint of tint frames).
    void (*SetTextColour)(const RgbColour& colour) = [](const RgbColour&) {};

    // ---- display and menu shell ----
    void (*LeaveFullscreen)() = [] {};
    void (*SwitchDisplayMode)() = [] {};
    void (*ApplyDisplayModeChange)() = [] {};
    bool (*DirectDrawAvailable)() = [] { return false; };
    void (*SetLoadingProgress)(std::int32_t percent) = [](std::int32_t) {};
    void (*RunCredits)() = [] {};
    // The game's window out of the way of the desktop's program that opens
    // a document.
    void (*MinimiseMainWindow)() = [] {};

    // ---- play screen ----
    void (*ClearEffects)() = [] {};
    void (*StartArrowEffect)(std::int32_t player, std::uint32_t value, float x, float y, float z)
        = [](std::int32_t, std::uint32_t, float, float, float) {};
    void (*ClearArrowEffects)() = [] {};
    void (*ClearFlareEffects)() = [] {};
    void (*StartEffectAtPocket)(std::int32_t kind, std::int32_t pocket) = [](std::int32_t, std::int32_t) {};
    bool (*HasEffect)(std::int32_t kind) = [](std::int32_t) { return false; };
    void (*UpdateFlames)() = [] {};
    void (*DrawFlames)() = [] {};
    void (*UpdateCoins)() = [] {};
    void (*DrawCoins)() = [] {};
    void (*StartCoins)(std::int32_t pocket, std::int32_t value) = [](std::int32_t, std::int32_t) {};
    void (*StartSparkle)(std::int32_t value) = [](std::int32_t) {};
    void (*UpdateSparkles)() = [] {};
    void (*DrawSparkles)() = [] {};

    // The game screen's message lines and controls; nothing while no game
    // screen exists.
    void (*AddMessageLine)(
        std::uint32_t kind, std::int32_t red, std::int32_t green, std::int32_t blue, const char* text)
        = [](std::uint32_t, std::int32_t, std::int32_t, std::int32_t, const char*) {};
    bool (*HasMessageLine)(std::uint32_t kind) = [](std::uint32_t) { return false; };
    void (*ClearMessages)() = [] {};
    void (*ResetControls)(std::uint8_t full) = [](std::uint8_t) {};
    void (*ResetForRack)() = [] {};
    void (*StartSignature)() = [] {};
    void (*ClearBallTray)() = [] {};
    // A ball dropped into a pocket: the ball tray takes its picture.
    void (*MarkBallTrayChanged)() = [] {};
    void (*SetPanelSprite)(const char* name) = [](const char*) {};
    void (*ClearNamePlates)() = [] {};
    bool (*IsPopupOpen)() = [] { return false; };

    // The local cue stick: its aim point (false when there is no stick)
    // and its stroke back to idle; the shot guide is worked out again.
    bool (*SetCueAimPoint)(const Vec3& point) = [](const Vec3&) { return false; };
    void (*ResetCueStroke)() = [] {};
    void (*RefreshShotGuide)() = [] {};
    // The game screen's signature animation is playing.
    bool (*IsSignaturePlaying)() = [] { return false; };

    // ---- shot history: undo, redo and the replay ----
    // The local cue stick's aim point: false (point untouched) without one.
    bool (*GetCueAimPoint)(Vec3& point) = [](Vec3&) { return false; };
    // Where the cue meets the cue ball for the shot being played; (0, 0)
    // and nothing kept without a cue stick.
    Vec2 (*CueTipOffset)() = [] { return Vec2{0.0f, 0.0f}; };
    void (*SetCueTipOffset)(const Vec2& offset) = [](const Vec2&) {};
    // Strikes the ball with the local cue stick (the one routine every
    // shooter uses); without a play screen nothing is struck.
    void (*ShootCueBall)(BallState* ball, const Vec3& stroke, float tipX, float tipY)
        = [](BallState*, const Vec3&, float, float) {};
    // Whether a popup page (help, rankings, ...) runs.
    bool (*IsPopupPageShown)() = [] { return false; };

    // Popups: the answer of the button pressed (1 the first), 0 for none.
    std::int32_t (*ShowPopup)(const char* text, const char* firstLabel, const char* secondLabel)
        = [](const char*, const char*, const char*) { return 0; };
    std::int32_t (*ShowMessagePopup)(const char* text, const char* buttonLabel)
        = [](const char*, const char*) { return 0; };
    std::int32_t (*ShowInfoPopup)(const char* text) = [](const char*) { return 0; };
    std::int32_t (*ShowResultsPopup)(
        const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel)
        = [](const char*, const char*, const char*, const char*) { return 0; };
    std::int32_t (*WaitForPeerModal)(std::int32_t a) = [](std::int32_t) { return 0; };

    // ---- network play ----
    void (*BuildSyncPackets)(std::uint32_t frame) = [](std::uint32_t) {};
    void (*ApplySyncPackets)(std::uint32_t frame) = [](std::uint32_t) {};
    void (*SyncRack)() = [] {};
    void (*SendAimUpdate)(float x, float y, float z) = [](float, float, float) {};
    void (*SendPocketChoice)(std::uint32_t pocket) = [](std::uint32_t) {};
    void (*SendGenResponse)(std::uint32_t value) = [](std::uint32_t) {};
    void (*AdvanceNetTurn)() = [] {};
    void (*SetNetPlayerStatus)(std::uint32_t playerId, std::uint16_t status)
        = [](std::uint32_t, std::uint16_t) {};
    void (*SendBallPlacement)(std::uint32_t ball) = [](std::uint32_t) {};
    void (*SendTargetChoice)(std::uint32_t ball, std::uint8_t flag) = [](std::uint32_t, std::uint8_t) {};
    // A chat line to one player by name, or to everybody (null).
    void (*SendChatLine)(const char* line, const char* to) = [](const char*, const char*) {};
    // The lobby: a player's name ("" for none), the lobby game the local
    // player is in (0 none), whether a player exists and is in no game.
    const char* (*LobbyPlayerName)(std::uint32_t id) = [](std::uint32_t) { return ""; };
    std::uint32_t (*LobbyGameId)() = [] { return 0u; };
    bool (*IsLobbyPlayerFree)(std::uint32_t id) = [](std::uint32_t) { return false; };
};

// The routines in use; FrontEnd{} puts back the defaults.
extern FrontEnd g_FrontEnd;

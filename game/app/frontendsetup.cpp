/*
 * Fills a table of hooks through which code that knows only the FrontEnd type can reach the view,
 * the shell, the effects, the play screen and network play. The table is built in a local, one
 * group at a time, then copied whole into g_FrontEnd before the play screen is connected to the
 * view. Many hooks are small lambdas that look up a global such as g_Camera or g_GameScreen when
 * called, not when installed. That lets AppMain install them before those objects exist; until
 * then such hooks mostly do nothing or give a neutral answer.
 */
#include "game/app/frontendsetup.h"

#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/play/popups.h"
#include "game/shell/shell.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/display.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/shadows.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "platform/window.h"
#include "rigkit/window.h"

#include <new>

namespace {

void InstallTableView(FrontEnd& fe)
{
    fe.InvalidateBallSprites = InvalidateBallSprites;
    // A ball's picture and its shadow are cached separately, so both are marked stale together.
    // The number must be a valid index into both arrays.
    fe.InvalidateBallPicture = [](int ball) {
        g_BallSprites[ball].m_valid = 0;
        g_ShadowSprites[ball].m_valid = 0;
    };
    fe.InvalidateCuePicture = [] { g_CueSprite.m_valid = 0; };
    fe.RenderBalls = RenderBalls;
    fe.RedrawTable = RedrawTable;
    fe.CopyTableBufferToBackBuffer = CopyTableBufferToBackBuffer;
    fe.InvalidateScreen = InvalidateScreen;
    // g_PresentFrame is a variable holding the present routine currently chosen. Reading it at
    // each call lets a later change of display take effect; storing its value here would freeze
    // the first choice.
    fe.PresentFrame = [](std::uint8_t whole) { g_PresentFrame(whole); };
    // A row outside 0 to kPresentRowCount - 1 answers null instead of reading past the array.
    fe.PresentSpans = [](std::int32_t row) -> const PresentSpan* {
        return row >= 0 && row < kPresentRowCount ? g_PresentRows[row] : nullptr;
    };
    fe.IsAutoView = [] { return g_AutoView != 0; };
    fe.SelectViewForCueBall = [](std::uint32_t command) {
        if (g_Camera)
            g_Camera->SelectViewForCueBall(command);
    };
    // Splits each preset into two parallel arrays, where entry i of both belongs to preset i.
    // Without a camera the presets are not kept for later.
    fe.SetCameraPresets = [](const TableViewPresets& p) {
        if (!g_Camera)
            return;
        g_Camera->m_presetCount = p.m_count;
        g_Camera->m_presetCount2 = p.m_secondCount;
        for (std::uint32_t i = 0; i < p.m_count && i < kMaxCameraPresets; ++i) {
            g_Camera->m_presetEye[i] = p.m_presets[i].m_eye;
            g_Camera->m_presetTarget[i] = p.m_presets[i].m_target;
        }
    };
    fe.PrepareRailGeometry = PrepareRailGeometry;
    fe.ClearTextureCache = ClearTextureCache;
    fe.LoadTextureCache = LoadTextureCache;
    fe.AddTexture = AddTexture;
    fe.InitShadowDirections = InitShadowDirections;
    fe.PocketUnderMouse = PocketUnderMouse;
    fe.MousePosition = [] { return Vec2{g_MousePos.x, g_MousePos.y}; };

    // A null name gives a sprite without frames: the flash still takes its
    // turn and ends at its first update.
    fe.LoadSprite = [](const char* file) -> Sprite* {
        // Answers null when memory runs out; the count and draw hooks below accept that, and
        // deleting null does nothing. The caller owns the sprite and gives it back through
        // FreeSprite.
        Sprite* sprite = new (std::nothrow) Sprite;
        if (sprite && file)
            sprite->Load(file);
        return sprite;
    };
    fe.FreeSprite = [](Sprite* sprite) { delete sprite; };
    fe.SpriteFrameCount = [](const Sprite* sprite) { return sprite ? sprite->m_frameCount : 0u; };
    fe.DrawSpriteFrame = [](Sprite* sprite, std::int32_t frame, std::int32_t x, std::int32_t y) {
        if (sprite)
            sprite->Draw(x, y, 1.0f, frame, kBlendNormal, 1);
    };
    // Without a camera every point maps to (0, 0), which is also a real screen position, so the
    // caller cannot tell the two apart.
    fe.ProjectToScreen = [](const Vec3& point) {
        return g_Camera ? g_Camera->Project(point) : Vec2{0.0f, 0.0f};
    };
    fe.SetTextColour = [](const RgbColour& c) { g_SpriteTint = c; };
}

void InstallShell(FrontEnd& fe)
{
    fe.LeaveFullscreen = [] { LeaveFullscreen(); };
    fe.SwitchDisplayMode = SwitchDisplayMode;
    fe.ApplyDisplayModeChange = ApplyDisplayModeChange;
    fe.DirectDrawAvailable = DirectDrawAvailable;
    fe.SetLoadingProgress = SetLoadingProgress;
    fe.RunCredits = RunCredits;
    fe.MinimiseMainWindow = [] {
        if (g_RKMainWindow != nullptr)
            plat::ShowWindow(g_RKMainWindow, plat::SW_MINIMIZE);
    };
}

void InstallEffects(FrontEnd& fe)
{
    fe.ClearEffects = ClearEffects;
    fe.StartArrowEffect = StartArrowEffect;
    fe.ClearArrowEffects = ClearArrowEffects;
    fe.ClearFlareEffects = ClearFlareEffects;
    fe.StartEffectAtPocket = StartEffectAtPocket;
    // Callers learn only whether an effect of this kind is found, and never hold a pointer to it.
    fe.HasEffect = [](std::int32_t kind) { return FindEffect(kind) != nullptr; };
    // The flame, coin and sparkle hooks test g_ParticleFx on every call, so callers may run them
    // each frame whether or not the particle object exists.
    fe.UpdateFlames = [] {
        if (g_ParticleFx)
            g_ParticleFx->UpdateFlames();
    };
    // The camera is handed over as it stands at the call, null included, as in the other particle
    // drawing hooks.
    fe.DrawFlames = [] {
        if (g_ParticleFx)
            g_ParticleFx->DrawFlames(g_Camera);
    };
    fe.UpdateCoins = [] {
        if (g_ParticleFx)
            g_ParticleFx->UpdateCoins();
    };
    fe.DrawCoins = [] {
        if (g_ParticleFx)
            g_ParticleFx->DrawCoins(g_Camera);
    };
    fe.StartCoins = [](std::int32_t pocket, std::int32_t value) {
        if (g_ParticleFx)
            g_ParticleFx->StartCoins(pocket, value);
    };
    fe.StartSparkle = [](std::int32_t value) {
        if (g_ParticleFx)
            g_ParticleFx->StartSparkle(value);
    };
    fe.UpdateSparkles = [] {
        if (g_ParticleFx)
            g_ParticleFx->UpdateSparkles();
    };
    fe.DrawSparkles = [] {
        if (g_ParticleFx)
            g_ParticleFx->DrawSparkles(g_Camera);
    };
}

void InstallPlayScreen(FrontEnd& fe)
{
    fe.AddMessageLine
        = [](std::uint32_t kind, std::int32_t red, std::int32_t green, std::int32_t blue, const char* text) {
              // AddMessageLine takes a format, so the finished text goes in as an argument: a line
              // holding "50% sure" shows as written instead of having its percent sign read as a
              // conversion.
              if (g_GameScreen)
                  g_GameScreen->AddMessageLine(kind, red, green, blue, "%s", text);
          };
    fe.HasMessageLine = [](std::uint32_t kind) { return g_GameScreen && g_GameScreen->HasMessageLine(kind); };
    fe.ClearMessages = [] {
        if (g_GameScreen)
            g_GameScreen->ClearMessages();
    };
    fe.ResetControls = [](std::uint8_t full) {
        if (g_GameScreen)
            g_GameScreen->ResetControls(full);
    };
    fe.ResetForRack = [] {
        if (g_GameScreen)
            g_GameScreen->ResetForRack();
    };
    fe.StartSignature = [] {
        if (g_GameScreen)
            g_GameScreen->StartSignature();
    };
    fe.ClearBallTray = [] {
        if (g_GameScreen)
            g_GameScreen->ClearBallTray();
    };
    fe.MarkBallTrayChanged = [] {
        // Only raises a flag on the screen; nothing is drawn during this call.
        if (g_GameScreen)
            g_GameScreen->m_trayChanged = 1;
    };
    fe.SetPanelSprite = [](const char* name) {
        if (g_GameScreen)
            g_GameScreen->SetPanelSprite(name);
    };
    fe.ClearNamePlates = [] {
        // The loop variable is a reference to the pointer, since a plain copy would leave the
        // array unchanged. Only the pointers are cleared here; the sprites are not freed.
        for (Sprite*& plate : g_NamePlates)
            plate = nullptr;
    };
    fe.IsPopupOpen = [] { return g_PopupOpen != 0; };

    // The answer tells the caller whether there was a cue stick to take the point.
    fe.SetCueAimPoint = [](const Vec3& point) {
        if (!g_CueStick)
            return false;
        g_CueStick->aimPoint = point;
        return true;
    };
    fe.ResetCueStroke = [] {
        // A new rack judges no shot of the last one.
        if (g_CueStick) {
            g_CueStick->state = kStrokeIdle;
            g_CueStick->shotPending = 0;
        }
    };
    fe.RefreshShotGuide = [] { g_ShotGuideDirty = 1; };
    // On false the caller's point is left untouched, so it must not be used unless it was set
    // beforehand.
    fe.GetCueAimPoint = [](Vec3& point) {
        if (!g_CueStick)
            return false;
        point = g_CueStick->aimPoint;
        return true;
    };
    // The tip offset is a global of its own, but it counts only while a cue stick exists: without
    // one, reading gives the centre (0, 0) and setting is ignored.
    fe.CueTipOffset = [] { return g_CueStick ? g_TipOffset : Vec2{0.0f, 0.0f}; };
    fe.SetCueTipOffset = [](const Vec2& offset) {
        if (g_CueStick)
            g_TipOffset = offset;
    };
    // The caller names no cue: the current stick is looked up at the moment of the shot and passed
    // on first.
    fe.ShootCueBall = [](BallState* ball, const Vec3& stroke, float tipX, float tipY) {
        ShootCueBall(g_CueStick, ball, stroke, tipX, tipY);
    };
    fe.IsPopupPageShown = [] { return g_PopupPage != 0; };
    fe.IsSignaturePlaying = [] { return g_GameScreen && g_GameScreen->m_signatureSprite; };

    fe.ShowPopup = ShowPopup;
    fe.ShowMessagePopup = ShowMessagePopup;
    fe.ShowInfoPopup = ShowInfoPopup;
    fe.ShowResultsPopup = ShowResultsPopup;
    fe.WaitForPeerModal = WaitForPeerModal;
}

void InstallNetworkPlay(FrontEnd& fe)
{
    fe.BuildSyncPackets = BuildSyncPackets;
    fe.ApplySyncPackets = ApplySyncPackets;
    fe.SyncRack = SyncRack;
    fe.SendAimUpdate = SendAimUpdate;
    fe.SendPocketChoice = SendPocketChoice;
    fe.SendGenResponse = SendGenResponse;
    fe.AdvanceNetTurn = AdvanceNetTurn;
    fe.SetNetPlayerStatus = SetNetPlayerStatus;
    fe.SendBallPlacement = SendBallPlacement;
    fe.SendTargetChoice = SendTargetChoice;
    fe.SendChatLine = [](const char* line, const char* to) { SendChatLine(line, to); };
    // The session is an object, not a pointer, so the lobby hooks need no null test.
    fe.LobbyPlayerName = [](std::uint32_t id) { return g_NetSession.GetPlayerName(id); };
    fe.LobbyGameId = [] { return g_NetSession.GetLocalGameId(); };
    fe.IsLobbyPlayerFree = [](std::uint32_t id) { return g_NetSession.IsPlayerFree(id); };
}

} // namespace

void InstallFrontEnd()
{
    FrontEnd fe;
    InstallTableView(fe);
    InstallShell(fe);
    InstallEffects(fe);
    InstallPlayScreen(fe);
    InstallNetworkPlay(fe);
    g_FrontEnd = fe;
    // Comes after the assignment, so the full table is already in place when the play screen is
    // connected.
    ConnectPlayScreenToView();
}

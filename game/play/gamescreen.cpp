/*
 * Runs the controls and buttons around the table during a match: it builds them, finds what the
 * mouse is over, steps them, draws them and takes them away while nobody can act. In each frame
 * Update calls UpdateHover, which packs the mouse's target into the bit word m_hover; the
 * controls, button visibility, cursor hiding and right click then work from that word. Draw
 * repaints afterwards. Global bytes tie this to the view and the keyboard: callbacks from
 * ConnectPlayScreenToView raise g_HudRedrawAll and g_ShotGuideDirty, Draw lowers the first, and
 * g_LeaveRequested brings in Escape.
 */
#include "game/play/gamescreen.h"

#include "game/core/catalogue.h"
#include "game/core/flashes.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/ballhandling.h"
#include "game/play/cue.h"
#include "game/play/cuecontrols.h"
#include "game/play/hotsprite.h"
#include "game/play/hudbutton.h"
#include "game/play/messagelines.h"
#include "game/play/poolbuttons.h"
#include "game/play/popuppages.h"
#include "game/play/popups.h"
#include "game/play/preview.h"
#include "game/play/scorepanel.h"
#include "game/play/shotguide.h"
#include "game/play/sidecontrols.h"
#include "game/view/cursor.h"
#include "game/view/display.h"
#include "game/view/fonts.h"
#include "game/view/spancollector.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/texspans.h"
#include "platform/display.h"
#include "rigkit/file.h"
#include "rigkit/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

GameScreen* g_GameScreen = nullptr;
Sprite* g_NamePlates[4] = {nullptr, nullptr, nullptr, nullptr};
std::uint8_t g_ShotGuideDirty = 0;
std::uint8_t g_HudRedrawAll = 0;
std::int8_t g_HelpItem = -1;
std::uint8_t g_KeyLeft = 0;
std::uint8_t g_KeyRight = 0;
std::uint8_t g_KeyUp = 0;
std::uint8_t g_KeyDown = 0;
std::uint8_t g_KeyEnter = 0;
std::uint8_t g_KeySpace = 0;
std::uint8_t g_KeyEscape = 0;
CursorRest g_CursorRest;
std::uint32_t g_PopupOpen = 0;
std::uint16_t g_PopupPage = 0;

namespace {

constexpr std::uint32_t kCommonTextBase = 1000;
constexpr std::uint32_t kTipNextLabel = 10002;
constexpr std::uint32_t kTipDoneLabel = 10003;
constexpr std::uint16_t kNetStatusTip = 4;

// A drag that started on one of these keeps the hover word on it.
constexpr std::uint32_t kDragBits = 0xF7008218;
// ... of which these are buttons, not something dragged.
constexpr std::uint32_t kDragButtonBits = 0xE4008200;
// A control under the mouse: the table's own targets give way.
constexpr std::uint32_t kControlBits = 0xA4008638;
constexpr std::uint32_t kTableTargetBits
    = kHoverCue | kHoverGhostBall | kHoverBallDrag | kHoverBallInHand | kHoverTargetPick;
// The HUD buttons show while one of these is under the mouse or the left
// button is up.
constexpr std::uint32_t kHudButtonBits = 0xA4008000;

// False when no game is set. The constructor, Draw and ResetControls share this test, so the card
// games' buttons and icons are built, tracked and erased under the same condition.
bool CardGame()
{
    return g_CurrentGame && (g_CurrentGame->GameID == 7 || g_CurrentGame->GameID == 15);
}

// A computer player that shoots: the attract demo, or the current player
// when it is a computer player.
bool ComputerShoots()
{
    return g_Prefs.AttractDemo != 0 || IsComputerPlayer(g_Match.m_currentPlayer);
}

// Decides both how the control pictures are opened and whether the help control is built at all.
bool LowMemoryPictures()
{
    return g_Prefs.AttractDemo != 0 || g_Prefs.ForceLowMemory != 0;
}

// The picture's position and the mouse rectangle are independent: the cue ball control is drawn
// from x = 615, but its rectangle starts at x = 735. The hide callback may be null, as it is for
// the stick, cues and help, so callers test it.
HotSprite* MakeControl(const char* file, std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
    std::int32_t right, std::int32_t bottom, std::uint16_t frameTime, float idleFactor, std::uint32_t bit,
    HotSpriteStep step, HotSpriteHitTest hitTest, HotSpriteHide hide)
{
    HotSprite* c = new HotSprite(file, LowMemoryPictures());
    c->drawX = x;
    c->drawY = y;
    c->hitRect[0] = left;
    c->hitRect[1] = top;
    c->hitRect[2] = right;
    c->hitRect[3] = bottom;
    c->frameTime = frameTime;
    c->idleFactor = idleFactor;
    c->controlBit = bit;
    c->keepMask = kHotKeepMask;
    c->step = step;
    c->hitTest = hitTest;
    c->hide = hide;
    return c;
}

HudButton* MakeButton(const char* file, std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
    std::int32_t right, std::int32_t bottom, std::uint8_t kind)
{
    HudButton* b = new HudButton(x, y, file);
    b->SetHitRect(left, top, right, bottom);
    b->kind = kind;
    b->visible = 1;
    return b;
}

// Takes the pointer by reference so that the member itself becomes null. Deleting null does
// nothing, which covers the controls that were not built for this game or memory setting.
template <class T> void DeleteControl(T*& c)
{
    delete c;
    c = nullptr;
}

// The soft dot of the shot guide and the strike-through bar of the score
// panel, both through the span collector.
void BuildDotSprite(Sprite& dot)
{
    // Coverage falls off from 255 in the middle. The four zero corners are skipped, so 21 of the
    // 25 pixels enter the sprite.
    static constexpr std::uint8_t kDot[5][5] = {{0, 26, 64, 26, 0}, {26, 89, 127, 89, 26},
        {64, 127, 255, 127, 64}, {26, 89, 127, 89, 26}, {0, 26, 64, 26, 0}};
    g_SpanCollector.Reset(5);
    for (std::uint16_t row = 0; row < 5; ++row)
        for (std::uint16_t x = 0; x < 5; ++x)
            if (kDot[row][x])
                g_SpanCollector.AddAlphaPixel(x, row, kDot[row][x], 0);
    g_SpanCollector.BuildSprite(0, 0, 5, 5);
    if (g_SpanCollector.m_result)
        dot.TakeOver(*g_SpanCollector.m_result);
}

// The panel adds the bar to the picture under it: black would add
// nothing, so its pixels carry the strike-through's red.
void BuildTurnBarSprite(Sprite& bar)
{
    constexpr std::uint16_t kStrikeRed = (31u << 10) | (3u << 5) | 3u; // (250, 25, 25) in 5-5-5
    g_SpanCollector.Reset(2);
    for (std::uint16_t row = 0; row < 2; ++row)
        for (std::uint16_t x = 0; x < 20; ++x)
            g_SpanCollector.AddPixel(x, row, kStrikeRed);
    // As wide as its pixels: the blitter trusts a box on the screen.
    g_SpanCollector.BuildSprite(0, 0, 20, 2);
    if (g_SpanCollector.m_result)
        bar.TakeOver(*g_SpanCollector.m_result);
}

// A slot with player id 0 is empty and does not count. One occupied slot with another status is
// enough to hold everybody back.
bool AllPeersReady()
{
    if (!g_NetworkMode)
        return true;
    for (const NetPlayerSlot& slot : g_NetPlayerSlots)
        if (slot.playerId != 0 && slot.status != kNetStatusReadyForShot)
            return false;
    return true;
}

bool PopupShown()
{
    return g_PopupOpen != 0 || g_PopupPage != 0;
}

} // namespace

// The callbacks capture nothing and look the globals up when they run. They therefore stay valid
// from one match to the next, and those that need a screen or a cue test for null first.
void ConnectPlayScreenToView()
{
    CameraPlayScreen playScreen;
    playScreen.viewChanged = [] {
        g_ShotGuideDirty = 1;
        g_HudRedrawAll = 1;
    };
    playScreen.aimTarget = [] { return g_GhostBall.m_position; };
    SetCameraPlayScreen(playScreen);

    DisplayPlayScreen display;
    display.setUp = [] {
        for (std::int32_t i = 0; i < kPlayerCount && i < 4; ++i) {
            delete g_NamePlates[i];
            // One byte longer than a name and zeroed, so a name that fills its whole field without
            // a terminator still ends.
            char name[kPlayerNameSize + 1] = {};
            std::memcpy(name, g_PlayerNames[i], kPlayerNameSize);
            g_NamePlates[i] = MakeTextSprite(1, "%s", name);
        }
    };
    display.modeSwitched = [] {
        if (g_GameScreen)
            g_HudRedrawAll = 1;
    };
    SetDisplayPlayScreen(display);

    CueSpritePlayScreen cueSprite;
    cueSprite.cuePicture = []() -> const BallTexture* { return g_CueStick ? g_CueStick->bitmap : nullptr; };
    cueSprite.cueBuilt = [] {
        // Only an idle cue moves on to the built state; a rebuild in the middle of a stroke leaves
        // the stroke's state alone.
        if (g_CueStick && g_CueStick->state == kStrokeIdle)
            g_CueStick->state = kStrokeCueBuilt;
    };
    SetCueSpritePlayScreen(cueSprite);
}

// State left over from an earlier match is cleared first, then the controls, sprites and texts are
// made, and the score icons come last because they need the finished camera.
GameScreen::GameScreen()
{
    // The empty braces set every list head to null, which is an empty list.
    m_messageLists = new MessageLine* [kMessageListCount] {};
    m_quickTipsPending = g_Prefs.UseQuickTips;
    g_HelpItem = -1;
    g_HudRedrawAll = 1;
    g_ShotGuideDirty = 1;
    m_moveBallsEnabled = ReadPrefInt("MoveBalls", 0) != 0 ? 1 : 0;
    // A match left while a ball was carried must not hand that ball back
    // to the next one.
    ResetBallHandling();
    ResetSideControls();
    ResetStrokeInput();
    g_KeyLeft = g_KeyRight = g_KeyUp = g_KeyDown = 0;
    g_KeyEnter = g_KeySpace = g_KeyEscape = g_LeaveRequested = 0;
    // The particle effects of the games that have them come with the
    // effects themselves.

    const bool streamed = LowMemoryPictures();
    m_qballControl = MakeControl("qball.kla", 615, 0, 735, 0, plat::kDisplayWidth, 65, 20, 0.3f, kHoverQball,
        QballStep, QballHitTest, QballHide);
    g_BallCrossSprite.Load("ballcross.kla");
    ResetSpinCross();
    char stick[32];
    // A game whose CueStick is 3 loads "stick3.kla"; without a current game the name is
    // "stick0.kla".
    std::snprintf(stick, sizeof stick, "stick%d.kla", g_CurrentGame ? g_CurrentGame->CueStick : 0);
    m_stickControl = MakeControl(stick, -1, -25, 760, 145, plat::kDisplayWidth, 390, 10, 0.6f, kHoverStick,
        StickStep, StickHitTest, nullptr);
    g_StickTickSprite.Load("StickTick.kla");
    g_StickBallSprite.Load("StckBall.kla");
    m_cameraControl = MakeControl("camera.kla", 0, 0, 742, 495, plat::kDisplayWidth, plat::kDisplayHeight, 0,
        0.45f, kHoverCamera, CameraStep, CameraHitTest, CameraHide);
    m_cameraControl->openFrame = 0;
    m_chatButton = MakeButton("chatbutton.kla", 675, 544, 693, 549, 733, 592, kHudPushButton);
    // The chat button exists in every match and only its visibility depends on the network, so
    // other methods use the pointer without a null test. The same holds for the main button, but
    // not for help, rankings and stand-pat.
    m_chatButton->visible = g_NetworkMode != 0 ? 1 : 0;
    m_cuesControl = MakeControl("cues.kla", 0, 0, 0, 530, 95, plat::kDisplayHeight, 20, 0.7f, kHoverCues,
        CuesStep, CuesHitTest, nullptr);
    m_cuesControl->openFrame = 4;
    if (!streamed) {
        m_helpControl = MakeControl(
            "help.kla", 0, 0, 0, 435, 54, 488, 8, 0.5f, kHoverHelp, HelpStep, HelpHitTest, nullptr);
        m_helpControl->openFrame = 17;
        m_helpControl->clickToOpen = 1;
    }
    m_mainButton = MakeButton("mainbutton.kla", -10, 365, 0, 375, 55, 428, kHudPushButton);
    if (CardGame()) {
        m_rankingsButton = MakeButton("rankings.kla", -10, 315, 0, 321, 55, 369, kHudPushButton);
        m_standPatButton = MakeButton("standpat.kla", -10, 250, 0, 255, 52, 318, kHudToggleButton);
    }

    BuildDotSprite(m_dotSprite);
    BuildTurnBarSprite(m_turnBarSprite);
    m_scoreSprite.Load("score.kla");
    SetUpBallPreview(m_haloSprite);

    // Each result is remembered so that the destructor releases only the tables this screen
    // managed to load.
    m_commonTexts = RKText::Load(kCommonTextBase, "common.rkt", 0) != nullptr;
    m_tooltipTexts = RKText::Load(kTooltipTextBase, "tooltip.rkt", 0) != nullptr;
    ResetForRack();

    if (g_Camera) {
        // A copy, so moving it to the third preset does not disturb the player's view. With two
        // presets or fewer it keeps the view the game camera has now.
        m_trayCamera = *g_Camera;
        if (g_Camera->m_presetCount > 2) {
            m_trayCamera.m_eye = g_Camera->m_presetEye[2];
            m_trayCamera.LookAt(g_Camera->m_presetTarget[2]);
        }
    }
    // After the private camera is placed: the ball icons are seen through it.
    BuildScoreIcons();
}

GameScreen::~GameScreen()
{
    DeleteControl(m_qballControl);
    DeleteControl(m_stickControl);
    DeleteControl(m_cameraControl);
    DeleteControl(m_chatButton);
    DeleteControl(m_cuesControl);
    DeleteControl(m_helpControl);
    if (m_tooltipSprite) {
        m_tooltipSprite->Free();
        DeleteControl(m_tooltipSprite);
    }
    DeleteControl(m_mainButton);
    DeleteControl(m_rankingsButton);
    DeleteControl(m_standPatButton);
    g_BallCrossSprite.Free();
    g_StickTickSprite.Free();
    g_StickBallSprite.Free();
    FreeStickHint();
    m_ghostBallSprite.Free();
    m_dotSprite.Free();
    m_scoreSprite.Free();
    m_turnBarSprite.Free();
    m_panelSprite.Free();
    if (m_signatureSprite) {
        m_signatureSprite->Free();
        DeleteControl(m_signatureSprite);
    }
    m_haloSprite.Free();
    m_previewSprite.Free();
    for (Sprite& s : m_traySprites)
        s.Free();
    FreeScoreIcons();
    // The lines must go while the array of list heads still exists; it is deleted right after.
    ClearMessages();
    delete[] m_messageLists;
    m_messageLists = nullptr;
    // By id: a table the screen loaded may have been let go of already.
    if (m_commonTexts)
        RKText::Release(kCommonTextBase);
    if (m_tooltipTexts)
        RKText::Release(kTooltipTextBase);
    // The plates are globals, not members, so they would outlive the screen if they were not freed
    // here.
    FreePlayerNameSprites();
    ResetForRack();
}

bool GameScreen::PlayerCanAct() const
{
    return AllPeersReady() && !AnyBallMoving() && g_Match.m_replayRunning == 0;
}

void GameScreen::HideControls()
{
    // Must be tested before m_hover is cleared, since the stick bit is what tells that the stick
    // was in use. The cursor may be hidden during that use and is brought back here.
    if (m_hover & kHoverStick) {
        m_stickControl->open = 0;
        m_stickControl->frame = m_stickControl->closedFrame;
        g_CursorVisible = 1;
    }
    m_hover = 0;
    ResetControls(0);
    ClearBallTray();
    m_controlsActive = 0;
    // The tip offset goes back to the centre for the next shot, but is left alone while a replay
    // is running.
    if (g_Match.m_replayRunning == 0)
        g_TipOffset = {0.0f, 0.0f};
    ResetSpinCross();
}

void GameScreen::Update()
{
    // Starts at the plain shape in every frame; UpdateHover sets another one only while its cause
    // lasts.
    g_CursorShape = 0;
    UpdateBallTray();

    if (PlayerCanAct()) {
        m_controlsActive = 1;
        UpdateAim();
        UpdateHover();
        m_cameraControl->enabled = m_stickControl->open ? 0 : 1;
        // On the local player's shot, holding the left button away from the chat button hides it,
        // so it is out of the way of a drag. A player who is waiting keeps it even with the button
        // held. An open stick hides it for both.
        if (g_NetworkMode)
            m_chatButton->visible = !m_stickControl->open
                    && ((m_hover & kHoverChat) || !g_MouseLeftDown || !LocalPlayerShoots())
                ? 1
                : 0;
        // A press that starts on the table hides these buttons until release. A press on one of
        // them does not, because UpdateHover keeps its bit in m_hover for as long as the button is
        // held.
        const bool buttons
            = (!m_helpControl || !m_helpControl->open) && ((m_hover & kHudButtonBits) || !g_MouseLeftDown);
        for (HudButton* b : {m_mainButton, m_rankingsButton, m_standPatButton})
            if (b)
                b->visible = buttons ? 1 : 0;
        if (m_moveBallsEnabled)
            UpdateBallMover();
        if (IsBallInHand())
            UpdateBallInHand();
        UpdateTooltip();
        // The button's Update stands first in the test, so it is stepped in every such frame,
        // network game or not.
        if (m_chatButton->Update() && g_NetworkMode)
            OpenChatBox(100, 530, 550, 251, 251, 251);

        // These need the local player's turn. The camera, chat and main buttons are outside the
        // test and keep working while an opponent or the computer shoots.
        if (LocalPlayerMayAct() && !ComputerShoots()) {
            UpdateTargetPick();
            for (HotSprite* c : {m_qballControl, m_stickControl, m_cuesControl, m_helpControl})
                if (c)
                    c->Update(m_hover);
        }
        UpdateStandPatButton();
        if (m_rankingsButton && m_rankingsButton->Update())
            RunPopup(kRankingsPage);
        if (m_mainButton->Update())
            AskLeaveGame();
        m_cameraControl->Update(m_hover);
    } else if (m_controlsActive) {
        // Runs once when play takes over: HideControls clears m_controlsActive, so the following
        // frames skip it until the player can act again.
        HideControls();
    }

    if (!g_MouseLeftDown)
        UpdateBallPreview();
    UpdateCursorRest();
    DrawScorePanel();

    // This drops the tips for the whole match, not for one frame, because the flag is read from
    // the preferences only in the constructor.
    if (g_NetworkMode)
        m_quickTipsPending = 0;
    else if (m_quickTipsPending)
        ShowQuickTips();

    UpdateFlashMessage();
    UpdateMessageLine();
    // Outside the branch for a player who can act, so Escape is also answered while balls roll or
    // a replay runs.
    if (g_LeaveRequested)
        AskLeaveGame();

    // A right click on the table aims the cue there.
    if (g_MouseRightDown && m_hover == 0 && !g_PopupOpen && !g_PopupPage) {
        // Lowered by hand so that one press acts once, not in every frame the button stays down.
        g_MouseRightDown = 0;
        StrikeCueBall(g_CueStick);
    }
}

// Over the bare table the cursor hides after a rest: last moved at 12000, it goes at 17000 and
// returns with the next movement. The unsigned subtraction stays right when the clock wraps round.
void GameScreen::UpdateCursorRest()
{
    const std::uint32_t now = g_LogicClock.m_gameTime;
    const bool moved = g_MousePos.x != g_CursorRest.x || g_MousePos.y != g_CursorRest.y;
    g_CursorRest.x = g_MousePos.x;
    g_CursorRest.y = g_MousePos.y;
    if (m_hover == 0) {
        if (moved) {
            g_CursorVisible = 1;
            g_CursorRest.movedAt = now;
        } else if (now - g_CursorRest.movedAt >= kCursorRestMs) {
            g_CursorVisible = 0;
        }
        return;
    }
    // Over the stick or a dragged ball the cursor's visibility is left as it is; any other target
    // shows it. The rest time restarts in both cases, so leaving a control gives the full wait
    // again.
    if (!(m_hover & (kHoverStick | kHoverBallDrag)))
        g_CursorVisible = 1;
    g_CursorRest.movedAt = now;
}

// Collects the new bits in n and stores them only at the end. Each early return therefore leaves
// m_hover on the previous target, which is how a control stays held after the mouse has left it.
void GameScreen::UpdateHover()
{
    const bool mayAim = LocalPlayerMayAct() && !ComputerShoots();
    const std::uint32_t w = m_hover;
    std::uint32_t n = 0;
    // The stick in keyboard stroke mode and the keyboard spin keep their
    // control open whatever the mouse does.
    if ((w & kHoverStick) && g_CueStick && g_CueStick->keyboardStroke)
        return;
    if ((w & kHoverQball) && m_spinKeys) {
        // The hit test is called for its effect on the control itself; the bits it reports are
        // thrown away so that m_hover keeps the cue ball bit.
        std::uint32_t scratch = 0;
        m_qballControl->hitTest(m_qballControl, &scratch);
        return;
    }
    // A press that began on a target stays with it. Dragging the cue, ghost ball, ball in hand,
    // stick or cue ball shows shape 3; holding a button such as the main button leaves the plain
    // cursor.
    if (g_MouseLeftDown && (w & kDragBits)) {
        if (!(w & kDragButtonBits))
            g_CursorShape = 3;
        if ((w & kHoverHelp) && m_helpControl) {
            // Inside help the item may change during the drag, so only the item bits are cleared
            // and found again; the help bit stays.
            m_hover &= ~kHoverHelpItems;
            m_helpControl->hitTest(m_helpControl, &m_hover);
        }
        return;
    }
    // A press that began on the bare table picks up nothing while it is held, so a drag across the
    // edge does not open a control.
    if (w == 0 && g_MouseLeftDown && mayAim)
        return;
    if (mayAim) {
        for (HotSprite* c : {m_qballControl, m_stickControl, m_cuesControl, m_helpControl})
            if (c)
                c->hitTest(c, &n);
        if (g_CueSprite.m_valid
            && SpriteCoversPoint(g_CueSprite, g_CueSprite.m_frame, g_MousePos.x, g_MousePos.y))
            n |= kHoverCue;
        if (m_ghostBallSprite.m_valid && SpriteCoversPoint(m_ghostBallSprite, 0, g_MousePos.x, g_MousePos.y))
            n |= kHoverGhostBall;
    }
    const float mx = g_MousePos.x;
    const float my = g_MousePos.y;
    if (m_standPatButton && m_standPatButton->HitTest(mx, my))
        n |= kHoverStandPat;
    if (m_rankingsButton && m_rankingsButton->HitTest(mx, my))
        n |= kHoverRankings;
    if (m_mainButton->HitTest(mx, my))
        n |= kHoverMainButton;
    m_cameraControl->hitTest(m_cameraControl, &n);
    if (m_chatButton->HitTest(mx, my))
        n |= kHoverChat;
    // Controls lie over the table. With the cue ball control and the cue both hit, 0x1000008
    // becomes 0x8. This has to come before the cursor test below, or a cue hidden under a control
    // would still change the cursor.
    if (n & kControlBits)
        n &= ~kTableTargetBits;
    if (n & (kHoverCue | kHoverGhostBall))
        g_CursorShape = 2;
    // With a popup on top nothing beneath it counts as hovered.
    if (PopupShown())
        n = 0;
    m_hover = n;
}

void GameScreen::Draw()
{
    // Read once and lowered only at the end, so every control in this frame gets the same answer.
    const bool force = g_HudRedrawAll != 0;
    if (LocalPlayerMayAct()) {
        m_qballControl->Refresh(force, &g_BallCrossSprite);
        m_stickControl->Refresh(force, nullptr);
        m_cuesControl->Refresh(force, nullptr);
        if (m_helpControl)
            m_helpControl->Refresh(force, nullptr);
    }
    for (HudButton* b : {m_standPatButton, m_rankingsButton, m_mainButton})
        if (b)
            b->Track(force);
    m_cameraControl->Refresh(force, nullptr);
    if (m_chatButton->visible)
        m_chatButton->Track(force);
    RefreshMessageLine(force);
    if (CardGame())
        TrackStandPatIcons();
    // These are plain pointers to zones that m_hotZones owns; an entry must not outlive its zone.
    for (PoolHotZone* zone : m_trackedZones)
        zone->Track(force);
    g_HudRedrawAll = 0;
}

void GameScreen::ResetControls(std::uint8_t full)
{
    for (HotSprite* c : {m_qballControl, m_stickControl, m_cameraControl, m_cuesControl, m_helpControl}) {
        // A control that is not on the screen has nothing to erase. For the others the old area is
        // marked dirty and the flags are set so that the next refresh paints them again.
        if (c && c->drawn) {
            MarkSpriteDirty(c, 1);
            c->overlapped = 0;
            c->drawn = 0;
            c->redraw = 1;
            if (c->hide)
                c->hide(c);
        }
    }
    if (m_chatButton->visible)
        m_chatButton->Erase();
    m_mainButton->Erase();
    // The line leaves the screen but stays in its list and in m_shownMessage, marked as needing a
    // draw, so it can come back.
    if (MessageLine* line = m_shownMessage; line && line->shown) {
        EraseMessageLine(line);
        line->covered = 1;
        line->shown = 0;
        line->needsDraw = 1;
    }
    if (full) {
        if (CardGame())
            EraseStandPatIcons();
        for (const std::unique_ptr<PoolHotScoreIcon>& zone : m_hotZones)
            zone->Reset();
    }
    for (HudButton* b : {m_rankingsButton, m_standPatButton})
        if (b && b->visible)
            b->Erase();
}

void GameScreen::ResetForRack()
{
    ResetCountingScores();
    // The particle effect's choice comes with the effects.
}

void GameScreen::ShowQuickTips()
{
    // Each pass shows one tip and waits for its answer; any answer but 1 ends the loop.
    while (m_quickTipsPending) {
        std::uint32_t base = kCommonTextBase;
        char key[64] = "Quick Tips\\Common";
        // Remainders 499 to 999 pick the game's own tips, 501 cases in 1000, provided that their
        // table is loaded and a game is set. Each source has its own counter under its own key.
        if (RKText::GetString(kTipsTextBase) && HostRandom() % 1000 >= 499 && g_CurrentGame) {
            std::snprintf(key, sizeof key, "Quick Tips\\%s", g_CurrentGame->Dllname);
            base = kTipsTextBase;
        }
        const std::int32_t count = static_cast<std::int32_t>(RKText::Count(base));
        if (count <= 0) {
            // No tips to show: nothing more to do this match.
            m_quickTipsPending = 0;
            return;
        }
        // A damaged counter below -1 starts again at the first tip.
        const std::int32_t stored = std::max(ReadPrefInt(key, -1), -1);
        // With nothing stored, -1 gives tip 0; with 12 tips, 11 wraps to 0. The remainder also
        // brings a number saved for a longer table back into range: 40 gives 5.
        const std::int32_t n = (stored + 1) % count;
        const std::uint16_t status = LocalNetStatus();
        // The status says that a tip is being read while the popup waits; the earlier status is
        // put back afterwards.
        SetLocalNetStatus(kNetStatusTip);
        const std::int32_t answer = ShowTipPopup(LookupText(base + static_cast<std::uint32_t>(n)),
            LookupText(kTipNextLabel), LookupText(kTipDoneLabel));
        SetLocalNetStatus(status);
        m_quickTipsPending = answer == 1 ? 1 : 0;
        // Saved whatever the answer was, so the tip just seen is not the first one next time.
        WritePrefInt(key, n);
    }
}

// A null name only empties the panel picture.
void GameScreen::SetPanelSprite(const char* name)
{
    m_panelSprite.Free();
    if (name)
        m_panelSprite.Load(name);
}

void FreePlayerNameSprites()
{
    for (Sprite*& plate : g_NamePlates) {
        if (plate) {
            plate->Free();
            delete plate;
        }
        plate = nullptr;
    }
}

Sprite* MakeTextSprite(int fontId, const char* format, ...)
{
    if (!format)
        return nullptr;
    char text[kTextBufferSize];
    va_list args;
    va_start(args, format);
    // Text that does not fit is cut, and the terminator is still written.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The formatted text may hold a name or a peer's words: never a format.
    return BuildTextSprite(fontId, 0, "%s", text);
}

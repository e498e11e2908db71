/*
 * Turns key messages of a match into held-key bytes and one-off actions. HandleGameKeyDown sets a
 * byte that other code polls and HandleGameKeyUp clears it through the same table; apart from chat
 * scrolling, actions wait for the release, so keyboard auto-repeat does not repeat them. Escape
 * leads to a question that blocks, so with a game screen it only raises g_LeaveRequested, and
 * GameScreen::Update opens the question later through AskLeaveGame. Several actions check first
 * for a popup, a network game or whose turn it is.
 */
#include "game/play/gamekeys.h"

#include "game/core/history.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/spotting.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/gamescreen.h"
#include "game/play/popuppages.h"
#include "game/play/popups.h"
#include "game/shell/shell.h"
#include "game/view/ballpass.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "rigkit/sound.h"

#include <algorithm>

std::uint8_t g_LeaveRequested = 0;

namespace {

// From 0, five steps of 2 reach the limit of 10; a sixth leaves it there.
constexpr std::uint16_t kChatScrollStep = 2;
constexpr std::uint16_t kChatScrollMost = 10;

bool ScrollsChat()
{
    return KeyHeld(plat::VK_SHIFT) && !KeyHeld(plat::VK_CONTROL);
}

bool PopupShown()
{
    return g_PopupOpen != 0 || g_PopupPage != 0;
}

bool InPlay()
{
    return g_InGame && !PopupShown();
}

bool MyTurn()
{
    return !g_NetworkMode || LocalPlayerShoots();
}

// Answers null for a key that has no byte, so callers must test the result before writing through
// it.
std::uint8_t* HeldByte(std::uint32_t key)
{
    switch (static_cast<int>(key)) {
    case plat::VK_LEFT:
        return &g_KeyLeft;
    case plat::VK_RIGHT:
        return &g_KeyRight;
    case plat::VK_UP:
        return &g_KeyUp;
    case plat::VK_DOWN:
        return &g_KeyDown;
    case plat::VK_RETURN:
        return &g_KeyEnter;
    case plat::VK_SPACE:
        return &g_KeySpace;
    case plat::VK_ESCAPE:
        return &g_KeyEscape;
    default:
        return nullptr;
    }
}

// Delete with "MoveBalls": the ball under the pointer leaves the table as
// if pocketed.
void RemoveBallUnderPointer(GameScreen& screen)
{
    const std::int32_t b = BallAtScreenPoint();
    // Index 0 and negative answers are refused. So is a network game, because nothing here tells
    // the other players that a ball has gone.
    if (b < 1 || PopupShown() || g_NetworkMode)
        return;
    for (Sprite& s : screen.m_traySprites)
        s.m_valid = 0;
    screen.ClearBallTray();
    BallState& ball = g_Balls[b];
    ball.m_onTable = 0;
    ball.m_droppedOut = 1;
    // Raised after the tray was emptied, so that the tray is built again from the balls' new
    // state.
    screen.m_trayChanged = 1;
    if (g_Match.m_onBallPocketed)
        g_Match.m_onBallPocketed(&ball);
}

} // namespace

bool KeyHeld(int vk)
{
    // Bit 0x8000 means down. The mask leaves out the low bit, which for GetKeyState is the toggle
    // state of keys such as Caps Lock.
    return (plat::GetAsyncKeyState(vk) & 0x8000) != 0 || (plat::GetKeyState(vk) & 0x8000) != 0;
}

void AskLeaveQuestion()
{
    if (!g_InGame || ChatBoxOpen())
        return;
    if (ShowPopup(LookupText(kTextQuitQuestion), nullptr, nullptr) != 1)
        return;
    g_AppState = kAppStateMainMenu;
    if (g_NetworkMode) {
        SendResign();
        EndNetGame(1);
    }
}

void GameScreen::AskLeaveGame()
{
    // Lowered before asking, so one Escape asks at most once. If the question is refused because
    // the chat box is open, the request is dropped, not kept for later.
    g_LeaveRequested = 0;
    AskLeaveQuestion();
}

void HandleGameKeyDown(std::uint32_t key)
{
    // Going down, 3 becomes 1, while 2 or less becomes 0, so the subtraction cannot pass below
    // zero. Scrolling does not use up the key: the arrow is still marked held below.
    if (key == static_cast<std::uint32_t>(plat::VK_UP) && ScrollsChat())
        g_ChatScroll = std::min<std::uint16_t>(g_ChatScroll + kChatScrollStep, kChatScrollMost);
    else if (key == static_cast<std::uint32_t>(plat::VK_DOWN) && ScrollsChat())
        g_ChatScroll = g_ChatScroll > kChatScrollStep ? g_ChatScroll - kChatScrollStep : 0;
    if (std::uint8_t* held = HeldByte(key))
        *held = 1;
}

void HandleGameKeyUp(std::uint32_t key)
{
    switch (static_cast<int>(key)) {
    case plat::VK_TAB:
        // The target pick steps the target once per request.
        ++g_Match.m_pocketSteps;
        return;
    case plat::VK_ESCAPE:
        g_KeyEscape = 0;
        if (g_GameScreen) {
            g_LeaveRequested = 1;
        } else {
            // Without a game screen no Update would pick the request up, so the question is asked
            // at once.
            g_LeaveRequested = 0;
            AskLeaveQuestion();
        }
        return;
    case plat::VK_END:
        if (g_InGame && AnyBallMoving() && !g_NetworkMode) {
            RKSound::Stop(kEffectsDevice);
            g_LogicClock.m_fastForward = 1;
        }
        return;
    case plat::VK_DELETE:
        // The screen reads this setting once, when it is built; a preference changed during a
        // match does not count until the next screen.
        if (g_GameScreen && g_GameScreen->m_moveBallsEnabled)
            RemoveBallUnderPointer(*g_GameScreen);
        return;
    case 'S':
        // The mask keeps the low four bits, so the ball index is 0 to 15.
        if (g_InGame && !g_NetworkMode && ReadPrefInt("SPOTBALLS", 0) != 0)
            SpotBall(static_cast<std::int32_t>(Random() & 15u), g_RackPositions[1]);
        return;
    case plat::VK_F1:
        if (KeyHeld(plat::VK_SHIFT))
            RunCredits();
        else if (InPlay() && MyTurn())
            RunPopup(kHelpPage);
        return;
    case plat::VK_F2:
        if (InPlay() && MyTurn())
            RunPopup(kPreferencesPage);
        return;
    case plat::VK_F5:
        if (UndoShot())
            RedrawTable();
        return;
    case plat::VK_F6:
        RedoShot();
        return;
    case plat::VK_F7:
        if (StartReplay())
            RedrawTable();
        return;
    case plat::VK_F8:
        if (!g_NetworkMode && !PopupShown())
            g_Match.m_state = kStateNewRack;
        return;
    default:
        // Clears the arrows, Enter and Space. Escape has its own case above and clears its byte
        // there.
        if (std::uint8_t* held = HeldByte(key))
            *held = 0;
        return;
    }
}

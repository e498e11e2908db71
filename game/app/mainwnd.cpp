#include "game/app/mainwnd.h"

#include "game/app/app.h"

#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/popups.h"
#include "game/shell/shell.h"
#include "game/view/display.h"
#include "game/view/present.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "rigkit/window.h"

#include <iterator>

using namespace plat;

namespace {

// The system command that would start the screen saver.
constexpr WPARAM kScScreenSave = 0xF140;
// A desktop this wide leaves no room for the window.
constexpr int kNarrowestWindowedDesktop = plat::kDisplayWidth + 1;

// A window is not possible here.
constexpr std::uint32_t kTextNoWindowedMode = 6029;

// Where the chat entry box opens over the table, in colour 5 of the shared
// colour table.
constexpr std::uint32_t kChatBoxX = 100;
constexpr std::uint32_t kChatBoxY = 530;
constexpr std::uint32_t kChatBoxWidth = 550;
constexpr std::int32_t kChatBoxColour = 5;

// Kinds of ShowMessage.
constexpr std::int32_t kMessageTwoButtons = 1;

const char* TextOrEmpty(std::uint32_t id)
{
    const char* text = LookupText(id);
    return text ? text : "";
}

// What deactivation and activation share between WM_ACTIVATE and
// WM_ACTIVATEAPP: the away flag for the other players, the turn flash.
void NoteActivation(HWND hwnd, bool active)
{
    if (g_NetworkMode)
        SendAwayFlag(active ? 0 : 1);
    if (!active)
        return;
    if (g_GameScreen)
        g_GameScreen->m_flashPending = 0;
    FlashWindow(hwnd, false);
}

void OnAltEnter(HWND hwnd)
{
    if (!DirectDrawAvailable())
        return;
    if (GetSystemMetrics(SM_CXSCREEN) < kNarrowestWindowedDesktop) {
        if (g_InGame)
            g_FrontEnd.ShowMessagePopup(LookupText(kTextNoWindowedMode), nullptr);
        else
            MessageBox(hwnd, TextOrEmpty(kTextNoWindowedMode), TextOrEmpty(kTextErrorCaption), MB_OK);
        return;
    }
    if (g_InGame)
        SwitchDisplayMode();
    else
        ApplyDisplayModeChange();
}

// Right Shift differs from left by its scan code alone; right Control and
// right Alt carry the extended-key bit.
constexpr std::uint32_t kRightShiftScan = 0x36;

// The key a key message is about, Shift, Control and Alt by side; 0 for
// none.
int SidedKey(WPARAM wParam, LPARAM lParam)
{
    const auto bits = static_cast<std::uint32_t>(lParam);
    const bool extended = ((bits >> 24) & 1u) != 0;
    switch (wParam) {
    case VK_SHIFT:
        return ((bits >> 16) & 0xFFu) == kRightShiftScan ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return wParam < std::size(g_KeyStates) ? static_cast<int>(wParam) : 0;
    }
}

void NoteKey(int vk, bool down)
{
    std::uint8_t& k = g_KeyStates[vk];
    if (!down) {
        k &= static_cast<std::uint8_t>(~kKeyHeld);
        return;
    }
    // A repeat is no new press.
    if ((k & kKeyHeld) == 0)
        k |= kKeyPressed;
    k |= kKeyHeld;
}

// Every key and button the window hears of, whoever handles the message:
// the attract demo ends on any of them.
void NoteInput(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        ResetKeyStates();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        NoteKey(SidedKey(wParam, lParam), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        NoteKey(VK_LBUTTON, msg != WM_LBUTTONUP);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        NoteKey(VK_RBUTTON, msg != WM_RBUTTONUP);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        NoteKey(VK_MBUTTON, msg != WM_MBUTTONUP);
        break;
    case WM_ACTIVATEAPP:
        // Away, nothing tells us of releases: nothing stays held. The
        // presses wait for the demo to ask.
        if (wParam == 0) {
            for (std::uint8_t& k : g_KeyStates)
                k &= static_cast<std::uint8_t>(~kKeyHeld);
        }
        break;
    default:
        break;
    }
}

void OnChar(WPARAM wParam)
{
    const int ch = static_cast<int>(wParam);
    // Keys that steer the game rather than start a line.
    const bool control = ch == VK_RETURN || ch == VK_ESCAPE || ch == VK_TAB || ch == VK_SPACE;
    if (g_NetworkMode && g_InGame && !control) {
        const RgbColour& c = PaletteColour(kChatBoxColour);
        OpenChatBox(kChatBoxX, kChatBoxY, kChatBoxWidth, c.red, c.green, c.blue);
    }
    ChatKeyChar(ch);
}

} // namespace

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NoteInput(msg, wParam, lParam);
    if (ShellMessageHandler(msg, wParam, lParam))
        return RKWindow::WindowProc(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_ACTIVATE:
        NoteActivation(hwnd, LoWord(wParam) != WA_INACTIVE);
        break;
    case WM_PAINT:
        if (g_InGame) {
            PaintInfo paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            // The plain display shows the whole frame anyway.
            if (g_Prefs.UseDirectDraw) {
                AddPresentRect(paint.paint.left, paint.paint.top, paint.paint.right, paint.paint.bottom);
                g_PresentFrame(1);
            }
            return 0;
        }
        break;
    case WM_CLOSE:
        if (ShowMessage(kMessageTwoButtons, LookupText(kTextQuitQuestion), nullptr) == 1)
            AppShutdown();
        return 0;
    case WM_ACTIVATEAPP:
        g_AppActive = wParam != 0;
        if (g_AppActive) {
            PostMessage(hwnd, kMsgRestartMusic, 0, 0);
            ResyncLogicClock();
        } else if (g_InGame && g_Prefs.AttractDemo) {
            // Nobody watches the demo any more: back to the main menu.
            g_AppState = kAppStateMainMenu;
        }
        ResetAttractTimer();
        NoteActivation(hwnd, g_AppActive);
        break;
    case WM_KEYDOWN:
        HandleGameKeyDown(static_cast<std::uint32_t>(wParam));
        break;
    case WM_KEYUP:
        HandleGameKeyUp(static_cast<std::uint32_t>(wParam));
        break;
    case WM_CHAR:
        // A drag over the hidden screen must not type into the chat.
        if (!(g_GameScreen && g_GameScreen->IsHidden() && g_MouseLeftDown))
            OnChar(wParam);
        break;
    case WM_SYSKEYUP:
        if (wParam == static_cast<WPARAM>(VK_RETURN))
            OnAltEnter(hwnd);
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kScScreenSave)
            return 0;
        break;
    case WM_TIMER:
        if (wParam == kNetTimerId)
            UpdateNetGame();
        break;
    case WM_LBUTTONDOWN:
        g_MouseLeftDown = 1;
        SetCapture(hwnd);
        break;
    case WM_LBUTTONUP:
        g_MouseLeftDown = 0;
        ReleaseCapture();
        break;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click holds the button down as any
        // press does: a quick second press still drags or strokes.
        g_MouseLeftDoubleClick = 1;
        g_MouseLeftDown = 1;
        SetCapture(hwnd);
        break;
    case WM_RBUTTONDOWN:
        g_MouseRightDown = 1;
        SetCapture(hwnd);
        break;
    case WM_RBUTTONUP:
        g_MouseRightDown = 0;
        ReleaseCapture();
        break;
    case kMsgRestartMusic:
        if (g_SoundManager)
            g_SoundManager->PlayMusic(g_SoundManager->m_currentMusic, -1);
        break;
    default:
        break;
    }
    return RKWindow::WindowProc(hwnd, msg, wParam, lParam);
}

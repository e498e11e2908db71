/*
 * Runs the program from process entry to exit and turns window messages into work on buffers,
 * input and sound. WinMain fills the process globals, calls the registered appMain and leaves
 * through RKAppShutdown, so the hooks must be set beforehand. The main window has to exist before
 * a child can be created. RKPumpMessages dispatches queued messages to the window procedures,
 * which look up the buffer bound to a window to scroll, size or detach it. When the main window is
 * destroyed, its handle is cleared and a quit message is posted, which makes the pump return
 * false.
 */
#include "rigkit/window.h"

#include "platform/dialog.h"
#include "platform/instance.h"
#include "platform/path.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/editbutton.h"
#include "rigkit/input.h"
#include "rigkit/path.h"
#include "rigkit/report.h"
#include "rigkit/rkstring.h"
#include "rigkit/sound.h"
#include "rigkit/winbuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace plat;

std::uintptr_t g_RKInstance = 0;
int g_RKShowCommand = SW_SHOWNORMAL;
char g_RKProgramDir[300] = {};
// Changed by the pump when it meets WM_QUIT, from that message's wParam; otherwise the process
// ends with 0.
int g_RKExitCode = 0;
// The time at which the last pump ended, from which a negative ms is counted.
std::uint32_t g_RKLastPumpTime = 0;

namespace {
// The hooks are null until RKSetAppHooks is called, so each use tests its pointer first.
RKAppHooks s_appHooks;
} // namespace

void RKSetAppHooks(const RKAppHooks& hooks)
{
    // The whole struct is replaced, so a hook left null in a second call is switched off.
    s_appHooks = hooks;
}

void RKAppShutdown()
{
    if (s_appHooks.appShutdown)
        s_appHooks.appShutdown();
    std::exit(g_RKExitCode);
}

HWND g_RKMainWindow = nullptr;
std::uintptr_t g_RKAccelerators = 0;
std::uintptr_t g_RKClassCursor = 0;
std::uintptr_t g_RKBackgroundBrush = 0;
std::uintptr_t g_RKWindowPalette = 0;
HWND g_RKActiveDialog = nullptr;
HWND g_RKCurrentDialog = nullptr;
RKInterface* g_RKDialogInterface = nullptr;
// Used for one window only: CreateParent takes the name and sets this back to null.
const char* g_RKClassNameOverride = nullptr;

// strictRegistration starts at 1, so a failed class registration stops the first CreateParent.
RKWindowDefaults g_RKWindowDefaults
    = {"ProgramMenu", "ProgramMenu", "ApplicationIcon", "ChildIcon", 0x1008, 1};

namespace {

// Taken out of a requested style before it is tested for emptiness, then always added again.
constexpr std::uint32_t kParentClipBits = 0x06001000;
constexpr std::uint32_t kParentDefaultStyle = 0x10FF0000;
// The union of kPopupBits and kChildBits, so a request loses both kinds before one of them is
// chosen.
constexpr std::uint32_t kChildStripBits = 0xC6001000;
constexpr std::uint32_t kChildDefaultStyle = 0x10C80000;
constexpr std::uint32_t kPopupBits = 0x86001000;
constexpr std::uint32_t kChildBits = 0x46001000;
constexpr int kScrollLine = 16;
// Meant to lie beyond any real range; Scroll cuts it down to the limit of the buffer.
constexpr int kScrollFarEdge = 777777;

// The class name given to CheckPrevInstance, kept for the main window.
std::string g_classNameOverrideText;
// Non-zero while OnSize changes the scroll ranges itself.
int g_sizeNesting = 0;
// Set when the pump blocks for an inactive program, so that sound is resumed once and not on each
// pass.
bool g_pumpSuspended = false;

// The name comes from the procedure's address, so one procedure always maps to one class and two
// procedures never share one.
std::string ClassNameFor(WNDPROC proc)
{
    char name[64];
    std::snprintf(name, sizeof name, "Quenbury%p", reinterpret_cast<void*>(proc));
    return name;
}

// Null icon and menu names become empty text, and without a class cursor the standard arrow is
// used.
WindowClass MakeClass(const std::string& name, WNDPROC proc, const char* icon, const char* menu)
{
    WindowClass wc;
    wc.style = g_RKWindowDefaults.classStyle;
    wc.proc = proc;
    wc.name = name;
    wc.iconName = icon ? icon : "";
    wc.cursor = g_RKClassCursor ? g_RKClassCursor : LoadStandardCursor(IDC_ARROW);
    wc.background = g_RKBackgroundBrush;
    wc.menuName = menu ? menu : "";
    return wc;
}

void RealizeBufferPalette(HWND window)
{
    if (RKWinBuffer* b = RKWinBuffer::FindByWindow(window))
        b->RealizePalette(0);
}

bool IsKeyOrCharMessage(UINT m)
{
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP
        || m == WM_SYSCHAR;
}

// Presses and double clicks, in the client area or on the frame, raise the window; releases and
// moves do not.
bool IsActivatingClick(UINT m)
{
    switch (m) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool IsPassiveMouse(UINT m)
{
    return m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP || m == WM_NCMBUTTONUP
        || m == WM_MOUSEMOVE || m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
}

void HandlePumpedMessage(Msg& m)
{
    // A message that the dialog has taken is already handled and must not be dispatched a second
    // time.
    if (g_RKActiveDialog && IsDialogMessage(g_RKActiveDialog, &m))
        return;
    // No accelerator table is ever loaded: the program has none.
    TranslateMessage(&m);
    DispatchMessage(&m);
}

void ScrollBy(HWND hwnd, UINT msg, WPARAM wParam)
{
    bool horizontal = msg == WM_HSCROLL;
    Rect client;
    GetClientRect(hwnd, &client);
    // A page is the visible client width or height, so it follows the window's size.
    int page = horizontal ? client.Width() : client.Height();
    std::uint32_t rel = horizontal ? RKWindow::kScrollRelX : RKWindow::kScrollRelY;
    std::uint32_t abs = horizontal ? RKWindow::kScrollAbsX : RKWindow::kScrollAbsY;
    int step = 0;
    std::uint32_t mode = rel;
    int target = 0;
    switch (LoWord(wParam)) {
    case SB_LINEUP:
        step = -kScrollLine;
        break;
    case SB_LINEDOWN:
        step = kScrollLine;
        break;
    case SB_PAGEUP:
        step = -page;
        break;
    case SB_PAGEDOWN:
        step = page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        mode = abs;
        // The thumb position travels in the high word of wParam and is read as a signed 16-bit
        // number.
        target = static_cast<std::int16_t>(HiWord(wParam));
        break;
    case SB_TOP:
        mode = abs;
        target = 0;
        break;
    case SB_BOTTOM:
        mode = abs;
        target = kScrollFarEdge;
        break;
    default:
        return;
    }
    // Only one of step and target is meaningful, depending on the mode. A line down gives a
    // relative +16, while SB_TOP gives an absolute 0.
    int value = mode == rel ? step : target;
    if (horizontal)
        RKWindow::Scroll(hwnd, mode, value, 0);
    else
        RKWindow::Scroll(hwnd, mode, 0, value);
}

} // namespace

void RKWindow::DetachBuffers(HWND window)
{
    // Relies on SetWindow(nullptr) making FindByWindow stop returning that buffer, or the loop
    // would not end.
    while (RKWinBuffer* b = RKWinBuffer::FindByWindow(window))
        b->SetWindow(nullptr);
}

void RKWindow::PaintBuffers(HWND window)
{
    PaintInfo paint;
    HDC dc = BeginPaint(window, &paint);
    // The walk starts at the current buffer, which must exist, and stops at a null link or on
    // coming round to the start, so no buffer is painted twice.
    RKBuffer* b = g_RKCurrentBuffer;
    do {
        b->Paint(window, dc);
        b = b->m_next;
    } while (b && b != g_RKCurrentBuffer);
    EndPaint(window, &paint);
}

// ---- entry ---------------------------------------------------------------

int WinMain(std::uintptr_t instance, std::uintptr_t, const char* commandLine, int)
{
    g_RKInstance = instance;
    // Linux has no start-up show value: always a normal window.
    g_RKShowCommand = SW_SHOWNORMAL;

    std::string module = ModuleFileName();
    // One byte is needed for the terminator: 299 characters fit, 300 are refused before any hook
    // has run.
    if (module.size() >= sizeof g_RKProgramDir) {
        std::fprintf(stderr,
            "clackton: the program's folder path is too long (%zu characters, at most %zu)\n", module.size(),
            sizeof g_RKProgramDir - 1);
        return 1;
    }
    RKStrCopyBounded(g_RKProgramDir, sizeof g_RKProgramDir, module.c_str());
    // Cutting at the last backslash leaves the folder without a trailing separator.
    if (char* cut = RKStrRChr(g_RKProgramDir, '\\'))
        *cut = 0;

    RKSetCurrentDir(g_RKProgramDir);
    RKSplitCommandLine(commandLine);

    // The result of appMain is not used; the exit code comes from g_RKExitCode.
    if (s_appHooks.appMain)
        s_appHooks.appMain();
    // appMain may return with the window still open or already gone, so the handle is checked
    // before use.
    if (g_RKMainWindow && IsWindow(g_RKMainWindow))
        RKWindow::Destroy(g_RKMainWindow);
    RKAppShutdown();
}

// ---- single instance -----------------------------------------------------

int RKWindow::CheckPrevInstance(const char* name)
{
    // Returns 1 when a running copy was found or the lock could not be had, else 0. The name is
    // copied because CreateParent reads it through the pointer after this call has ended.
    if (name) {
        g_classNameOverrideText = name;
        g_RKClassNameOverride = g_classNameOverrideText.c_str();
    } else {
        name = "Rigkit";
    }
    // The lock only serialises two copies that start at the same moment;
    // the test itself is the running copy's window class.
    if (!instance::AcquireLock(name, 10000))
        return 1;
    bool found = instance::RaiseRunningCopy(name);
    instance::ReleaseLock(name);
    return found ? 1 : 0;
}

// ---- windows -------------------------------------------------------------

HWND RKWindow::CreateParent(
    const char* title, WNDPROC proc, std::uint32_t style, int x, int y, int width, int height)
{
    // WindowProc clears the handle on WM_DESTROY, so a new parent can be created after the old one
    // is gone.
    if (g_RKMainWindow) {
        RKReportError("RKWindow::CreateParent: Only one parent window can be created!");
        return nullptr;
    }
    if (!proc)
        proc = RKWindow::WindowProc;

    // Stripping comes first so that a request of clip bits alone still gets the default. Style 0
    // becomes 0x10FF0000 and, with the bits added back, 0x16FF1000.
    style &= ~kParentClipBits;
    if (!style)
        style = kParentDefaultStyle;
    if (style & WS_MAXIMIZE)
        g_RKShowCommand = SW_SHOWMAXIMIZED;
    // Tested after WS_MAXIMIZE, so minimising wins when both bits are set.
    if (style & WS_MINIMIZE)
        g_RKShowCommand = SW_MINIMIZE;
    style |= kParentClipBits;

    if (width == 0)
        width = GetSystemMetrics(SM_CXSCREEN);
    if (height == 0)
        height = GetSystemMetrics(SM_CYSCREEN);

    // Client size to outer size; centred coordinates are not moved.
    int outerW = width;
    int outerH = height;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
    // plain non-zero test would take a bare border for a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int caption = GetSystemMetrics(SM_CYCAPTION);
        outerH += caption;
        // The window moves up so that the client area lands on the requested y. With y 100, height
        // 480, a caption of 20 and a frame of 4, the outer window starts at 76 and is 508 high.
        if (y != RK_CENTRE)
            y -= caption;
    }
    int fx = 0, fy = 0;
    // Only the widest matching frame counts: a captioned window also has the border and dialog
    // frame bits set.
    if (style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if (style & WS_DLGFRAME) {
        fx = GetSystemMetrics(SM_CXDLGFRAME);
        fy = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (style & WS_BORDER) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    outerW += 2 * fx;
    outerH += 2 * fy;
    if (x != RK_CENTRE)
        x -= fx;
    if (y != RK_CENTRE)
        y -= fy;
    // The program has no menu resource, so no menu height is added.

    if (x == RK_CENTRE)
        x = (GetSystemMetrics(SM_CXSCREEN) - outerW) / 2;
    // Centring has to wait for the final outer size: on a screen 768 high, a window 508 high
    // starts at 130.
    if (y == RK_CENTRE)
        y = (GetSystemMetrics(SM_CYSCREEN) - outerH) / 2;

    std::string className;
    if (g_RKClassNameOverride) {
        className = g_RKClassNameOverride;
        g_RKClassNameOverride = nullptr;
    } else {
        className = ClassNameFor(proc);
    }
    bool registered = RegisterClass(
        MakeClass(className, proc, g_RKWindowDefaults.mainIconName, g_RKWindowDefaults.menuName));
    if (!registered && g_RKWindowDefaults.strictRegistration)
        return nullptr;
    // From here on a failed registration is tolerated, so a later parent can use a class that
    // exists already.
    g_RKWindowDefaults.strictRegistration = 0;

    g_RKMainWindow
        = CreateWindow(className.c_str(), title ? title : "", style, x, y, outerW, outerH, nullptr);
    if (!g_RKMainWindow)
        return nullptr;
    g_RKAccelerators = 0; // the program has no accelerator table
    // The default style includes both scroll bars, and an empty range keeps them hidden until a
    // buffer needs them.
    SetScrollRange(g_RKMainWindow, SB_HORZ, 0, 0, true);
    SetScrollRange(g_RKMainWindow, SB_VERT, 0, 0, true);
    ShowWindow(g_RKMainWindow, g_RKShowCommand);
    return g_RKMainWindow;
}

HWND RKWindow::CreateChild(
    const char* title, WNDPROC proc, std::uint32_t style, int x, int y, int width, int height)
{
    if (!g_RKMainWindow) {
        RKReportError("RKWindow::CreateChild:  A parent window must be created first!");
        return nullptr;
    }
    if (!proc)
        proc = RKWindow::ChildWindowProc;

    // The request is kept whole because the popup bit is about to be stripped, and the visibility
    // test at the end needs to know what was asked for.
    std::uint32_t requested = style;
    style &= ~kChildStripBits;
    if (!style)
        style = kChildDefaultStyle;
    bool popup = (requested & WS_POPUP) != 0;
    style |= popup ? kPopupBits : kChildBits;

    Rect client;
    GetClientRect(g_RKMainWindow, &client);
    // A popup is placed in screen coordinates, a child in those of the parent's client area, so
    // the rectangle used for centring is converted for popups only.
    if (popup) {
        Point origin{client.left, client.top};
        ClientToScreen(g_RKMainWindow, &origin);
        client = Rect{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
    }
    if (x == RK_CENTRE)
        x = (client.Width() - width) / 2 + client.left;
    if (y == RK_CENTRE)
        y = (client.Height() - height) / 2 + client.top;

    // Width and height are the client size. The rectangle grows outwards for the frame, which
    // leaves the client area at x, y.
    Rect outer{x, y, x + width, y + height};
    AdjustWindowRect(&outer, style, false);

    // The class may exist already from an earlier child with this procedure.
    RegisterClass(MakeClass(ClassNameFor(proc), proc, g_RKWindowDefaults.childIconName, nullptr));
    // Created hidden whatever was asked, so that scroll bars, title and stacking order are settled
    // before it is shown.
    HWND child = CreateWindow(ClassNameFor(proc).c_str(), title ? title : "", style & ~WS_VISIBLE, outer.left,
        outer.top, outer.Width(), outer.Height(), g_RKMainWindow);
    if (!child)
        return nullptr;
    ShowScrollBar(child, SB_BOTH, false);
    SendMessage(child, WM_NCACTIVATE, 1, 0);
    BringWindowToTop(child);
    // A request left empty by stripping got the default style, which is a visible one, so it is
    // shown too. Any other style without WS_VISIBLE stays hidden until the caller shows it.
    if ((requested & WS_VISIBLE) || (requested & ~kChildStripBits) == 0)
        ShowWindow(child, SW_SHOWNORMAL);
    return child;
}

int RKWindow::Destroy(HWND window)
{
    // Done here as well as in WM_DESTROY, because a window with its own procedure may not detach
    // its buffers.
    RKWindow::DetachBuffers(window);
    DestroyWindow(window);
    return 0;
}

// ---- window procedures ---------------------------------------------------

LRESULT RKWindow::ChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The parent forwards WM_ACTIVATEAPP to its children as WM_ACTIVATE, and the title bar is then
    // drawn active by hand.
    if (msg == WM_ACTIVATE) {
        if (wParam == WA_ACTIVE)
            SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return RKWindow::WindowProc(hwnd, msg, wParam, lParam);
}

LRESULT RKWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Cases that break go on to DefWindowProc at the end; cases that return have settled the
    // message.
    switch (msg) {
    case WM_DESTROY:
        RKWindow::DetachBuffers(hwnd);
        if (hwnd == g_RKMainWindow) {
            PostQuitMessage(0);
            g_RKMainWindow = nullptr;
            return 0;
        }
        if (g_RKActiveDialog == hwnd)
            g_RKActiveDialog = nullptr;
        // When a child closes, the next window takes its place on top. This is skipped once the
        // main window is gone.
        if (g_RKMainWindow) {
            if (HWND next = GetNextWindow(hwnd)) {
                BringWindowToTop(next);
                RealizeBufferPalette(next);
            }
        }
        break;
    case WM_SIZE:
        if (RKWindow::OnSize(hwnd, wParam, lParam))
            return 0;
        break;
    case WM_PAINT:
        RKWindow::PaintBuffers(hwnd);
        break;
    case WM_ACTIVATEAPP:
        for (HWND child : GetChildWindows(hwnd))
            SendMessage(child, WM_ACTIVATE, wParam, lParam);
        // Zero means that the program is losing activation: sounds are stopped and then suspended
        // until it returns.
        if (wParam == 0) {
            RKSound::Stop(-1);
            RKSound::Suspend(-1, 1);
        } else {
            RKSound::Suspend(-1, 0);
        }
        break;
    case WM_SETCURSOR:
        if (g_RKCurrentDialog)
            RKWindow::DefaultDialogProc(g_RKCurrentDialog, msg, wParam, lParam);
        else
            RKInputFilter(hwnd, msg, wParam, lParam);
        break;
    case WM_GETMINMAXINFO:
        if (RKWindow::OnGetMinMaxInfo(hwnd, lParam))
            return 0;
        break;
    case WM_NCHITTEST: {
        LRESULT hit = DefWindowProc(hwnd, msg, wParam, lParam);
        // Without a system menu the close box is reported as no hit, so a click on it does
        // nothing.
        if (hit == HTCLOSE && !(GetWindowStyle(hwnd) & WS_SYSMENU))
            return HTNOWHERE;
        return hit;
    }
    case WM_COMMAND:
        RKIEditButton::HandleParentMessage(hwnd, msg, wParam, lParam);
        if (s_appHooks.handleCommand)
            s_appHooks.handleCommand(static_cast<int>(wParam));
        break;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system itself and must be masked
        // off.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
            if (RKWinBuffer* b = RKWinBuffer::FindByWindow(hwnd)) {
                Rect client;
                GetClientRect(hwnd, &client);
                // Maximising is refused when an unstretched buffer is already fully visible, since
                // more room would show nothing new.
                if (!(b->m_flags & RKB_STRETCH) && client.Width() >= b->m_width
                    && client.Height() >= b->m_height)
                    return 0;
            }
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollBy(hwnd, msg, wParam);
        return 0;
    case WM_ENTERIDLE:
        // lParam holds the dialog's handle. The message is posted on to it, unless this window is
        // that dialog, which would otherwise keep posting to itself.
        if (wParam == MSGF_DIALOGBOX && reinterpret_cast<HWND>(lParam) != hwnd)
            PostMessage(reinterpret_cast<HWND>(lParam), WM_ENTERIDLE, wParam, lParam);
        break;
    case WM_CTLCOLOREDIT:
        if (LRESULT r = RKIEditButton::HandleParentMessage(hwnd, msg, wParam, lParam))
            return r;
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        // 16-bit screens have no palette entries to change.
        if (msg == WM_QUERYNEWPALETTE || reinterpret_cast<HWND>(wParam) != hwnd)
            return 1;
        break;
    case RKM_NOTIFY:
        return lParam;
    case RKM_SCROLL:
        // Both words are sign-extended so that relative scrolls can go back: 0xFFF0 means -16.
        RKWindow::Scroll(hwnd, static_cast<std::uint32_t>(wParam), static_cast<std::int16_t>(LoWord(lParam)),
            static_cast<std::int16_t>(HiWord(lParam)));
        return 0;
    case RKM_TO_DIALOG:
        return g_RKActiveDialog ? SendMessage(g_RKActiveDialog, msg, wParam, lParam) : 0;
    default:
        // The window is raised before the input filter sees the click.
        if (IsActivatingClick(msg)) {
            BringWindowToTop(hwnd);
            RealizeBufferPalette(hwnd);
            RKInputFilter(hwnd, msg, wParam, lParam);
        } else if (IsPassiveMouse(msg) || IsKeyOrCharMessage(msg)) {
            RKInputFilter(hwnd, msg, wParam, lParam);
        }
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- scrolling -----------------------------------------------------------

void RKWindow::Scroll(HWND window, std::uint32_t mode, int x, int y)
{
    RKWinBuffer* b = RKWinBuffer::FindByWindow(window);
    if (!b)
        return;
    Rect client;
    GetClientRect(window, &client);
    int limitX = b->m_width - client.Width();
    int limitY = b->m_height - client.Height();
    // OnSize has just set ranges that allow for vanishing scroll bars, so they are read back
    // instead of worked out from the client size.
    if (mode & kScrollKeepRange) {
        GetScrollRange(window, SB_HORZ, nullptr, &limitX);
        GetScrollRange(window, SB_VERT, nullptr, &limitY);
    }
    // Absolute targets become distances, and win when both bits are set. An axis with neither bit
    // gets 0 but is still clamped.
    int dx = (mode & kScrollAbsX) ? x - b->m_viewX : (mode & kScrollRelX) ? x : 0;
    int dy = (mode & kScrollAbsY) ? y - b->m_viewY : (mode & kScrollRelY) ? y : 0;

    SetScrollRange(window, SB_HORZ, 0, std::max(limitX, 0), false);
    // The outer max makes a negative limit, from a client larger than the buffer, end at 0. With a
    // limit of 160, a view at 150 and a step of 16, newX is 160 and dx shrinks to 10.
    int newX = std::max(std::min(b->m_viewX + dx, limitX), 0);
    dx = newX - b->m_viewX;
    SetScrollRange(window, SB_VERT, 0, std::max(limitY, 0), false);
    int newY = std::max(std::min(b->m_viewY + dy, limitY), 0);
    dy = newY - b->m_viewY;

    b->SetViewOrigin(newX, newY);
    SetScrollPos(window, SB_HORZ, newX, dx != 0);
    SetScrollPos(window, SB_VERT, newY, dy != 0);

    if (dx || dy) {
        // Child windows move against the scroll by the clamped distance, so they stay over the
        // same part of the buffer.
        for (HWND child : GetChildWindows(window)) {
            Rect r;
            GetWindowRect(child, &r);
            Point p{r.left, r.top};
            ScreenToClient(window, &p);
            MoveWindow(child, p.x - dx, p.y - dy, r.Width(), r.Height(), true);
        }
        InvalidateRect(window, nullptr, false);
        UpdateWindow(window);
    }
}

int RKWindow::OnSize(HWND window, WPARAM kind, LPARAM size)
{
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED)
        return 0;
    RKWinBuffer* b = RKWinBuffer::FindByWindow(window);
    // A stretched buffer never scrolls; it is presented whole at the new size.
    if (b && (b->m_flags & RKB_STRETCH)) {
        b->Present(0, 0, b->m_width, b->m_height);
        return 0;
    }
    int cw = LoWord(static_cast<WPARAM>(size));
    int ch = HiWord(static_cast<WPARAM>(size));
    if (!b)
        return 0;
    // Changing a range can show or hide a bar, which resizes the client area and leads back here.
    // The inner call only sets ranges, so the recursion ends.
    if (g_sizeNesting) {
        SetScrollRange(window, SB_HORZ, 0, std::max(b->m_width - cw, 0), false);
        SetScrollRange(window, SB_VERT, 0, std::max(b->m_height - ch, 0), false);
        return 1;
    }
    ++g_sizeNesting;
    // A bar that would not be needed without itself does not count.
    if (IsScrollBarVisible(window, SB_VERT) && cw + GetSystemMetrics(SM_CXVSCROLL) >= b->m_width)
        cw = b->m_width;
    // With a buffer 640 wide, a visible 16-pixel vertical bar and cw 624, the sum reaches 640, so
    // cw counts as 640 and the range is empty.
    SetScrollRange(window, SB_HORZ, 0, std::max(b->m_width - cw, 0), false);
    if (IsScrollBarVisible(window, SB_HORZ) && ch + GetSystemMetrics(SM_CYHSCROLL) >= b->m_height)
        ch = b->m_height;
    SetScrollRange(window, SB_VERT, 0, std::max(b->m_height - ch, 0), false);
    // Scrolling to the present position clamps the view to the new ranges.
    RKWindow::Scroll(window, kScrollKeepRange | kScrollAbsX | kScrollAbsY, b->m_viewX, b->m_viewY);
    --g_sizeNesting;

    // A maximised direct child becomes a normal window of the maximised size at its old corner. A
    // normal corner of (40, 30) and a size of 656 by 504 give the rectangle 40, 30, 696, 534.
    if (kind == SIZE_MAXIMIZED && IsChild(g_RKMainWindow, window) && GetParent(window) == g_RKMainWindow) {
        Rect now, normal;
        GetWindowRect(window, &now);
        GetNormalRect(window, &normal);
        ShowWindow(window, SW_RESTORE);
        SetNormalRect(
            window, Rect{normal.left, normal.top, normal.left + now.Width(), normal.top + now.Height()});
    }
    return 1;
}

int RKWindow::OnGetMinMaxInfo(HWND window, LPARAM info)
{
    auto* mmi = reinterpret_cast<MinMaxInfo*>(info);
    RKWinBuffer* b = RKWinBuffer::FindByWindow(window);
    if (!mmi || !b || (b->m_flags & RKB_STRETCH))
        return 0;
    std::uint32_t style = GetWindowStyle(window);
    // Dragging stops where the client area would outgrow the buffer: a width of 640 with 4-pixel
    // frames gives 656 only if the frames were 8, here 648.
    mmi->maxTrackSize.x = b->m_width + 2 * GetSystemMetrics(SM_CXFRAME);
    int h = b->m_height + 2 * GetSystemMetrics(SM_CYFRAME);
    if ((style & WS_CAPTION) == WS_CAPTION)
        h += GetSystemMetrics(SM_CYCAPTION);
    // No window of the program has a menu, so no border and menu heights.
    mmi->maxTrackSize.y = h - 1;
    // A direct child maximises from its normal corner, which agrees with how OnSize places it.
    if (GetParent(window) == g_RKMainWindow && IsChild(g_RKMainWindow, window)) {
        Rect normal;
        GetNormalRect(window, &normal);
        mmi->maxPosition = Point{normal.left, normal.top};
    }
    return 1;
}

// ---- the pump ------------------------------------------------------------

bool RKPumpMessages(int ms, bool sleepWhenInactive)
{
    std::uint32_t now = timeGetTime();
    std::uint32_t deadline;
    if (ms >= 0) {
        deadline = now + static_cast<std::uint32_t>(ms);
    } else {
        // Widened to 64 bits first, because negating the smallest int would overflow.
        auto span = static_cast<std::uint32_t>(-static_cast<std::int64_t>(ms));
        // Counting from the end of the last pump keeps frames even: with a last time of 1000, ms
        // -33 and now 1020, the deadline is 1033 and 13 ms are left. Before the first pump the
        // last time is 0, so now is used.
        std::uint32_t base = g_RKLastPumpTime > span ? g_RKLastPumpTime : now;
        deadline = base + span;
    }

    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        Msg m;
        // The queue is emptied before the deadline is looked at, so even an ms of 0 handles the
        // messages already waiting.
        if (PeekMessage(&m, true)) {
            if (m.message == WM_QUIT) {
                quit = true;
                quitCode = m.wParam;
                break;
            }
            HandlePumpedMessage(m);
            continue;
        }
        // While inactive or minimised the pump blocks in GetMessage and ignores the deadline, so
        // the caller stands still until a message arrives.
        if (sleepWhenInactive && g_RKMainWindow && (!GetActiveWindow() || IsIconic(g_RKMainWindow))) {
            RKSound::Stop(-1);
            RKSound::Suspend(-1, 1);
            g_pumpSuspended = true;
            if (!GetMessage(&m)) {
                quit = true;
                quitCode = m.wParam;
                break;
            }
            HandlePumpedMessage(m);
            continue;
        }
        // Reached once the queue is empty and the program is active again. The wait cursor shows
        // while sound resumes, then the earlier cursor is put back.
        if (g_pumpSuspended) {
            const int cursor = RKShownCursor();
            RKSetCursor(RKC_WAIT, RKC_APPLY);
            RKSound::Suspend(-1, 0);
            g_pumpSuspended = false;
            RKSetCursor(cursor, RKC_APPLY);
        }
        // Compared as a signed difference, so the deadline survives the
        // clock's wrap at 2^32 ms.
        std::int32_t left = static_cast<std::int32_t>(deadline - timeGetTime());
        if (left <= 0)
            break;
        // Wakes for a message or at the deadline, whichever comes first, and the loop then tests
        // both again.
        WaitMessageTimeout(static_cast<std::uint32_t>(left));
    }
    if (quit)
        g_RKExitCode = static_cast<int>(quitCode);
    g_RKLastPumpTime = timeGetTime();
    // Also false when there is no main window, even if no quit message was taken.
    return g_RKMainWindow && !quit;
}

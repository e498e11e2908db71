#pragma once
// Windows and messages. One host window is the main window (the first
// top-level window created); child windows, popups and dialogs are virtual
// windows inside it, each with its own procedure, properties and z-order.
// Everything here runs on the main thread, except PostMessage.

#include "platform/input.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using HDC = std::uintptr_t;
using HCURSOR = std::uintptr_t;
using HBRUSH = std::uintptr_t;

struct WindowClass {
    std::uint32_t style = 0;
    WNDPROC proc = nullptr;
    std::string name;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    std::string iconName;
};

// False when the class exists already or the description is unusable.
bool RegisterClass(const WindowClass& wc);
bool UnregisterClass(const char* name);
bool IsClassRegistered(const char* name);

// x, y, width, height give the outer rectangle: in the parent's client
// coordinates for a child, in screen coordinates otherwise. A window without
// WS_CHILD and without owner is top-level; with WS_POPUP and a parent given,
// the parent becomes its owner. Sends WM_CREATE (a -1 answer fails the
// creation) and shows the window when WS_VISIBLE is set.
HWND CreateWindow(const char* className, const char* title, std::uint32_t style, int x, int y, int width,
    int height, HWND parent, LPARAM createParam = 0);
// Sends WM_DESTROY to the window and then to its children and owned windows.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

HWND GetParent(HWND hwnd); // parent of a child, owner of a popup
HWND GetOwner(HWND hwnd);
// Whether child lies inside parent (at any depth).
bool IsChild(HWND parent, HWND child);
std::string GetClassName(HWND hwnd);
std::uint32_t GetClassStyle(HWND hwnd);
std::uint32_t GetWindowStyle(HWND hwnd);
void SetWindowStyle(HWND hwnd, std::uint32_t style);
std::string GetWindowText(HWND hwnd);
void SetWindowText(HWND hwnd, const char* text);
// The main window: the one host window, or null.
HWND GetMainWindow();

WNDPROC GetWindowProc(HWND hwnd);
// Subclassing: answers the procedure it replaced.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window properties, named by text.
bool SetProp(HWND hwnd, const char* name, std::uintptr_t value);
std::uintptr_t GetProp(HWND hwnd, const char* name);
std::uintptr_t RemoveProp(HWND hwnd, const char* name);
// The control id of a child window (0 until set), what its notifications
// to the parent carry.
int GetDlgCtrlID(HWND hwnd);
void SetDlgCtrlID(HWND hwnd, int id);
// Per-window user data (one pointer-sized value).
void SetWindowUserData(HWND hwnd, std::uintptr_t value);
std::uintptr_t GetWindowUserData(HWND hwnd);

// Geometry.
bool GetClientRect(HWND hwnd, Rect* out);
bool GetWindowRect(HWND hwnd, Rect* out); // screen coordinates
bool ClientToScreen(HWND hwnd, Point* p);
bool ScreenToClient(HWND hwnd, Point* p);
// Outer rectangle in the parent's client coordinates (screen for top-level).
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
// Grows a client rectangle into the outer rectangle for the style.
bool AdjustWindowRect(Rect* r, std::uint32_t style, bool menu);

// What WM_GETMINMAXINFO's lParam points at.
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// Z-order and visibility.
bool BringWindowToTop(HWND hwnd);
// The topmost child of parent; with a null parent the topmost top-level window.
HWND GetTopWindow(HWND parent);
// The next window below hwnd among its siblings.
HWND GetNextWindow(HWND hwnd);
std::vector<HWND> GetChildWindows(HWND parent); // direct children, top first
// The direct child of parent whose outer rectangle holds a point of parent's
// client area (topmost first, hidden children included); parent itself when
// no child does, null when the point lies outside parent's client area.
HWND ChildWindowFromPoint(HWND parent, Point client);
std::vector<HWND> GetOwnedWindows(HWND owner);
bool ShowWindow(HWND hwnd, int cmd); // answers whether it was visible before
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable); // answers whether it was disabled
bool IsWindowEnabled(HWND hwnd);
bool FlashWindow(HWND hwnd, bool invert);
// The normal (restored) outer rectangle of a window that is maximised.
bool GetNormalRect(HWND hwnd, Rect* out);
bool SetNormalRect(HWND hwnd, const Rect& r);

// Activation, focus and capture.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetLastActivePopup(HWND owner);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetCapture();
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
// Whether the program has the host's input focus.
bool IsAppActive();

// Painting. WM_PAINT is sent when no other message waits and a window has
// an invalid area; BeginPaint validates it.
struct PaintInfo {
    HDC dc = 0;
    Rect paint;
    bool erase = false;
};
bool InvalidateRect(HWND hwnd, const Rect* r, bool erase);
bool ValidateRect(HWND hwnd, const Rect* r);
bool UpdateWindow(HWND hwnd);
bool GetUpdateRect(HWND hwnd, Rect* out);
HDC BeginPaint(HWND hwnd, PaintInfo* info);
bool EndPaint(HWND hwnd, const PaintInfo* info);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);

// Scroll bars keep their state only; nothing is drawn. A range of 0..0
// hides a bar.
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw);
int GetScrollPos(HWND hwnd, int bar);
bool ShowScrollBar(HWND hwnd, int bar, bool show);
bool IsScrollBarVisible(HWND hwnd, int bar);

// System metrics. Window decorations are the window manager's, so caption
// and frame sizes answer 0 unless a test sets them.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
int GetSystemMetrics(int index);
// Overrides one metric (screen size included); -1 restores the default.
void SetSystemMetricForTest(int index, int value);
int GetScreenDepth(); // bits per pixel of the screen: 16

// The mouse pointer in screen coordinates.
bool GetCursorPos(Point* p);
bool SetCursorPos(int x, int y);

// Cursors: the standard shapes, and the one applied now.
inline constexpr HCURSOR IDC_ARROW = 32512;
inline constexpr HCURSOR IDC_IBEAM = 32513;
inline constexpr HCURSOR IDC_WAIT = 32514;
inline constexpr HCURSOR IDC_CROSS = 32515;
inline constexpr HCURSOR IDC_HAND = 32649;
HCURSOR LoadStandardCursor(HCURSOR id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The message queue.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam); // any thread
void PostQuitMessage(int exitCode);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Takes the next message (removing it when remove is set); false when none.
// Reading the host's events, due timers and pending paints happens here.
bool PeekMessage(Msg* msg, bool remove = true);
// Waits for and takes the next message; false for WM_QUIT.
bool GetMessage(Msg* msg);
void WaitMessage();
// Waits until a message is there or timeoutMs passed; true when one is.
bool WaitMessageTimeout(std::uint32_t timeoutMs);
// Characters are made when the host's key and text events arrive, so this
// has nothing left to do; kept so the pump reads as the classic loop.
bool TranslateMessage(const Msg* msg);
LRESULT DispatchMessage(const Msg* msg);
// The time of the message last taken from the queue.
std::uint32_t GetMessageTime();

// Timers: WM_TIMER to the window, or the procedure called from dispatch.
// With a null window the id is chosen by the layer and answered.
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, std::uintptr_t id);

// Key state, from the input the layer has seen.
std::int16_t GetKeyState(int vk);
std::int16_t GetAsyncKeyState(int vk);

// Test seams: host events go through the same translation and routing as
// the host's own; the desktop size and the clock are set through metrics
// and SetClockSourceForTest.
void InjectHostEvent(const HostEvent& e);
// Destroys every window and clears queue, timers, classes and state, so one
// test cannot leak into the next.
void ResetWindowsForTest();

} // namespace plat

#pragma once
// The window layer's shared state: internal to platform/ (window.cpp and
// message.cpp).

#include "platform/input.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat::winstate {

struct ScrollBar {
    int minPos = 0;
    int maxPos = 0;
    int pos = 0;
    bool visible = false;
};

struct Window {
    std::uint32_t id = 0;
    std::string className;
    std::uint32_t classStyle = 0;
    HCURSOR classCursor = 0;
    std::string title;
    std::uint32_t style = 0;
    WNDPROC proc = nullptr;
    HWND parent = nullptr; // children only
    HWND owner = nullptr; // popups and owned top-level windows
    Rect rect; // outer: parent's client coordinates, or screen
    Rect normalRect;
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    bool destroying = false;
    std::vector<HWND> children; // top first
    std::map<std::string, std::uintptr_t> props;
    std::uintptr_t userData = 0;
    int controlId = 0;
    bool invalid = false;
    bool erase = false;
    Rect invalidRect;
    ScrollBar bars[2];
    HWND lastActivePopup = nullptr;
    int lastClientW = -1;
    int lastClientH = -1;
};

struct Timer {
    HWND hwnd = nullptr;
    std::uintptr_t id = 0;
    std::uint32_t elapse = 0;
    std::uint32_t due = 0;
    TIMERPROC proc = nullptr;
    bool pending = false;
};

inline std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct State {
    std::map<std::uint32_t, std::unique_ptr<Window>> windows;
    std::uint32_t nextId = 1;
    std::vector<HWND> topLevel; // top first
    std::map<std::string, WindowClass> classes;
    HWND main = nullptr;
    HWND active = nullptr;
    HWND lastActive = nullptr; // active window before the program lost the focus
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool appActive = true;

    std::mutex queueLock; // the only state other threads touch
    std::deque<Msg> queue;
    bool quitPending = false;
    int quitCode = 0;

    std::vector<Timer> timers;
    std::uintptr_t nextTimerId = 0x7F00;
    InputTranslator translator;
    std::vector<HostEvent> injected;
    std::map<int, int> metrics;
    Point cursorPos;
    HCURSOR cursor = IDC_ARROW;
    std::uint32_t messageTime = 0;
    bool eventsReady = false;
    std::uint32_t lastHostPoll = 0;
    // Set while the main thread may be blocked at the host, so posts only
    // wake it when there is someone to wake.
    std::atomic<bool> waiting{false};
};

inline State& S()
{
    static State* s = new State; // never destroyed: other threads may post until exit
    return *s;
}

inline Window* W(HWND h)
{
    if (!h)
        return nullptr;
    auto it = S().windows.find(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
    return it == S().windows.end() ? nullptr : it->second.get();
}

inline HWND H(const Window* w)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w->id));
}

inline bool IsChildStyle(std::uint32_t style)
{
    return (style & WS_CHILD) != 0 && (style & WS_POPUP) == 0;
}

// Non-client insets of a window: frame, caption and visible scroll bars.
inline Rect Insets(const Window& w)
{
    Rect r;
    int fx = 0, fy = 0;
    if (w.style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if (w.style & WS_DLGFRAME) {
        fx = GetSystemMetrics(SM_CXDLGFRAME);
        fy = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (w.style & WS_BORDER) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    r.left = fx;
    r.right = fx;
    r.top = fy;
    r.bottom = fy;
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics(SM_CYCAPTION);
    if (w.bars[SB_VERT].visible)
        r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.bars[SB_HORZ].visible)
        r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

inline void ClientSize(const Window& w, int* cw, int* ch)
{
    Rect in = Insets(w);
    *cw = std::max(0, w.rect.Width() - in.left - in.right);
    *ch = std::max(0, w.rect.Height() - in.top - in.bottom);
}

// Origin of the window's client area in screen coordinates.
inline Point ClientOrigin(const Window& w)
{
    Rect in = Insets(w);
    Point p{w.rect.left + in.left, w.rect.top + in.top};
    if (IsChildStyle(w.style)) {
        if (Window* parent = W(w.parent)) {
            Point o = ClientOrigin(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

inline HWND TopLevelOf(HWND h)
{
    Window* w = W(h);
    while (w && IsChildStyle(w->style) && W(w->parent)) {
        h = w->parent;
        w = W(h);
    }
    return w ? h : nullptr;
}

inline bool IsDescendant(HWND h, HWND ancestor)
{
    for (Window* w = W(h); w; w = IsChildStyle(w->style) ? W(w->parent) : nullptr) {
        if (H(w) == ancestor)
            return true;
    }
    return false;
}

inline std::vector<HWND>& SiblingList(Window& w)
{
    if (IsChildStyle(w.style)) {
        if (Window* p = W(w.parent))
            return p->children;
    }
    return S().topLevel;
}

inline void SendSizeIfChanged(Window& w, WPARAM kind)
{
    int cw, ch;
    ClientSize(w, &cw, &ch);
    if (cw == w.lastClientW && ch == w.lastClientH && kind == SIZE_RESTORED)
        return;
    w.lastClientW = cw;
    w.lastClientH = ch;
    SendMessage(H(&w), WM_SIZE, kind, MakeLParam(cw, ch));
}

// Routing and queue helpers (message.cpp) that window.cpp needs.
void Enqueue(const Msg& m);
// A minimised window shown again (window.cpp), by the program or by the host.
void LeaveIconic(HWND hwnd);

} // namespace plat::winstate

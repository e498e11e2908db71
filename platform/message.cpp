// The message queue: host events turned into messages and routed to
// windows, posting and sending, the pump's peek and wait, timers and paints.
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/time.h"
#include "platform/window.h"
#include "platform/window_state.h"

namespace plat {

using namespace winstate;

namespace winstate {

// The message is pushed before the waiting flag is read, while WaitMessageTimeout sets the flag
// before it looks at the queue again. One of the two sides therefore sees the other, and a post
// from another thread can't be slept through.
void Enqueue(const Msg& m)
{
    {
        std::lock_guard<std::mutex> lock(S().queueLock);
        S().queue.push_back(m);
    }
    if (S().waiting.load())
        host::Wake();
}

} // namespace winstate

namespace {

constexpr std::uint32_t kUnwakeableSliceMs = 100;

bool IsMouseMessage(UINT m)
{
    // The wheel message (0x020A) lies just past WM_MBUTTONDBLCLK (0x0209), so it doesn't count as
    // a mouse message here and PeekMessage sends no WM_SETCURSOR for it.
    return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsDoubleClick(UINT m)
{
    return m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

bool IsButtonDown(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || IsDoubleClick(m);
}

// The deepest visible window under a screen point, top of the z-order first.
HWND WindowFromPoint(Point screen)
{
    // Disabled windows are hits too; RouteMouse rejects them afterwards, so a click on one doesn't
    // fall through to the window behind it.
    for (HWND top : S().topLevel) {
        Window* w = W(top);
        if (!w || !w->visible || w->iconic)
            continue;
        Rect wr;
        GetWindowRect(top, &wr);
        if (!wr.Contains(screen))
            continue;
        HWND hit = top;
        // Each round takes the first visible child that contains the point and starts again with
        // that child's own children. It ends at a window with no such child.
        for (bool descended = true; descended;) {
            descended = false;
            for (HWND c : W(hit)->children) {
                Window* cw = W(c);
                if (!cw || !cw->visible)
                    continue;
                Rect cr;
                GetWindowRect(c, &cr);
                if (cr.Contains(screen)) {
                    hit = c;
                    descended = true;
                    break;
                }
            }
        }
        return hit;
    }
    return nullptr;
}

bool EnabledChain(HWND h)
{
    // Climbs from a child to its first non-child ancestor, so one disabled parent blocks its whole
    // subtree. The owner of a top-level window isn't looked at, which lets a dialog take input
    // while its owner is disabled.
    for (Window* w = W(h); w; w = IsChildStyle(w->style) ? W(w->parent) : nullptr) {
        if (!w->enabled)
            return false;
    }
    return true;
}

void RouteMouse(const TranslatedInput& in, std::uint32_t time)
{
    State& s = S();
    Point screen = in.pt;
    // The translated point is relative to the main window's client area: with the client origin at
    // (100, 50), a point (10, 20) becomes (110, 70) on the screen. Without a main window it is
    // taken as a screen point already.
    if (Window* m = W(s.main)) {
        Point o = ClientOrigin(*m);
        screen.x += o.x;
        screen.y += o.y;
    }
    s.cursorPos = screen;

    if (in.message == WM_MOUSEWHEEL) {
        // The wheel follows the focus, not the cursor, and its lParam stays in screen coordinates.
        // With neither a focus nor an active window the notch is dropped.
        HWND target = s.focus ? s.focus : s.active;
        if (target)
            Enqueue(Msg{target, in.message, in.wParam, MakeLParam(screen.x, screen.y), time, screen});
        return;
    }

    // A capturing window takes the mouse wherever the pointer is, without the hit test or the
    // enabled check.
    HWND target = s.capture;
    if (!target) {
        target = WindowFromPoint(screen);
        if (!target || !EnabledChain(target))
            return; // a disabled window (the owner of a modal dialog) takes no mouse input
    }
    Window* w = W(target);
    UINT message = in.message;
    // Down, up and double click have consecutive codes for each button, so WM_LBUTTONDBLCLK
    // (0x0203) less 2 is WM_LBUTTONDOWN (0x0201).
    if (IsDoubleClick(message) && !(w->classStyle & CS_DBLCLKS))
        message -= 2; // the class asked for no double clicks: an ordinary down
    // Activation comes before the press is queued, so the program retrieves the click after its
    // window was asked to become active.
    if (IsButtonDown(message)) {
        HWND top = TopLevelOf(target);
        if (top && top != s.active && s.appActive)
            SetActiveWindow(top);
    }

    Point client = screen;
    ScreenToClient(target, &client);
    int cw, ch;
    ClientSize(*w, &cw, &ch);
    bool inClient = client.x >= 0 && client.y >= 0 && client.x < cw && client.y < ch;
    // With the capture held, a point outside still gives a client message, whose coordinates may
    // be negative or beyond the size.
    if (inClient || s.capture) {
        Enqueue(Msg{target, message, in.wParam, MakeLParam(client.x, client.y), time, screen});
    } else {
        // The non-client codes run in the same order as the client ones: 0x0201 - 0x0200 + 0x00A0
        // gives 0x00A1, WM_NCLBUTTONDOWN. The hit code takes the place of the MK_ flags in wParam,
        // and PeekMessage reads it from there for WM_SETCURSOR.
        UINT nc = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        WPARAM hit
            = static_cast<WPARAM>(SendMessage(target, WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y)));
        Enqueue(Msg{target, nc, hit, MakeLParam(screen.x, screen.y), time, screen});
    }
}

void RouteKey(const TranslatedInput& in, std::uint32_t time)
{
    State& s = S();
    HWND target = s.focus;
    UINT message = in.message;
    if (!target) {
        // With no focus window, keys go to the active window as system keys
        // (without the Alt context bit), as the old system did.
        target = s.active;
        if (message == WM_KEYDOWN)
            message = WM_SYSKEYDOWN;
        else if (message == WM_KEYUP)
            message = WM_SYSKEYUP;
        else if (message == WM_CHAR)
            message = WM_SYSCHAR;
    }
    if (target)
        Enqueue(Msg{target, message, in.wParam, in.lParam, time, s.cursorPos});
}

void AppActivate(bool active)
{
    State& s = S();
    if (s.appActive == active)
        return;
    s.appActive = active;
    // The handlers called below may create or destroy windows, so the loops walk a copy.
    // SendMessage answers 0 for a handle that has died meanwhile.
    std::vector<HWND> tops = s.topLevel;
    if (!active) {
        s.translator.ReleaseAll();
        HWND old = s.active;
        s.lastActive = old;
        for (HWND t : tops)
            SendMessage(t, WM_ACTIVATEAPP, 0, 0);
        if (W(old)) {
            SendMessage(old, WM_NCACTIVATE, 0, 0);
            SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
        }
        // Cleared only after the messages, so the handlers still find the old active and focus
        // windows. lastActive keeps the handle for the next activation, which falls back to the
        // main window if that one is gone.
        s.active = nullptr;
        s.focus = nullptr;
    } else {
        for (HWND t : tops)
            SendMessage(t, WM_ACTIVATEAPP, 1, 0);
        HWND next = W(s.lastActive) ? s.lastActive : s.main;
        if (next)
            SetActiveWindow(next);
    }
}

void RouteInput(const HostEvent& e)
{
    std::vector<TranslatedInput> out;
    S().translator.Translate(e, out);
    for (const TranslatedInput& in : out) {
        // An event without a time of its own (0) is stamped now. One event can give several
        // messages, and they are queued in the translator's order.
        if (in.isMouse)
            RouteMouse(in, e.time ? e.time : timeGetTime());
        else
            RouteKey(in, e.time ? e.time : timeGetTime());
    }
}

void HandleHostEvent(const HostEvent& e)
{
    State& s = S();
    Window* m = W(s.main);
    switch (e.type) {
    case HostEventType::FocusGained:
        AppActivate(true);
        return;
    case HostEventType::FocusLost:
        // The keys still held go up where they went down, before the focus
        // goes.
        RouteInput(e);
        AppActivate(false);
        return;
    case HostEventType::Exposed:
        if (m) {
            host::PresentBlank();
            InvalidateRect(s.main, nullptr, true);
        }
        return;
    case HostEventType::Close:
        // While a modal dialog has the main window disabled, the close
        // request goes to the dialog, as the old system sent it nowhere else.
        if (m)
            PostMessage(m->enabled ? s.main : GetLastActivePopup(s.main), WM_CLOSE, 0, 0);
        return;
    case HostEventType::Minimized:
        // The flag is set before WM_SIZE goes out, so the handler already sees a minimized window;
        // a repeated event does nothing.
        if (m && !m->iconic) {
            m->iconic = true;
            SendMessage(s.main, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return;
    case HostEventType::Restored:
        if (m && m->iconic) {
            LeaveIconic(s.main);
            InvalidateRect(s.main, nullptr, true);
        }
        return;
    default:
        break;
    }
    RouteInput(e);
}

void PumpHost()
{
    State& s = S();
    s.lastHostPoll = timeGetTime();
    if (!s.eventsReady)
        s.eventsReady = host::InitEvents();
    std::vector<HostEvent> events;
    // The swap leaves the shared list empty, so an event injected by a handler during this pass
    // waits for the next pump and doesn't disturb the loop.
    events.swap(s.injected);
    if (s.eventsReady)
        host::PollEvents(events);
    for (const HostEvent& e : events)
        HandleHostEvent(e);
    // Requests are used up even when there is no main window to raise.
    while (instance::PollRaiseRequest()) {
        if (Window* m = W(s.main)) {
            HWND popup = GetLastActivePopup(s.main);
            BringWindowToTop(s.main);
            if (W(popup) && W(popup)->iconic)
                ShowWindow(popup, SW_RESTORE);
            else
                SetForegroundWindow(popup ? popup : s.main);
            (void)m;
        }
    }
}

HWND FirstInvalidWindow()
{
    // Nothing here clears the invalid flag, so the same window is found again, and gets another
    // WM_PAINT, until its painting validates it.
    for (auto& [id, w] : S().windows) {
        if (w->invalid && w->visible && !w->destroying)
            return H(w.get());
    }
    return nullptr;
}

Timer* DueTimer(std::uint32_t now)
{
    for (Timer& t : S().timers) {
        // The signed difference survives the wrap of the 32-bit clock: due at 0xFFFFFFF0 and now
        // 0x10 gives 32, so the timer is due. Pending timers are skipped because their WM_TIMER is
        // already in the queue.
        if (!t.pending && static_cast<std::int32_t>(now - t.due) >= 0)
            return &t;
    }
    return nullptr;
}

bool HasWork()
{
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        if (!s.queue.empty() || s.quitPending)
            return true;
    }
    return !s.injected.empty() || FirstInvalidWindow() || DueTimer(timeGetTime());
}

} // namespace

// ---- queue ---------------------------------------------------------------

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The handle isn't checked: a message for a window that is gone by then ends in SendMessage,
    // which returns 0.
    Msg m{hwnd, msg, wParam, lParam, timeGetTime(), {}};
    Enqueue(m);
    return true;
}

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(S().queueLock);
        // Quit is a flag and not a queued message, so WM_QUIT comes out only once the queue is
        // empty. A second call before that replaces the exit code.
        S().quitPending = true;
        S().quitCode = exitCode;
    }
    if (S().waiting.load())
        host::Wake();
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure directly, past the queue, before returning. The window isn't touched
    // after the call, since the procedure may have destroyed it.
    Window* w = W(hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

bool PeekMessage(Msg* msg, bool remove)
{
    // Messages come in a fixed order: posted ones, then quit, then paint, then timers. A steady
    // stream of posts therefore holds back painting and timers.
    State& s = S();
    // While posted messages wait, the host is asked at most once a millisecond.
    bool queued;
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        queued = !s.queue.empty();
    }
    if (!queued || !s.injected.empty() || timeGetTime() != s.lastHostPoll)
        PumpHost();
    Msg m;
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        if (!s.queue.empty()) {
            m = s.queue.front();
            if (remove)
                s.queue.pop_front();
            have = true;
        } else if (s.quitPending) {
            m = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, timeGetTime(), s.cursorPos};
            if (remove)
                s.quitPending = false;
            have = true;
        }
    }
    // The queue lock is released by now. The WM_SETCURSOR handler below may post, and Enqueue
    // takes the same non-recursive lock.
    if (have) {
        if (m.message == WM_TIMER) {
            for (Timer& t : s.timers) {
                // Taking the message out lets the timer fire again; until then at most one tick of
                // it is queued by the pump.
                if (t.hwnd == m.hwnd && t.id == m.wParam && remove)
                    t.pending = false;
            }
        }
        // The cursor shape is settled before the window sees the mouse.
        if (remove && IsMouseMessage(m.message) && !s.capture && W(m.hwnd)) {
            // Non-client codes lie below WM_MOUSEMOVE and carry the hit code in wParam; client
            // ones carry MK_ flags there, so HTCLIENT is used.
            LRESULT hit = m.message >= WM_MOUSEMOVE ? HTCLIENT : static_cast<LRESULT>(m.wParam);
            SendMessage(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
                MakeLParam(static_cast<int>(hit), static_cast<int>(m.message)));
        }
    } else if (HWND paint = FirstInvalidWindow()) {
        m = Msg{paint, WM_PAINT, 0, 0, timeGetTime(), s.cursorPos};
        have = true;
    } else if (Timer* t = DueTimer(timeGetTime())) {
        std::uint32_t now = timeGetTime();
        // The next tick counts from now, so a late timer doesn't catch up with a burst: due at 100
        // with a period of 50 and seen at 230, it is next due at 280. A period of 0 becomes 1 ms.
        t->due = now + std::max<std::uint32_t>(t->elapse, 1);
        m = Msg{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), now, s.cursorPos};
        // A tick that was only peeked at goes into the queue, so a later call finds the same
        // message, and the timer is held back until it is removed.
        t->pending = !remove;
        if (!remove) {
            std::lock_guard<std::mutex> lock(s.queueLock);
            s.queue.push_back(m);
        }
        have = true;
    }
    if (!have)
        return false;
    if (remove)
        s.messageTime = m.time;
    if (msg)
        *msg = m;
    return true;
}

bool WaitMessageTimeout(std::uint32_t timeoutMs)
{
    State& s = S();
    std::uint32_t start = timeGetTime();
    for (;;) {
        PumpHost();
        if (HasWork())
            return true;
        // Unsigned subtraction keeps the elapsed time right when the clock wraps.
        std::uint32_t elapsed = timeGetTime() - start;
        if (elapsed >= timeoutMs)
            return false;
        std::uint32_t wait = timeoutMs - elapsed;
        std::uint32_t now = timeGetTime();
        // The sleep is cut to the nearest timer: with 1000 ms left and a timer due in 30, it waits
        // 30.
        for (const Timer& t : s.timers) {
            if (!t.pending) {
                auto left = static_cast<std::int32_t>(t.due - now);
                wait = std::min<std::uint32_t>(wait, left > 0 ? static_cast<std::uint32_t>(left) : 0);
            }
        }
        wait = std::max<std::uint32_t>(wait, 1);
        // Without host events nothing can wake a sleep: short slices, so
        // posts from other threads and raise requests are still noticed.
        if (!s.eventsReady)
            wait = std::min(wait, kUnwakeableSliceMs);
        if (WaitOnTestClock(wait))
            continue;
        // The flag must be up before this second look for work. A post that came after the first
        // look is found here, and a later one sees the flag and wakes the host.
        s.waiting.store(true);
        if (!HasWork()) {
            if (s.eventsReady)
                host::WaitEvent(wait);
            else
                Sleep(wait);
        }
        s.waiting.store(false);
    }
}

void WaitMessage()
{
    while (!WaitMessageTimeout(1000)) { }
}

bool GetMessage(Msg* msg)
{
    Msg m;
    // Taking WM_QUIT out also clears the quit flag, so a loop that goes on after false would block
    // here again.
    while (!PeekMessage(&m, true))
        WaitMessage();
    if (msg)
        *msg = m;
    return m.message != WM_QUIT;
}

bool TranslateMessage(const Msg* msg)
{
    // Posts no character message: the input translator has already queued WM_CHAR with the key or
    // the text. The result only tells whether this was a key-down.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessage(const Msg* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure of a live timer is called: a posted WM_TIMER
        // must not make us jump to whatever its lParam holds.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        for (const Timer& t : S().timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
                // The procedure may set or kill timers and so change the list under the loop,
                // which is why the function returns right after the call. A WM_TIMER that matches
                // no live timer goes to the window procedure below.
                proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
                return 0;
            }
        }
    }
    if (msg->message == WM_QUIT)
        return 0;
    const LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    EditAfterKey(*msg);
    return result;
}

std::uint32_t GetMessageTime()
{
    return S().messageTime;
}

// ---- timers --------------------------------------------------------------

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapseMs, TIMERPROC proc)
{
    State& s = S();
    if (hwnd && !W(hwnd))
        return 0;
    // Without a window the caller's id is ignored and a fresh one is returned, so such a timer
    // can't be restarted by its id. Window timers return 1, which holds even for id 0.
    if (!hwnd)
        id = ++s.nextTimerId;
    std::uint32_t now = timeGetTime();
    for (Timer& t : s.timers) {
        // Restarting a timer keeps its pending flag, so a tick already queued is still delivered.
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapseMs;
            t.due = now + elapseMs;
            t.proc = proc;
            return hwnd ? 1 : id;
        }
    }
    s.timers.push_back(Timer{hwnd, id, elapseMs, now + elapseMs, proc, false});
    return hwnd ? 1 : id;
}

bool KillTimer(HWND hwnd, std::uintptr_t id)
{
    State& s = S();
    auto before = s.timers.size();
    std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    {
        // Ticks already queued go too, or the window would still get a WM_TIMER after the kill.
        // The result tells only whether a timer existed.
        std::lock_guard<std::mutex> lock(s.queueLock);
        std::erase_if(
            s.queue, [&](const Msg& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; });
    }
    return s.timers.size() != before;
}

// ---- keys and tests ------------------------------------------------------

std::int16_t GetKeyState(int vk)
{
    return S().translator.GetKeyState(vk);
}

std::int16_t GetAsyncKeyState(int vk)
{
    return S().translator.GetAsyncKeyState(vk);
}

void InjectHostEvent(const HostEvent& e)
{
    HostEvent copy = e;
    if (!copy.time)
        copy.time = timeGetTime();
    // The event waits for the next PumpHost. This list has no lock, unlike the message queue, so
    // it belongs to the thread that pumps.
    S().injected.push_back(copy);
}

void ResetWindowsForTest()
{
    State& s = S();
    // Windows are destroyed while their classes and the rest of the state still stand, so their
    // procedures can run. The queue is cleared afterwards, which also drops whatever they posted.
    std::vector<HWND> tops = s.topLevel;
    for (HWND t : tops)
        DestroyWindow(t);
    s.windows.clear();
    s.topLevel.clear();
    s.classes.clear();
    s.main = s.active = s.lastActive = s.focus = s.capture = nullptr;
    s.appActive = true;
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        s.queue.clear();
        s.quitPending = false;
        s.quitCode = 0;
    }
    s.timers.clear();
    s.translator = InputTranslator{};
    s.injected.clear();
    s.metrics.clear();
    s.cursorPos = Point{};
    s.cursor = IDC_ARROW;
    ForgetGdiWindowsForTest();
}

} // namespace plat

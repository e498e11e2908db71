/*
 * Keeps the window tree and carries out the calls on it: classes, creation and destruction,
 * geometry, z-order, activation, focus, painting, scroll bars and the default message handling.
 * All of it works on one shared State reached through S(); W() turns a handle into its Window, and
 * an unknown handle makes a call return its failure value. A window's life runs from RegisterClass
 * through CreateWindow, WM_CREATE, WM_SIZE and ShowWindow to DestroyTree. Many changes send
 * messages at once, and a window procedure may destroy windows or move the focus before
 * SendMessage returns, so a Window pointer must be looked up again afterwards. The main window
 * alone is created in the host; the others exist just as entries in the state.
 */
#include "platform/window.h"

#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/instance.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/time.h"
#include "platform/window_state.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace plat {

using namespace winstate;

namespace {

void DestroyTree(HWND h);

} // namespace

// ---- classes -------------------------------------------------------------

bool RegisterClass(const WindowClass& wc)
{
    if (wc.name.empty() || !wc.proc)
        return false;
    auto key = Lower(wc.name);
    // Keys are lower-cased, so "Edit" and "EDIT" are the same class. A second registration is
    // refused and the first stays as it was.
    if (S().classes.count(key))
        return false;
    S().classes[key] = wc;
    return true;
}

bool UnregisterClass(const char* name)
{
    // Existing windows keep working, because CreateWindow copies the class's name, style, cursor
    // and procedure into each window.
    return name && S().classes.erase(Lower(name)) > 0;
}

bool IsClassRegistered(const char* name)
{
    return name && S().classes.count(Lower(name)) > 0;
}

// ---- creation and destruction --------------------------------------------

HWND CreateWindow(const char* className, const char* title, std::uint32_t style, int x, int y, int width,
    int height, HWND parent, LPARAM createParam)
{
    State& s = S();
    if (!className)
        return nullptr;
    auto cls = s.classes.find(Lower(className));
    // Built-in classes are registered on first use and only when the lookup failed, so a class the
    // program registered under the same name wins. The lookup is repeated because the iterator
    // still points at the end.
    if (cls == s.classes.end() && Lower(className) == "static") {
        // The one system class the library asks for: a plain, silent child.
        WindowClass wc;
        wc.name = "STATIC";
        wc.proc = DefWindowProc;
        RegisterClass(wc);
        cls = s.classes.find("static");
    } else if (cls == s.classes.end() && Lower(className) == "edit") {
        RegisterEditClass();
        cls = s.classes.find("edit");
    }
    if (cls == s.classes.end())
        return nullptr;
    bool child = IsChildStyle(style);
    // A child needs a living parent, since its position and its place in the z-order are relative
    // to it.
    if (child && !W(parent))
        return nullptr;

    auto w = std::make_unique<Window>();
    w->id = s.nextId++;
    w->className = cls->second.name;
    w->classStyle = cls->second.style;
    w->classCursor = cls->second.cursor;
    w->title = title ? title : "";
    // Visibility is held back here and applied by ShowWindow at the end, so that WM_CREATE runs
    // before the window is shown.
    w->style = style & ~WS_VISIBLE;
    w->proc = cls->second.proc;
    // Negative sizes become 0: x = 10 with width = -5 gives left = right = 10.
    w->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    w->enabled = (style & WS_DISABLED) == 0;
    // A child hangs below the exact window given. Any other window gets an owner instead, and that
    // is the top-level window around the one given, even if a control was passed.
    if (child)
        w->parent = parent;
    else if (W(parent))
        w->owner = TopLevelOf(parent);
    HWND h = H(w.get());
    // The Window lives on the heap, so this pointer stays valid when the unique_ptr moves into the
    // map.
    Window* raw = w.get();
    s.windows[w->id] = std::move(w);

    // The first window that is neither a child nor owned becomes the main one. DestroyTree clears
    // s.main, so a later window can take the role again.
    bool isMain = !child && !raw->owner && !s.main;
    if (isMain) {
        int cw, ch;
        ClientSize(*raw, &cw, &ch);
        if (!host::CreateMainWindow(Cp1252ToUtf8(raw->title).c_str(), cw, ch)) {
            // No message has been sent and no sibling list holds the handle yet, so erasing the
            // map entry undoes everything.
            s.windows.erase(raw->id);
            return nullptr;
        }
        s.main = h;
        SetMessageBoxParent(host::NativeWindow());
        instance::Listen(raw->className.c_str());
    }
    // The front of a sibling list is the top of the z-order. The window must be listed before
    // WM_CREATE, so that its handler can already find and reorder it.
    SiblingList(*raw).insert(SiblingList(*raw).begin(), h);

    if (SendMessage(h, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed its own window, even though it did not answer -1.
    if (!W(h))
        return nullptr;
    SendSizeIfChanged(*W(h), SIZE_RESTORED);
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return h;
}

namespace {

// Takes down a window with everything it owns and contains. The order is fixed: WM_DESTROY, owned
// windows, children, WM_NCDESTROY, and only then the removal from the state, so that handlers can
// still use the handle.
void DestroyTree(HWND h)
{
    State& s = S();
    Window* w = W(h);
    // The flag stops recursion when a handler calls DestroyWindow on the window being destroyed,
    // and keeps the messages from being sent twice.
    if (!w || w->destroying)
        return;
    w->destroying = true;
    if (s.capture == h)
        s.capture = nullptr;
    // Focus inside the subtree is dropped silently: no WM_KILLFOCUS is sent here. It happens
    // before WM_DESTROY, so handlers no longer see a dying window as focused.
    if (s.focus && IsDescendant(s.focus, h))
        s.focus = nullptr;
    w->visible = false;
    SendMessage(h, WM_DESTROY, 0, 0);
    for (HWND owned : GetOwnedWindows(h))
        DestroyTree(owned);
    if (Window* again = W(h)) {
        // Works on a copy, because each destroyed child removes itself from the real list.
        std::vector<HWND> kids = again->children;
        for (HWND c : kids)
            DestroyTree(c);
    }
    SendMessage(h, WM_NCDESTROY, 0, 0);
    w = W(h);
    if (!w)
        return;
    // Done after the last message, so timers started by the destruction handlers go as well.
    std::erase_if(s.timers, [h](const Timer& t) { return t.hwnd == h; });
    auto& siblings = SiblingList(*w);
    std::erase(siblings, h);
    if (s.lastActive == h)
        s.lastActive = nullptr;
    bool wasActive = s.active == h;
    if (wasActive)
        s.active = nullptr;
    // The owner is read now because erasing the map entry frees the Window.
    HWND owner = w->owner;
    if (s.main == h) {
        s.main = nullptr;
        SetMessageBoxParent(nullptr);
        instance::StopListening();
        host::DestroyMainWindow();
    }
    s.windows.erase(w->id);
    // Activation passes to the owner if it still exists, otherwise to the main window. Nothing is
    // activated while the application is in the background or when the main window is the one that
    // just went.
    if (wasActive && s.appActive) {
        HWND next = W(owner) ? owner : s.main;
        if (next)
            SetActiveWindow(next);
    }
}

} // namespace

bool DestroyWindow(HWND hwnd)
{
    if (!W(hwnd))
        return false;
    DestroyTree(hwnd);
    return true;
}

bool IsWindow(HWND hwnd)
{
    // Answers false as soon as destruction starts, although W() still finds the window and
    // messages still reach it until it is erased.
    return W(hwnd) != nullptr && !W(hwnd)->destroying;
}

HWND GetParent(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w)
        return nullptr;
    // For a window that is not a child this is the owner, so a dialog reports the window it
    // belongs to.
    return IsChildStyle(w->style) ? w->parent : w->owner;
}

bool IsChild(HWND parent, HWND child)
{
    return parent != child && IsDescendant(child, parent);
}

HWND GetOwner(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->owner : nullptr;
}

std::string GetClassName(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->className : std::string();
}

std::uint32_t GetClassStyle(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->classStyle : 0;
}

std::uint32_t GetWindowStyle(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w)
        return 0;
    // The live flags are merged into the stored style, so the answer reflects the present state
    // and not the bits given at creation.
    return w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED)
        | (w->iconic ? WS_MINIMIZE : 0) | (w->zoomed ? WS_MAXIMIZE : 0);
}

void SetWindowStyle(HWND hwnd, std::uint32_t style)
{
    Window* w = W(hwnd);
    if (!w)
        return;
    // State bits are stripped, since they live in flags of their own. Of the four only WS_VISIBLE
    // has an effect: WS_POPUP | WS_VISIBLE on a hidden window stores WS_POPUP and shows it without
    // activating it. Leaving the bit out does not hide a visible window.
    w->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
    if (w->style != style && (style & WS_VISIBLE) && !w->visible)
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

std::string GetWindowText(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->title : std::string();
}

void SetWindowText(HWND hwnd, const char* text)
{
    Window* w = W(hwnd);
    if (!w)
        return;
    w->title = text ? text : "";
    // Titles are stored in code page 1252; the host takes UTF-8, and only the main window has a
    // title there.
    if (hwnd == S().main)
        host::SetTitle(Cp1252ToUtf8(w->title).c_str());
}

HWND GetMainWindow()
{
    return S().main;
}

WNDPROC GetWindowProc(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = W(hwnd);
    // A null procedure is refused, so a window can always be called. The old procedure is returned
    // for a replacement to chain to through CallWindowProc.
    if (!w || !proc)
        return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---- properties ----------------------------------------------------------

bool SetProp(HWND hwnd, const char* name, std::uintptr_t value)
{
    Window* w = W(hwnd);
    if (!w || !name)
        return false;
    w->props[Lower(name)] = value;
    return true;
}

std::uintptr_t GetProp(HWND hwnd, const char* name)
{
    Window* w = W(hwnd);
    if (!w || !name)
        return 0;
    auto it = w->props.find(Lower(name));
    // A missing property and one stored as 0 look the same to the caller.
    return it == w->props.end() ? 0 : it->second;
}

std::uintptr_t RemoveProp(HWND hwnd, const char* name)
{
    Window* w = W(hwnd);
    if (!w || !name)
        return 0;
    auto it = w->props.find(Lower(name));
    if (it == w->props.end())
        return 0;
    std::uintptr_t v = it->second;
    w->props.erase(it);
    return v;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->controlId : 0;
}

void SetDlgCtrlID(HWND hwnd, int id)
{
    if (Window* w = W(hwnd))
        w->controlId = id;
}

void SetWindowUserData(HWND hwnd, std::uintptr_t value)
{
    if (Window* w = W(hwnd))
        w->userData = value;
}

std::uintptr_t GetWindowUserData(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->userData : 0;
}

// ---- geometry ------------------------------------------------------------

bool GetClientRect(HWND hwnd, Rect* out)
{
    Window* w = W(hwnd);
    if (!w || !out)
        return false;
    int cw, ch;
    ClientSize(*w, &cw, &ch);
    *out = Rect{0, 0, cw, ch};
    return true;
}

bool GetWindowRect(HWND hwnd, Rect* out)
{
    Window* w = W(hwnd);
    if (!w || !out)
        return false;
    *out = w->rect;
    // A child's rectangle is stored relative to its parent's client area and is shifted to screen
    // coordinates here: with the parent's client origin at (100, 50), a child's left of 10 becomes
    // 110.
    if (IsChildStyle(w->style)) {
        if (Window* p = W(w->parent)) {
            Point o = ClientOrigin(*p);
            out->left += o.x;
            out->right += o.x;
            out->top += o.y;
            out->bottom += o.y;
        }
    }
    return true;
}

bool ClientToScreen(HWND hwnd, Point* p)
{
    Window* w = W(hwnd);
    if (!w || !p)
        return false;
    Point o = ClientOrigin(*w);
    p->x += o.x;
    p->y += o.y;
    return true;
}

bool ScreenToClient(HWND hwnd, Point* p)
{
    Window* w = W(hwnd);
    if (!w || !p)
        return false;
    Point o = ClientOrigin(*w);
    p->x -= o.x;
    p->y -= o.y;
    return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    // Must be worked out before the rectangle is overwritten, as WM_MOVE is sent only for a
    // changed position.
    bool moved = x != w->rect.left || y != w->rect.top;
    w->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    // While the window is maximised or minimised, the rectangle to restore to must survive a move.
    if (!w->zoomed && !w->iconic)
        w->normalRect = w->rect;
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MakeLParam(x, y));
    if (Window* again = W(hwnd)) {
        SendSizeIfChanged(*again, again->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
        if (repaint)
            InvalidateRect(hwnd, nullptr, true);
    }
    return true;
}

bool AdjustWindowRect(Rect* r, std::uint32_t style, bool menu)
{
    if (!r)
        return false;
    // A throwaway Window that is never entered in the state; it just carries the style to Insets.
    Window probe;
    probe.style = style;
    Rect in = Insets(probe);
    r->left -= in.left;
    r->top -= in.top;
    r->right += in.right;
    r->bottom += in.bottom;
    // SM_CYMENU has no value of its own in GetSystemMetrics, so this adds 0 unless the metric was
    // set.
    if (menu)
        r->top -= GetSystemMetrics(SM_CYMENU);
    return true;
}

// ---- z-order and visibility ----------------------------------------------

bool BringWindowToTop(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    auto& siblings = SiblingList(*w);
    std::erase(siblings, hwnd);
    siblings.insert(siblings.begin(), hwnd);
    // Owned windows stay above their owner.
    if (!IsChildStyle(w->style)) {
        // GetOwnedWindows returns a separate vector, so the recursive calls may reorder the
        // top-level list during the loop.
        for (HWND owned : GetOwnedWindows(hwnd))
            BringWindowToTop(owned);
    }
    return true;
}

HWND GetTopWindow(HWND parent)
{
    if (!parent)
        return S().topLevel.empty() ? nullptr : S().topLevel.front();
    Window* w = W(parent);
    if (!w || w->children.empty())
        return nullptr;
    return w->children.front();
}

HWND GetNextWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w)
        return nullptr;
    auto& siblings = SiblingList(*w);
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    // The end is tested before the increment, so a handle missing from the list is not stepped
    // past the end.
    if (it == siblings.end() || ++it == siblings.end())
        return nullptr;
    return *it;
}

std::vector<HWND> GetChildWindows(HWND parent)
{
    Window* w = W(parent);
    return w ? w->children : std::vector<HWND>{};
}

HWND ChildWindowFromPoint(HWND parent, Point client)
{
    Window* w = W(parent);
    if (!w)
        return nullptr;
    Rect area;
    GetClientRect(parent, &area);
    if (!area.Contains(client))
        return nullptr;
    Point screen = client;
    ClientToScreen(parent, &screen);
    // Children are listed topmost first, so the first hit is the one in front. Hidden and disabled
    // children count too, and the search does not descend into grandchildren. The parent itself is
    // the answer when no child is hit.
    for (HWND c : w->children) {
        Rect r;
        if (GetWindowRect(c, &r) && r.Contains(screen))
            return c;
    }
    return parent;
}

std::vector<HWND> GetOwnedWindows(HWND owner)
{
    std::vector<HWND> out;
    // Without this, a null owner would match every top-level window that has none.
    if (!owner)
        return out;
    for (HWND t : S().topLevel) {
        Window* w = W(t);
        if (w && w->owner == owner)
            out.push_back(t);
    }
    return out;
}

// Returns whether the window was visible before, not whether the call succeeded.
bool ShowWindow(HWND hwnd, int cmd)
{
    State& s = S();
    Window* w = W(hwnd);
    if (!w)
        return false;
    bool wasVisible = w->visible;
    bool isMain = hwnd == s.main;
    bool activate = false;
    switch (cmd) {
    case SW_HIDE:
        w->visible = false;
        if (isMain)
            host::Show(false);
        // Hiding the active window passes activation to its owner; without an owner it stays
        // active.
        if (s.active == hwnd && W(w->owner))
            SetActiveWindow(w->owner);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->visible = true;
        // Minimising again sends no second WM_SIZE. The rectangle is left alone, so restoring
        // needs no saved size.
        if (!w->iconic) {
            w->iconic = true;
            if (isMain) {
                host::Show(true);
                host::Minimize();
            }
            SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->iconic = false;
        if (!w->zoomed) {
            // Saved before the maximised area replaces it; SW_RESTORE and SW_SHOWNORMAL bring it
            // back.
            w->normalRect = w->rect;
            w->zoomed = true;
            Rect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            // A maximised child fills its parent's client area instead of the screen.
            if (IsChildStyle(w->style))
                GetClientRect(w->parent, &area);
            w->rect = area;
            SendSizeIfChanged(*w, SIZE_MAXIMIZED);
        }
        if (isMain)
            host::Show(true);
        activate = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWNOACTIVATE:
    default:
        w->visible = true;
        // SW_SHOW only makes the window visible and leaves it minimised or maximised. The
        // restoring commands undo both states in one call, so a window minimised from maximised
        // returns to its normal size.
        if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
            if (w->iconic) {
                if (isMain)
                    host::Restore();
                LeaveIconic(hwnd);
            }
            if (w->zoomed) {
                w->zoomed = false;
                w->rect = w->normalRect;
                SendSizeIfChanged(*w, SIZE_RESTORED);
            }
        }
        if (isMain)
            host::Show(true);
        activate = cmd != SW_SHOWNOACTIVATE;
        break;
    }
    w = W(hwnd);
    if (!w)
        return wasVisible;
    if (w->visible != wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, w->visible ? 1 : 0, 0);
        if (w->visible)
            InvalidateRect(hwnd, nullptr, true);
    }
    // Activation needs a visible top-level window and an application in front; otherwise the
    // window is shown but does not become active.
    if (activate && w->visible && !IsChildStyle(w->style) && s.appActive && s.active != hwnd)
        SetActiveWindow(hwnd);
    return wasVisible;
}

bool IsWindowVisible(HWND hwnd)
{
    // Each child's ancestors must be visible too. The walk ends at the top-level window, so a
    // hidden owner does not count.
    for (Window* w = W(hwnd); w; w = IsChildStyle(w->style) ? W(w->parent) : nullptr) {
        if (!w->visible)
            return false;
    }
    return W(hwnd) != nullptr;
}

bool IsIconic(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w->iconic;
}

bool IsZoomed(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w->zoomed;
}

// Returns true when the window was disabled before, so false is also the normal answer for a
// window that was enabled.
bool EnableWindow(HWND hwnd, bool enable)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    bool wasDisabled = !w->enabled;
    w->enabled = enable;
    if (!enable) {
        if (S().capture && IsDescendant(S().capture, hwnd))
            S().capture = nullptr;
        if (S().focus && IsDescendant(S().focus, hwnd)) {
            // The focus is lost, and the window that had it hears so.
            HWND old = S().focus;
            // Cleared before the message, so a handler calling GetFocus already sees none.
            S().focus = nullptr;
            SendMessage(old, WM_KILLFOCUS, 0, 0);
        }
    }
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w->enabled;
}

bool FlashWindow(HWND hwnd, bool invert)
{
    if (!W(hwnd))
        return false;
    if (invert && TopLevelOf(hwnd) == S().main)
        host::Flash();
    // The answer tells whether the window's top level is active, whatever was asked for.
    return S().active == TopLevelOf(hwnd);
}

bool GetNormalRect(HWND hwnd, Rect* out)
{
    Window* w = W(hwnd);
    if (!w || !out)
        return false;
    *out = w->normalRect;
    return true;
}

bool SetNormalRect(HWND hwnd, const Rect& r)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    w->normalRect = r;
    // A maximised or minimised window only remembers the new rectangle and takes it when it is
    // restored.
    if (!w->zoomed && !w->iconic)
        MoveWindow(hwnd, r.left, r.top, r.Width(), r.Height(), true);
    return true;
}

namespace winstate {

void LeaveIconic(HWND hwnd)
{
    State& s = S();
    Window* w = W(hwnd);
    if (!w || !w->iconic)
        return;
    w->iconic = false;
    int cw, ch;
    ClientSize(*w, &cw, &ch);
    // Sent unconditionally: the handler was last told it was minimised, and needs the real size
    // even if that equals the one before.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(cw, ch));
    // An active window activated while minimised took no keyboard focus;
    // shown again, it takes it, or every key would go nowhere.
    if (W(hwnd) && s.appActive && s.active == hwnd && !s.focus)
        SetFocus(hwnd);
}

} // namespace winstate

// ---- activation, focus, capture ------------------------------------------

HWND GetActiveWindow()
{
    return S().active;
}

HWND SetActiveWindow(HWND hwnd)
{
    State& s = S();
    // A child is never active itself; its top-level window is activated for it.
    HWND top = TopLevelOf(hwnd);
    if (!W(top))
        return nullptr;
    HWND old = s.active;
    if (old == top)
        return old;
    // Set before any message goes out. The default WM_ACTIVATE handling calls SetFocus, which
    // would activate the window again if it were not yet recorded as active.
    s.active = top;
    if (W(old)) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    }
    // The loser's handlers have run by now and may have destroyed the window being activated.
    if (Window* w = W(top)) {
        if (W(w->owner))
            W(w->owner)->lastActivePopup = top;
        SendMessage(top, WM_NCACTIVATE, 1, 0);
        SendMessage(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetForegroundWindow()
{
    return S().appActive ? S().active : nullptr;
}

bool SetForegroundWindow(HWND hwnd)
{
    if (!W(hwnd))
        return false;
    if (TopLevelOf(hwnd) == S().main || W(TopLevelOf(hwnd))->owner)
        host::Raise();
    // In the background only the host window is raised; the recorded active window does not
    // change.
    if (S().appActive)
        SetActiveWindow(hwnd);
    return true;
}

HWND GetLastActivePopup(HWND owner)
{
    Window* w = W(owner);
    if (!w)
        return nullptr;
    Window* p = W(w->lastActivePopup);
    // The remembered popup may be gone, hidden, disabled or owned by another window; then the
    // owner itself is the answer.
    if (p && p->visible && p->enabled && p->owner == owner)
        return w->lastActivePopup;
    return owner;
}

HWND GetFocus()
{
    return S().focus;
}

HWND SetFocus(HWND hwnd)
{
    State& s = S();
    HWND old = s.focus;
    // Null is allowed and takes the focus away from every window; an unknown handle changes
    // nothing.
    if (hwnd && !W(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    if (hwnd) {
        HWND top = TopLevelOf(hwnd);
        if (s.appActive && top != s.active)
            SetActiveWindow(top);
    }
    s.focus = hwnd;
    if (W(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed this window. Without the
    // test, a window would be told it has a focus it does not hold.
    if (hwnd && W(hwnd) && s.focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetCapture()
{
    return S().capture;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = S().capture;
    if (W(hwnd))
        S().capture = hwnd;
    return old;
}

bool ReleaseCapture()
{
    S().capture = nullptr;
    return true;
}

bool IsAppActive()
{
    return S().appActive;
}

// ---- painting ------------------------------------------------------------

bool InvalidateRect(HWND hwnd, const Rect* r, bool erase)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    int cw, ch;
    ClientSize(*w, &cw, &ch);
    Rect add = r ? *r : Rect{0, 0, cw, ch};
    // Clipped to the client area: with a client width of 800, left = -5 and right = 900 become 0
    // and 800. What lies wholly outside leaves nothing to paint but still counts as success.
    add.left = std::max(add.left, 0);
    add.top = std::max(add.top, 0);
    add.right = std::min(add.right, cw);
    add.bottom = std::min(add.bottom, ch);
    if (add.left >= add.right || add.top >= add.bottom)
        return true;
    if (!w->invalid) {
        w->invalidRect = add;
        w->invalid = true;
    } else {
        // One bounding box is kept, not a region: {0, 0, 10, 10} and {50, 50, 60, 60} join to {0,
        // 0, 60, 60}.
        w->invalidRect.left = std::min(w->invalidRect.left, add.left);
        w->invalidRect.top = std::min(w->invalidRect.top, add.top);
        w->invalidRect.right = std::max(w->invalidRect.right, add.right);
        w->invalidRect.bottom = std::max(w->invalidRect.bottom, add.bottom);
    }
    // Once asked for, erasing stays pending until a paint or a validation, even if later calls do
    // not want it.
    w->erase = w->erase || erase;
    return true;
}

bool ValidateRect(HWND hwnd, const Rect*)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    // The rectangle argument is ignored: validating any part validates the whole window.
    w->invalid = false;
    w->erase = false;
    return true;
}

bool UpdateWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w)
        return false;
    if (w->invalid && w->visible)
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

bool GetUpdateRect(HWND hwnd, Rect* out)
{
    Window* w = W(hwnd);
    if (!w || !w->invalid)
        return false;
    if (out)
        *out = w->invalidRect;
    return true;
}

HDC BeginPaint(HWND hwnd, PaintInfo* info)
{
    Window* w = W(hwnd);
    if (!w)
        return 0;
    PaintInfo p;
    p.dc = GetDC(hwnd);
    if (w->invalid) {
        p.paint = w->invalidRect;
    }
    p.erase = w->erase;
    if (w->erase) {
        // Cleared before the message, so a nested BeginPaint in the erase handler does not ask for
        // erasing again.
        w->erase = false;
        SendMessage(hwnd, WM_ERASEBKGND, p.dc, 0);
    }
    // Comes after erasing, so whatever the erase handler itself invalidates is dropped with the
    // rest. Code that paints without BeginPaint must validate the window, or it stays due for
    // painting.
    if (Window* again = W(hwnd))
        again->invalid = false;
    if (info)
        *info = p;
    return p.dc;
}

bool EndPaint(HWND hwnd, const PaintInfo*)
{
    GdiFlush();
    return W(hwnd) != nullptr;
}

HDC GetDC(HWND hwnd)
{
    Window* w = W(hwnd);
    // A device context is just the window's id, so nothing is allocated here and ReleaseDC has
    // nothing to free.
    return w ? static_cast<HDC>(w->id) : 0;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    GdiFlush();
    return W(hwnd) && dc ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    HWND h = reinterpret_cast<HWND>(dc);
    return W(h) ? h : nullptr;
}

// ---- scroll bars ---------------------------------------------------------

namespace {

ScrollBar* Bar(HWND hwnd, int bar)
{
    Window* w = W(hwnd);
    // Guards the array index: only SB_HORZ and SB_VERT get through. The pointer returned lies
    // inside the Window and dies with it.
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &w->bars[bar];
}

void SetBarVisible(HWND hwnd, int bar, bool visible)
{
    ScrollBar* b = Bar(hwnd, bar);
    if (!b || b->visible == visible)
        return;
    b->visible = visible;
    // A bar takes room from the client area, so showing or hiding it may change the client size.
    SendSizeIfChanged(*W(hwnd), IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED);
}

} // namespace

bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool)
{
    ScrollBar* b = Bar(hwnd, bar);
    if (!b)
        return false;
    b->minPos = minPos;
    b->maxPos = maxPos;
    // std::clamp needs an upper bound not below the lower one. For a range of 5 to 3 both bounds
    // become 5, and so does the position.
    b->pos = std::clamp(b->pos, minPos, std::max(minPos, maxPos));
    // An empty range hides the bar. This comes last because the size message may run a handler
    // that destroys the window, and b with it.
    SetBarVisible(hwnd, bar, maxPos > minPos);
    return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    ScrollBar* b = Bar(hwnd, bar);
    if (!b)
        return false;
    if (minPos)
        *minPos = b->minPos;
    if (maxPos)
        *maxPos = b->maxPos;
    return true;
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool)
{
    ScrollBar* b = Bar(hwnd, bar);
    if (!b)
        return 0;
    int old = b->pos;
    b->pos = std::clamp(pos, b->minPos, std::max(b->minPos, b->maxPos));
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollBar* b = Bar(hwnd, bar);
    return b ? b->pos : 0;
}

bool ShowScrollBar(HWND hwnd, int bar, bool show)
{
    if (!W(hwnd))
        return false;
    if (bar == SB_BOTH) {
        SetBarVisible(hwnd, SB_HORZ, show);
        SetBarVisible(hwnd, SB_VERT, show);
    } else {
        SetBarVisible(hwnd, bar, show);
    }
    return true;
}

bool IsScrollBarVisible(HWND hwnd, int bar)
{
    ScrollBar* b = Bar(hwnd, bar);
    return b && b->visible;
}

// ---- metrics, cursor -----------------------------------------------------

int GetSystemMetrics(int index)
{
    auto& m = S().metrics;
    // Values set through SetSystemMetricForTest come before everything else, including the screen
    // size.
    if (auto it = m.find(index); it != m.end())
        return it->second;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int w = 0, h = 0;
        host::DesktopSize(&w, &h);
        return index == SM_CXSCREEN ? w : h;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return InputTranslator::kDoubleClickDistance;
    default:
        return 0;
    }
}

void SetSystemMetricForTest(int index, int value)
{
    // A negative value removes the override and brings the built-in answer back.
    if (value < 0)
        S().metrics.erase(index);
    else
        S().metrics[index] = value;
}

int GetScreenDepth()
{
    return 16;
}

bool GetCursorPos(Point* p)
{
    if (!p)
        return false;
    *p = S().cursorPos;
    return true;
}

bool SetCursorPos(int x, int y)
{
    State& s = S();
    s.cursorPos = Point{x, y};
    if (Window* m = W(s.main)) {
        // The position is stored in screen coordinates while the host wants main-window ones: with
        // the origin at (100, 50), (110, 70) is sent as (10, 20).
        Point o = ClientOrigin(*m);
        host::WarpMouse(x - o.x, y - o.y);
    }
    return true;
}

HCURSOR LoadStandardCursor(HCURSOR id)
{
    switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_HAND:
        return id;
    default:
        return 0;
    }
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = S().cursor;
    S().cursor = cursor;
    // Cursor 0 hides the pointer; any other value shows it again, and one without a shape of its
    // own gets the host's shape 0.
    if (!cursor) {
        host::ShowCursor(false);
        return old;
    }
    host::ShowCursor(true);
    switch (cursor) {
    case IDC_IBEAM:
        host::SetStandardCursor(1);
        break;
    case IDC_WAIT:
        host::SetStandardCursor(2);
        break;
    case IDC_CROSS:
        host::SetStandardCursor(3);
        break;
    case IDC_HAND:
        host::SetStandardCursor(4);
        break;
    default:
        host::SetStandardCursor(0);
        break;
    }
    return old;
}

HCURSOR GetCursor()
{
    return S().cursor;
}

// ---- default procedure ---------------------------------------------------

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are ignored, as in Win32, so 0xF032 still counts as SC_MAXIMIZE.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            break;
        case 0xF020: // minimise
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case 0xF120: // restore
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case 0xF060: // close
            // Goes through WM_CLOSE instead of destroying directly, so the window's own procedure
            // can refuse.
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    case WM_PAINT: {
        PaintInfo p;
        // Even with nothing to draw, the BeginPaint call is needed: it marks the window as
        // painted, or it would stay invalid.
        BeginPaint(hwnd, &p);
        EndPaint(hwnd, &p);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATE:
        // A minimised window takes no focus here; LeaveIconic gives it back when the window is
        // shown again.
        if (LoWord(wParam) != WA_INACTIVE && !w->iconic)
            SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        return 1;
    case WM_SETCURSOR:
        if (IsChildStyle(w->style) && W(w->parent)) {
            // The parent is asked first, and a non-zero answer from it ends the matter.
            if (LRESULT r = SendMessage(w->parent, WM_SETCURSOR, wParam, lParam))
                return r;
        }
        if (static_cast<LRESULT>(LoWord(static_cast<WPARAM>(lParam))) == HTCLIENT) {
            // The shape is that of the window under the pointer (wParam),
            // even when its parent answers for it.
            Window* under = W(reinterpret_cast<HWND>(wParam));
            HCURSOR cursor = (under ? under : w)->classCursor;
            SetCursor(cursor ? cursor : IDC_ARROW);
            return 1;
        }
        return 0;
    case WM_NCHITTEST: {
        Point p{GetXLParam(lParam), GetYLParam(lParam)};
        ScreenToClient(hwnd, &p);
        int cw, ch;
        ClientSize(*w, &cw, &ch);
        if (p.x >= 0 && p.y >= 0 && p.x < cw && p.y < ch)
            return HTCLIENT;
        Rect wr;
        GetWindowRect(hwnd, &wr);
        // The screen point is unpacked again, because p was converted to client coordinates above.
        if (!wr.Contains(Point{GetXLParam(lParam), GetYLParam(lParam)}))
            return HTNOWHERE;
        // p.y is relative to the client area, so a negative value lies above it, where a caption
        // would be.
        return p.y < 0 && (w->style & WS_CAPTION) == WS_CAPTION ? 2 /* caption */ : 18 /* border */;
    }
    default:
        return 0;
    }
}

} // namespace plat

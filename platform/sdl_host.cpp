// The window layer's host: one SDL window with an 800 x 600 logical frame.
#include "platform/host.h"

#include "platform/display.h"
#include "platform/time.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace plat::host {

namespace {

// Events can be ready without video, which lets WaitEvent and Wake work before there is a window.
// The width and height are those of the logical frame. The minimized flag follows the window
// events handled in Convert, while IsMinimized asks SDL directly.
struct HostState {
    bool eventsReady = false;
    bool videoReady = false;
    Uint32 wakeEvent = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
    bool minimized = false;
    SDL_Cursor* cursors[5] = {};
};

HostState& Host()
{
    static HostState h;
    return h;
}

// Brings up events first, then video. videoReady is set after both succeed, so a failed call can
// be repeated and later calls return at once.
bool InitVideo()
{
    HostState& h = Host();
    if (h.videoReady)
        return true;
    if (!InitEvents())
        return false;
    // Closing the window is the game's question to answer, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Lets the click that gives the window focus also arrive as a mouse event.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    h.videoReady = true;
    return true;
}

HostEvent MouseEvent(HostEventType type, int x, int y)
{
    HostEvent e;
    e.type = type;
    // Stamped when the event is converted, not when SDL queued it.
    e.time = timeGetTime();
    e.x = x;
    e.y = y;
    return e;
}

// Translates one SDL event and returns false for those to be dropped. In that case out may already
// be partly filled, so the caller must not use it.
bool Convert(const SDL_Event& ev, HostEvent& out)
{
    HostState& h = Host();
    switch (ev.type) {
    case SDL_MOUSEMOTION:
        out = MouseEvent(HostEventType::MouseMove, ev.motion.x, ev.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        out = MouseEvent(HostEventType::MouseButton, ev.button.x, ev.button.y);
        out.down = ev.type == SDL_MOUSEBUTTONDOWN;
        switch (ev.button.button) {
        case SDL_BUTTON_LEFT:
            out.button = MouseButton::Left;
            break;
        case SDL_BUTTON_MIDDLE:
            out.button = MouseButton::Middle;
            break;
        case SDL_BUTTON_RIGHT:
            out.button = MouseButton::Right;
            break;
        // Other buttons, such as the side ones, are dropped although out has been filled.
        default:
            return false;
        }
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        out = MouseEvent(HostEventType::MouseWheel, x, y);
        // SDL marks reversed scrolling as flipped; negating it gives one meaning to the sign, so a
        // flipped -1 comes out as 1.
        out.wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        // A purely sideways scroll has a y of 0 and is dropped.
        return out.wheel != 0;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out = HostEvent{};
        out.type = HostEventType::Key;
        out.time = timeGetTime();
        out.down = ev.type == SDL_KEYDOWN;
        // Repeats of a held key are passed on with this flag, not filtered here.
        out.repeat = ev.key.repeat != 0;
        // SDL's scancodes are the USB HID usage ids.
        out.scancode = static_cast<int>(ev.key.keysym.scancode);
        return true;
    case SDL_TEXTINPUT:
        out = HostEvent{};
        out.type = HostEventType::Text;
        out.time = timeGetTime();
        std::snprintf(out.text, sizeof out.text, "%s", ev.text.text);
        return true;
    case SDL_QUIT:
        out = HostEvent{};
        out.type = HostEventType::Close;
        // Without a window there is nothing to close, so the quit is dropped.
        return h.window != nullptr;
    case SDL_WINDOWEVENT:
        // Drops events of other windows, and those still queued for a window already destroyed.
        if (!h.window || ev.window.windowID != SDL_GetWindowID(h.window))
            return false;
        out = HostEvent{};
        out.time = timeGetTime();
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.type = HostEventType::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.type = HostEventType::FocusLost;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.type = HostEventType::Exposed;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out.type = HostEventType::Close;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            h.minimized = true;
            out.type = HostEventType::Minimized;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // SDL also sends these two when a window that was not minimized changes size state.
            // Restored is reported just once after a Minimized, so the two come in pairs.
            if (!h.minimized)
                return false;
            h.minimized = false;
            out.type = HostEventType::Restored;
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace

// Starts the event queue alone and reserves one event type of our own for Wake. InitVideo calls
// this too, and repeated calls do nothing.
bool InitEvents()
{
    HostState& h = Host();
    if (h.eventsReady)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    h.wakeEvent = SDL_RegisterEvents(1);
    h.eventsReady = true;
    return true;
}

// Makes the window hidden; Show brings it up. Fails while a window exists, so DestroyMainWindow
// must come first.
bool CreateMainWindow(const char* titleUtf8, int width, int height)
{
    HostState& h = Host();
    if (h.window)
        return false;
    if (!InitVideo())
        return false;
    h.width = width > 0 ? width : kDisplayWidth;
    h.height = height > 0 ? height : kDisplayHeight;
    h.window = SDL_CreateWindow(titleUtf8 ? titleUtf8 : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        h.width, h.height, SDL_WINDOW_HIDDEN);
    if (!h.window)
        return false;
    // A missing renderer does not fail the call: the window still exists, and PresentBlank returns
    // early without one.
    h.renderer = static_cast<SDL_Renderer*>(CreateDisplayRenderer(h.window));
    // The game draws a fixed frame; mouse positions come back in it too.
    if (h.renderer)
        SDL_RenderSetLogicalSize(h.renderer, h.width, h.height);
    // Typed characters arrive as SDL_TEXTINPUT events while text input is on.
    SDL_StartTextInput();
    return true;
}

void DestroyMainWindow()
{
    HostState& h = Host();
    // Runs while the renderer still exists, because SDL frees a renderer's textures along with it.
    // The renderer in turn goes before its window.
    DropDisplayTexture();
    if (h.renderer)
        SDL_DestroyRenderer(h.renderer);
    if (h.window)
        SDL_DestroyWindow(h.window);
    h.renderer = nullptr;
    h.window = nullptr;
    // Cleared so that a later window doesn't start out as minimized and report a false Restored.
    // The subsystems stay up for that window.
    h.minimized = false;
}

bool HasMainWindow()
{
    return Host().window != nullptr;
}

void SetTitle(const char* titleUtf8)
{
    if (Host().window)
        SDL_SetWindowTitle(Host().window, titleUtf8 ? titleUtf8 : "");
}

void Show(bool visible)
{
    HostState& h = Host();
    if (!h.window)
        return;
    if (visible) {
        SDL_ShowWindow(h.window);
        PresentBlank();
    } else {
        SDL_HideWindow(h.window);
    }
}

void Minimize()
{
    if (Host().window)
        SDL_MinimizeWindow(Host().window);
}

void Restore()
{
    if (Host().window)
        SDL_RestoreWindow(Host().window);
}

void Raise()
{
    if (Host().window)
        SDL_RaiseWindow(Host().window);
}

void Flash()
{
    if (Host().window)
        SDL_FlashWindow(Host().window, SDL_FLASH_BRIEFLY);
}

bool IsMinimized()
{
    HostState& h = Host();
    return h.window && (SDL_GetWindowFlags(h.window) & SDL_WINDOW_MINIMIZED) != 0;
}

void PollEvents(std::vector<HostEvent>& out)
{
    HostState& h = Host();
    if (!h.eventsReady)
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // A wake event carries nothing; its work was done when it ended the wait.
        if (ev.type == h.wakeEvent)
            continue;
        HostEvent e;
        if (Convert(ev, e))
            out.push_back(e);
    }
}

// Blocks until an event is there or the time is up, and leaves handling to PollEvents. Without the
// event queue it just sleeps for the whole time.
void WaitEvent(std::uint32_t timeoutMs)
{
    HostState& h = Host();
    if (!h.eventsReady) {
        Sleep(timeoutMs);
        return;
    }
    // Peek without removing, so PollEvents sees what woke us.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return;
    // Unlike the peek above, this wait takes the event out of the queue, so it has to be put back.
    // A wake event is let go, as returning is all it asks for.
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, static_cast<int>(timeoutMs)) == 1 && ev.type != h.wakeEvent)
        SDL_PushEvent(&ev); // back in the queue for PollEvents (order kept for one event)
}

// Ends a WaitEvent in progress by queueing an event with no content. Before InitEvents it does
// nothing, since no event type is reserved yet.
void Wake()
{
    HostState& h = Host();
    if (!h.eventsReady)
        return;
    SDL_Event ev{};
    ev.type = h.wakeEvent;
    SDL_PushEvent(&ev);
}

void DesktopSize(int* width, int* height)
{
    // The default frame size is the answer when video can't start or the first display's mode is
    // unknown. Either pointer may be null.
    int w = kDisplayWidth, hgt = kDisplayHeight;
    if (InitVideo()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            w = mode.w;
            hgt = mode.h;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = hgt;
}

void PresentBlank()
{
    HostState& h = Host();
    // The black frame is drawn just when ShowDisplayPicture returns false, so it doesn't cover a
    // picture already shown.
    if (!h.renderer || ShowDisplayPicture())
        return;
    SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
    SDL_RenderClear(h.renderer);
    SDL_RenderPresent(h.renderer);
}

// The pointer stays owned here and is dead after DestroyMainWindow; null means there is no window.
void* NativeWindow()
{
    return Host().window;
}

void* NativeRenderer()
{
    return Host().renderer;
}

// Takes a position in the logical frame and scales it to window units for SDL. With a frame 800
// wide in a window 1200 wide, sx is 1.5 and x = 400 becomes 600. If a size is unknown the scale
// stays 1.
void WarpMouse(int x, int y)
{
    HostState& h = Host();
    if (!h.window)
        return;
    float sx = 1.0f, sy = 1.0f;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(h.window, &ww, &wh);
    if (h.width > 0 && h.height > 0 && ww > 0 && wh > 0) {
        sx = static_cast<float>(ww) / static_cast<float>(h.width);
        sy = static_cast<float>(wh) / static_cast<float>(h.height);
    }
    SDL_WarpMouseInWindow(
        h.window, static_cast<int>(static_cast<float>(x) * sx), static_cast<int>(static_cast<float>(y) * sy));
}

// Shapes 0 to 4 index kShapes, so the order of that table is part of this call's contract; other
// numbers are ignored.
void SetStandardCursor(int shape)
{
    HostState& h = Host();
    if (!h.videoReady || shape < 0 || shape > 4)
        return;
    static const SDL_SystemCursor kShapes[5] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_HAND};
    // Made on first use and kept for later calls. If creation fails the slot stays null, the
    // current cursor remains, and the next call tries again.
    if (!h.cursors[shape])
        h.cursors[shape] = SDL_CreateSystemCursor(kShapes[shape]);
    if (h.cursors[shape])
        SDL_SetCursor(h.cursors[shape]);
}

void ShowCursor(bool show)
{
    if (Host().videoReady)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace plat::host

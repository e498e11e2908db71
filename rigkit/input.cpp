/*
 * Turns the stream of window messages into one steady picture of mouse and keyboard per frame, and
 * decides which cursor is shown. RKInputFilter writes into s_pending as messages come;
 * RKInput::Update copies that to the globals and drops what belongs to a single frame.
 * g_RKLastPress bypasses this latch and changes with the message itself. Cursor requests compete
 * by priority until RKSetCursor is called with RKC_APPLY. The two halves meet in the mouse
 * capture: showing a special cursor can give the main window the capture, so RKInputFilter has to
 * work out which window a mouse message belongs to.
 */
#include "rigkit/input.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "rigkit/buffer.h"
#include "rigkit/report.h"
#include "rigkit/window.h"

using namespace plat;

std::int32_t g_RKMouseX = 0;
std::int32_t g_RKMouseY = 0;
RKBuffer* g_RKMouseBuffer = nullptr;
std::uint32_t g_RKMouseButtons[3] = {};
bool g_RKMouseClicked = false;
std::uint32_t g_RKMouseTime = 0;
std::int32_t g_RKKeyCode = 0;
std::int32_t g_RKKeyChar = 0;
std::uint32_t g_RKKeyFlags = 0;
RKMousePoint g_RKLastPress;
RKCursorRequest g_RKCursorRequest;
int g_RKCursorId = 0;
std::uintptr_t g_RKCursorHandle = 0;
std::uintptr_t g_RKCustomCursor = 0;

namespace {

// What came in since the last latch.
struct Pending {
    RKMousePoint mouse;
    std::uint32_t buttons[3] = {};
    bool clicked = false;
    std::uint32_t keyWord = 0; // key code * 256 + character
    std::uint32_t keyFlags = 0;
};
Pending s_pending;

// Windows sets this bit when the key was already down before the message, which marks auto-repeat.
constexpr std::uint32_t kRepeatBit = 1u << 30; // lParam of a key message

bool IsClientMouse(UINT m)
{
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK;
}

bool IsNonClientMouse(UINT m)
{
    return m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK;
}

// The button (0 left, 1 right, 2 middle) and what happened to it: 0 down,
// 1 up, 2 double-click. Moves answer false.
bool ButtonOf(UINT m, UINT first, int* button, int* action)
{
    // The button messages follow the move message in threes: down, up, double-click. WM_RBUTTONUP
    // is WM_MOUSEMOVE + 5, so step is 4, giving button 1 and action 1.
    if (m <= first || m > first + 9)
        return false;
    const int step = static_cast<int>(m - first - 1);
    *button = step / 3;
    *action = step % 3;
    return true;
}

void ApplyButton(int button, int action)
{
    std::uint32_t& state = s_pending.buttons[button];
    // A release clears only the down and held bits, so a press and release within one frame still
    // shows RKMB_PRESSED at the latch.
    if (action == 0)
        state = RKMB_DOWN | RKMB_PRESSED;
    else if (action == 1)
        state &= ~(RKMB_DOWN | RKMB_HELD);
    else
        state = RKMB_DOWN | RKMB_DOUBLE;
}

bool KeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) || (GetKeyState(vk) & 0x8000);
}

void SetKeyFlags()
{
    // The modifiers are sampled afresh, but the repeat bit comes from a message's lParam and has
    // to survive.
    std::uint32_t f = s_pending.keyFlags & RKKF_REPEAT;
    if (KeyDown(VK_CONTROL))
        f |= RKKF_CONTROL;
    if (KeyDown(VK_MENU))
        f |= RKKF_ALT;
    if (KeyDown(VK_SHIFT))
        f |= RKKF_SHIFT;
    if (KeyDown(VK_RMENU))
        f |= RKKF_RIGHT_ALT;
    s_pending.keyFlags = f;
}

void SetRepeat(LPARAM lParam)
{
    if (static_cast<std::uint32_t>(lParam) & kRepeatBit)
        s_pending.keyFlags |= RKKF_REPEAT;
    else
        s_pending.keyFlags &= ~RKKF_REPEAT;
}

// The first buffer on the ring, from the current one, bound to the window
// and holding the point in its view; the point becomes its pixel.
RKBuffer* BufferUnder(HWND window, int* x, int* y)
{
    RKBuffer* b = g_RKCurrentBuffer;
    do {
        if (b->GetWindow() == window) {
            // With m_viewX 100, client x 5 is pixel 105. On a miss *x and *y stay client
            // coordinates, which RKInputFilter relies on.
            const int px = b->m_viewX + *x;
            const int py = b->m_viewY + *y;
            if (px >= 0 && py >= 0 && px < b->m_width && py < b->m_height) {
                *x = px;
                *y = py;
                return b;
            }
        }
        b = b->m_next;
    } while (b && b != g_RKCurrentBuffer);
    return nullptr;
}

void ForgetIn(RKMousePoint& p, RKBuffer* buffer)
{
    if (p.buffer != buffer)
        return;
    // Takes off the view offset that BufferUnder added, since ClientToScreen expects client
    // coordinates.
    Point pt{p.x - buffer->m_viewX, p.y - buffer->m_viewY};
    if (HWND w = buffer->GetWindow())
        ClientToScreen(w, &pt);
    p.x = pt.x;
    p.y = pt.y;
    p.buffer = nullptr;
}

} // namespace

void RKInputFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = GetXLParam(lParam);
    int y = GetYLParam(lParam);
    if (IsClientMouse(message) && window && window == g_RKMainWindow
        && (GetCapture() == g_RKMainWindow || wParam == RK_SYNTHETIC_MOVE) && x >= 0 && y >= 0) {
        // The main window holds the mouse for the cursor's sake: the message
        // belongs to the child (or active popup) under the point.
        HWND target = ChildWindowFromPoint(g_RKMainWindow, Point{x, y});
        // A synthetic move goes to the active window if that is not the main one. With no active
        // window the target is null and the message stays with the main window.
        if (wParam == RK_SYNTHETIC_MOVE && GetActiveWindow() != g_RKMainWindow)
            target = GetActiveWindow();
        if (target && target != window) {
            Point p{x, y};
            ClientToScreen(g_RKMainWindow, &p);
            ScreenToClient(target, &p);
            x = p.x;
            y = p.y;
            window = target;
        }
    }

    if (message == WM_SETCURSOR) {
        if (g_RKCursorHandle)
            SetCursor(g_RKCursorHandle);
        return;
    }

    int button = 0;
    int action = 0;
    if (IsNonClientMouse(message)) {
        // Non-client messages carry screen coordinates, so a single conversion is enough. For the
        // main window itself the point is set to (0, 0).
        Point p{0, 0};
        if (window != g_RKMainWindow) {
            p = Point{x, y};
            if (g_RKMainWindow)
                ScreenToClient(g_RKMainWindow, &p);
        }
        s_pending.mouse = RKMousePoint{nullptr, p.x, p.y, GetMessageTime()};
        // Only releases are taken here: a button pressed in the client area and let go over the
        // frame would otherwise stay down.
        if (ButtonOf(message, WM_NCMOUSEMOVE, &button, &action) && action == 1)
            s_pending.buttons[button] &= ~(RKMB_DOWN | RKMB_HELD);
        return;
    }

    if (IsClientMouse(message)) {
        RKBuffer* buffer = BufferUnder(window, &x, &y);
        // No buffer was hit, so the point is carried over to the main window's client coordinates,
        // by way of the screen.
        if (!buffer && window != g_RKMainWindow && g_RKMainWindow) {
            Point p{x, y};
            ClientToScreen(window, &p);
            ScreenToClient(g_RKMainWindow, &p);
            x = p.x;
            y = p.y;
        }
        const RKMousePoint point{buffer, x, y, GetMessageTime()};
        if (message != WM_MOUSEMOVE) {
            g_RKLastPress = point;
            s_pending.clicked = true;
        }
        s_pending.mouse = point;
        if (ButtonOf(message, WM_MOUSEMOVE, &button, &action))
            ApplyButton(button, action);
        return;
    }

    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_CANCEL))
            RKReportError("User break key has been pressed.");
        SetRepeat(lParam);
        // The new key replaces the old one and clears the character, which WM_CHAR fills in later.
        // Key 0x41 gives 0x4100, character 0x61 makes it 0x4161, and Update splits that into code
        // 0x41 and character 0x61.
        s_pending.keyWord = static_cast<std::uint32_t>(wParam & 0xFF) << 8;
        SetKeyFlags();
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The key word is left alone, so a key pressed and released within one frame is still
        // reported.
        SetKeyFlags();
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        SetRepeat(lParam);
        s_pending.keyWord = (s_pending.keyWord & ~0xFFu) | static_cast<std::uint32_t>(wParam & 0xFF);
        break;
    default:
        break;
    }
}

void RKInput::Update()
{
    g_RKMouseX = s_pending.mouse.x;
    g_RKMouseY = s_pending.mouse.y;
    g_RKMouseBuffer = s_pending.mouse.buffer;
    g_RKMouseTime = s_pending.mouse.time;
    g_RKMouseClicked = s_pending.clicked;
    s_pending.clicked = false;
    for (int i = 0; i < 3; ++i) {
        g_RKMouseButtons[i] = s_pending.buttons[i];
        // A button still down passes into the next frame as down and held, without the pressed or
        // double bit: 0x3 becomes 0x9. One already released (0x2) becomes 0.
        s_pending.buttons[i] = (s_pending.buttons[i] & (RKMB_DOWN | RKMB_HELD)) ? (RKMB_DOWN | RKMB_HELD) : 0;
    }
    g_RKKeyFlags = s_pending.keyFlags;
    s_pending.keyFlags &= ~RKKF_REPEAT;
    g_RKKeyChar = static_cast<std::int32_t>(s_pending.keyWord & 0xFF);
    g_RKKeyCode = static_cast<std::int32_t>(s_pending.keyWord >> 8);
    s_pending.keyWord = 0;
}

// Touches only what is pending: the latched globals keep their values until the next Update, and
// the mouse position stays.
void RKInput::Reset()
{
    s_pending.keyWord = 0;
    s_pending.keyFlags = 0;
    for (std::uint32_t& b : s_pending.buttons)
        b = 0;
}

// Call it while the buffer is still intact, because ForgetIn reads its view offset and window.
void RKInput::ForgetBuffer(RKBuffer* buffer)
{
    if (!buffer)
        return;
    RKMousePoint latched{g_RKMouseBuffer, g_RKMouseX, g_RKMouseY, g_RKMouseTime};
    ForgetIn(latched, buffer);
    g_RKMouseBuffer = latched.buffer;
    g_RKMouseX = latched.x;
    g_RKMouseY = latched.y;
    ForgetIn(s_pending.mouse, buffer);
    ForgetIn(g_RKLastPress, buffer);
}

void RKInput::ResetForTest()
{
    s_pending = Pending{};
    g_RKMouseX = g_RKMouseY = 0;
    g_RKMouseBuffer = nullptr;
    for (std::uint32_t& b : g_RKMouseButtons)
        b = 0;
    g_RKMouseClicked = false;
    g_RKMouseTime = 0;
    g_RKKeyCode = g_RKKeyChar = 0;
    g_RKKeyFlags = 0;
    g_RKLastPress = RKMousePoint{};
    g_RKCursorRequest = RKCursorRequest{};
    g_RKCursorId = 0;
    g_RKCursorHandle = 0;
    g_RKCustomCursor = 0;
}

bool RKSetMousePos(int x, int y)
{
    if (!SetCursorPos(x, y))
        return false;
    Point p{x, y};
    if (g_RKMainWindow)
        ScreenToClient(g_RKMainWindow, &p);
    // The synthetic mark makes RKInputFilter look for the window under the point even without the
    // capture.
    RKInputFilter(g_RKMainWindow, WM_MOUSEMOVE, RK_SYNTHETIC_MOVE, MakeLParam(p.x, p.y));
    return true;
}

namespace {

// The handle of a cursor id, 0 when there is none (and false).
bool CursorHandle(int id, HCURSOR* handle)
{
    switch (id) {
    case RKC_WAIT:
        *handle = LoadStandardCursor(IDC_WAIT);
        return true;
    case RKC_ARROW:
        *handle = LoadStandardCursor(IDC_ARROW);
        return true;
    // A zero handle counts as success here, since SetCursor(0) takes the pointer off the screen.
    case RKC_HIDDEN:
        *handle = 0;
        return true;
    case RKC_CUSTOM:
        *handle = g_RKCustomCursor;
        return g_RKCustomCursor != 0;
    default:
        // The program ships no cursor resources of its own.
        *handle = 0;
        return false;
    }
}

} // namespace

int RKSetCursor(int id, int priority)
{
    if (id == RKC_QUERY)
        return g_RKCursorId ? g_RKCursorId : RKC_QUERY;
    if (id == RKC_PENDING)
        id = g_RKCursorRequest.id;
    // RKC_APPLY (-1) becomes 0xFFFFFFFF as unsigned, so an applying call outranks every stored
    // request.
    const std::uint32_t rank = static_cast<std::uint32_t>(priority);
    if (rank >= g_RKCursorRequest.priority)
        g_RKCursorRequest = RKCursorRequest{id, rank};
    if (priority != RKC_APPLY)
        return id == g_RKCursorRequest.id ? 2 : 1;

    // The custom id can stand for a new handle, so for it the handles must match as well.
    if (id == g_RKCursorId && (id != RKC_CUSTOM || g_RKCustomCursor == g_RKCursorHandle)) {
        // The applying call left the rank at 0xFFFFFFFF; zero lets later requests compete again.
        // The id stays as the pending one.
        g_RKCursorRequest.priority = 0;
        return 2;
    }
    g_RKCursorId = id;
    if (id == RKC_DEFAULT) {
        if (g_RKMainWindow && GetCapture() == g_RKMainWindow)
            ReleaseCapture();
        g_RKCursorHandle = 0;
        g_RKCursorRequest.priority = 0;
        return 2;
    }
    HCURSOR handle = 0;
    if (!CursorHandle(id, &handle))
        return 0;
    g_RKCursorHandle = handle;
    // With the capture the main window gets the mouse even over its children. It is not taken
    // while a dialog is current.
    if (!g_RKCurrentDialog && g_RKMainWindow)
        SetCapture(g_RKMainWindow);
    SetCursor(handle);
    g_RKCursorRequest.priority = 0;
    return 2;
}

int RKSetCursorHandle(std::uintptr_t handle, int priority)
{
    if (!handle)
        return 0;
    // Tested here as well, so that an outranked call cannot replace the custom handle.
    if (static_cast<std::uint32_t>(priority) >= g_RKCursorRequest.priority) {
        g_RKCustomCursor = handle;
        RKSetCursor(RKC_CUSTOM, priority);
    }
    return g_RKCustomCursor == handle ? 2 : 1;
}

int RKShownCursor()
{
    // The query changes no request. Its answer for the default cursor is mapped to RKC_DEFAULT,
    // because handing RKC_QUERY back would only ask again.
    const int shown = RKSetCursor(RKC_QUERY, RKC_APPLY);
    return shown == RKC_QUERY ? RKC_DEFAULT : shown;
}

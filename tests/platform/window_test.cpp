// The window layer driven the way the host drives it: host events in, classic
// messages out, plus the queue, timers, painting and window bookkeeping.

#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/time.h"
#include "platform/window.h"

#include "tests/platform/window_helpers.h"
#include "tests/support/host_events.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace plat;

// USB HID usage ids.
constexpr int kUsageA = 4;
constexpr int kUsageReturn = 40;
constexpr int kUsageLShift = 225;

// One message as a window procedure received it. Msg is what PeekMessage took from the queue, so
// messages that are sent and not posted, such as WM_SETCURSOR or WM_DESTROY, have to be looked for
// here and not in the answer of Pump.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Filled in the order the procedures are called, so the position in the list is the order of
// delivery. Tests clear it again after their first Pump, so that the messages of window creation
// do not count. Handles stay in it after their window is gone and are then only compared.
std::vector<Seen> g_seen;
// How many of a window's children were still windows when it got WM_DESTROY.
std::map<HWND, int> g_liveChildrenAtDestroy;

// Records the message before handing it on, so whatever DefWindowProc sends while handling it
// stands later in g_seen than the message that caused it.
LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    g_seen.push_back({h, msg, w, l});
    // Counted before the default handling runs, while the window is still being told.
    // GetChildWindows gives direct children only: a dialog with two children, one of which has a
    // child of its own, counts 2.
    if (msg == WM_DESTROY) {
        int live = 0;
        for (HWND c : GetChildWindows(h))
            live += IsWindow(c) ? 1 : 0;
        g_liveChildrenAtDestroy[h] = live;
    }
    return DefWindowProc(h, msg, w, l);
}

// Answers WM_CLOSE without destroying, as a window that asks "are you sure" would.
LRESULT KeepOpenProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    g_seen.push_back({h, msg, w, l});
    // WM_CLOSE stops here because the default handling would destroy the window; everything else
    // still gets that default.
    return msg == WM_CLOSE ? 0 : DefWindowProc(h, msg, w, l);
}

// Copies the matches in order of delivery, so back() is the latest one and the copies stay good
// after g_seen is cleared.
std::vector<Seen> SeenBy(HWND h, std::initializer_list<UINT> messages)
{
    std::vector<Seen> out;
    for (const Seen& s : g_seen) {
        if (s.hwnd == h && std::find(messages.begin(), messages.end(), s.message) != messages.end())
            out.push_back(s);
    }
    return out;
}

int CountSeen(HWND h, UINT message)
{
    return static_cast<int>(SeenBy(h, {message}).size());
}

// The same filter for messages taken from the queue. It does not look at the window, so a message
// that went to the wrong one stays in the list and fails the caller's check of hwnd.
std::vector<Msg> Only(const std::vector<Msg>& msgs, std::initializer_list<UINT> messages)
{
    std::vector<Msg> out;
    for (const Msg& m : msgs) {
        if (std::find(messages.begin(), messages.end(), m.message) != messages.end())
            out.push_back(m);
    }
    return out;
}

using testsupport::ButtonEvent;
using testsupport::KeyEvent;
using testsupport::MoveEvent;
using testsupport::TextEvent;
using testsupport::WindowEvent;
using wintest::IsMouse;

// A clock the test moves by hand; step is added on every read, so a loop
// that waits for time to pass still gets there.
std::atomic<std::uint32_t> g_now{0};
std::atomic<std::uint32_t> g_step{0};

// Installs the clock. With a step of 0 time stands still until Advance is called; with a step
// above 0 each read moves it on. Call it before SetTimer, or the timer's due time comes from
// another clock.
void UseTestClock(std::uint32_t start, std::uint32_t step)
{
    g_now = start;
    g_step = step;
    // fetch_add answers the value before the addition, so the step is added once more to get the
    // value now stored: from 5000 with step 1 the first read gives 5001 and the second 5002. The
    // lambda touches only globals, so it may outlive this call.
    SetClockSourceForTest([] { return g_now.fetch_add(g_step.load()) + g_step.load(); });
}

void Advance(std::uint32_t ms)
{
    // Only the number moves. A timer that has become due shows up at the next Pump, and without
    // UseTestClock or another source reading g_now this has no effect on the layer.
    g_now += ms;
}

// Gives each test two classes with the same procedure that differ only in CS_DBLCLKS, and helpers
// that make windows, inject host events and drain the queue. The usual order is to create the
// windows, Pump away what creation left behind, clear g_seen, then act and check.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows and classes live in the layer and not in the fixture, and the same class names
        // are registered again for each test, so what an earlier one left has to go first.
        ResetWindowsForTest();
        g_seen.clear();
        g_liveChildrenAtDestroy.clear();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its window classes.
        ASSERT_TRUE(Register("TestWnd", CS_DBLCLKS, RecordingProc));
        ASSERT_TRUE(Register("PlainWnd", 0, RecordingProc));
    }

    void TearDown() override
    {
        ResetWindowsForTest();
        // An empty source takes the place of the test's clock, so hand-moved time does not leak
        // into the next test.
        SetClockSourceForTest({});
        g_seen.clear();
    }

    // Fields not set here keep the defaults of WindowClass. The result is handed back unchecked,
    // so callers wrap the call in ASSERT_TRUE.
    static bool Register(const char* name, std::uint32_t style, WNDPROC proc, HCURSOR cursor = 0)
    {
        WindowClass wc;
        wc.name = name;
        wc.style = style;
        wc.proc = proc;
        wc.cursor = cursor;
        return RegisterClass(wc);
    }

    // The main window; its client area is the 800 x 600 frame of the host's mouse.
    static HWND Main(std::uint32_t style = WS_OVERLAPPED, int x = 0, int y = 0, const char* cls = "TestWnd")
    {
        // x and y name the screen position of the client area, not of the frame. The rectangle is
        // grown by the frame and caption of the style, so any system metrics a test changes must
        // be set before this call.
        Rect r{x, y, x + 800, y + 600};
        AdjustWindowRect(&r, style, false);
        HWND h = CreateWindow(cls, "Main", style | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), nullptr);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
        // only in a function returning void.
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(GetMainWindow(), h);
        return h;
    }

    // The position is in the parent's client coordinates. A style passed in replaces WS_VISIBLE
    // and is not added to it: 0 makes a hidden child, and a disabled one that should be seen needs
    // WS_VISIBLE | WS_DISABLED.
    static HWND Child(HWND parent, int x, int y, int w, int h, const char* cls = "TestWnd",
        std::uint32_t style = WS_VISIBLE)
    {
        HWND c = CreateWindow(cls, "", WS_CHILD | style, x, y, w, h, parent);
        EXPECT_NE(c, nullptr);
        return c;
    }

    // The position is in screen coordinates, since a popup has an owner and not a parent; the
    // owner may be null. A visible popup becomes the active window when it is made, which the key
    // and focus tests build on.
    static HWND Popup(HWND owner, int x, int y, int w, int h, std::uint32_t style = WS_VISIBLE)
    {
        HWND p = CreateWindow("TestWnd", "", WS_POPUP | style, x, y, w, h, owner);
        EXPECT_NE(p, nullptr);
        return p;
    }

    // Takes and dispatches everything waiting; answers what was taken.
    static std::vector<Msg> Pump()
    {
        std::vector<Msg> taken;
        Msg m;
        int n = 0;
        while (PeekMessage(&m, true)) {
            // A WM_PAINT comes back as long as its window is not validated, so a procedure that
            // does not validate would keep this loop going forever. The message that breaks the
            // limit has left the queue but is neither listed nor dispatched.
            if (++n > 10000) {
                ADD_FAILURE() << "the queue never runs dry";
                break;
            }
            taken.push_back(m);
            // WM_QUIT belongs to no window, so it is listed but not dispatched. Unlike a program's
            // main loop, this one carries on after it until the queue is empty.
            if (m.message != WM_QUIT)
                DispatchMessage(&m);
        }
        return taken;
    }

    // Injects host events and pumps; answers the messages taken, paints left out.
    static std::vector<Msg> Feed(std::initializer_list<HostEvent> events)
    {
        // All events go in before the first message is taken, so they wait in the queue together.
        // A test that needs one handled before the next arrives calls Feed once for each.
        for (const HostEvent& e : events)
            InjectHostEvent(e);
        std::vector<Msg> taken = Pump();
        // Paints are dropped from the answer only. They were dispatched like the rest, so
        // CountSeen still finds them in g_seen.
        std::erase_if(taken, [](const Msg& m) { return m.message == WM_PAINT; });
        return taken;
    }

    testsupport::ConfigDirFixture m_config; // the single-instance socket goes here
};

// ---- keys and text --------------------------------------------------------

struct KeyCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores. The other case tables below follow the same rule.
    const char* name;
    bool focusOnChild; // else no window has the focus
    std::vector<HostEvent> events;
    // Message and wParam in the order they must leave the queue; a message too many fails as much
    // as one missing.
    std::vector<std::pair<UINT, WPARAM>> expected;
};

class WindowKeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> { };

// Keys go to the focus window; with none, the active window (here a popup,
// not the main window) gets them as system keys, without the Alt bit.
TEST_P(WindowKeyTest, RoutedToFocusOrActiveWindow)
{
    const KeyCase& c = GetParam();
    HWND main = Main();
    HWND popup = Popup(main, 100, 100, 300, 200);
    HWND child = Child(popup, 10, 10, 50, 50);
    Pump();
    ASSERT_EQ(GetActiveWindow(), popup);
    // Taking the focus away with a null window leaves the popup active. That is the state the
    // system keys need: an active window, but none with the focus.
    SetFocus(c.focusOnChild ? child : nullptr);
    HWND target = c.focusOnChild ? child : popup;

    std::vector<Msg> keys;
    // One event per Feed, so the messages of a key press are dispatched before its release is
    // injected.
    for (const HostEvent& e : c.events) {
        std::vector<Msg> got = Feed({e});
        keys.insert(keys.end(), got.begin(), got.end());
    }
    // Both families are kept, plain and system, so a WM_CHAR turning up beside or instead of the
    // expected WM_SYSCHAR breaks the comparison and is not filtered out of sight.
    keys = Only(keys, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
    ASSERT_EQ(keys.size(), c.expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].hwnd, target);
        EXPECT_EQ(keys[i].message, c.expected[i].first);
        EXPECT_EQ(keys[i].wParam, c.expected[i].second);
        // This bit is how a program tells a real Alt combination from a system key that came only
        // because no window had the focus. The lParam is narrowed to 32 bits first, as it is a
        // signed type that may be wider.
        EXPECT_EQ(static_cast<std::uint32_t>(keys[i].lParam) & KF_ALTDOWN_BIT, 0u);
    }
}

// Return makes its character, 13, from the key event alone. The A key makes none: letters come as
// characters only through a text event, so typing one does not give it twice.
INSTANTIATE_TEST_SUITE_P(Window, WindowKeyTest,
    ::testing::Values(KeyCase{"Focus_KeyDownAndUp", true, {KeyEvent(kUsageA, true), KeyEvent(kUsageA, false)},
                          {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
        KeyCase{"Focus_ReturnWithItsChar", true, {KeyEvent(kUsageReturn, true)},
            {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        KeyCase{"Focus_TextAsChar", true, {TextEvent("a")}, {{WM_CHAR, 'a'}}},
        KeyCase{"NoFocus_SysKeyDownAndUp", false, {KeyEvent(kUsageA, true), KeyEvent(kUsageA, false)},
            {{WM_SYSKEYDOWN, 'A'}, {WM_SYSKEYUP, 'A'}}},
        KeyCase{"NoFocus_ReturnWithSysChar", false, {KeyEvent(kUsageReturn, true)},
            {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
        KeyCase{"NoFocus_TextAsSysChar", false, {TextEvent("a")}, {{WM_SYSCHAR, 'a'}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    const char* utf8;
    std::vector<unsigned> bytes;
};

class WindowTextTest : public WindowTest, public ::testing::WithParamInterface<TextCase> { };

TEST_P(WindowTextTest, OneCharMessagePerWindows1252Byte)
{
    const TextCase& c = GetParam();
    HWND main = Main();
    HWND edit = Child(main, 0, 0, 100, 20);
    Pump();
    SetFocus(edit);
    std::vector<Msg> chars = Only(Feed({TextEvent(c.utf8)}), {WM_CHAR});
    std::vector<unsigned> bytes;
    for (const Msg& m : chars) {
        EXPECT_EQ(m.hwnd, edit);
        bytes.push_back(static_cast<unsigned>(m.wParam));
    }
    EXPECT_EQ(bytes, c.bytes);
}

// The accented letter is two bytes in UTF-8 (C3 A9) and one in the result (E9); the euro sign
// shrinks from three bytes to 80. The character with no place in Windows-1252 leaves nothing, not
// even a question mark. Its literal is split because a b straight after \xA5 would be read as one
// more hex digit.
INSTANTIATE_TEST_SUITE_P(Window, WindowTextTest,
    ::testing::Values(TextCase{"Ascii", "Hi!", {'H', 'i', '!'}},
        TextCase{"Accented", "Caf\xC3\xA9", {'C', 'a', 'f', 0xE9}},
        TextCase{"EuroSign", "\xE2\x82\xAC", {0x80}},
        TextCase{"Unmappable_Dropped",
            "a\xE6\x97\xA5"
            "b",
            {'a', 'b'}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- mouse ----------------------------------------------------------------

enum class Hit { Main, Child, Grandchild, Disabled };

struct MouseCase {
    const char* name;
    Point frame; // where the host saw the pointer
    Hit target;
    Point client; // expected, in the target's client coordinates
};

class WindowMouseTest : public WindowTest, public ::testing::WithParamInterface<MouseCase> { };

// The main window's client area sits at (30, 40) inside a frame and caption,
// so frame, screen and client coordinates all differ.
TEST_P(WindowMouseTest, DeepestVisibleEnabledWindowGetsClientPoint)
{
    const MouseCase& c = GetParam();
    // Set before Main, which sizes the outer window from them. The client area (30, 40) - (830,
    // 640) grows by 4 on each side and by 20 more at the top, so the window is made at (26, 16)
    // with size 808 x 628.
    SetSystemMetricForTest(SM_CXFRAME, 4);
    SetSystemMetricForTest(SM_CYFRAME, 4);
    SetSystemMetricForTest(SM_CYCAPTION, 20);
    HWND main = Main(WS_CAPTION | WS_THICKFRAME, 30, 40);
    HWND child = Child(main, 100, 100, 200, 200);
    HWND grandchild = Child(child, 50, 50, 100, 100);
    // Covers the top left 40 x 40 of the child. The frame point (110, 110) is (10, 10) in the
    // child and so lies under it, yet the child has to get the message.
    HWND hidden = Child(child, 0, 0, 40, 40, "TestWnd", 0);
    HWND disabled = Child(main, 400, 100, 100, 100, "TestWnd", WS_VISIBLE | WS_DISABLED);
    Pump();
    g_seen.clear();
    // Indexed by Hit, so the order must match that enum: Main, Child, Grandchild, Disabled.
    HWND windows[] = {main, child, grandchild, disabled};
    HWND target = windows[static_cast<int>(c.target)];

    std::vector<Msg> mouse = Only(Feed({MoveEvent(c.frame.x, c.frame.y), //
                                      ButtonEvent(MouseButton::Left, true, c.frame.x, c.frame.y, 0)}),
        {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    // The host's point counts from the client area's corner, so only that corner is added. For the
    // grandchild case (160, 170) is (190, 210) on the screen, and less the origins (100, 100) and
    // (50, 50) it is (10, 20) in the target.
    const Point screen{30 + c.frame.x, 40 + c.frame.y};
    Point cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, screen.x);
    EXPECT_EQ(cursor.y, screen.y);
    EXPECT_EQ(CountSeen(hidden, WM_MOUSEMOVE), 0);

    // Only the disabled window's silence is checked. Which window gets the input in its place is
    // left open, so the case has no client point.
    if (c.target == Hit::Disabled) {
        EXPECT_TRUE(SeenBy(disabled, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_SETCURSOR}).empty());
        return;
    }
    ASSERT_EQ(mouse.size(), 2u);
    for (const Msg& m : mouse) {
        EXPECT_EQ(m.hwnd, target);
        EXPECT_EQ(GetXLParam(m.lParam), c.client.x);
        EXPECT_EQ(GetYLParam(m.lParam), c.client.y);
        // The message carries both systems: pt is the screen position, lParam the client position
        // of the window it is for.
        EXPECT_EQ(m.pt.x, screen.x);
        EXPECT_EQ(m.pt.y, screen.y);
    }
    EXPECT_EQ(mouse[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(mouse[1].message, WM_LBUTTONDOWN);
    // The button counts as held in the very message that reports its press.
    EXPECT_EQ(mouse[1].wParam & MK_LBUTTON, MK_LBUTTON);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowMouseTest,
    ::testing::Values(MouseCase{"OverMain", {10, 10}, Hit::Main, {10, 10}},
        MouseCase{"OverChild", {120, 130}, Hit::Child, {20, 30}},
        MouseCase{"OverGrandchild", {160, 170}, Hit::Grandchild, {10, 20}},
        MouseCase{"OverHiddenChild_ParentGetsIt", {110, 110}, Hit::Child, {10, 10}},
        MouseCase{"OverDisabledChild_NothingForIt", {450, 150}, Hit::Disabled, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The child is enabled itself, so this shows that a disabled ancestor is enough to block it. The
// points cover the child (150, 150) and the bare main window (700, 500), and IsMouse would also
// catch the non-client messages.
TEST_F(WindowTest, DisabledMainWindow_NoMouseInputAnywhere)
{
    HWND main = Main();
    Child(main, 100, 100, 200, 200);
    Pump();
    EnableWindow(main, false);
    std::vector<Msg> got = Feed({MoveEvent(150, 150), ButtonEvent(MouseButton::Left, true, 150, 150, 0),
        ButtonEvent(MouseButton::Left, false, 150, 150, 0), MoveEvent(700, 500)});
    for (const Msg& m : got)
        EXPECT_FALSE(IsMouse(m.message)) << std::hex << m.message;
}

// The cursor is settled per message as it leaves the queue, not when the
// host event arrives.
TEST_F(WindowTest, SetCursor_SentJustBeforeEachMouseMessageIsTaken)
{
    HWND main = Main();
    HWND child = Child(main, 100, 100, 200, 200);
    Pump();
    g_seen.clear();
    // Both events are waiting before the first message is taken. If the cursor were settled on
    // arrival, two WM_SETCURSOR would already be there at the first check below, which allows one.
    InjectHostEvent(MoveEvent(150, 150));
    InjectHostEvent(ButtonEvent(MouseButton::Left, true, 150, 150, 0));

    const UINT expected[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Msg m;
        ASSERT_TRUE(PeekMessage(&m, true));
        ASSERT_EQ(m.message, expected[i]);
        ASSERT_EQ(m.hwnd, child);
        std::vector<Seen> cursor = SeenBy(child, {WM_SETCURSOR});
        ASSERT_EQ(cursor.size(), i + 1);
        EXPECT_EQ(cursor.back().wParam, reinterpret_cast<WPARAM>(child));
        EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(cursor.back().lParam)), HTCLIENT);
        // The high word names the mouse message the cursor is being settled for, so it changes
        // with each round: first the move, then the press.
        EXPECT_EQ(HiWord(static_cast<std::uintptr_t>(cursor.back().lParam)), expected[i]);
        EXPECT_EQ(CountSeen(child, expected[i]), 0); // not dispatched yet
        DispatchMessage(&m);
        EXPECT_EQ(CountSeen(child, expected[i]), 1);
    }
}

// DefWindowProc sets the class cursor of the window under the pointer; the
// parent's default handling must not override a child's own cursor.
TEST_F(WindowTest, SetCursor_DefaultGivesClassCursorOfChildUnderPointer)
{
    ASSERT_TRUE(Register("HandWnd", 0, RecordingProc, IDC_HAND));
    HWND main = Main();
    Child(main, 100, 100, 200, 200, "HandWnd");
    Pump();
    // A known start that is not the hand, so the hand found after the move can only come from the
    // child's class.
    SetCursor(IDC_ARROW);
    Feed({MoveEvent(150, 150)});
    EXPECT_EQ(GetCursor(), IDC_HAND);
    // The main window's class was registered with cursor 0, and back over it the arrow is
    // expected, so the child's hand does not stick.
    Feed({MoveEvent(10, 10)});
    EXPECT_EQ(GetCursor(), IDC_ARROW);
}

TEST_F(WindowTest, Capture_SendsEverythingToCaptureWindowWithoutSetCursor)
{
    HWND main = Main();
    HWND child = Child(main, 100, 100, 200, 200);
    Pump();
    SetCapture(child);
    ASSERT_EQ(GetCapture(), child);
    g_seen.clear();

    std::vector<Msg> mouse
        = Only(Feed({MoveEvent(10, 10), ButtonEvent(MouseButton::Left, true, 700, 500, 0)}),
            {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].hwnd, child);
    // Client coordinates go negative to the left of and above the capturing window: 10 - 100 =
    // -90. GetXLParam has to keep the sign of the 16-bit half. The press lands at (600, 400), far
    // beyond the child's 200 x 200.
    EXPECT_EQ(GetXLParam(mouse[0].lParam), -90);
    EXPECT_EQ(GetYLParam(mouse[0].lParam), -90);
    EXPECT_EQ(mouse[1].hwnd, child);
    EXPECT_EQ(GetXLParam(mouse[1].lParam), 600);
    EXPECT_EQ(GetYLParam(mouse[1].lParam), 400);
    EXPECT_TRUE(SeenBy(child, {WM_SETCURSOR}).empty());
    EXPECT_TRUE(SeenBy(main, {WM_MOUSEMOVE, WM_LBUTTONDOWN}).empty());

    // With the capture gone the pointer's position decides again. The release at (10, 10) is
    // outside the child, so it goes to the main window although the child had the press.
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    mouse = Only(Feed({ButtonEvent(MouseButton::Left, false, 10, 10, 0)}), {WM_LBUTTONUP});
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse[0].hwnd, main);
}

struct ClickCase {
    const char* name;
    const char* windowClass;
    MouseButton button;
    std::vector<UINT> expected;
};

class WindowDoubleClickTest : public WindowTest, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(WindowDoubleClickTest, TwoQuickClicks)
{
    const ClickCase& c = GetParam();
    HWND main = Main();
    HWND target = Child(main, 100, 100, 200, 200, c.windowClass);
    Pump();
    // The two presses are stamped 1000 and 1080 and lie one pixel apart, so a double click has to
    // allow for a small movement of the hand.
    std::vector<Msg> got
        = Feed({ButtonEvent(c.button, true, 150, 150, 1000), ButtonEvent(c.button, false, 150, 150, 1040),
            ButtonEvent(c.button, true, 151, 150, 1080), ButtonEvent(c.button, false, 151, 150, 1120)});
    std::vector<UINT> messages;
    for (const Msg& m : got) {
        // The button messages are numbered without a gap from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK.
        // The range takes in all three buttons and leaves out WM_MOUSEMOVE, which lies just below
        // it.
        if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK) {
            EXPECT_EQ(m.hwnd, target);
            messages.push_back(m.message);
        }
    }
    EXPECT_EQ(messages, c.expected);
}

// The double click takes the place of the second press and is not added to it, so four messages
// come either way. Without CS_DBLCLKS the same clicks give two plain presses.
INSTANTIATE_TEST_SUITE_P(Window, WindowDoubleClickTest,
    ::testing::Values(ClickCase{"DblClksClass_LeftDownUpDblclkUp", "TestWnd", MouseButton::Left,
                          {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        ClickCase{"DblClksClass_RightDownUpDblclkUp", "TestWnd", MouseButton::Right,
            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
        ClickCase{"PlainClass_LeftTwoDowns", "PlainWnd", MouseButton::Left,
            {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        ClickCase{"PlainClass_MiddleTwoDowns", "PlainWnd", MouseButton::Middle,
            {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- activation and the host window ---------------------------------------

TEST_F(WindowTest, HostFocusLostAndGained_ActivateAppAndActiveWindowComeBack)
{
    HWND main = Main();
    HWND popup = Popup(main, 100, 100, 200, 100);
    HWND child = Child(main, 0, 0, 50, 50);
    Pump();
    ASSERT_EQ(GetActiveWindow(), popup);
    // Shift goes down and no event ever releases it, so the check after the loss of focus proves
    // that the layer clears the key by itself.
    Feed({KeyEvent(kUsageLShift, true)});
    ASSERT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    g_seen.clear();

    Feed({WindowEvent(HostEventType::FocusLost)});
    // Both top-level windows must hear of it, active or not, and exactly once; child windows are
    // not told.
    for (HWND top : {main, popup}) {
        std::vector<Seen> app = SeenBy(top, {WM_ACTIVATEAPP});
        ASSERT_EQ(app.size(), 1u);
        EXPECT_EQ(app[0].wParam, 0u);
    }
    EXPECT_EQ(CountSeen(child, WM_ACTIVATEAPP), 0);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsAppActive());
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0); // the host will not tell us of its release
    g_seen.clear();

    Feed({WindowEvent(HostEventType::FocusGained)});
    for (HWND top : {main, popup}) {
        std::vector<Seen> app = SeenBy(top, {WM_ACTIVATEAPP});
        ASSERT_EQ(app.size(), 1u);
        EXPECT_EQ(app[0].wParam, 1u);
    }
    EXPECT_TRUE(IsAppActive());
    EXPECT_EQ(GetActiveWindow(), popup);
    // The popup was active before the loss, so it is the popup and not the main window that gets
    // WM_ACTIVATE. The list was cleared after the loss, so this one belongs to the return.
    std::vector<Seen> activate = SeenBy(popup, {WM_ACTIVATE});
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_NE(LoWord(activate[0].wParam), WA_INACTIVE);
}

// A key held as the program loses the focus goes up at the window that had
// it; a window minimised and shown again takes the keys again, whether the
// focus comes back before or after it is shown, or the program minimised
// and restored it itself.
struct RestoreFocusCase {
    const char* name;
    // True when ShowWindow minimises and restores the window; the list of host events then holds
    // no Restored.
    bool byTheProgram;
    std::vector<HostEventType> back;
};

class WindowRestoreFocusTest : public WindowTest, public ::testing::WithParamInterface<RestoreFocusCase> { };

TEST_P(WindowRestoreFocusTest, KeysGoToTheWindowAgain)
{
    const RestoreFocusCase& c = GetParam();
    HWND main = Main();
    Pump();
    ASSERT_EQ(GetFocus(), main);
    Feed({KeyEvent(kUsageA, true)});
    // The host still reports the loss of focus and the minimising afterwards, so those events then
    // meet a window that is already iconic.
    if (c.byTheProgram)
        ShowWindow(main, SW_MINIMIZE);
    // No release is injected, so the one key-up comes from the layer. WM_SYSKEYUP is let through
    // the filter on purpose: it would mean that the focus was dropped before the key was released.
    std::vector<Msg> away
        = Only(Feed({WindowEvent(HostEventType::FocusLost), WindowEvent(HostEventType::Minimized)}),
            {WM_KEYUP, WM_SYSKEYUP});
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].hwnd, main);
    EXPECT_EQ(away[0].message, WM_KEYUP);
    EXPECT_EQ(away[0].wParam, static_cast<WPARAM>('A'));
    ASSERT_TRUE(IsIconic(main));

    // Each event is pumped dry before the next. In the case where the program restores the window,
    // the focus comes back while it is still iconic, and only ShowWindow below brings it up.
    for (HostEventType type : c.back)
        Feed({WindowEvent(type)});
    if (c.byTheProgram)
        ShowWindow(main, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    // A window that is active but did not get the focus back would receive WM_SYSKEYDOWN, so that
    // message is kept in the filter to make such a failure show.
    std::vector<Msg> keys = Only(
        Feed({KeyEvent(kUsageA, true), KeyEvent(kUsageA, false)}), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, WM_KEYDOWN);
    EXPECT_EQ(keys[0].hwnd, main);
    EXPECT_EQ(keys[1].message, WM_KEYUP);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowRestoreFocusTest,
    ::testing::Values(
        RestoreFocusCase{"FocusBeforeShown", false, {HostEventType::FocusGained, HostEventType::Restored}},
        RestoreFocusCase{"ShownBeforeFocus", false, {HostEventType::Restored, HostEventType::FocusGained}},
        RestoreFocusCase{"ProgramRestoresAfterFocus", true, {HostEventType::FocusGained}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, HostClose_PostsCloseAndDefaultDestroysMain)
{
    HWND main = Main();
    Pump();
    // WM_CLOSE is among the messages taken, so it was posted and not sent. Pump then dispatched
    // it, and it is the default handling that destroys the window.
    std::vector<Msg> got = Only(Feed({WindowEvent(HostEventType::Close)}), {WM_CLOSE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, main);
    EXPECT_EQ(CountSeen(main, WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(WindowTest, HostClose_WindowThatKeepsOpenStays)
{
    ASSERT_TRUE(Register("KeepOpen", 0, KeepOpenProc));
    HWND main = Main(WS_OVERLAPPED, 0, 0, "KeepOpen");
    Pump();
    Feed({WindowEvent(HostEventType::Close)});
    EXPECT_EQ(CountSeen(main, WM_CLOSE), 1);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(GetMainWindow(), main);
}

TEST_F(WindowTest, HostClose_WhileMainIsDisabled_GoesToItsPopup)
{
    HWND main = Main();
    HWND popup = Popup(main, 100, 100, 200, 100);
    Pump();
    SetActiveWindow(popup);
    EnableWindow(main, false); // as a modal dialog holds it
    // The main window still exists but takes no input. Sending the close to it would get round the
    // dialog that holds it, so the close must reach the popup.
    std::vector<Msg> got = Only(Feed({WindowEvent(HostEventType::Close)}), {WM_CLOSE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, popup);
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(WindowTest, HostExposedMinimizedRestored_PaintAndSizeMessages)
{
    HWND main = Main();
    Pump();
    g_seen.clear();
    Feed({WindowEvent(HostEventType::Exposed)});
    // Counted in g_seen, because Feed leaves paints out of its answer.
    EXPECT_EQ(CountSeen(main, WM_PAINT), 1);

    g_seen.clear();
    Feed({WindowEvent(HostEventType::Minimized)});
    EXPECT_TRUE(IsIconic(main));
    std::vector<Seen> sizes = SeenBy(main, {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);

    g_seen.clear();
    Feed({WindowEvent(HostEventType::Restored)});
    EXPECT_FALSE(IsIconic(main));
    sizes = SeenBy(main, {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    // WM_SIZE packs the new client size into lParam, width low and height high. The restored
    // window must report the size it had before, 800 x 600.
    EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(sizes[0].lParam)), 800);
    EXPECT_EQ(HiWord(static_cast<std::uintptr_t>(sizes[0].lParam)), 600);
    EXPECT_EQ(CountSeen(main, WM_PAINT), 1);
}

// ---- destruction ----------------------------------------------------------

TEST_F(WindowTest, Destroy_ParentFirstThenChildrenAndOwnedWindows)
{
    HWND main = Main();
    HWND dialog = Popup(main, 50, 50, 300, 300);
    HWND first = Child(dialog, 0, 0, 100, 100);
    HWND inner = Child(first, 0, 0, 10, 10);
    HWND second = Child(dialog, 100, 0, 100, 100);
    HWND owned = Popup(dialog, 60, 60, 50, 50);
    ASSERT_EQ(GetOwner(owned), dialog);
    Pump();
    g_seen.clear();

    // Five windows go: the dialog, its children first and second, inner inside first, and the
    // popup the dialog owns. The main window owns the dialog and has to stay.
    ASSERT_TRUE(DestroyWindow(dialog));
    std::vector<HWND> order;
    for (const Seen& s : g_seen) {
        if (s.message == WM_DESTROY)
            order.push_back(s.hwnd);
    }
    // Position in the order of WM_DESTROY. A window that is missing gets order.size(), which is
    // after all the others.
    auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], dialog);
    // Only a parent coming before its own child is required; the order of siblings and owned
    // windows is left open.
    EXPECT_LT(at(first), at(inner));
    for (HWND h : {first, inner, second, owned}) {
        EXPECT_EQ(CountSeen(h, WM_DESTROY), 1);
        EXPECT_EQ(CountSeen(h, WM_NCDESTROY), 1);
        EXPECT_FALSE(IsWindow(h));
    }
    // The parent can still reach its children while it is told.
    EXPECT_EQ(g_liveChildrenAtDestroy[dialog], 2);
    // ... and is the last of them to go.
    std::vector<Seen> last;
    // The main window survives and may get messages of its own as the dialog goes, so it is left
    // out before the last entry is looked at.
    for (const Seen& s : g_seen) {
        if (s.hwnd != main)
            last.push_back(s);
    }
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().hwnd, dialog);
    EXPECT_EQ(last.back().message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(GetOwnedWindows(main).empty());
}

TEST_F(WindowTest, DestroyedHandle_NoLongerAWindowAndHarmless)
{
    HWND main = Main();
    HWND child = Child(main, 0, 0, 100, 100);
    Pump();
    PostMessage(child, WM_USER, 1, 2); // waits in the queue across the destruction
    ASSERT_TRUE(DestroyWindow(child));
    g_seen.clear();

    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsChild(main, child));
    EXPECT_TRUE(GetChildWindows(main).empty());
    EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 0);
    // Posting to a dead handle still answers true, and the message is dropped on its way out. The
    // result therefore says nothing about delivery. SendMessage answers 0 without calling the
    // procedure.
    EXPECT_TRUE(PostMessage(child, WM_USER + 1, 0, 0));
    Pump();
    EXPECT_EQ(CountSeen(child, WM_USER), 0);
    EXPECT_EQ(CountSeen(child, WM_USER + 1), 0);
    Rect r;
    EXPECT_FALSE(GetWindowRect(child, &r));
    EXPECT_FALSE(InvalidateRect(child, nullptr, true));
    EXPECT_FALSE(SetProp(child, "x", 1));
    EXPECT_EQ(GetProp(child, "x"), 0u);
    EXPECT_EQ(SetTimer(child, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetParent(child), nullptr);
    EXPECT_FALSE(DestroyWindow(child));
    EXPECT_TRUE(g_seen.empty());
    // A new window never answers to the old handle.
    HWND next = Child(main, 0, 0, 10, 10);
    EXPECT_NE(next, child);
    EXPECT_FALSE(IsWindow(child));
}

// ---- painting and the queue -----------------------------------------------

TEST_F(WindowTest, Invalidate_OnePaintAfterPostedMessagesAndBeginPaintValidates)
{
    HWND main = Main();
    Pump();
    g_seen.clear();
    // The update area is one rectangle around both requests: the left edge and the top come from
    // different ones, giving (10, 5) - (60, 30), which also covers ground that neither asked for.
    Rect a{10, 10, 20, 20};
    Rect b{50, 5, 60, 30};
    InvalidateRect(main, &a, false);
    // Only this second request asks for the background to be erased. That is enough: the combined
    // paint below reports erase as true.
    InvalidateRect(main, &b, true);
    PostMessage(main, WM_USER, 0, 0);

    Msg m;
    // Posted last and taken first: a paint waits until the posted messages are gone, even when the
    // invalidation is older.
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER);
    Rect update;
    ASSERT_TRUE(GetUpdateRect(main, &update));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 30);

    // Unvalidated, the paint comes again.
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, main);
    // Taking WM_PAINT does not use it up, unlike other messages. It is made anew as long as an
    // update area exists, and BeginPaint is what clears that.
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_PAINT);

    PaintInfo info;
    EXPECT_NE(BeginPaint(main, &info), 0u);
    EXPECT_TRUE(info.erase);
    EXPECT_EQ(info.paint.left, 10);
    EXPECT_EQ(info.paint.bottom, 30);
    EndPaint(main, &info);
    EXPECT_EQ(CountSeen(main, WM_ERASEBKGND), 1);
    // With no rectangle to fill, GetUpdateRect answers just whether anything is left to paint.
    EXPECT_FALSE(GetUpdateRect(main, nullptr));
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(WindowTest, Invalidate_DispatchedPaintComesOnceAndHiddenWindowsNever)
{
    HWND main = Main();
    HWND hidden = Child(main, 0, 0, 100, 100, "TestWnd", 0);
    Pump();
    g_seen.clear();
    InvalidateRect(main, nullptr, false);
    InvalidateRect(hidden, nullptr, false);
    // Here each paint is dispatched, and RecordingProc hands it to DefWindowProc, which validates
    // the window, so it comes once. The hidden child is invalidated in the same way but gets no
    // paint.
    std::vector<Msg> got = Pump();
    EXPECT_EQ(Only(got, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(CountSeen(main, WM_PAINT), 1);
    EXPECT_EQ(CountSeen(hidden, WM_PAINT), 0);
}

TEST_F(WindowTest, PostQuit_AfterPostedMessagesAndOnlyOnce)
{
    HWND main = Main();
    Pump();
    PostMessage(main, WM_USER + 1, 0, 0);
    PostMessage(main, WM_USER + 2, 0, 0);
    PostQuitMessage(7);

    Msg m;
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER + 2);
    // The false answer is what ends a message loop, yet the message is filled in all the same, and
    // its wParam is the exit code given to PostQuitMessage. The request is then spent.
    EXPECT_FALSE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(WindowTest, PostFromAnotherThread_WakesWait)
{
    HWND main = Main();
    Pump();
    // Proves that the queue is empty to begin with. Otherwise a message left over from creation
    // could end the long wait, and the test would pass without the other thread.
    ASSERT_FALSE(WaitMessageTimeout(0));
    std::thread poster([main] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(main, WM_USER + 5, 1, 2);
    });
    bool woke = WaitMessageTimeout(5000);
    // Joined before the ASSERT lines below: a fatal failure returns from the test, and destroying
    // a thread that is still joinable ends the whole process.
    poster.join();
    EXPECT_TRUE(woke);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.hwnd, main);
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
}

// ---- timers ---------------------------------------------------------------

std::vector<std::pair<HWND, std::uintptr_t>> g_timerCalls;

// Stands in for a timer procedure and notes who was called. The fixture does not clear
// g_timerCalls, so a test that uses it clears it first.
void RecordTimer(HWND h, UINT msg, std::uintptr_t id, std::uint32_t)
{
    EXPECT_EQ(msg, WM_TIMER);
    g_timerCalls.emplace_back(h, id);
}

TEST_F(WindowTest, WindowTimer_WmTimerThroughDispatchUntilKilled)
{
    // Time stands still at 1000, so a period of 100 is due at exactly 1100: nothing at 1099, one
    // message one millisecond later.
    UseTestClock(1000, 0);
    HWND main = Main();
    Pump();
    g_seen.clear();
    ASSERT_NE(SetTimer(main, 7, 100, nullptr), 0u);

    Advance(99);
    Pump();
    EXPECT_EQ(CountSeen(main, WM_TIMER), 0);
    Advance(1);
    Pump();
    std::vector<Seen> ticks = SeenBy(main, {WM_TIMER});
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].wParam, 7u);
    // Periods missed while busy give one message, not a backlog.
    Advance(1000);
    Pump();
    EXPECT_EQ(CountSeen(main, WM_TIMER), 2);

    EXPECT_TRUE(KillTimer(main, 7));
    Advance(500);
    Pump();
    EXPECT_EQ(CountSeen(main, WM_TIMER), 2);
    // The timer is already gone, so killing it again answers false.
    EXPECT_FALSE(KillTimer(main, 7));
}

TEST_F(WindowTest, TimerProc_CalledInsteadOfWindowProcUntilKilled)
{
    UseTestClock(1000, 0);
    HWND main = Main();
    Pump();
    g_seen.clear();
    g_timerCalls.clear();
    // Without a window the id passed in is not used: the layer hands out its own, and that answer
    // is the only way to kill the timer later. Two such timers must not share one.
    std::uintptr_t a = SetTimer(nullptr, 0, 50, RecordTimer);
    std::uintptr_t b = SetTimer(nullptr, 0, 50, RecordTimer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // A timer of a window keeps the id it was given, 3, even when it has a procedure.
    ASSERT_NE(SetTimer(main, 3, 50, RecordTimer), 0u);
    ASSERT_TRUE(KillTimer(nullptr, b));

    Advance(50);
    Pump();
    ASSERT_EQ(g_timerCalls.size(), 2u);
    // Both timers are due at the same moment and their order is not part of the test. Sorting puts
    // the entry with the null window first, as the checks below expect.
    std::sort(g_timerCalls.begin(), g_timerCalls.end());
    EXPECT_EQ(g_timerCalls[0], std::make_pair(static_cast<HWND>(nullptr), a));
    EXPECT_EQ(g_timerCalls[1], std::make_pair(main, std::uintptr_t{3}));
    EXPECT_EQ(CountSeen(main, WM_TIMER), 0);

    KillTimer(nullptr, a);
    KillTimer(main, 3);
    Advance(200);
    Pump();
    EXPECT_EQ(g_timerCalls.size(), 2u);
}

// No timer is set in this test, so no procedure is live. The layer has to compare the lParam with
// the timers it knows before calling anything; here it is an address one past RecordTimer.
TEST_F(WindowTest, PostedTimerMessage_NeverCallsAnUnknownProcedure)
{
    HWND main = Main();
    Pump();
    g_timerCalls.clear();
    g_seen.clear();
    // An lParam that is no live timer's procedure goes to the window.
    PostMessage(main, WM_TIMER, 9, reinterpret_cast<LPARAM>(&RecordTimer) + 1);
    Pump();
    EXPECT_TRUE(g_timerCalls.empty());
    EXPECT_EQ(CountSeen(main, WM_TIMER), 1);
}

HWND g_runningDialog = nullptr;
int g_idleCount = 0;

// Owner of the modal dialog in the timer test. A timer message ends the dialog with 77; if none
// comes, the count of idle messages ends it with -2, so the test fails and does not hang. For
// WM_ENTERIDLE lParam is the dialog's handle.
LRESULT TimerOwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    g_seen.push_back({h, msg, w, l});
    // The timer can fire before the dialog has reported its handle or after it has ended, so it is
    // only ended while it runs.
    if (msg == WM_TIMER && IsDialogRunning(g_runningDialog))
        EndDialog(g_runningDialog, 77);
    if (msg == WM_ENTERIDLE && ++g_idleCount > 100000)
        EndDialog(reinterpret_cast<HWND>(l), -2); // the timer never came: do not hang
    return DefWindowProc(h, msg, w, l);
}

LRESULT RememberDialogProc(HWND h, UINT msg, WPARAM, LPARAM)
{
    // DialogBoxIndirect comes back only when the dialog is over, so this is the moment at which
    // the owner's procedure can learn the handle.
    if (msg == WM_INITDIALOG)
        g_runningDialog = h;
    return 0;
}

// On a clock that moves only while the layer waits, a wait ends exactly at
// its time-out or when the first timer is due, and Sleep moves it by its length.
TEST_F(WindowTest, SteppedClock_WaitEndsAtTheTimeOutOrTheFirstDueTimer)
{
    g_now = 1000;
    // The second function is called in place of real waiting. Reading the clock leaves it alone,
    // so the checks below can ask for exact values.
    SetClockSourceForTest([] { return g_now.load(); }, [](std::uint32_t ms) { g_now += ms; });
    HWND main = Main();
    Pump();
    EXPECT_FALSE(WaitMessageTimeout(40));
    EXPECT_EQ(g_now.load(), 1040u);
    // Set at 1040 with a period of 15, so it is due at 1055, long before the wait's limit of 1140.
    // The answer is true because a timer ended the wait and not the time-out.
    ASSERT_NE(SetTimer(main, 3, 15, nullptr), 0u);
    EXPECT_TRUE(WaitMessageTimeout(100));
    EXPECT_EQ(g_now.load(), 1055u);
    Sleep(7);
    EXPECT_EQ(g_now.load(), 1062u);
}

TEST_F(WindowTest, Timer_FiresWhileModalDialogLoopRuns)
{
    UseTestClock(5000, 1); // every read moves the clock on, so the modal loop's waits end
    ASSERT_TRUE(Register("TimerOwner", 0, TimerOwnerProc));
    HWND main = Main(WS_OVERLAPPED, 0, 0, "TimerOwner");
    Pump();
    g_seen.clear();
    // Both are reset before the timer starts, or a handle and a count from an earlier run would
    // decide when the dialog ends.
    g_runningDialog = nullptr;
    g_idleCount = 0;
    ASSERT_NE(SetTimer(main, 9, 30, nullptr), 0u);

    const std::vector<unsigned char> tmpl
        = wintest::Build({.style = WS_POPUP | DS_ABSALIGN, .x = 0, .y = 0, .cx = 40, .cy = 20, .title = u""});
    // Nothing pumps between SetTimer and this call, so the 77 shows that the dialog's own loop
    // delivered the owner's timer; -2 would mean it did not.
    EXPECT_EQ(DialogBoxIndirect(tmpl.data(), tmpl.size(), main, RememberDialogProc, 0), 77);
    std::vector<Seen> ticks = SeenBy(main, {WM_TIMER});
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0].wParam, 9u);
    EXPECT_FALSE(IsWindow(g_runningDialog));
}

// ---- z-order and geometry -------------------------------------------------

TEST_F(WindowTest, ZOrder_NewOnTopBringToTopAndMouseFollows)
{
    HWND main = Main();
    HWND a = Child(main, 100, 100, 100, 100);
    HWND b = Child(main, 100, 100, 100, 100);
    HWND c = Child(main, 100, 100, 100, 100);
    EXPECT_EQ(GetTopWindow(main), c);
    EXPECT_EQ(GetNextWindow(c), b);
    EXPECT_EQ(GetNextWindow(b), a);
    EXPECT_EQ(GetNextWindow(a), nullptr);

    // Raising one window leaves the order of the others alone: c, b, a becomes a, c, b.
    // GetChildWindows lists them in that order, top first.
    ASSERT_TRUE(BringWindowToTop(a));
    EXPECT_EQ(GetTopWindow(main), a);
    EXPECT_EQ(GetNextWindow(a), c);
    EXPECT_EQ(GetNextWindow(c), b);
    EXPECT_EQ(GetNextWindow(b), nullptr);
    EXPECT_EQ(GetChildWindows(main), (std::vector<HWND>{a, c, b}));

    Pump();
    // All three children cover the same area, so only the z-order can decide who gets the move.
    std::vector<Msg> mouse = Only(Feed({MoveEvent(150, 150)}), {WM_MOUSEMOVE});
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse[0].hwnd, a);
}

TEST_F(WindowTest, ZOrder_TopLevelOwnedWindowsStayAboveTheirOwner)
{
    HWND main = Main();
    HWND owned = Popup(main, 10, 10, 50, 50);
    HWND other = Popup(nullptr, 10, 10, 50, 50);
    EXPECT_EQ(GetTopWindow(nullptr), other);
    // The order goes from other, owned, main to owned, main, other: the owned popup comes up along
    // with its owner and stays above it, and both pass the unrelated popup.
    ASSERT_TRUE(BringWindowToTop(main));
    EXPECT_EQ(GetTopWindow(nullptr), owned);
    EXPECT_EQ(GetNextWindow(owned), main);
    EXPECT_EQ(GetNextWindow(main), other);
    EXPECT_EQ(GetNextWindow(other), nullptr);
}

// Frame, border and caption sizes that all differ, so a sum that takes the
// wrong one shows.
void UseFrameMetrics()
{
    SetSystemMetricForTest(SM_CXFRAME, 4);
    SetSystemMetricForTest(SM_CYFRAME, 5);
    SetSystemMetricForTest(SM_CYCAPTION, 20);
    SetSystemMetricForTest(SM_CXBORDER, 1);
    SetSystemMetricForTest(SM_CYBORDER, 2);
    SetSystemMetricForTest(SM_CXDLGFRAME, 3);
    SetSystemMetricForTest(SM_CYDLGFRAME, 6);
}

TEST_F(WindowTest, ClientToScreen_NestedChildAddsEveryFrameAndCaption)
{
    UseFrameMetrics();
    // With a frame of 4 and 5 and a caption of 20, the outer size 808 x 630 leaves a client area
    // of 800 x 600.
    HWND main = CreateWindow("TestWnd", "", WS_CAPTION | WS_THICKFRAME, 100, 50, 808, 630, nullptr);
    ASSERT_NE(main, nullptr);
    HWND child = CreateWindow("TestWnd", "", WS_CHILD | WS_BORDER, 10, 20, 300, 200, main);
    HWND inner = CreateWindow("TestWnd", "", WS_CHILD | WS_CAPTION, 5, 7, 100, 80, child);
    ASSERT_NE(inner, nullptr);

    // Client origins: main (104, 75), child (115, 97), inner (123, 130).
    Point p{1, 2};
    ASSERT_TRUE(ClientToScreen(inner, &p));
    EXPECT_EQ(p.x, 100 + 4 + 10 + 1 + 5 + 3 + 1);
    EXPECT_EQ(p.y, 50 + 5 + 20 + 20 + 2 + 7 + 6 + 20 + 2);
    ASSERT_TRUE(ScreenToClient(inner, &p));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);

    Rect wr;
    ASSERT_TRUE(GetWindowRect(inner, &wr));
    // The window rectangle starts at the parent's client origin plus the window's own position.
    // The window's own frame and caption lie inside it and are not added: 115 + 5 = 120.
    EXPECT_EQ(wr.left, 115 + 5);
    EXPECT_EQ(wr.top, 97 + 7);
    EXPECT_EQ(wr.Width(), 100);
    Rect cr;
    ASSERT_TRUE(GetClientRect(inner, &cr));
    // The frame is taken off on both sides but the caption only once, which leaves 94 x 48.
    EXPECT_EQ(cr.Width(), 100 - 2 * 3);
    EXPECT_EQ(cr.Height(), 80 - 2 * 6 - 20);
}

struct AdjustCase {
    const char* name;
    std::uint32_t style;
    bool menu;
    Rect expected; // for the client rectangle (100, 100) - (300, 250)
};

class WindowAdjustTest : public WindowTest, public ::testing::WithParamInterface<AdjustCase> { };

TEST_P(WindowAdjustTest, GrowsClientIntoOuterRectangle)
{
    const AdjustCase& c = GetParam();
    UseFrameMetrics();
    SetSystemMetricForTest(SM_CYMENU, 19);
    Rect r{100, 100, 300, 250};
    ASSERT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);

    // CreateWindow is given no menu here, so only the cases without one can be checked against a
    // real window.
    if (!c.menu) {
        // A window made with that outer rectangle has the client size asked for.
        HWND h = CreateWindow("TestWnd", "", c.style, r.left, r.top, r.Width(), r.Height(), nullptr);
        ASSERT_NE(h, nullptr);
        Rect client;
        GetClientRect(h, &client);
        EXPECT_EQ(client.Width(), 200);
        EXPECT_EQ(client.Height(), 150);
    }
}

// The border takes 1 and 2 off the corner: (99, 98). A caption brings the dialog frame with it, so
// the top is 100 - 6 - 20 = 74. The sizing frame replaces the dialog frame and does not add to it:
// 100 - 5 - 20 = 75. A menu moves only the top, by 19, to 55.
INSTANTIATE_TEST_SUITE_P(Window, WindowAdjustTest,
    ::testing::Values(AdjustCase{"Plain_Unchanged", WS_POPUP, false, {100, 100, 300, 250}},
        AdjustCase{"Border", WS_POPUP | WS_BORDER, false, {99, 98, 301, 252}},
        AdjustCase{"Caption_DialogFrameAndCaption", WS_CAPTION, false, {97, 74, 303, 256}},
        AdjustCase{"ThickFrameCaption_SizingFrame", WS_CAPTION | WS_THICKFRAME, false, {96, 75, 304, 255}},
        AdjustCase{"CaptionWithMenu_MenuBarOnTop", WS_CAPTION, true, {97, 55, 303, 256}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- scroll bars ----------------------------------------------------------

struct ScrollCase {
    const char* name;
    int bar;
    int minPos;
    int maxPos;
    int setPos;
    int expectedPos;
    bool visible;
};

class WindowScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase> { };

TEST_P(WindowScrollTest, RangeShowsBarAndPositionClamps)
{
    const ScrollCase& c = GetParam();
    SetSystemMetricForTest(SM_CXVSCROLL, 16);
    SetSystemMetricForTest(SM_CYHSCROLL, 12);
    HWND main = Main();
    HWND list = Child(main, 0, 0, 200, 100);
    ASSERT_TRUE(SetScrollRange(list, c.bar, c.minPos, c.maxPos, true));
    SetScrollPos(list, c.bar, c.setPos, true);
    EXPECT_EQ(GetScrollPos(list, c.bar), c.expectedPos);
    // No case has -1 as a limit, so a call that left these unwritten would fail the checks.
    int lo = -1, hi = -1;
    ASSERT_TRUE(GetScrollRange(list, c.bar, &lo, &hi));
    EXPECT_EQ(lo, c.minPos);
    EXPECT_EQ(hi, c.maxPos);
    EXPECT_EQ(IsScrollBarVisible(list, c.bar), c.visible);
    EXPECT_FALSE(IsScrollBarVisible(list, c.bar == SB_VERT ? SB_HORZ : SB_VERT));
    Rect client;
    GetClientRect(list, &client);
    // A visible bar takes its room from the client area: a vertical one leaves a width of 184, a
    // horizontal one a height of 88. The other dimension must not change.
    EXPECT_EQ(client.Width(), 200 - (c.visible && c.bar == SB_VERT ? 16 : 0));
    EXPECT_EQ(client.Height(), 100 - (c.visible && c.bar == SB_HORZ ? 12 : 0));
}

// Equal limits count as empty: the bar is hidden and the position falls to the only value there
// is. A range wholly below zero is kept as given, so asking for 0 in -20 to -10 stops at -10.
INSTANTIATE_TEST_SUITE_P(Window, WindowScrollTest,
    ::testing::Values(ScrollCase{"EmptyRange_Hidden", SB_VERT, 0, 0, 5, 0, false},
        ScrollCase{"VerticalInRange_Shown", SB_VERT, 0, 10, 4, 4, true},
        ScrollCase{"HorizontalInRange_Shown", SB_HORZ, 0, 10, 4, 4, true},
        ScrollCase{"AboveMax_ClampedToMax", SB_VERT, 0, 10, 15, 10, true},
        ScrollCase{"BelowMin_ClampedToMin", SB_HORZ, 5, 10, -3, 5, true},
        ScrollCase{"NegativeRange_Kept", SB_VERT, -20, -10, 0, -10, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, Scroll_NarrowedRangeClampsAndEmptyRangeGivesSpaceBack)
{
    SetSystemMetricForTest(SM_CXVSCROLL, 16);
    HWND main = Main();
    HWND list = Child(main, 0, 0, 200, 100);
    SetScrollRange(list, SB_VERT, 0, 20, false);
    // SetScrollPos answers the position before the change, here the initial 0, and not the new
    // one.
    EXPECT_EQ(SetScrollPos(list, SB_VERT, 15, false), 0);
    g_seen.clear();
    // The position 15 no longer fits and becomes 8. The bar stays visible, so the client width
    // stays at 184 and no WM_SIZE is due.
    SetScrollRange(list, SB_VERT, 0, 8, false);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 8);

    SetScrollRange(list, SB_VERT, 0, 0, false);
    EXPECT_FALSE(IsScrollBarVisible(list, SB_VERT));
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    std::vector<Seen> sizes = SeenBy(list, {WM_SIZE});
    // The list was cleared after the bar first appeared, so the one WM_SIZE belongs to its going:
    // the width returns from 184 to the full 200.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(sizes[0].lParam)), 200);
}

// ---- properties and subclassing -------------------------------------------

TEST_F(WindowTest, Properties_PerWindowAndRemovable)
{
    HWND main = Main();
    HWND a = Child(main, 0, 0, 10, 10);
    HWND b = Child(main, 0, 0, 10, 10);
    EXPECT_TRUE(SetProp(a, "OldProc", 11));
    EXPECT_TRUE(SetProp(b, "OldProc", 22));
    EXPECT_TRUE(SetProp(a, "Other", 33));
    EXPECT_EQ(GetProp(a, "OldProc"), 11u);
    EXPECT_EQ(GetProp(b, "OldProc"), 22u);
    EXPECT_EQ(GetProp(a, "Missing"), 0u);
    EXPECT_TRUE(SetProp(a, "OldProc", 44));
    EXPECT_EQ(GetProp(a, "OldProc"), 44u);
    // Removing answers the value taken away, the later 44. A missing property answers 0, so a
    // stored 0 cannot be told from none.
    EXPECT_EQ(RemoveProp(a, "OldProc"), 44u);
    EXPECT_EQ(GetProp(a, "OldProc"), 0u);
    EXPECT_EQ(RemoveProp(a, "OldProc"), 0u);
    EXPECT_EQ(GetProp(a, "Other"), 33u);
    EXPECT_EQ(GetProp(b, "OldProc"), 22u);
}

WNDPROC g_replaced = nullptr;

// Answers WM_USER itself and passes the rest to the procedure it replaced. The 1 added to lParam
// marks a message as having come this way, so a message whose lParam is a pointer must not be sent
// through it.
LRESULT SubclassProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_USER)
        return 42;
    return CallWindowProc(g_replaced, h, msg, w, l + 1);
}

TEST_F(WindowTest, Subclass_AnswersOldProcAndCallWindowProcReachesIt)
{
    HWND main = Main();
    HWND edit = Child(main, 0, 0, 100, 20);
    Pump();
    g_seen.clear();
    // The old procedure has to be kept, as SubclassProc hands on to it whatever it does not answer
    // itself.
    g_replaced = SetWindowProc(edit, SubclassProc);
    EXPECT_EQ(g_replaced, &RecordingProc);
    EXPECT_EQ(GetWindowProc(edit), &SubclassProc);

    EXPECT_EQ(SendMessage(edit, WM_USER, 0, 0), 42);
    EXPECT_EQ(CountSeen(edit, WM_USER), 0);
    PostMessage(edit, WM_USER + 1, 3, 4);
    Pump();
    std::vector<Seen> passed = SeenBy(edit, {WM_USER + 1});
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].wParam, 3u);
    EXPECT_EQ(passed[0].lParam, 5); // as the subclass handed it on

    // Putting the old procedure back answers the subclass. The WM_USER after it is recorded, while
    // the one before was swallowed.
    EXPECT_EQ(SetWindowProc(edit, g_replaced), &SubclassProc);
    SendMessage(edit, WM_USER, 0, 0);
    EXPECT_EQ(CountSeen(edit, WM_USER), 1);
}

} // namespace

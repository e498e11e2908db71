// Modal dialogs from templates built in memory, and their loop.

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
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace plat;
using testsupport::ButtonEvent;
using testsupport::KeyEvent;
using wintest::Build;
using wintest::IsMouse;
using wintest::PutU16;
using wintest::Template;

// Runs modal dialogs from template bytes and checks the window made, the value returned, the
// owner's state and the handling of Enter and Escape. DialogBoxIndirect returns only when the
// dialog is over, so a test sets g_do beforehand, the window procedures act on it while the loop
// runs, and the test reads what they left in g_log. SetUp clears both globals and makes the owner
// window. A dialog is ended from its own procedure, from a child, or from the owner's idle
// message, and the value returned tells which of these happened.
constexpr int kUsageReturn = 40;
constexpr int kUsageEscape = 41;
// What the owner ends a dialog with when the test's own ending never came.
constexpr std::intptr_t kGaveUp = -99;

// InitDialog ends the dialog before its loop has anything to do, Idle ends it from the owner's
// first WM_ENTERIDLE, and Never leaves the ending to a key, a command or a posted quit.
enum class EndAt { InitDialog, Idle, Never };

// What the dialog procedure and the owner do, set by each test.
struct Behaviour {
    EndAt endAt = EndAt::InitDialog;
    std::intptr_t result = 5;
    bool postQuit = false;
    bool makeChild = false; // a child that takes the focus on activation
    LRESULT dlgCode = 0; // answer to WM_GETDLGCODE
    std::vector<HostEvent> inject; // host events injected from WM_INITDIALOG
};

// Filled while the dialog runs and read afterwards, when the dialog and child handles no longer
// name live windows and serve only for comparison.
struct Log {
    std::vector<UINT> dialogMessages;
    HWND dialog = nullptr;
    HWND child = nullptr;
    HWND owner = nullptr;
    LPARAM initParam = 0;
    Rect client;
    Point origin;
    std::string title;
    bool wasDialog = false;
    // Starts true, so the expected false proves that the call in WM_INITDIALOG was made.
    bool foreignHandled = true;
    std::vector<std::pair<WPARAM, LPARAM>> idle;
    // Overwritten at each idle message, so it holds the state seen at the last one.
    bool ownerEnabledWhileIdle = true;
    int ownerMouse = 0;
    std::vector<WPARAM> commands;
    std::vector<std::pair<HWND, WPARAM>> keys;
};

// Global because a window procedure is a plain function with no way to reach the test object.
Behaviour g_do;
Log g_log;

// Answers 1 for a message it has handled and 0 to leave it to the default handling; for
// WM_GETDLGCODE the answer is the code itself. A command ends the dialog with 100 plus its id and
// a raw key with 200, so the result shows which way a key went.
LRESULT TestDialogProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // Logged before the switch, so an empty list means the procedure was never called.
    g_log.dialogMessages.push_back(msg);
    switch (msg) {
    case WM_INITDIALOG: {
        g_log.dialog = h;
        g_log.initParam = l;
        g_log.owner = GetOwner(h);
        GetClientRect(h, &g_log.client);
        ClientToScreen(h, &g_log.origin);
        g_log.title = GetWindowText(h);
        g_log.wasDialog = IsDialog(h) && IsDialogRunning(h);
        // A key meant for another window is not the dialog's to handle.
        Msg foreign{GetOwner(h), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
        g_log.foreignHandled = IsDialogMessage(h, &foreign);
        // Made before the dialog is activated, because the WM_ACTIVATE case moves the focus only
        // when the child already exists.
        if (g_do.makeChild)
            g_log.child = CreateWindow("KeyChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, h);
        if (g_do.postQuit)
            PostQuitMessage(3);
        // This is the last chance to queue input: after this message the modal loop has control
        // until the dialog ends.
        for (const HostEvent& e : g_do.inject)
            InjectHostEvent(e);
        if (g_do.endAt == EndAt::InitDialog)
            EndDialog(h, g_do.result);
        return 1;
    }
    case WM_ACTIVATE:
        // WA_INACTIVE means the dialog is losing activation, when the focus must not be pulled
        // back to the child.
        if (g_log.child && LoWord(w) != WA_INACTIVE) {
            SetFocus(g_log.child);
            return 1;
        }
        return 0;
    case WM_GETDLGCODE:
        return g_do.dlgCode;
    case WM_COMMAND:
        g_log.commands.push_back(w);
        EndDialog(h, 100 + static_cast<std::intptr_t>(w));
        return 1;
    case WM_KEYDOWN:
        // A key press gets here only when the loop dispatched it instead of turning it into a
        // command.
        g_log.keys.emplace_back(h, w);
        EndDialog(h, 200);
        return 1;
    default:
        return 0;
    }
}

// Gives the same WM_GETDLGCODE answer as the dialog, so a test sets one value whichever window has
// the focus. It logs its own handle, which tells its keys from the dialog's.
LRESULT KeyChildProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_GETDLGCODE)
        return g_do.dlgCode;
    if (msg == WM_KEYDOWN) {
        g_log.keys.emplace_back(h, w);
        // EndDialog takes the dialog, which is this child's parent.
        EndDialog(GetParent(h), 200);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

// WM_ENTERIDLE carries the reason in w and the dialog's handle in l. The owner uses that handle to
// end the dialog from outside its procedure.
LRESULT OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_ENTERIDLE) {
        g_log.idle.emplace_back(w, l);
        g_log.ownerEnabledWhileIdle = IsWindowEnabled(h);
        HWND dialog = reinterpret_cast<HWND>(l);
        // Unless the test ends at idle, the 401st idle message ends the dialog with kGaveUp, so a
        // missing ending fails the test instead of hanging it.
        if (g_do.endAt == EndAt::Idle)
            EndDialog(dialog, g_do.result);
        else if (g_log.idle.size() > 400)
            EndDialog(dialog, kGaveUp);
    }
    if (IsMouse(msg))
        ++g_log.ownerMouse;
    return DefWindowProc(h, msg, w, l);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWindowsForTest();
        g_do = Behaviour{};
        g_log = Log{};
        // The metrics are set before any window is made, because they decide where a client area
        // lies. The owner at (27, 17) with a frame of 3 and a caption of 20 gets its client area
        // at 27 + 3 = 30 and 17 + 3 + 20 = 40.
        SetSystemMetricForTest(SM_CYCAPTION, 20);
        SetSystemMetricForTest(SM_CXDLGFRAME, 3);
        SetSystemMetricForTest(SM_CYDLGFRAME, 3);
        WindowClass owner;
        owner.name = "Owner";
        owner.proc = OwnerProc;
        ASSERT_TRUE(RegisterClass(owner));
        WindowClass child;
        child.name = "KeyChild";
        child.proc = KeyChildProc;
        ASSERT_TRUE(RegisterClass(child));
        // The owner's client area starts at (30, 40).
        m_owner = CreateWindow("Owner", "Owner", WS_CAPTION | WS_VISIBLE, 27, 17, 806, 626, nullptr);
        ASSERT_NE(m_owner, nullptr);
        Point o{0, 0};
        ClientToScreen(m_owner, &o);
        ASSERT_EQ(o.x, 30);
        ASSERT_EQ(o.y, 40);
        Msg m;
        // Empties the queue, so messages from making the owner do not mix with those of the
        // dialog; the quit test also relies on finding nothing but its own message.
        while (PeekMessage(&m, true))
            DispatchMessage(&m);
    }

    void TearDown() override
    {
        ResetWindowsForTest();
        SetClockSourceForTest({});
    }

    // The bytes are a local, which is enough because the call does not return before the dialog
    // has ended.
    std::intptr_t Run(const Template& t, LPARAM param = 0)
    {
        std::vector<unsigned char> bytes = Build(t);
        return DialogBoxIndirect(bytes.data(), bytes.size(), m_owner, TestDialogProc, param);
    }

    testsupport::ConfigDirFixture m_config; // the single-instance socket goes here
    HWND m_owner = nullptr;
};

// ---- the window it makes --------------------------------------------------

struct GeometryCase {
    const char* name;
    std::uint32_t style;
    Point origin; // client origin on the screen
};

class DialogGeometryTest : public DialogTest, public ::testing::WithParamInterface<GeometryCase> { };

// The handle is checked after the run as well: by then the window must be gone and no longer count
// as a dialog.
TEST_P(DialogGeometryTest, ClientSizeFromDialogUnitsAtItsPlace)
{
    const GeometryCase& c = GetParam();
    Template t;
    t.style = c.style;
    // Nothing sets g_do here, so the dialog ends from WM_INITDIALOG with the default result of 5.
    EXPECT_EQ(Run(t, 0x5A5A), 5);
    ASSERT_NE(g_log.dialog, nullptr);
    // A dialog unit is a quarter of the 8-pixel base width and an eighth of the 16-pixel base
    // height, so 100 by 50 units become 200 by 100 pixels.
    EXPECT_EQ(g_log.client.Width(), 100 * 8 / 4);
    EXPECT_EQ(g_log.client.Height(), 50 * 16 / 8);
    EXPECT_EQ(g_log.origin.x, c.origin.x);
    EXPECT_EQ(g_log.origin.y, c.origin.y);
    EXPECT_EQ(g_log.title, "Caf\xE9!");
    EXPECT_EQ(g_log.owner, m_owner);
    EXPECT_EQ(g_log.initParam, 0x5A5A);
    EXPECT_TRUE(g_log.wasDialog);
    EXPECT_FALSE(g_log.foreignHandled);
    EXPECT_FALSE(IsWindow(g_log.dialog));
    EXPECT_FALSE(IsDialog(g_log.dialog));
}

// The template's position is that of the client area: with or without a caption it is (20, 40).
// Without DS_ABSALIGN it counts from the owner's client origin, giving (50, 80).
INSTANTIATE_TEST_SUITE_P(Dialog, DialogGeometryTest,
    ::testing::Values(GeometryCase{"AbsAlign_ScreenPosition", WS_POPUP | WS_CAPTION | DS_ABSALIGN, {20, 40}},
        GeometryCase{"AbsAlignNoCaption_ScreenPosition", WS_POPUP | DS_ABSALIGN, {20, 40}},
        GeometryCase{"NoAbsAlign_FromOwnerClientArea", WS_POPUP | WS_CAPTION, {30 + 20, 40 + 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the modal loop -------------------------------------------------------

struct ResultCase {
    const char* name;
    EndAt endAt;
    std::intptr_t result;
};

class DialogResultTest : public DialogTest, public ::testing::WithParamInterface<ResultCase> { };

TEST_P(DialogResultTest, EndDialogValueIsTheAnswer)
{
    const ResultCase& c = GetParam();
    g_do.endAt = c.endAt;
    g_do.result = c.result;
    EXPECT_EQ(Run(Template{}), c.result);
    EXPECT_EQ(std::count(g_log.dialogMessages.begin(), g_log.dialogMessages.end(), WM_INITDIALOG), 1);
    EXPECT_FALSE(IsWindow(g_log.dialog));
}

// Zero is a normal result, distinct from the -1 of a failed call. 40002 does not fit a signed
// 16-bit value and -5 needs its sign, so both show that the value comes back whole.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogResultTest,
    ::testing::Values(ResultCase{"FromInitDialog_Zero", EndAt::InitDialog, 0},
        ResultCase{"FromInitDialog_Value", EndAt::InitDialog, 40002},
        ResultCase{"FromIdle_Value", EndAt::Idle, 3}, ResultCase{"FromIdle_Negative", EndAt::Idle, -5}),
    [](const auto& info) { return std::string(info.param.name); });

class DialogOwnerTest : public DialogTest, public ::testing::WithParamInterface<bool> { };

// The owner is disabled while the dialog runs (so clicks on it go nowhere),
// is told of idle time, and afterwards is as enabled as it was before.
TEST_P(DialogOwnerTest, DisabledWhileRunningIdleToldRestoredAfter)
{
    const bool enabledBefore = GetParam();
    EnableWindow(m_owner, enabledBefore);
    g_do.endAt = EndAt::Idle;
    g_do.result = 9;
    g_do.inject = {ButtonEvent(MouseButton::Left, true, 700, 500, 0)}; // over the owner, away from the dialog
    EXPECT_EQ(Run(Template{}), 9);

    ASSERT_FALSE(g_log.idle.empty());
    EXPECT_EQ(g_log.idle[0].first, MSGF_DIALOGBOX);
    EXPECT_EQ(g_log.idle[0].second, reinterpret_cast<LPARAM>(g_log.dialog));
    EXPECT_FALSE(g_log.ownerEnabledWhileIdle);
    EXPECT_EQ(g_log.ownerMouse, 0);
    // Compared with the state before the call: an owner that was already disabled must not come
    // back enabled.
    EXPECT_EQ(IsWindowEnabled(m_owner), enabledBefore);
    EXPECT_FALSE(IsWindow(g_log.dialog));
    EXPECT_EQ(GetActiveWindow(), m_owner);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogOwnerTest, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "OwnerEnabled" : "OwnerDisabled"); });

// The dialog's loop takes WM_QUIT off the queue, so it has to post it again or the outer loop
// would never learn of it.
TEST_F(DialogTest, PostedQuit_EndsDialogAndIsPostedAgain)
{
    g_do.endAt = EndAt::Never;
    g_do.postQuit = true;
    // The value returned on a quit is left open; it must only not be the owner's giving up.
    EXPECT_NE(Run(Template{}), kGaveUp);
    ASSERT_NE(g_log.dialog, nullptr);
    EXPECT_FALSE(IsWindow(g_log.dialog));
    EXPECT_TRUE(IsWindowEnabled(m_owner));

    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // The quit is posted again once, not twice.
    EXPECT_FALSE(PeekMessage(&m, true));
}

// ---- unusable templates ---------------------------------------------------

struct BadCase {
    const char* name;
    std::vector<unsigned char> bytes;
};

// Keep must not exceed the built size, since resize would then pad with zeros instead of cutting.
std::vector<unsigned char> Truncated(std::size_t keep)
{
    std::vector<unsigned char> b = Build(Template{});
    b.resize(keep);
    return b;
}

// Cuts near the end without knowing the title's length; n must not exceed the built size, or the
// subtraction would wrap.
std::vector<unsigned char> DropFromEnd(std::size_t n)
{
    std::vector<unsigned char> b = Build(Template{});
    b.resize(b.size() - n);
    return b;
}

// The header (18 bytes) followed by the given words and nothing else.
std::vector<unsigned char> HeaderThen(std::initializer_list<unsigned> words)
{
    std::vector<unsigned char> b = Truncated(18);
    for (unsigned w : words)
        PutU16(b, w);
    return b;
}

std::vector<unsigned char> WithSize(int cx, int cy)
{
    Template t;
    t.cx = cx;
    t.cy = cy;
    return Build(t);
}

class DialogBadTemplateTest : public DialogTest, public ::testing::WithParamInterface<BadCase> { };

// A refused template must leave no trace: the procedure is not called, no window is left, and the
// owner stays enabled and active.
TEST_P(DialogBadTemplateTest, AnswersMinusOneWithoutAWindow)
{
    const BadCase& c = GetParam();
    EXPECT_EQ(DialogBoxIndirect(c.bytes.data(), c.bytes.size(), m_owner, TestDialogProc, 0), -1);
    EXPECT_TRUE(g_log.dialogMessages.empty());
    EXPECT_TRUE(GetOwnedWindows(m_owner).empty());
    EXPECT_EQ(GetTopWindow(nullptr), m_owner);
    EXPECT_EQ(GetNextWindow(m_owner), nullptr);
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    EXPECT_EQ(GetActiveWindow(), m_owner);
}

// The cuts follow the layout: 18 header bytes, a menu word up to 20, a class word up to 22, then
// the title. 25 bytes thus hold one title character and half of the next. 0xFFFF announces an
// ordinal in the following word, which is absent in both ordinal cases. The last two are complete
// but have a negative size.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogBadTemplateTest,
    ::testing::Values(BadCase{"Empty", {}}, BadCase{"OneByte", Truncated(1)},
        BadCase{"StyleOnly", Truncated(4)}, BadCase{"NoItemCount", Truncated(8)},
        BadCase{"HalfOfCy", Truncated(17)}, BadCase{"HeaderOnly", Truncated(18)},
        BadCase{"MenuOnly", Truncated(20)}, BadCase{"NoTitle", Truncated(22)},
        BadCase{"TitleHalfCharacter", Truncated(25)}, BadCase{"TitleUnterminated", DropFromEnd(2)},
        BadCase{"TerminatorHalf", DropFromEnd(1)}, BadCase{"MenuOrdinalCutOff", HeaderThen({0xFFFF})},
        BadCase{"ClassOrdinalCutOff", HeaderThen({0, 0xFFFF})}, BadCase{"NegativeWidth", WithSize(-1, 50)},
        BadCase{"NegativeHeight", WithSize(100, -8)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, NullTemplate_AnswersMinusOne)
{
    // The size is not zero, so the null pointer alone has to cause the refusal.
    EXPECT_EQ(DialogBoxIndirect(nullptr, 64, m_owner, TestDialogProc, 0), -1);
    EXPECT_TRUE(g_log.dialogMessages.empty());
}

// ---- keys in the dialog ---------------------------------------------------

enum class KeyTarget { None, Dialog, Child };

// The key target and vk describe the raw key press expected in the log; vk is not looked at when
// the target is None.
struct KeyCase {
    const char* name;
    int usage;
    bool makeChild;
    LRESULT dlgCode;
    std::intptr_t result;
    std::vector<WPARAM> commands;
    KeyTarget keyTarget;
    WPARAM vk;
};

class DialogKeyTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(DialogKeyTest, EnterAndEscapeBecomeCommandsUnlessAllKeysWanted)
{
    const KeyCase& c = GetParam();
    // Only the key can end the dialog properly, so a lost key shows up as kGaveUp.
    g_do.endAt = EndAt::Never;
    g_do.makeChild = c.makeChild;
    g_do.dlgCode = c.dlgCode;
    g_do.inject = {KeyEvent(c.usage, true)};
    Template t;
    t.style |= WS_VISIBLE; // shown, so it is active and has the focus
    EXPECT_EQ(Run(t), c.result);
    EXPECT_EQ(g_log.commands, c.commands);
    if (c.keyTarget == KeyTarget::None) {
        EXPECT_TRUE(g_log.keys.empty());
    } else {
        ASSERT_EQ(g_log.keys.size(), 1u);
        EXPECT_EQ(g_log.keys[0].first, c.keyTarget == KeyTarget::Child ? g_log.child : g_log.dialog);
        EXPECT_EQ(g_log.keys[0].second, c.vk);
    }
}

// DLGC_WANTALLKEYS lets the key through to the focused window, dialog or child, and the result is
// 200. DLGC_WANTCHARS is not enough for that: Enter in such a child still becomes IDOK.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogKeyTest,
    ::testing::Values(KeyCase{"Enter_Ok", kUsageReturn, false, 0, 100 + IDOK, {IDOK}, KeyTarget::None, 0},
        KeyCase{"Escape_Cancel", kUsageEscape, false, 0, 100 + IDCANCEL, {IDCANCEL}, KeyTarget::None, 0},
        KeyCase{"EnterAllKeys_Dispatched", kUsageReturn, false, DLGC_WANTALLKEYS, 200, {}, KeyTarget::Dialog,
            VK_RETURN},
        KeyCase{"EscapeAllKeys_Dispatched", kUsageEscape, false, DLGC_WANTALLKEYS, 200, {}, KeyTarget::Dialog,
            VK_ESCAPE},
        KeyCase{"EnterInChild_Ok", kUsageReturn, true, 0, 100 + IDOK, {IDOK}, KeyTarget::None, 0},
        KeyCase{"EnterInChildWantingChars_Ok", kUsageReturn, true, DLGC_WANTCHARS, 100 + IDOK, {IDOK},
            KeyTarget::None, 0},
        KeyCase{"EscapeInChildAllKeys_ChildGetsIt", kUsageEscape, true, DLGC_WANTALLKEYS, 200, {},
            KeyTarget::Child, VK_ESCAPE}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

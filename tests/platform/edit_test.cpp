/*
 * Drives the built-in Edit window class with injected host events and direct messages, then checks
 * its text, selection, clipboard results, painted pixels and the WM_COMMAND notices its parent
 * receives. Each test starts with a fresh parent and a child edit that holds "start". Input enters
 * through InjectHostEvent, and the helpers then empty the message queue with Pump so that a check
 * sees the finished result. Notices collect in the global g_commands, which is cleared before and
 * after each test so that counts do not carry over.
 */
#include "platform/edit.h"

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "tests/support/host_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;
namespace usage = testsupport::usage;
using testsupport::ButtonEvent;
using testsupport::KeyEvent;
using testsupport::TextEvent;

namespace {

// What the parent heard: WM_COMMAND's wParam.
std::vector<WPARAM> g_commands;

// Records the notice first and still passes it on, so default handling of WM_COMMAND is unchanged.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        g_commands.push_back(wParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class EditWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWindowsForTest();
        g_commands.clear();
        WindowClass wc;
        wc.name = "EditParent";
        wc.proc = ParentProc;
        ASSERT_TRUE(RegisterClass(wc));
        m_main = CreateWindow("EditParent", "Main", WS_VISIBLE, 0, 0, 800, 600, nullptr);
        ASSERT_NE(m_main, nullptr);
        m_edit = CreateWindow("Edit", "start", WS_CHILD | WS_VISIBLE, 100, 200, 160, 20, m_main);
        ASSERT_NE(m_edit, nullptr);
        SetDlgCtrlID(m_edit, 42);
        Pump();
    }
    void TearDown() override
    {
        ResetWindowsForTest();
        g_commands.clear();
    }
    static void Pump()
    {
        Msg m;
        while (PeekMessage(&m, true))
            DispatchMessage(&m);
    }
    static void Inject(const HostEvent& e)
    {
        InjectHostEvent(e);
        Pump();
    }
    static void Key(int usage)
    {
        Inject(KeyEvent(usage, true));
        Inject(KeyEvent(usage, false));
    }
    // The modifier stays down across the whole press and release of the second key; letting it go
    // earlier would turn Ctrl+A into a plain A.
    static void Chord(int modifier, int usage)
    {
        Inject(KeyEvent(modifier, true));
        Key(usage);
        Inject(KeyEvent(modifier, false));
    }
    static void Type(const char* text) { Inject(TextEvent(text)); }
    std::string Text() const { return GetWindowText(m_edit); }
    std::pair<std::uint32_t, std::uint32_t> Selection() const
    {
        std::uint32_t from = 0, to = 0;
        SendMessage(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // A notice carries the control id in the low word and the code in the high word. With id 42
    // (0x2A), a code of 0x300 is counted as 0x0300002A.
    int Count(WPARAM code) const
    {
        int n = 0;
        for (WPARAM w : g_commands)
            n += w == (42 | (code << 16)) ? 1 : 0;
        return n;
    }

    HWND m_main = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(EditWindowTest, AClickFocusesTypingEditsAndTheParentHears)
{
    // The edit starts at (100, 200), so this click lands at local (150, 10), right of all five
    // characters, and the caret goes to index 5.
    Inject(ButtonEvent(MouseButton::Left, true, 250, 210, 1000));
    Inject(ButtonEvent(MouseButton::Left, false, 250, 210, 1010));
    EXPECT_EQ(GetFocus(), m_edit);
    EXPECT_EQ(Count(EN_SETFOCUS), 1);
    EXPECT_EQ(Selection(), std::make_pair(5u, 5u)) << "the caret after the last character";
    Type("ed");
    Key(usage::kBackspace);
    EXPECT_EQ(Text(), "starte");
    // Two typed characters and one Backspace each change the text once: 2 + 1 = 3.
    EXPECT_EQ(Count(EN_CHANGE), 3);
    Key(usage::kHome);
    Chord(usage::kLeftShift, usage::kLeft); // nothing left of the start
    Type("Re");
    EXPECT_EQ(Text(), "Restarte");
    SetFocus(m_main);
    EXPECT_EQ(Count(EN_KILLFOCUS), 1);
}

TEST_F(EditWindowTest, SelectionClipboardAndTheLimit)
{
    SetFocus(m_edit);
    Chord(usage::kLeftControl, usage::kA);
    EXPECT_EQ(Selection(), std::make_pair(0u, 5u));
    Chord(usage::kLeftControl, usage::kC);
    EXPECT_EQ(GetClipboardText().value_or(""), "start");
    SendMessage(m_edit, EM_LIMITTEXT, 7, 0);
    SendMessage(m_edit, EM_SETSEL, 0, 1); // "s" selected
    // Replacing "s" leaves four characters, and three new ones bring the text to exactly the limit
    // of 7.
    Type("XYZ");
    EXPECT_EQ(Text(), "XYZtart") << "the selection replaced";
    Type("Q");
    EXPECT_EQ(Text(), "XYZtart") << "no room past the limit";
    // An end of -1 reaches to the end of the text, so "tart" is replaced. "XYZ" stays, which
    // leaves room for 7 - 3 = 4 characters of the copied "start".
    SendMessage(m_edit, EM_SETSEL, 3, -1);
    Chord(usage::kLeftControl, usage::kV);
    EXPECT_EQ(Text(), "XYZstar") << "pasted, cut to the limit";
}

TEST_F(EditWindowTest, ReadOnlyKeepsItsTextButCopies)
{
    SendMessage(m_edit, EM_SETREADONLY, 1, 0);
    SetFocus(m_edit);
    Type("zz");
    Key(usage::kBackspace);
    SendMessage(m_edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "start");
    SendMessage(m_edit, EM_SETSEL, 0, 2);
    SendMessage(m_edit, WM_COPY, 0, 0);
    EXPECT_EQ(GetClipboardText().value_or(""), "st");
}

TEST_F(EditWindowTest, EnterAndEscapeGoToTheParentAsCommands)
{
    SetFocus(m_edit);
    // Gaining the focus sent a notice of its own; it must go before the whole list is compared.
    g_commands.clear();
    Key(usage::kEnter);
    Key(usage::kEscape);
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{static_cast<WPARAM>(IDOK), static_cast<WPARAM>(IDCANCEL)}));
    EXPECT_EQ(Text(), "start");
}

TEST_F(EditWindowTest, PaintsItsTextInTheSystemColours)
{
    UpdateWindow(m_edit);
    // System colours: black text on white.
    EXPECT_EQ(WindowPixelForTest(m_edit, 159, 19), 0x7FFF);
    bool ink = false;
    // Any one black pixel near the top left will do, so the test does not depend on the exact
    // shape of the glyphs.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 16; ++y)
            ink = ink || WindowPixelForTest(m_edit, x, y) == 0;
    EXPECT_TRUE(ink);
    Rect format;
    SendMessage(m_edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_GT(format.Height(), 10);
    EXPECT_LE(format.Height(), 20);
}

} // namespace

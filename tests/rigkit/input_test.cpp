/*
 * Checks how host events become the input state that a frame reads: buttons, mouse position, keys
 * and the cursor. Events are queued first, RKInput::Update then latches them into the g_RK
 * globals, and a further Update without news clears what lasts one frame. The last press is
 * written earlier, as its message arrives. Cursors take a path of their own: RKSetCursor keeps the
 * strongest request, and a call with RKC_APPLY carries it out and may take or give back the mouse
 * capture.
 */
#include "platform/dialog.h"
#include "platform/keys.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "tests/rigkit/menu_fixture.h"

#include <gtest/gtest.h>

using namespace plat;
using testsupport::MenuTest;

namespace {

// Key codes as the host reports them. They differ from the codes latched in g_RKKeyCode, where the
// second one arrives as 'B'.
constexpr int kUsageA = 4;
constexpr int kUsageB = 5;
constexpr int kUsageEnter = 40;

class InputTest : public MenuTest {
protected:
    void SetUp() override { MenuTest::SetUp(); }
    // Far enough apart that two clicks never make a double-click.
    void Later() { m_clock += 2000; }
};

TEST_F(InputTest, Buttons_LatchTheirFrameStates)
{
    // Both events arrive before the one Update, so the press is still reported although the button
    // is already up again, which is why RKMB_DOWN is absent.
    Click(100, 100);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], RKMB_PRESSED) << "down and up in one frame";
    EXPECT_TRUE(g_RKMouseClicked);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], 0u);
    EXPECT_FALSE(g_RKMouseClicked);

    Later();
    Click(100, 100);
    RKInput::Update();
    // A short gap and one pixel of movement still count as a double-click. That press carries
    // RKMB_DOUBLE in place of RKMB_PRESSED.
    m_clock += 100;
    Press(101, 100);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], RKMB_DOWN | RKMB_DOUBLE) << "double-click";
    Release(101, 100);
    RKInput::Update();

    Later();
    Press(100, 100);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], RKMB_DOWN | RKMB_PRESSED);
    // RKMB_PRESSED lasts for one frame; from the second on RKMB_HELD takes its place until the
    // release.
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], RKMB_DOWN | RKMB_HELD);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], RKMB_DOWN | RKMB_HELD);
    Release(100, 100);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseButtons[0], 0u);
}

TEST_F(InputTest, MousePosition_IsThePixelOfTheBufferUnderIt)
{
    // The view origin is added to the window point: 100 + 30 = 130 and 50 + 20 = 70.
    m_buffer->SetViewOrigin(30, 20);
    Move(100, 50);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseBuffer, m_buffer.get());
    EXPECT_EQ(g_RKMouseX, 130);
    EXPECT_EQ(g_RKMouseY, 70);

    // No Update comes between this press and the checks on it; x is 10 + 30 = 40.
    Press(10, 10);
    EXPECT_EQ(g_RKLastPress.buffer, m_buffer.get()) << "written as the message comes";
    EXPECT_EQ(g_RKLastPress.x, 40);
    // Both the mouse position and the last press must let go of the buffer, or they would keep a
    // pointer that may outlive it. Their points then no longer include the view origin.
    RKInput::ForgetBuffer(m_buffer.get());
    RKInput::Update();
    EXPECT_EQ(g_RKMouseBuffer, nullptr);
    Point screen{10, 10};
    ClientToScreen(m_main, &screen);
    EXPECT_EQ(g_RKMouseX, screen.x) << "a forgotten buffer leaves screen points";
    EXPECT_EQ(g_RKLastPress.buffer, nullptr);
    EXPECT_EQ(g_RKLastPress.y, screen.y);
}

TEST_F(InputTest, MoveOverAWindowWithoutBuffer_GivesMainWindowPointAndNoBuffer)
{
    HWND child = RKWindow::CreateChild("Child", nullptr, 0, 200, 100, 300, 200);
    ASSERT_NE(child, nullptr);
    Pump();
    // The point lies 50, 50 inside the child, but without a buffer there it is reported in the
    // main window's coordinates.
    Move(250, 150);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseBuffer, nullptr);
    EXPECT_EQ(g_RKMouseX, 250);
    EXPECT_EQ(g_RKMouseY, 150);
    RKWindow::Destroy(child);
}

TEST_F(InputTest, WhileTheMainWindowHoldsTheMouse_MovesBelongToTheChildUnderThem)
{
    HWND child = RKWindow::CreateChild("Child", nullptr, 0, 200, 100, 300, 200);
    ASSERT_NE(child, nullptr);
    RKWinBuffer childBuffer(300, 200, 16, false);
    childBuffer.SetWindow(child);
    Pump();
    Point origin{0, 0};
    ClientToScreen(child, &origin);
    Point mainOrigin{0, 0};
    ClientToScreen(m_main, &mainOrigin);
    // The child's client corner is measured from screen points instead of taken from the 200, 100
    // of its creation, so the test holds even if a frame surrounds the client area.
    const int cx = origin.x - mainOrigin.x;
    const int cy = origin.y - mainOrigin.y;

    // Applying a cursor makes the main window capture the mouse. Move messages then go to that
    // window, and the child's buffer has to be found from the point.
    ASSERT_EQ(RKSetCursor(RKC_ARROW, RKC_APPLY), 2);
    ASSERT_EQ(GetCapture(), m_main);
    Move(cx + 10, cy + 20);
    RKInput::Update();
    EXPECT_EQ(g_RKMouseBuffer, &childBuffer);
    EXPECT_EQ(g_RKMouseX, 10);
    EXPECT_EQ(g_RKMouseY, 20);
    // Answers the child over the child, the parent over its own bare area and null outside the
    // parent.
    EXPECT_EQ(ChildWindowFromPoint(m_main, Point{cx + 10, cy + 20}), child);
    EXPECT_EQ(ChildWindowFromPoint(m_main, Point{5, 5}), m_main);
    EXPECT_EQ(ChildWindowFromPoint(m_main, Point{-1, 5}), nullptr);
    // Gives the capture back and detaches the local buffer before the child window goes away.
    RKSetCursor(RKC_DEFAULT, RKC_APPLY);
    childBuffer.SetWindow(nullptr);
    RKWindow::Destroy(child);
}

TEST_F(InputTest, TwoKeysInAFrame_LatchOnlyTheLastAndItsCharacter)
{
    Inject(testsupport::KeyEvent(kUsageA, true));
    Inject(testsupport::TextEvent("a"));
    Inject(testsupport::KeyEvent(kUsageA, false));
    Inject(testsupport::KeyEvent(kUsageB, true));
    Inject(testsupport::TextEvent("b"));
    Inject(testsupport::KeyEvent(kUsageB, false));
    // There is one latch for the key and one for its character, so the A typed earlier in the
    // frame is lost.
    RKInput::Update();
    EXPECT_EQ(g_RKKeyCode, 'B');
    EXPECT_EQ(g_RKKeyChar, 'b');
    RKInput::Update();
    EXPECT_EQ(g_RKKeyCode, 0);
    EXPECT_EQ(g_RKKeyChar, 0);

    Inject(testsupport::KeyEvent(225, true)); // left Shift
    Inject(testsupport::KeyEvent(kUsageA, true));
    RKInput::Update();
    EXPECT_EQ(g_RKKeyFlags & RKKF_SHIFT, RKKF_SHIFT);
    Inject(testsupport::KeyEvent(kUsageA, false));
    Inject(testsupport::KeyEvent(225, false));

    Inject(testsupport::KeyEvent(kUsageB, true));
    // The reset comes after the key event and before Update, so it must discard input that is
    // waiting and not yet latched.
    RKInput::Reset();
    RKInput::Update();
    EXPECT_EQ(g_RKKeyCode, 0) << "a reset drops what was typed";
}

// A typed Enter in a running dialog reaches the frame's latch, and the
// dialog's own procedure ends on it.
int g_enterTicks = 0;
LRESULT EndOnEnter(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RKM_DIALOG_IDLE) {
        // Types the key once, from inside the dialog's own loop. The test for VK_RETURN succeeds
        // on an idle message that follows the latching.
        if (++g_enterTicks == 1) {
            InjectHostEvent(testsupport::KeyEvent(kUsageEnter, true));
            InjectHostEvent(testsupport::KeyEvent(kUsageEnter, false));
        }
        if (g_RKKeyCode == VK_RETURN) {
            EndDialog(dlg, 44);
            return 1;
        }
        // Bounds the wait: if the key never arrives the dialog ends with 0, and the test fails
        // against 44 instead of hanging.
        if (g_enterTicks > 50) {
            EndDialog(dlg, 0);
            return 1;
        }
    }
    return RKWindow::DefaultDialogProc(dlg, msg, wParam, lParam);
}

TEST_F(InputTest, EnterInARunningDialog_IsLatchedAsKey13)
{
    RKInterface iface;
    auto buffer = std::make_unique<RKWinBuffer>(320, 200, 16, false);
    iface.m_buffer = buffer.get();
    // The counter is global and the key is typed only on tick 1, so it has to start from 0.
    g_enterTicks = 0;
    EXPECT_EQ(RKWindow::RunDialog(&iface, EndOnEnter, 0, RK_CENTRE, RK_CENTRE), 44);
    EXPECT_EQ(g_RKKeyCode, 13);
    EXPECT_EQ(g_RKKeyChar, 13);
}

TEST_F(InputTest, CursorRequests_TheHighestPriorityWins)
{
    // 2 means the request was taken and 1 that a stronger one stands: priority 100 loses to 200.
    EXPECT_EQ(RKSetCursor(9, 200), 2);
    EXPECT_EQ(RKSetCursor(7, 100), 1);
    EXPECT_EQ(g_RKCursorRequest.id, 9);
    // The program has no cursor of its own numbered 9: nothing is shown.
    EXPECT_EQ(RKSetCursor(RKC_PENDING, RKC_APPLY), 0);
    EXPECT_EQ(g_RKCursorId, 9);
    EXPECT_EQ(RKSetCursor(RKC_PENDING, RKC_APPLY), 2) << "applied already: the request ends";

    EXPECT_EQ(RKSetCursor(RKC_WAIT, 5), 2);
    EXPECT_EQ(RKSetCursor(RKC_ARROW, 5), 2) << "the last of equals";
    EXPECT_EQ(RKSetCursor(RKC_PENDING, RKC_APPLY), 2);
    EXPECT_EQ(GetCursor(), IDC_ARROW);
    EXPECT_EQ(GetCapture(), m_main) << "a cursor of its own holds the mouse";
    EXPECT_EQ(RKSetCursor(RKC_QUERY, RKC_APPLY), RKC_ARROW);

    EXPECT_EQ(RKSetCursor(RKC_DEFAULT, RKC_APPLY), 2);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(RKSetCursor(RKC_QUERY, RKC_APPLY), RKC_QUERY);
    // Applying also clears the old priority; otherwise 1 would lose to the 5 requested above.
    EXPECT_EQ(RKSetCursor(RKC_WAIT, 1), 2) << "after applying, any request is heard";
    EXPECT_EQ(RKSetCursor(RKC_PENDING, RKC_APPLY), 2);
    EXPECT_EQ(GetCursor(), IDC_WAIT);
    EXPECT_EQ(RKShownCursor(), RKC_WAIT);
    RKSetCursor(RKC_DEFAULT, RKC_APPLY);
    EXPECT_EQ(RKShownCursor(), RKC_DEFAULT);
}

TEST_F(InputTest, CursorHandle_BecomesTheCustomCursor)
{
    // A null handle is refused with 0 whatever its priority.
    EXPECT_EQ(RKSetCursorHandle(0, 10), 0);
    EXPECT_EQ(RKSetCursorHandle(IDC_HAND, 10), 2);
    EXPECT_EQ(RKSetCursorHandle(IDC_IBEAM, 5), 1) << "outranked";
    EXPECT_EQ(RKSetCursor(RKC_PENDING, RKC_APPLY), 2);
    EXPECT_EQ(GetCursor(), IDC_HAND);
    EXPECT_EQ(g_RKCursorHandle, IDC_HAND);
    RKSetCursor(RKC_DEFAULT, RKC_APPLY);
}

TEST_F(InputTest, SetMousePos_ReportsAMoveThere)
{
    // RKSetMousePos takes screen coordinates, while the latch reports buffer pixels, so the client
    // point 300, 200 is converted first.
    Point screen{300, 200};
    ClientToScreen(m_main, &screen);
    EXPECT_TRUE(RKSetMousePos(screen.x, screen.y));
    RKInput::Update();
    EXPECT_EQ(g_RKMouseBuffer, m_buffer.get());
    EXPECT_EQ(g_RKMouseX, 300);
    EXPECT_EQ(g_RKMouseY, 200);
}

} // namespace

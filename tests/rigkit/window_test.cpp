/*
 * Checks how the window layer creates, places, scrolls, maximises and destroys windows, using the
 * emulated platform rather than a real screen. A test first sets the metrics it needs, then
 * creates a main window, then a child or buffer where the case calls for one, and finally sends
 * messages and reads back window and buffer state. The order matters because a child is refused
 * without a main window, and a buffer takes part in scrolling and size limits only while attached
 * through SetWindow. The layer keeps its main window, active dialog and show command in globals,
 * which the fixture resets around each test so that one case cannot leak into the next.
 */
#include "rigkit/window.h"

#include "platform/window.h"
#include "rigkit/winbuffer.h"
#include "tests/rigkit/window_fixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace plat;
using testsupport::RigkitWindowTest;

namespace {

// One row of the geometry table: style, metrics and requested position go in, and the outer
// rectangle comes out. The client size is not a field because the test body fixes it at 800 x 600.
struct ParentGeometryCase {
    const char* name;
    std::uint32_t style;
    int caption, frame, dialogFrame;
    int screenW, screenH;
    int x, y;
    Rect outer; // expected outer rectangle on the screen
};

class ParentGeometry : public RigkitWindowTest, public ::testing::WithParamInterface<ParentGeometryCase> { };

// With a centred request the outer rectangle is centred, not the client area. Caption 20 and
// dialog frame 3 make the window 800 + 6 by 600 + 6 + 20, so left is (1024 - 806) / 2 = 109 and
// top is (768 - 626) / 2 = 71. A given position names the client origin instead: 100, 50 puts the
// outer corner at 100 - 3 = 97 and 50 - 3 - 20 = 27.
TEST_P(ParentGeometry, OuterRectangleHoldsTheClientArea)
{
    const ParentGeometryCase& c = GetParam();
    // These override the 1024 x 768 screen from SetUp and must come before CreateParent, which
    // works out the rectangle while it creates the window.
    SetSystemMetricForTest(SM_CXSCREEN, c.screenW);
    SetSystemMetricForTest(SM_CYSCREEN, c.screenH);
    SetSystemMetricForTest(SM_CYCAPTION, c.caption);
    SetSystemMetricForTest(SM_CXFRAME, c.frame);
    SetSystemMetricForTest(SM_CYFRAME, c.frame);
    SetSystemMetricForTest(SM_CXDLGFRAME, c.dialogFrame);
    SetSystemMetricForTest(SM_CYDLGFRAME, c.dialogFrame);

    HWND main = RKWindow::CreateParent("Geometry", nullptr, c.style, c.x, c.y, 800, 600);
    ASSERT_NE(main, nullptr);
    Rect outer, client;
    GetWindowRect(main, &outer);
    GetClientRect(main, &client);
    EXPECT_EQ(outer.left, c.outer.left);
    EXPECT_EQ(outer.top, c.outer.top);
    EXPECT_EQ(outer.right, c.outer.right);
    EXPECT_EQ(outer.bottom, c.outer.bottom);
    // The client size must hold whatever the decorations add, so frames grow the window outwards
    // and never eat into the picture.
    EXPECT_EQ(client.Width(), 800);
    EXPECT_EQ(client.Height(), 600);
}

// 0x00CA0000 is the game's style (caption, system menu, minimise box: the
// caption brings the dialog frame); 0x00CF0000 adds the sizing frame.
INSTANTIATE_TEST_SUITE_P(Cases, ParentGeometry,
    ::testing::Values(ParentGeometryCase{"NoDecorations_Centred", 0x00CA0000, 0, 0, 0, 1024, 768, RK_CENTRE,
                          RK_CENTRE, {112, 84, 912, 684}},
        ParentGeometryCase{"CaptionAndDialogFrame_Centred", 0x00CA0000, 20, 4, 3, 1024, 768, RK_CENTRE,
            RK_CENTRE, {109, 71, 915, 697}},
        ParentGeometryCase{"SizingFrame_Centred", 0x00CF0000, 20, 4, 3, 1024, 768, RK_CENTRE, RK_CENTRE,
            {108, 70, 916, 698}},
        ParentGeometryCase{"OddScreen_HalvedTowardZero", 0x00CA0000, 20, 4, 3, 1025, 769, RK_CENTRE,
            RK_CENTRE, {109, 71, 915, 697}},
        ParentGeometryCase{"ScreenNarrowerThanWindow_NegativeLeft", 0x00CA0000, 0, 0, 0, 640, 480, RK_CENTRE,
            RK_CENTRE, {-80, -60, 720, 540}},
        ParentGeometryCase{"GivenPosition_MovedByDecorations", 0x00CA0000, 20, 4, 3, 1024, 768, 100, 50,
            {97, 27, 903, 653}}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal must also leave the first window registered as the main one, since later calls find
// their parent through that global.
TEST_F(RigkitWindowTest, CreateParent_SecondParent_IsRefused)
{
    HWND main = CreateMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(RKWindow::CreateParent("Again", nullptr, 0, 0, 0, 100, 100), nullptr);
    EXPECT_EQ(g_RKMainWindow, main);
}

TEST_F(RigkitWindowTest, CreateParent_ZeroSizeAndEmptyStyle_TakeScreenAndDefaults)
{
    // A zero width or height stands for the screen's size, here the 1024 x 768 set by the fixture,
    // and a zero style for the layer's default style.
    HWND main = RKWindow::CreateParent(nullptr, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(main, nullptr);
    Rect client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.Width(), 1024);
    EXPECT_EQ(client.Height(), 768);
    // Visible overlapped window with the clip bits added back.
    EXPECT_EQ(GetWindowStyle(main) & 0x16FF1000u, 0x16FF1000u);
    EXPECT_TRUE(IsWindowVisible(main));
    // The mask above includes the two scroll bar style bits (0x00300000 in Win32), so these checks
    // show that the bars start hidden although the style has them.
    EXPECT_FALSE(IsScrollBarVisible(main, SB_HORZ));
    EXPECT_FALSE(IsScrollBarVisible(main, SB_VERT));
}

TEST_F(RigkitWindowTest, CreateParent_MaximiseBit_ShowsMaximised)
{
    HWND main = CreateMain(nullptr, 0x00CA0000 | WS_MAXIMIZE);
    ASSERT_NE(main, nullptr);
    // The fixture resets the show command to normal, so this value can only come from the style
    // bit handed to CreateParent.
    EXPECT_EQ(g_RKShowCommand, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(main));
}

TEST_F(RigkitWindowTest, CheckPrevInstance_NoOtherCopy_AnswersZeroAndNamesTheClass)
{
    // This has to run before the main window is created, because it leaves the class name that the
    // next CreateParent picks up and clears. The fixture's private settings folder keeps a real
    // running copy from being found.
    EXPECT_EQ(RKWindow::CheckPrevInstance("ClacktonTest"), 0);
    HWND main = CreateMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetClassName(main), "ClacktonTest");
    EXPECT_EQ(g_RKClassNameOverride, nullptr); // used once
}

TEST_F(RigkitWindowTest, CreateChild_WithoutParent_IsRefused)
{
    EXPECT_EQ(RKWindow::CreateChild("Child", nullptr, 0, 0, 0, 100, 100), nullptr);
}

// The child is centred in the 800 x 600 client area, not on the screen: (800 - 200) / 2 = 300 and
// (600 - 100) / 2 = 250. Subtracting the two screen origins removes the main window's own
// position.
TEST_F(RigkitWindowTest, CreateChild_Centred_InTheMainClientArea)
{
    ASSERT_NE(CreateMain(), nullptr);
    HWND child = RKWindow::CreateChild("Child", nullptr, 0, RK_CENTRE, RK_CENTRE, 200, 100);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), g_RKMainWindow);
    EXPECT_TRUE(IsWindowVisible(child));
    Point origin{0, 0};
    ClientToScreen(child, &origin);
    Point mainOrigin{0, 0};
    ClientToScreen(g_RKMainWindow, &mainOrigin);
    EXPECT_EQ(origin.x - mainOrigin.x, 300);
    EXPECT_EQ(origin.y - mainOrigin.y, 250);
}

// A popup is tied to the main window as its owner rather than its parent, so the child bit must
// not be added to the style.
TEST_F(RigkitWindowTest, CreateChild_PopupBit_MakesAnOwnedPopup)
{
    ASSERT_NE(CreateMain(), nullptr);
    HWND popup
        = RKWindow::CreateChild("Popup", nullptr, WS_POPUP | WS_VISIBLE, RK_CENTRE, RK_CENTRE, 200, 100);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetOwner(popup), g_RKMainWindow);
    EXPECT_NE(GetWindowStyle(popup) & WS_POPUP, 0u);
    EXPECT_EQ(GetWindowStyle(popup) & WS_CHILD, 0u);
}

// Scrolling a 200 x 100 child over a 500 x 250 buffer.
struct ScrollStep {
    UINT message;
    int code;
    int pos;
    int expectX, expectY;
};

struct ScrollCase {
    const char* name;
    std::vector<ScrollStep> steps;
};

class ScrollRequests : public RigkitWindowTest, public ::testing::WithParamInterface<ScrollCase> { };

// Steps build on each other within a case, since the view is not reset between them. Two right
// pages of 200 go 0, 200, then 400 held at 300; two left pages go 100, then -100 held at 0.
TEST_P(ScrollRequests, MoveTheViewAndStopAtTheEdges)
{
    ASSERT_NE(CreateMain(), nullptr);
    HWND child = RKWindow::CreateChild("View", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100);
    ASSERT_NE(child, nullptr);
    RKWinBuffer buffer(500, 250, 16, false);
    buffer.SetWindow(child);
    for (const ScrollStep& s : GetParam().steps) {
        // The request code travels in the low 16 bits and the thumb position in the high 16, as
        // Win32 scroll messages pack them.
        WPARAM w = static_cast<WPARAM>(s.code) | (static_cast<WPARAM>(s.pos & 0xFFFF) << 16);
        EXPECT_EQ(SendMessage(child, s.message, w, 0), 0);
        // Both axes and both bars are compared after each step, so a request that moves the wrong
        // axis, or moves the view without its bar, fails at once.
        EXPECT_EQ(buffer.m_viewX, s.expectX);
        EXPECT_EQ(buffer.m_viewY, s.expectY);
        EXPECT_EQ(GetScrollPos(child, SB_HORZ), s.expectX);
        EXPECT_EQ(GetScrollPos(child, SB_VERT), s.expectY);
    }
    int minPos = -1, maxPos = -1;
    GetScrollRange(child, SB_HORZ, &minPos, &maxPos);
    EXPECT_EQ(minPos, 0);
    // The range ends at the last origin that still fills the view: 500 - 200 = 300.
    EXPECT_EQ(maxPos, 300);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRequests,
    ::testing::Values(ScrollCase{"PageRight_ByClientWidth_StopsAtEdge",
                          {{WM_HSCROLL, SB_PAGERIGHT, 0, 200, 0}, {WM_HSCROLL, SB_PAGERIGHT, 0, 300, 0},
                              {WM_HSCROLL, SB_PAGELEFT, 0, 100, 0}, {WM_HSCROLL, SB_PAGELEFT, 0, 0, 0}}},
        ScrollCase{"PageDown_ByClientHeight_StopsAtEdge",
            {{WM_VSCROLL, SB_PAGEDOWN, 0, 0, 100}, {WM_VSCROLL, SB_PAGEDOWN, 0, 0, 150},
                {WM_VSCROLL, SB_PAGEUP, 0, 0, 50}}},
        ScrollCase{"Lines_SixteenPixels",
            {{WM_HSCROLL, SB_LINERIGHT, 0, 16, 0}, {WM_VSCROLL, SB_LINEDOWN, 0, 16, 16},
                {WM_HSCROLL, SB_LINELEFT, 0, 0, 16}, {WM_HSCROLL, SB_LINELEFT, 0, 0, 16}}},
        ScrollCase{"ThumbAndEnds_Absolute",
            {{WM_HSCROLL, SB_THUMBTRACK, 123, 123, 0}, {WM_HSCROLL, SB_RIGHT, 0, 300, 0},
                {WM_VSCROLL, SB_BOTTOM, 0, 300, 150}, {WM_HSCROLL, SB_LEFT, 0, 0, 150},
                {WM_VSCROLL, SB_THUMBPOSITION, 40, 0, 40}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigkitWindowTest, ScrollRequestMessage_SetsTheOriginAbsolutely)
{
    ASSERT_NE(CreateMain(), nullptr);
    HWND child = RKWindow::CreateChild("View", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100);
    RKWinBuffer buffer(500, 250, 16, false);
    buffer.SetWindow(child);
    // The flags choose which axes move and how, while the parameter carries x in its low half and
    // y in its high half.
    SendMessage(child, RKM_SCROLL, RKWindow::kScrollAbsX | RKWindow::kScrollAbsY, MakeLParam(50, 30));
    EXPECT_EQ(buffer.m_viewX, 50);
    EXPECT_EQ(buffer.m_viewY, 30);
    // Without a buffer nothing moves and nothing breaks.
    buffer.SetWindow(nullptr);
    // With the buffer still attached this relative request would have moved the view from 50 to
    // 60.
    SendMessage(child, RKM_SCROLL, RKWindow::kScrollRelX, MakeLParam(10, 0));
    EXPECT_EQ(buffer.m_viewX, 50);
}

TEST_F(RigkitWindowTest, DestroyingTheMainWindow_PostsQuitZeroAndClearsIt)
{
    HWND main = CreateMain();
    ASSERT_NE(main, nullptr);
    RKWinBuffer buffer(800, 600, 16, false);
    buffer.SetWindow(main);
    EXPECT_EQ(RKWindow::Destroy(main), 0);
    EXPECT_EQ(g_RKMainWindow, nullptr);
    // The buffer outlives its window here, so it must have let go of the handle when the window
    // was destroyed.
    EXPECT_EQ(buffer.GetWindow(), nullptr);
    Msg m;
    bool sawQuit = false;
    // The queue is drained to its end because other messages may be waiting besides the quit
    // message.
    while (PeekMessage(&m, true)) {
        if (m.message == WM_QUIT) {
            sawQuit = true;
            EXPECT_EQ(m.wParam, 0u);
        }
    }
    EXPECT_TRUE(sawQuit);
}

TEST_F(RigkitWindowTest, PrivateMessages_NotifyAnswersParameterAndCommandsReachTheApplication)
{
    HWND main = CreateMain();
    ASSERT_NE(main, nullptr);
    // The answer is the second parameter, 77, and not the 5 sent with it.
    EXPECT_EQ(SendMessage(main, RKM_NOTIFY, 5, 77), 77);
    // Static, so that the hook's lambda can reach it without a capture; it is cleared first in
    // case the test is repeated in one process.
    static std::vector<int> commands;
    commands.clear();
    RKSetAppHooks({nullptr, nullptr, [](int command) { commands.push_back(command); }});
    SendMessage(main, WM_COMMAND, 42, 0);
    // The hooks are global and the fixture does not reset them, so they are removed before an
    // assertion can leave the test early.
    RKSetAppHooks({});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], 42);
    // Nothing to pass 0x2402 on to without an active dialog.
    EXPECT_EQ(SendMessage(main, RKM_TO_DIALOG, 1, 2), 0);
}

// Answers 99, a value the main window does not give by itself, so the reply proves that the
// message was passed on.
LRESULT AnswerNinetyNine(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == RKM_TO_DIALOG ? 99 : 0;
}

TEST_F(RigkitWindowTest, ToDialogMessage_GoesToTheActiveDialog)
{
    HWND main = CreateMain();
    ASSERT_NE(main, nullptr);
    WindowClass wc;
    wc.name = "Answerer";
    wc.proc = AnswerNinetyNine;
    ASSERT_TRUE(RegisterClass(wc));
    g_RKActiveDialog = CreateWindow("Answerer", "", WS_POPUP, 0, 0, 10, 10, main);
    EXPECT_EQ(SendMessage(main, RKM_TO_DIALOG, 0, 0), 99);
}

// The 800 x 600 client already shows the whole 800 x 600 buffer, so a larger window would have
// nothing more to show.
TEST_F(RigkitWindowTest, Maximise_RefusedWhileTheClientHoldsTheWholeBuffer)
{
    HWND main = CreateMain(nullptr, 0x00CF0000);
    ASSERT_NE(main, nullptr);
    RKWinBuffer buffer(800, 600, 16, false);
    buffer.SetWindow(main);
    SendMessage(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(main));
    // A stretched buffer may grow with the window.
    buffer.SetFlags(RKB_STRETCH);
    SendMessage(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(main));
}

TEST_F(RigkitWindowTest, GetMinMaxInfo_LimitsTrackingToTheBuffer)
{
    SetSystemMetricForTest(SM_CXFRAME, 4);
    SetSystemMetricForTest(SM_CYFRAME, 4);
    SetSystemMetricForTest(SM_CYCAPTION, 20);
    HWND main = CreateMain(nullptr, 0x00CF0000);
    ASSERT_NE(main, nullptr);
    RKWinBuffer buffer(640, 480, 16, false);
    buffer.SetWindow(main);
    MinMaxInfo info;
    EXPECT_EQ(SendMessage(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    // The limit is the outer size that just holds the buffer: 640 plus two frames of 4 is 648,
    // even though the client is now 800 wide.
    EXPECT_EQ(info.maxTrackSize.x, 648);
    EXPECT_EQ(info.maxTrackSize.y, 480 + 8 + 20 - 1);
}

TEST_F(RigkitWindowTest, Size_SetsScrollRangesFromTheBuffer)
{
    ASSERT_NE(CreateMain(), nullptr);
    HWND child = RKWindow::CreateChild("View", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100);
    RKWinBuffer buffer(500, 250, 16, false);
    buffer.SetWindow(child);
    buffer.SetViewOrigin(400, 0); // beyond what the range allows after the resize
    // Widening the view to 300 shrinks the horizontal range to 500 - 300 = 200, and the origin
    // must be pulled back to 200 with it. The height stays 100, so the vertical range stays 250 -
    // 100 = 150.
    MoveWindow(child, 0, 0, 300, 100, true);
    int minPos = -1, maxPos = -1;
    GetScrollRange(child, SB_HORZ, &minPos, &maxPos);
    EXPECT_EQ(maxPos, 200);
    GetScrollRange(child, SB_VERT, &minPos, &maxPos);
    EXPECT_EQ(maxPos, 150);
    EXPECT_EQ(buffer.m_viewX, 200);
}

} // namespace

// The display of a match: set-up over the platform display, the switch
// between full screen and the window, lost surfaces and the plain display.
#include "game/view/display.h"

#include "game/core/startup.h"
#include "game/view/present.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/view/view_fixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::GetPixel;
using testsupport::PutPixel;
using testsupport::Shown;

using testsupport::ViewTest;

TEST_F(ViewTest, HardwareWindow_BindsViewsToSixteenBitSurfaces)
{
    SetupHardware(true);
    ASSERT_NE(g_DDDisplay, nullptr);
    EXPECT_EQ(g_IsWindowed, 1);
    EXPECT_FALSE(plat::IsDisplayFullscreen());
    EXPECT_EQ(g_PrimaryView.m_kind, kViewSurface);
    EXPECT_EQ(g_RenderTarget.m_surface, &g_DDDisplay->m_back);
    EXPECT_EQ(g_TableBuffer.m_surface, &g_TableSurface);
    EXPECT_FALSE(g_RenderTarget.Is555());
    // Equal to the width of 800, so the pitch counts pixels; a 16-bit row would be 1600 bytes.
    EXPECT_EQ(g_RenderPitch, 800);
    EXPECT_EQ(g_TablePitch, 800);
    EXPECT_EQ(g_PresentFrame, PresentFrameDirectDraw);
    // Room for two rectangles, so that a second one could show up in the count.
    plat::Rect clips[2];
    ASSERT_EQ(g_DDDisplay->GetClipRects(clips, 2), 1);
    EXPECT_EQ(clips[0].right, 800);
    EXPECT_EQ(clips[0].bottom, 600);

    ShutdownDirectDraw();
    EXPECT_EQ(g_DDDisplay, nullptr);
    EXPECT_EQ(g_RenderTarget.Lock(), nullptr) << "no view outlives its surface";
}

// Only the player's switch changes the preference: the shutdown and the
// error boxes leave full screen before the display goes, and that is no
// choice of the player's.
TEST_F(ViewTest, FullScreenLeftThenShutDown_PreferenceKept)
{
    // The preference and the actual mode are made to differ: the game is in a window when it shuts
    // down, yet the preference has to stay at full screen. Writing the current mode back on
    // shutdown would fail here.
    g_Prefs.Fullscreen = 1;
    SetupHardware(false);
    ASSERT_TRUE(LeaveFullscreen());
    ShutdownDirectDraw();
    EXPECT_EQ(g_Prefs.Fullscreen, 1);

    g_Prefs.Fullscreen = 0;
    SetupHardware(true);
    ShutdownDirectDraw();
    EXPECT_EQ(g_Prefs.Fullscreen, 0);
}

TEST_F(ViewTest, LostSurfaces_RecoverAtNextLock)
{
    SetupHardware(false);
    PutPixel(g_RenderTarget, g_RenderPitch, 1, 1, 0x1234);
    plat::LoseSurfacesForTest();
    // The first access after the loss goes through the view, with no explicit restore in between,
    // and the pixel written before has to be there.
    EXPECT_EQ(GetPixel(g_RenderTarget, g_RenderPitch, 1, 1), 0x1234);
    // The table's surface was lost as well and recovers through its own lock. The lock is paired
    // with an Unlock before the surfaces are lost again.
    EXPECT_NE(g_TableBuffer.Lock(), nullptr);
    g_TableBuffer.Unlock();
    plat::LoseSurfacesForTest();
    // One recorded row and a count of 1 show that the present recovers without falling back to the
    // whole picture.
    AddPresentSpan(1, 1, 1);
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 1) << "the present's own locks recover too";
}

TEST_F(ViewTest, FullscreenToWindow_KeepsPictureInNewFormat)
{
    // Both formats are set before the display opens. They differ on purpose, so that the switch
    // has to convert the table's pixels rather than copy them.
    plat::SetFullscreenFormatForTest(plat::kDisplayFormat565);
    plat::SetDesktopFormatForTest(plat::kDisplayFormat555);
    SetupHardware(false);
    ASSERT_TRUE(plat::IsDisplayFullscreen());
    ASSERT_FALSE(g_TableBuffer.Is555());
    PutPixel(g_TableBuffer, g_TablePitch, 5, 5, Pack565(200, 100, 48));
    // The last pixel of the 800 by 600 picture shows that the conversion covers all of it.
    PutPixel(g_TableBuffer, g_TablePitch, 799, 599, Pack565(255, 255, 255));

    SwitchDisplayMode();
    EXPECT_EQ(g_IsWindowed, 1);
    EXPECT_FALSE(plat::IsDisplayFullscreen());
    EXPECT_EQ(g_Prefs.Fullscreen, 0);
    ASSERT_TRUE(g_TableBuffer.Is555());
    // Green goes from 6 bits to 5 and red moves down one bit, so a raw copy of the 16-bit value
    // would not match.
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 5, 5), Pack555(200, 100, 48));
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 799, 599), 0x7FFF);
    EXPECT_EQ(g_PresentRowCopy, PresentRow16);
}

// After Alt+Enter the next frame shows every row, whatever was recorded.
TEST_F(ViewTest, Switch_NextPresentShowsAllRows)
{
    SetupHardware(true);
    // Presents once before the switch, so that the full 600 rows counted later come from the
    // switch and not from the first frame after set-up.
    g_PresentFrame(1);
    SwitchDisplayMode();
    EXPECT_EQ(g_IsWindowed, 0);
    EXPECT_TRUE(plat::IsDisplayFullscreen());
    EXPECT_EQ(g_Prefs.Fullscreen, 1);
    // Only a single span is recorded, yet all 600 rows are expected.
    AddPresentSpan(0, 10, 3);
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 600);
}

TEST_F(ViewTest, NarrowDesktop_RefusesWindow)
{
    // The desktop is made exactly as wide as the 800-pixel picture, which leaves no room for a
    // window.
    plat::SetSystemMetricForTest(plat::SM_CXSCREEN, 800);
    EXPECT_TRUE(DirectDrawAvailable());
    // Read only after DirectDrawAvailable has run.
    EXPECT_EQ(g_WindowedAllowed, 0);
    SetupHardware(false);
    // Marks the table, so that a refused switch which still rebuilt or cleared the surface would
    // be noticed.
    PutPixel(g_TableBuffer, g_TablePitch, 5, 5, 0x4321);
    SwitchDisplayMode();
    EXPECT_EQ(g_IsWindowed, 0);
    EXPECT_TRUE(plat::IsDisplayFullscreen());
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 5, 5), 0x4321);
    // The override is a setting of the test platform and not of this test, so it is put back by
    // hand.
    plat::SetSystemMetricForTest(plat::SM_CXSCREEN, -1);
}

TEST_F(ViewTest, MissingLibrary_NotAvailable)
{
    plat::SetDisplayMissingForTest(true);
    EXPECT_FALSE(DirectDrawAvailable());
    // Put back before the second check, which also shows that the earlier failure is not
    // remembered.
    plat::SetDisplayMissingForTest(false);
    EXPECT_TRUE(DirectDrawAvailable());
    EXPECT_FALSE(plat::IsDisplayLoaded()) << "the test loads the library and lets it go";
}

TEST_F(ViewTest, EnterAndLeaveFullscreen)
{
    EXPECT_FALSE(LeaveFullscreen()) << "nothing open to leave";
    EXPECT_TRUE(EnterFullscreen(800, 600, 16));
    EXPECT_EQ(g_IsWindowed, 0);
    EXPECT_TRUE(plat::IsDisplayFullscreen());
    EXPECT_TRUE(LeaveFullscreen());
    EXPECT_EQ(g_IsWindowed, 1);
    EXPECT_FALSE(plat::IsDisplayFullscreen());
}

// A surface fill converts the colour to the surface's format and stays
// inside it.
TEST_F(ViewTest, SurfaceFill_InSurfaceFormatInsideSurface)
{
    SetupHardware(true);
    // The colour has red in its lowest byte: 0x0030FF00 is red 0, green 255, blue 48. Right and
    // bottom are exclusive, so after clipping columns 0 to 2 of rows 598 and 599 are filled. The
    // checks take pixels just inside and just outside that area.
    g_TableSurface.FillColor(0x0030FF00, plat::Rect{-5, 598, 3, 700});
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 0, 599), Pack565(0, 255, 48));
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 2, 598), Pack565(0, 255, 48));
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 3, 599), 0);
    EXPECT_EQ(GetPixel(g_TableBuffer, g_TablePitch, 0, 597), 0);
}

// ---- with the program's main window --------------------------------------------

class DisplayWindowTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        // Clears what an earlier test left in the display globals before the window is created.
        testsupport::ResetDisplayState();
        g_Prefs = Prefs{};
        ASSERT_NE(CreateMain(), nullptr);
    }
    void TearDown() override
    {
        // The display state goes before the base class takes down the window it may still refer
        // to.
        testsupport::ResetDisplayState();
        g_Prefs = Prefs{};
        RigkitWindowTest::TearDown();
    }
};

TEST_F(DisplayWindowTest, PlainDisplay_WindowedWholeFramePresent)
{
    SetupGameDisplay();
    EXPECT_EQ(g_PresentFrame, PresentFrameGdi);
    EXPECT_EQ(g_RenderTarget.m_kind, kViewMemory);
    EXPECT_TRUE(g_RenderTarget.Is555());
    EXPECT_EQ(g_PrimaryView.m_kind, kViewUnbound);
    EXPECT_EQ(plat::GetWindowStyle(g_RKMainWindow), 0x90CA0000u);
    // Row 599 is the last one, so its pixel shows that the present reaches the end of the picture.
    PutPixel(g_RenderTarget, g_RenderPitch, 0, 599, Pack555(255, 255, 255));
    g_PresentFrame(1);
    // No span was recorded, but this path shows the whole frame each time.
    EXPECT_EQ(plat::LastPresentedRowCount(), 600);
    // Each 5-bit channel of 31 is widened by a shift alone: 31 << 3 is 248, 0xF8, and not 255.
    EXPECT_EQ(Shown(0, 599), 0xF8F8F8u);
    ShutdownGdiDisplay();
    EXPECT_EQ(g_GdiBackPixels, nullptr);
}

TEST_F(DisplayWindowTest, StyleForFullscreenAndWindow)
{
    SetMainWindowStyle(true);
    plat::Rect r;
    // In full screen the whole window must measure 800, while in window mode below it is the
    // client area, with the frame outside it.
    ASSERT_TRUE(plat::GetWindowRect(g_RKMainWindow, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.Width(), 800);
    EXPECT_EQ(plat::GetWindowStyle(g_RKMainWindow), plat::WS_POPUP | plat::WS_VISIBLE);
    SetMainWindowStyle(false);
    ASSERT_TRUE(plat::GetClientRect(g_RKMainWindow, &r));
    EXPECT_EQ(r.Width(), 800);
    EXPECT_EQ(r.Height(), 600);
}

} // namespace

// The platform display: surfaces, their locks and losses, and the present
// that the screen shows, with and without the host window.
#include "platform/display.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat;

// Checks surfaces and the picture that presenting leaves on the screen. A test locks a surface,
// writes 16-bit pixels, unlocks it and presents some rows, or hands a whole frame to PresentFrame;
// Shown then reads back one 32-bit pixel of the presented picture. The display's state is shared
// by the whole process, so it is reset around each test, after the surfaces collected by Keep have
// been destroyed.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDisplayForTest(); }
    void TearDown() override
    {
        for (DisplaySurface* s : m_surfaces)
            DestroySurface(s);
        ResetDisplayForTest();
        ResetWindowsForTest();
    }
    // Hands the surface to the fixture, which destroys it in TearDown, so a test must not do so
    // itself. Null passes through unrecorded, for the caller to check.
    DisplaySurface* Keep(DisplaySurface* s)
    {
        if (s)
            m_surfaces.push_back(s);
        return s;
    }
    // Presented pixels leave the top byte zero, so 0xFFFFFFFF can stand for having no frame to
    // read.
    static std::uint32_t Shown(int x, int y)
    {
        std::vector<std::uint32_t> frame;
        return ReadPresentedFrame(frame) ? frame[static_cast<std::size_t>(y) * kDisplayWidth + x]
                                         : 0xFFFFFFFFu;
    }
    std::vector<DisplaySurface*> m_surfaces;
};

struct BadSurface {
    const char* name;
    int width, height;
    DisplayFormat format;
};

class DisplayBadSurfaceTest : public DisplayTest, public ::testing::WithParamInterface<BadSurface> { };

TEST_P(DisplayBadSurfaceTest, Refused)
{
    const BadSurface& c = GetParam();
    EXPECT_EQ(CreateMemorySurface(c.width, c.height, c.format), nullptr);
}

// Each case is wrong in one respect only, so a refusal can be traced to it.
INSTANTIATE_TEST_SUITE_P(Display, DisplayBadSurfaceTest,
    ::testing::Values(BadSurface{"ZeroWidth", 0, 10, kDisplayFormat565},
        BadSurface{"NegativeHeight", 10, -1, kDisplayFormat565},
        BadSurface{"Huge", 100000, 10, kDisplayFormat565},
        BadSurface{"ThirtyTwoBits", 10, 10, {32, 0xFF0000, 0xFF00, 0xFF}},
        BadSurface{"NoMasks", 10, 10, {16, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BadSurface>& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, LostSurface_LocksAgainAfterRestoreWithPixelsKept)
{
    DisplaySurface* s = Keep(CreateMemorySurface(3, 2, kDisplayFormat555));
    ASSERT_NE(s, nullptr);
    // Three 16-bit pixels take 6 bytes, rounded up to 8.
    EXPECT_EQ(SurfacePitchBytes(s), 8) << "rows aligned to 4 bytes";
    void* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockSurface(s, &pixels, &pitch), SurfaceLock::Locked);
    // With 8 bytes, or 4 pixels, to a row, index 5 is the second pixel of the second row, so the
    // check also covers the pitch.
    static_cast<std::uint16_t*>(pixels)[5] = 0x1234;
    UnlockSurface(s);
    EXPECT_FALSE(RestoreSurface(s)) << "nothing to restore";
    LoseSurfacesForTest();
    EXPECT_EQ(LockSurface(s, &pixels, &pitch), SurfaceLock::Lost);
    EXPECT_TRUE(RestoreSurface(s));
    // The pointer is fetched again after the restore, not reused from the earlier lock.
    ASSERT_EQ(LockSurface(s, &pixels, &pitch), SurfaceLock::Locked);
    EXPECT_EQ(static_cast<std::uint16_t*>(pixels)[5], 0x1234);
    UnlockSurface(s);
    // A null surface is Failed, not Lost: restoring would not help.
    EXPECT_EQ(LockSurface(nullptr, &pixels, &pitch), SurfaceLock::Failed);
}

TEST_F(DisplayTest, PrimaryFormat_DesktopInWindowModeInFullScreen)
{
    // Set before the surface is made, since a windowed primary takes the desktop's format: 800
    // pixels of 3 bytes give the pitch of 2400. Full screen ignores it and uses 5-6-5.
    SetDesktopFormatForTest({24, 0xFF0000, 0xFF00, 0xFF});
    DisplaySurface* window = Keep(CreatePrimarySurface());
    EXPECT_EQ(SurfaceFormat(window).bitCount, 24);
    EXPECT_EQ(SurfacePitchBytes(window), 2400);
    ASSERT_TRUE(SetDisplayFullscreen(true));
    DisplaySurface* full = Keep(CreatePrimarySurface());
    EXPECT_EQ(SurfaceFormat(full).redMask, kDisplayFormat565.redMask);
}

// The picture holds what each present brought, with or without a host
// window to show it in.
TEST_F(DisplayTest, Present_ShowsChangedRowsOnly)
{
    EXPECT_EQ(Shown(0, 0), 0xFFFFFFFFu) << "nothing presented yet";
    std::vector<std::uint16_t> black(800 * 600, 0);
    // Gives the picture known content, so the row left out below has a definite earlier value.
    PresentFrame(black.data(), 800, kDisplayFormat555);
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "window" : "no window");
        if (withWindow) {
            WindowClass wc;
            wc.name = "DisplayMain";
            wc.proc = DefWindowProc;
            ASSERT_TRUE(RegisterClass(wc));
            ASSERT_NE(
                CreateWindow("DisplayMain", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr), nullptr);
        }
        DisplaySurface* primary = Keep(CreatePrimarySurface());
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(LockSurface(primary, &pixels, &pitch), SurfaceLock::Locked);
        auto* p = static_cast<std::uint16_t*>(pixels);
        // The pitch is in bytes, so it is halved to index 16-bit pixels; both values are 5-6-5,
        // pure red and pure green.
        p[10 * pitch / 2 + 4] = 0xF800;
        p[11 * pitch / 2 + 4] = 0x07E0;
        UnlockSurface(primary);
        // Read after drawing but before presenting, so the later comparison shows that writing to
        // the surface alone does not change the picture.
        const std::uint32_t before = Shown(4, 11);
        // One flag for each screen row; only row 10 is marked, though row 11 was drawn on too.
        std::uint8_t rows[kDisplayHeight] = {};
        rows[10] = 1;
        PresentPrimaryRows(primary, rows);
        EXPECT_EQ(LastPresentedRowCount(), 1);
        EXPECT_EQ(Shown(4, 10), 0xF80000u);
        EXPECT_EQ(Shown(4, 11), before) << "row 11 was not presented";

        std::vector<std::uint16_t> frame(800 * 600, 0x001F);
        PresentFrame(frame.data(), 800, kDisplayFormat555);
        EXPECT_EQ(LastPresentedRowCount(), 600);
        // Blue 31 of 5 bits is shifted up by 3 to 248, or 0xF8, with the low bits left zero.
        EXPECT_EQ(Shown(799, 599), 0x0000F8u);
        // A null frame presents nothing and sets the row count to 0.
        PresentFrame(nullptr, 800, kDisplayFormat555);
        EXPECT_EQ(LastPresentedRowCount(), 0);
    }
}

// The pointer is drawn again in its place every frame: a present that
// changes no pixel must not make the window show the picture again.
TEST_F(DisplayTest, UnchangedPresent_IsNotShownAgain)
{
    WindowClass wc;
    wc.name = "DisplayMain";
    wc.proc = DefWindowProc;
    ASSERT_TRUE(RegisterClass(wc));
    ASSERT_NE(CreateWindow("DisplayMain", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr), nullptr);
    std::vector<std::uint16_t> frame(800 * 600, 0x001F);
    PresentFrame(frame.data(), 800, kDisplayFormat555);
    const int shows = WindowShowsForTest();
    // Without a first show, the equality below would hold even if the window never showed
    // anything.
    ASSERT_GT(shows, 0);
    PresentFrame(frame.data(), 800, kDisplayFormat555);
    EXPECT_EQ(LastPresentedRowCount(), 600) << "the rows asked for are still counted";
    EXPECT_EQ(WindowShowsForTest(), shows);
    // One pixel turns from blue to 5-5-5 red, which must be enough for exactly one more show.
    frame[5 * 800 + 5] = 0x7C00;
    PresentFrame(frame.data(), 800, kDisplayFormat555);
    EXPECT_EQ(WindowShowsForTest(), shows + 1);
    EXPECT_EQ(Shown(5, 5), 0xF80000u);
}

TEST_F(DisplayTest, MissingLibrary_DoesNotLoad)
{
    SetDisplayMissingForTest(true);
    EXPECT_FALSE(LoadDisplay());
    // The missing state lasts until it is cleared, so loading can succeed only after this.
    SetDisplayMissingForTest(false);
    ASSERT_TRUE(LoadDisplay());
    EXPECT_TRUE(IsDisplayLoaded());
    UnloadDisplay();
    EXPECT_FALSE(IsDisplayLoaded());
}

} // namespace

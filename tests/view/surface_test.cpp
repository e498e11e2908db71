// Surface views: pixel formats by the surface's red mask and the background
// fill.
#include "game/view/surface.h"

#include "game/view/tableobjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// AttachSurface is what gives the view its m_pack, so the mask is set on the surface beforehand.
// Mask 0x7C00 means 5-5-5, with white at 0x7FFF; 0xF800 means 5-6-5, with white at 0xFFFF.
TEST(SurfaceFormat, WhiteByRedMask_PacksToTopOfFormat)
{
    for (const auto& [mask, white] : {std::pair{0x7C00u, 0x7FFF}, std::pair{0xF800u, 0xFFFF}}) {
        DDSurface surface;
        surface.m_pixelFormat.redMask = mask;
        SurfaceView view;
        view.m_kind = kViewSurface;
        view.AttachSurface(&surface);
        EXPECT_EQ(view.m_pack(255, 255, 255), white) << std::hex << mask;
    }
}

// A channel's 31 is shifted up by three bits, 31 x 8 = 248, and not stretched to 255.
TEST(SurfaceFormat, Unpack555White_Gives248)
{
    std::int32_t r = 0, g = 0, b = 0;
    Unpack555(0x7FFF, &r, &g, &b);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 248);
    EXPECT_EQ(b, 248);
}

struct FillCase {
    const char* name;
    std::int32_t x, y, w, h;
    // The black rectangle expected (right and bottom exclusive), or empty.
    plat::Rect filled;
};

class FillTableBufferTest : public ::testing::TestWithParam<FillCase> { };

TEST_P(FillTableBufferTest, FillsOnlyInsidePicture)
{
    const FillCase& c = GetParam();
    // The picture starts white, so a zero pixel is one that the fill wrote.
    std::vector<std::uint16_t> pixels(800 * 600, 0x7FFF);
    g_TableBuffer = SurfaceView{};
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(pixels.data(), 800, 16);
    FillTableBufferRect(c.x, c.y, c.w, c.h);
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool inside
                = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
            // Counts errors both ways: black outside the rectangle and white inside it.
            wrong += (pixels[y * 800 + x] == 0) != inside;
        }
    EXPECT_EQ(wrong, 0);
    // The view still points at the local pixels, so it is unbound before they go.
    UnbindSurfaceViews();
}

// Too tall a rectangle (592 + 9 = 601) is dropped whole, not cut. One starting left of the screen
// is moved to column 0 with its width kept, so black reaches column 30, not 10.
INSTANTIATE_TEST_SUITE_P(SurfaceFill, FillTableBufferTest,
    ::testing::Values(FillCase{"BottomStrip_Filled", 0, 592, 800, 8, {0, 592, 800, 600}},
        FillCase{"OneRowPastBottom_Nothing", 0, 592, 800, 9, {}},
        FillCase{"LeftOfScreen_FromColumnZero", -20, 10, 30, 5, {0, 10, 30, 15}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

} // namespace

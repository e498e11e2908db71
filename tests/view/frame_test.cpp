// A frame of the match from the back buffer to the screen: sprites drawn
// tinted, additive and cut at the screen's edges, presented through the
// display, then erased by the next frame's restore.
#include "game/view/blitters.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_fixture.h"
#include "tests/view/view_helpers.h"

#include <gtest/gtest.h>

namespace {

using viewtest::Colour555;
using viewtest::SolidFrame;
using writers::KlaFrame;

constexpr std::uint32_t kBackground = 0x00305030; // 0x00BBGGRR

// What the screen shows of a 16-bit pixel of the back buffer.
std::uint32_t ShownOf(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    g_RenderTarget.m_unpack(g_RenderTarget.m_pack(red, green, blue), &r, &g, &b);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

std::uint32_t BackgroundShown()
{
    return ShownOf(kBackground & 0xFF, (kBackground >> 8) & 0xFF, (kBackground >> 16) & 0xFF);
}

// A tint frame of one solid run: drawn in whatever tint is set.
KlaFrame TintBar(std::uint16_t width)
{
    KlaFrame f;
    f.type = writers::kKlaTintFrame;
    f.width = width;
    f.height = 1;
    f.section1.push_back({0, 0, static_cast<std::uint16_t>(width - 1), {}});
    return f;
}

class PresentedFrame : public testsupport::ViewTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        plat::SetDesktopFormatForTest(GetParam() ? plat::kDisplayFormat565 : plat::kDisplayFormat555);
        SetupHardware(true);
        InitDirtySpans();
        ASSERT_EQ(g_RenderTarget.Is555(), !GetParam());
        g_TableBuffer.FillRect(kBackground, plat::Rect{0, 0, 800, 600});
        CopyTableBufferToBackBuffer();
        InvalidateScreen();
        g_PresentFrame(1);
    }
    void TearDown() override
    {
        FreeDirtySpans();
        g_SpriteTint = {255, 255, 255};
        ViewTest::TearDown();
    }

    testsupport::TempDir m_dir;
};

TEST_P(PresentedFrame, MarkedSpritesShowAndTheNextRestoreErasesThem)
{
    ASSERT_EQ(testsupport::Shown(400, 300), BackgroundShown());
    Sprite tint;
    Sprite white;
    Sprite green;
    testsupport::LoadKlaBytes(tint, m_dir, "tint.kla", writers::EncodeKlaFrames({TintBar(8)}));
    testsupport::LoadKlaBytes(
        white, m_dir, "white.kla", writers::EncodeKlaFrames({SolidFrame(4, 1, Colour555(31, 31, 31))}));
    testsupport::LoadKlaBytes(
        green, m_dir, "green.kla", writers::EncodeKlaFrames({SolidFrame(20, 2, Colour555(0, 31, 0))}));

    g_SpriteTint = {255, 0, 0};
    tint.Draw(100, 100, 1.0f, 0, kBlendNormal, 1);
    white.Draw(200, 100, 1.0f, 0, kBlendAdditive, 1);
    green.Draw(-10, 300, 1.0f, 0, kBlendNormal, 1); // columns 0..9 on screen
    green.Draw(795, 598, 1.0f, 0, kBlendNormal, 1); // columns 795..799, rows 598, 599
    g_PresentFrame(1);

    const std::uint32_t red = ShownOf(255, 0, 0);
    // A 5-5-5 sprite pixel keeps its five bits of green on 5-6-5 too.
    const std::uint32_t greenShown = ShownOf(0, 248, 0);
    EXPECT_EQ(testsupport::Shown(100, 100), red);
    EXPECT_EQ(testsupport::Shown(107, 100), red);
    EXPECT_EQ(testsupport::Shown(108, 100), BackgroundShown());
    EXPECT_EQ(testsupport::Shown(200, 100), ShownOf(255, 255, 255)) << "additive white stays white";
    EXPECT_EQ(testsupport::Shown(0, 300), greenShown);
    EXPECT_EQ(testsupport::Shown(9, 301), greenShown);
    EXPECT_EQ(testsupport::Shown(10, 300), BackgroundShown());
    EXPECT_EQ(testsupport::Shown(795, 598), greenShown);
    EXPECT_EQ(testsupport::Shown(799, 599), greenShown);
    EXPECT_EQ(testsupport::Shown(794, 599), BackgroundShown());

    // The next frame draws nothing: its restore puts the background back
    // and the present shows the erasure.
    RestoreDirtySpans();
    g_PresentFrame(1);
    for (const auto& [x, y] : {std::pair{100, 100}, {200, 100}, {0, 300}, {799, 599}})
        EXPECT_EQ(testsupport::Shown(x, y), BackgroundShown()) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PresentedFrame, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
        return info.param ? std::string("Rgb565") : std::string("Rgb555");
    });

} // namespace

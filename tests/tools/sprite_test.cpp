// Sprite files as the tools write them, the banner recipes, and the text
// the tools draw with.
#include "tools/lib/kla_writer.h"
#include "tools/lib/sprite_art.h"
#include "tools/lib/text_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Three pixels in a row, opaque red, opaque green, half blue; a second row
// with one absent and two opaque.
std::vector<std::uint8_t> SmallSprite()
{
    writers::SpriteFrameImage f = writers::BlankSpriteFrame(3, 2);
    f.colour.At(0, 0) = {255, 0, 0};
    f.colour.At(1, 0) = {0, 255, 0};
    f.colour.At(2, 0) = {0, 0, 255};
    f.alpha = {1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f};
    return writers::EncodeKla({f});
}

TEST(KlaWriter, ColourFrameWithOpaqueAndBlendedRuns)
{
    const std::vector<std::uint8_t> b = SmallSprite();
    ASSERT_GE(b.size(), 8u + 28u);
    EXPECT_EQ(U32(b, 0), 1u);
    EXPECT_EQ(U32(b, 4), 8u);
    const std::size_t f = 8;
    EXPECT_EQ(U32(b, f), 16u);
    EXPECT_EQ(U32(b, f + 4), 28u);
    EXPECT_EQ(U32(b, f + 16), 3u);
    EXPECT_EQ(U32(b, f + 20), 2u);
    EXPECT_EQ(U32(b, f + 24), 3u);
    // Section 1: row 0 columns 0..1, row 1 columns 1..2, 5-5-5 colours.
    std::size_t at = f + 28;
    EXPECT_EQ(U32(b, at), 2u);
    EXPECT_EQ(U16(b, at + 4), 0);
    EXPECT_EQ(U16(b, at + 6), 0);
    EXPECT_EQ(U16(b, at + 8), 1);
    EXPECT_EQ(U16(b, at + 10), 0x7C00);
    EXPECT_EQ(U16(b, at + 12), 0x03E0);
    at += 4 + 10;
    EXPECT_EQ(U16(b, at), 1);
    EXPECT_EQ(U16(b, at + 2), 1);
    EXPECT_EQ(U16(b, at + 4), 2);
    at += 6 + 4;
    // Section 2: the half blue pixel with its alpha.
    EXPECT_EQ(U32(b, f + 8), at - f);
    EXPECT_EQ(U32(b, at), 1u);
    EXPECT_EQ(U16(b, at + 4), 0);
    EXPECT_EQ(U16(b, at + 6), 2);
    EXPECT_EQ(U16(b, at + 8), 2);
    EXPECT_EQ(U16(b, at + 10), 0x001F);
    EXPECT_EQ(b[at + 12], 128);
    EXPECT_EQ(b.size(), at + 13);
    std::string error;
    EXPECT_TRUE(writers::ValidateKla(b, &error)) << error;
}

struct Damage {
    const char* name;
    std::size_t at; // byte changed, or the size cut to when value < 0
    int value;
};

class DamagedKla : public testing::TestWithParam<Damage> { };

TEST_P(DamagedKla, Refused)
{
    std::vector<std::uint8_t> b = SmallSprite();
    const Damage& d = GetParam();
    if (d.value < 0)
        b.resize(d.at);
    else
        b[d.at] = static_cast<std::uint8_t>(d.value);
    std::string error;
    EXPECT_FALSE(writers::ValidateKla(b, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Kla, DamagedKla,
    testing::Values(Damage{"Empty", 0, -1}, Damage{"NoFrames", 0, 0}, Damage{"MoreFramesThanFit", 0, 200},
        Damage{"FirstFrameElsewhere", 4, 12}, Damage{"Not16Bits", 8, 8}, Damage{"UnknownType", 32, 7},
        Damage{"RunPastTheBox", 8 + 28 + 4 + 4, 9}, Damage{"CutInARun", 8 + 28 + 8, -1}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(TextRaster, RendersDejaVuAndRefusesAMissingFace)
{
    writers::TextMask mask;
    std::string error;
    ASSERT_TRUE(writers::RenderText(writers::DejaVuFont("DejaVuSans-Bold.ttf"), 32, "Hi!", &mask, &error))
        << error;
    EXPECT_GT(mask.width, 20);
    EXPECT_GE(mask.height, 32);
    float ink = 0;
    for (float c : mask.coverage)
        ink += c;
    EXPECT_GT(ink, 50.0f);
    EXPECT_FALSE(writers::RenderText("/nonexistent/face.ttf", 32, "Hi", &mask, &error));
}

TEST(FlashRecipes, ParsedAndDrawnAsAGrowingBanner)
{
    std::vector<writers::FlashRecipe> recipes;
    std::string error;
    ASSERT_TRUE(writers::ParseFlashRecipes("# banners\nflash foulflash 214 92 28 Foul!\n", &recipes, &error));
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes[0].text, "Foul!");
    std::vector<writers::SpriteFrameImage> frames;
    ASSERT_TRUE(writers::DrawFlash(recipes[0], &frames, &error)) << error;
    ASSERT_GE(frames.size(), 2u);
    auto covered = [](const writers::SpriteFrameImage& f) {
        float sum = 0;
        for (float a : f.alpha)
            sum += a;
        return sum;
    };
    EXPECT_LT(covered(frames.front()), covered(frames.back()));
    EXPECT_FALSE(writers::ParseFlashRecipes("flash x 300 0 0 Big\n", &recipes, &error));
    EXPECT_FALSE(writers::ParseFlashRecipes("banner x 1 2 3 Words\n", &recipes, &error));
}

} // namespace

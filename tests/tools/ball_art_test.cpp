// The balls' number textures.
#include "tools/lib/ball_art.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool IsWhite(const writers::Rgb& c)
{
    return c.r == writers::kBallWhite.r && c.g == writers::kBallWhite.g && c.b == writers::kBallWhite.b;
}

} // namespace

TEST(NumberTexture, TheNumberDarkAndCentredOnTheBallsWhite)
{
    for (int number : {1, 6, 8, 10, 15}) {
        writers::Image image;
        std::string error;
        ASSERT_TRUE(writers::DrawNumberTexture(number, &image, &error)) << error;
        ASSERT_EQ(image.Width(), 64);
        ASSERT_EQ(image.Height(), 64);
        // The minima start past the picture and the maxima before it, so a picture without ink
        // leaves x1 at -1 and the first check below catches it.
        int x0 = 64, x1 = -1, y0 = 64, y1 = -1;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Red alone tells dark ink from the white ground.
                if (image.At(x, y).r > 128)
                    continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        ASSERT_GE(x1, 0) << number << " has ink";
        // Pixels run from 0 to 63, so the middle is 31.5. Ink from column 20 to 44 has its middle
        // at 32, within the 1.5 allowed.
        EXPECT_NEAR((x0 + x1) / 2.0, 31.5, 1.5) << number;
        EXPECT_NEAR((y0 + y1) / 2.0, 31.5, 1.5) << number;
        EXPECT_GE(y1 - y0, 24) << number << " is readable";
        EXPECT_GE(x0, 6) << number << " keeps a margin of white";
        // Mirrors the left margin: 63 - 6 = 57.
        EXPECT_LE(x1, 57) << number;
        EXPECT_TRUE(IsWhite(image.At(0, 0)) && IsWhite(image.At(63, 63)) && IsWhite(image.At(32, 2)))
            << number;
    }
    writers::Image none;
    std::string error;
    // 16 is one past the highest ball number.
    EXPECT_FALSE(writers::DrawNumberTexture(16, &none, &error));
}

TEST(NumberTexture, NamesThatStandForABall)
{
    // The whole stem must be a number from 1 to 15 and the extension .bmp; other names give 0,
    // which stands for no ball.
    const std::pair<const char*, int> names[] = {
        {"8.bmp", 8}, {"15.bmp", 15}, {"16.bmp", 0}, {"0.bmp", 0}, {"8.cmp", 0}, {"a8.bmp", 0}, {".bmp", 0}};
    for (const auto& [name, number] : names)
        EXPECT_EQ(writers::NumberOfTextureName(name), number) << name;
}

// The popup pages' pictures: their labels and the items each frame lights.
#include "tools/lib/panel_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

float Brightness(const writers::SpriteFrameImage& f, int x, int y)
{
    const writers::Rgb c = f.colour.At(x, y);
    return c.r + c.g + c.b;
}

TEST(PanelArt, PageItems_OnlyTheFramesItemIsLitAndLabelsShowEverywhere)
{
    std::vector<writers::PanelRecipe> recipes;
    std::string error;
    ASSERT_TRUE(writers::ParsePanelRecipes("page help 200 150 40 80 90 15\n"
                                           "label 10 5 16 Help\n"
                                           "item 0 0 40 201 30 First\n"
                                           "item 1 0 80 201 30 Second\n",
        &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 1u);
    const std::vector<writers::SpriteFrameImage> frames = writers::DrawPanelSprite(recipes[0]);
    ASSERT_EQ(frames.size(), 15u);
    // A point of each band clear of its words, far right.
    const int x = 190;
    const int y0 = 42;
    const int y1 = 82;
    const float plain0 = Brightness(frames[0], x, y0);
    const float plain1 = Brightness(frames[0], x, y1);
    // Item 0 lights in frame 13 and is pressed in 14; item 1 in 11, 12.
    EXPECT_GT(Brightness(frames[13], x, y0), plain0);
    EXPECT_EQ(Brightness(frames[13], x, y1), plain1);
    EXPECT_LT(Brightness(frames[14], x, y0), plain0);
    EXPECT_GT(Brightness(frames[11], x, y1), plain1);
    EXPECT_EQ(Brightness(frames[11], x, y0), plain0);
    // The words are inked in every frame: some pixel of the title row is
    // near white in frame 0 and in a lit frame.
    for (int f : {0, 13}) {
        float brightest = 0.0f;
        for (int px = 10; px < 60; ++px)
            for (int py = 5; py < 21; ++py)
                brightest = std::max(brightest, Brightness(frames[static_cast<std::size_t>(f)], px, py));
        EXPECT_GT(brightest, 600.0f) << "frame " << f;
    }
}

TEST(PanelArt, PageWords_RefusedWithoutAPageOrText)
{
    for (const char* text : {"label 1 1 14 Lost\n", "page p 50 50 1 2 3 1\nlabel 1 1 14\n",
             "page p 50 50 1 2 3 1\nitem 7 0 0 50 20 Eighth\n",
             "plate b 50 20 1 2 3\nitem 0 0 0 50 20 On a plate\n"}) {
        std::vector<writers::PanelRecipe> recipes;
        std::string error;
        EXPECT_FALSE(writers::ParsePanelRecipes(text, &recipes, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace

// The popup pages' pictures: their labels and the items each frame lights,
// the push button and the pictures of the settings' states.
#include "tools/lib/panel_art.h"

#include "platform/hostfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

float Brightness(const writers::SpriteFrameImage& f, int x, int y)
{
    const writers::Rgb c = f.colour.At(x, y);
    return c.r + c.g + c.b;
}

// Pixels whose shown colour (colour by coverage) differs clearly.
struct Difference {
    int count = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

Difference Compare(const writers::SpriteFrameImage& a, const writers::SpriteFrameImage& b)
{
    Difference d;
    for (int y = 0; y < a.colour.Height(); ++y)
        for (int x = 0; x < a.colour.Width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.colour.Width() + x;
            const writers::Rgb ca = a.colour.At(x, y);
            const writers::Rgb cb = b.colour.At(x, y);
            const float apart = std::abs(ca.r * a.alpha[i] - cb.r * b.alpha[i])
                + std::abs(ca.g * a.alpha[i] - cb.g * b.alpha[i])
                + std::abs(ca.b * a.alpha[i] - cb.b * b.alpha[i]);
            if (apart < 24.0f)
                continue;
            ++d.count;
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

std::vector<writers::PanelRecipe> Parse(const std::string& text)
{
    std::vector<writers::PanelRecipe> recipes;
    std::string error;
    EXPECT_TRUE(writers::ParsePanelRecipes(text, &recipes, &error)) << error;
    return recipes;
}

// The recipes the build draws the program's panels from.
const std::vector<writers::PanelRecipe>& ProgramRecipes()
{
    static const std::vector<writers::PanelRecipe> recipes = [] {
        const std::optional<std::string> text
            = plat::ReadWholeFile(std::string(CLACKTON_SOURCE_DIR) + "/data/ui/panels.txt");
        EXPECT_TRUE(text.has_value());
        return text ? Parse(*text) : std::vector<writers::PanelRecipe>{};
    }();
    return recipes;
}

std::vector<writers::SpriteFrameImage> ProgramSprite(const std::string& name)
{
    for (const writers::PanelRecipe& r : ProgramRecipes())
        if (r.name == name)
            return writers::DrawPanelSprite(r);
    ADD_FAILURE() << "no recipe " << name;
    return {};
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

// A short band must not shrink its item's words: the page's entries read
// as one list.
TEST(PanelArt, PageItems_WordsOfOneSizeWhateverTheirBand)
{
    const std::vector<writers::PanelRecipe> recipes = Parse("page help 200 150 40 80 90 15\n"
                                                            "item 0 0 40 201 36 Tall band\n"
                                                            "item 1 0 80 201 28 Short band\n"
                                                            "button 6 50 112 100 30 Button\n");
    ASSERT_EQ(recipes.size(), 1u);
    ASSERT_EQ(recipes[0].words.size(), 3u);
    EXPECT_EQ(recipes[0].words[0].text.height, recipes[0].words[1].text.height);
    EXPECT_EQ(recipes[0].words[0].text.height, recipes[0].words[2].text.height);
}

// An item drawn as a button lights only its plate, in its own frame, and
// its words stand in the plate's middle.
TEST(PanelArt, PageButton_LightsItsPlateAndCentresItsWords)
{
    const std::vector<writers::PanelRecipe> recipes
        = Parse("page help 200 150 40 80 90 15\nbutton 6 60 100 80 30 Close\n");
    ASSERT_EQ(recipes.size(), 1u);
    const std::vector<writers::SpriteFrameImage> frames = writers::DrawPanelSprite(recipes[0]);
    ASSERT_EQ(frames.size(), 15u);
    for (int f : {1, 2}) {
        const Difference d = Compare(frames[0], frames[static_cast<std::size_t>(f)]);
        EXPECT_GT(d.count, 400) << "frame " << f;
        EXPECT_GE(d.x0, 60);
        EXPECT_LE(d.x1, 139);
        EXPECT_GE(d.y0, 100);
        EXPECT_LE(d.y1, 129);
    }
    EXPECT_EQ(Compare(frames[0], frames[3]).count, 0) << "another item's frame";
    int x0 = 1000, x1 = -1, y0 = 1000, y1 = -1;
    for (int y = 100; y < 130; ++y)
        for (int x = 60; x < 140; ++x)
            if (Brightness(frames[0], x, y) > 700.0f) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "no words";
    EXPECT_NEAR((x0 + x1) / 2.0, 99.5, 2.0);
    EXPECT_NEAR((y0 + y1) / 2.0, 114.5, 3.0);
}

// The push button: each state looks its own, and every frame, pressed or
// not, covers no pixel outside its face.
TEST(PanelArt, Knob_StatesApartAndNothingOutsideItsFace)
{
    const std::vector<writers::PanelRecipe> recipes = Parse("knob k 50 50 10 8 41 41 200 180 120\n");
    ASSERT_EQ(recipes.size(), 1u);
    const std::vector<writers::SpriteFrameImage> frames = writers::DrawPanelSprite(recipes[0]);
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].colour.Width(), 51);
        int covered = 0;
        for (int y = 0; y < 51; ++y)
            for (int x = 0; x < 51; ++x) {
                const float a = frames[f].alpha[static_cast<std::size_t>(y) * 51 + x];
                const bool inFace = x >= 10 && x <= 41 && y >= 8 && y <= 41;
                covered += a > 0.0f;
                EXPECT_TRUE(inFace || a == 0.0f) << "frame " << f << " at " << x << ", " << y;
            }
        EXPECT_GT(covered, 30 * 30) << "frame " << f;
        for (std::size_t g = f + 1; g < frames.size(); ++g)
            EXPECT_GT(Compare(frames[f], frames[g]).count, 100) << f << " and " << g;
    }
}

// The program's sheet of the settings' states: every setting's states
// (the frames the preferences page gives them) look apart, and the lit
// frame under the mouse differs from the resting one.
TEST(PanelArt, ProgramStates_EverySettingsStatesLookApart)
{
    const std::vector<writers::SpriteFrameImage> frames = ProgramSprite("pref_states");
    ASSERT_EQ(frames.size(), 16u);
    const std::vector<std::vector<int>> settings = {{6, 8}, {4, 2, 0}, {10, 12}, {10, 12, 14}};
    for (const std::vector<int>& states : settings)
        for (std::size_t a = 0; a < states.size(); ++a)
            for (std::size_t b = a + 1; b < states.size(); ++b)
                EXPECT_GT(Compare(frames[static_cast<std::size_t>(states[a])],
                              frames[static_cast<std::size_t>(states[b])])
                              .count,
                    40)
                    << "frames " << states[a] << " and " << states[b];
    for (std::size_t f = 0; f < frames.size(); f += 2)
        EXPECT_GT(Compare(frames[f], frames[f + 1]).count, 100) << "frame " << f << " and its lit frame";
}

// Each of the help page's frames lights the item whose rows the page takes
// clicks on (57 + 42i to 92 + 42i; the last from 117 across, 302 to 337),
// and nothing else.
TEST(PanelArt, ProgramHelp_EachFrameLightsWhereItsItemIsClicked)
{
    const std::vector<writers::SpriteFrameImage> frames = ProgramSprite("popup_help");
    ASSERT_EQ(frames.size(), 15u);
    const int width = frames[0].colour.Width() - 1;
    for (int item = 0; item <= 6; ++item) {
        const int x0 = item == 6 ? 117 : 0;
        const int y0 = item == 6 ? 302 : 57 + 42 * item;
        const int y1 = item == 6 ? 337 : 92 + 42 * item;
        for (int pressed = 0; pressed < 2; ++pressed) {
            const int f = 13 - 2 * item + pressed;
            const Difference d = Compare(frames[0], frames[static_cast<std::size_t>(f)]);
            EXPECT_GT(d.count, 400) << "item " << item << " frame " << f;
            EXPECT_GE(d.x0, x0) << "item " << item;
            EXPECT_LE(d.x1, width) << "item " << item;
            EXPECT_GE(d.y0, y0) << "item " << item;
            EXPECT_LE(d.y1, y1) << "item " << item;
        }
    }
    // The close button's word stands in the middle of the page.
    int x0 = width, x1 = -1;
    for (int y = 302; y <= 337; ++y)
        for (int x = 117; x <= width; ++x)
            if (Brightness(frames[0], x, y) > 700.0f) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    ASSERT_GE(x1, 0) << "no words on the close button";
    EXPECT_NEAR((x0 + x1) / 2.0, width / 2.0, 3.0);
}

// The hot-keys page's back button carries its word left of the knob the
// page draws over its right end (from 55 across).
TEST(PanelArt, ProgramHotKeysBack_ShowsItsWord)
{
    const std::vector<writers::SpriteFrameImage> frames = ProgramSprite("hotkeys_done");
    ASSERT_EQ(frames.size(), 2u);
    for (const writers::SpriteFrameImage& f : frames) {
        int ink = 0;
        for (int y = 0; y < f.colour.Height(); ++y)
            for (int x = 0; x < 55; ++x)
                ink += Brightness(f, x, y) > 700.0f;
        EXPECT_GT(ink, 60);
    }
}

// Words stand under a page and state lines under a states sheet; a states
// sheet draws every frame once with marks it knows; a knob's face lies
// inside its picture.
TEST(PanelArt, Recipes_RefusedWhenMisplacedOrIncomplete)
{
    for (const char* text : {"label 1 1 14 Lost\n", "page p 50 50 1 2 3 1\nlabel 1 1 14\n",
             "page p 50 50 1 2 3 1\nitem 7 0 0 50 20 Eighth\n",
             "plate b 50 20 1 2 3\nitem 0 0 0 50 20 On a plate\n",
             "page p 50 50 1 2 3 1\nbutton 0 0 0 50 20\n", "page p 50 50 1 2 3 1\nwell 0 0 50 20 Words\n",
             "well 0 0 50 20\n", "states s 24 24 1 2 3\n", "state 0 check\n",
             "states s 24 24 1 2 3\nstate 0 check\nstate 4 empty\n",
             "states s 24 24 1 2 3\nstate 0 check\nstate 1 empty\n", "states s 24 24 1 2 3\nstate 0 tick\n",
             "states s 24 24 1 2 3\nstate 0 bars 4\n", "states s 24 24 1 2 3\nstate 0 check 2\n",
             "knob k 50 50 10 8 51 41 1 2 3\n", "knob k 50 50 30 8 20 41 1 2 3\n",
             "knob k 50 50 10 8 41 41 1 2\n"}) {
        std::vector<writers::PanelRecipe> recipes;
        std::string error;
        EXPECT_FALSE(writers::ParsePanelRecipes(text, &recipes, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace

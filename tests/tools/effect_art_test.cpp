// The effects' sprite recipes: what a line may say, and the frame layouts
// the game's effects index into.
#include "tools/lib/effect_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using writers::EffectRecipe;

TEST(EffectRecipes, ParsedWithTheirColoursAndRefusedWhenMalformed)
{
    std::vector<EffectRecipe> recipes;
    std::string error;
    ASSERT_TRUE(
        writers::ParseEffectRecipes("# comment\n\narrows a 1 2 3 4 5 6 7 8 9 10 11 12\nflame f # hot\n"
                                    "icon i up 9 8 7\n",
            &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 3u);
    // Twelve numbers make four colours of three, so the last one's blue is 12.
    EXPECT_EQ(recipes[0].colours.size(), 4u);
    EXPECT_EQ(recipes[0].colours[3].b, 12.0f);
    EXPECT_EQ(recipes[1].name, "f");
    // A flame line needs no colours, and the words after # do not count as any.
    EXPECT_TRUE(recipes[1].colours.empty());
    EXPECT_EQ(recipes[2].shape, "up");

    recipes.clear();
    ASSERT_TRUE(
        writers::ParseEffectRecipes("icons set 1 2 3 heart star\nsignature sig 4 5 6\n", &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 2u);
    // The numbers end at the first shape name: one colour, then two shapes.
    EXPECT_EQ(recipes[0].shapes, (std::vector<std::string>{"heart", "star"}));
    // A signature is drawn by DrawPlacedEffect into PlacedFrames, while icons go through
    // DrawEffect.
    EXPECT_TRUE(writers::IsPlacedEffect(recipes[1]));
    EXPECT_FALSE(writers::IsPlacedEffect(recipes[0]));

    // Among the refusals are icons without a shape, a signature without a colour, a coin with two
    // numbers, with 300 as a channel or with a word left over, and arrows with one colour where
    // four are needed.
    for (const char* bad : {"icons set 1 2 3", "signature sig", "sparks s 1 2 3", "coin c 1 2",
             "coin c 1 2 300", "coin c 1 2 3 extra", "icon i", "arrows a 1 2 3", "flare"}) {
        std::vector<EffectRecipe> out;
        error.clear();
        EXPECT_FALSE(writers::ParseEffectRecipes(bad, &out, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

TEST(EffectRecipes, FramesAsTheEffectsIndexThem)
{
    const std::vector<writers::SpriteFrameImage> flame = writers::DrawFlame();
    ASSERT_EQ(flame.size(), 112u); // 14 size steps x 8 variants
    // Counts the pixels that are not fully transparent, as a measure of the drawn size.
    auto covered = [](const writers::SpriteFrameImage& f) {
        int n = 0;
        for (float a : f.alpha)
            n += a > 0.0f;
        return n;
    };
    // Frames go step by step with 8 variants in each, so 8 * 5 is variant 0 of step 5, compared
    // with the same variant of step 0.
    EXPECT_GT(covered(flame[0]), covered(flame[8 * 5])) << "each step smaller";
    const std::vector<writers::SpriteFrameImage> coin = writers::DrawCoin({200, 200, 40});
    ASSERT_EQ(coin.size(), 90u); // 9 sizes x 10 spins
    // Ten spins make up a size: frame 5 is half a turn through the first size, and frame 80 is
    // spin 0 of the ninth.
    EXPECT_GT(covered(coin[0]), covered(coin[5])) << "edge on halfway through the spin";
    EXPECT_GT(covered(coin[0]), covered(coin[80])) << "the smallest size last";
    const std::vector<writers::SpriteFrameImage> arrows
        = writers::DrawArrows({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}});
    ASSERT_EQ(arrows.size(), 4u);
    EXPECT_EQ(arrows[0].colour.Width(), 30);
    // Each player's arrow in the player's colour at its middle.
    EXPECT_GT(arrows[1].colour.At(15, 20).g, 200.0f);
    EXPECT_LT(arrows[1].colour.At(15, 20).r, 50.0f);
    EXPECT_EQ(writers::DrawFlare({255, 255, 255}).size(), 10u);
    std::vector<writers::SpriteFrameImage> frames;
    std::string error;
    // Sparks without colours are refused even when the recipe does not come from the parser.
    EXPECT_FALSE(writers::DrawEffect(EffectRecipe{"sparks", "s", {}, "", {}}, &frames, &error));
    ASSERT_TRUE(writers::DrawEffect(
        EffectRecipe{"icons", "s", {{200, 200, 200}}, "", {"heart", "ring", "hand"}}, &frames, &error));
    // One frame for each shape named.
    EXPECT_EQ(frames.size(), 3u);
}

TEST(EffectRecipes, SignatureFramesSitInAFullScreenBox)
{
    std::vector<writers::PlacedFrame> placed;
    std::string error;
    ASSERT_TRUE(writers::DrawPlacedEffect(
        EffectRecipe{"signature", "sig", {{230, 230, 220}}, "", {}}, &placed, &error));
    ASSERT_EQ(placed.size(), static_cast<std::size_t>(writers::kSignatureFrames));
    const std::vector<std::uint8_t> file = writers::EncodeKlaPlaced(placed, 800, 600);
    EXPECT_TRUE(writers::ValidateKla(file, &error)) << error;
    // Frame 0's header: the whole screen as its box, its runs where the band
    // is drawn (rows from 240 on).
    const std::size_t frame = file[4] | file[5] << 8;
    // Reads four bytes, lowest first, so the check does not hang on the host's byte order or
    // alignment.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_EQ(u32(frame + 16), 800u);
    EXPECT_EQ(u32(frame + 20), 600u);
    // The offset stored at frame + 4 counts from the frame's start, not the file's.
    const std::size_t section1 = frame + u32(frame + 4);
    // The section opens with its number of runs; it must not be zero, or the row read below would
    // belong to something else.
    ASSERT_GT(u32(section1), 0u);
    EXPECT_GE(file[section1 + 4] | file[section1 + 5] << 8, 240);
    std::vector<writers::PlacedFrame> none;
    // A flare is not a placed effect, so this path refuses it despite its valid colour.
    EXPECT_FALSE(writers::DrawPlacedEffect(EffectRecipe{"flare", "f", {{1, 1, 1}}, "", {}}, &none, &error));
}

} // namespace

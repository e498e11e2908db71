// The game's sounds as the sound maker makes them: none reaches full scale,
// alone or with the sounds the game starts in the same moment.
#include "tools/lib/sound_synth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kFull = 32767.0;

double Peak(const std::vector<std::int16_t>& samples)
{
    return writers::MixedPeak({&samples});
}

// The shipped recipes, read where the sources stand.
writers::SoundRecipes ShippedRecipes()
{
    const std::filesystem::path file = std::filesystem::path(CLACKTON_SOURCE_DIR) / "data/sound/sounds.txt";
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writers::SoundRecipes recipes;
    std::string error;
    EXPECT_TRUE(writers::ParseSoundRecipes(text, &recipes, &error)) << error;
    return recipes;
}

// Every effect and tune of the recipes, by id (voices need the speaker, which
// only the data build runs).
std::map<int, std::vector<std::int16_t>> MadeSounds(const writers::SoundRecipes& recipes)
{
    std::map<int, std::vector<std::int16_t>> made;
    for (const writers::SoundRecipe& r : recipes.sounds) {
        if (r.kind == "effect")
            made[r.id] = writers::SynthEffect(r.effect);
        else if (r.kind == "music")
            made[r.id] = writers::SequenceTune(r.tune);
    }
    return made;
}

TEST(SoundSynth, EverySound_AudibleAndAtMostOneDecibelBelowFullScale)
{
    const std::map<int, std::vector<std::int16_t>> made = MadeSounds(ShippedRecipes());
    ASSERT_GT(made.size(), 50u);
    for (const auto& [id, samples] : made) {
        ASSERT_FALSE(samples.empty()) << id;
        EXPECT_LE(Peak(samples), writers::kPeakCeiling) << id;
        EXPECT_GT(Peak(samples), 0.1) << id << " is all but silent";
    }
}

// The mixer adds what plays and clamps the sum: each group the recipes name
// must add up to less than full scale, and does.
TEST(SoundSynth, SoundsStartedTogether_MixBelowFullScale)
{
    const writers::SoundRecipes recipes = ShippedRecipes();
    const std::map<int, std::vector<std::int16_t>> made = MadeSounds(recipes);
    ASSERT_FALSE(recipes.together.empty());
    for (const std::vector<int>& group : recipes.together) {
        std::vector<const std::vector<std::int16_t>*> sounds;
        for (int id : group) {
            ASSERT_EQ(made.count(id), 1u) << id;
            sounds.push_back(&made.at(id));
        }
        EXPECT_LE(writers::MixedPeak(sounds), writers::kPeakCeiling) << "the group of " << group.front();
    }
    // The sum is a plain sum: a sound with itself peaks twice as high.
    const std::vector<std::int16_t>& drop = made.at(3013);
    EXPECT_NEAR(writers::MixedPeak({&drop, &drop}), 2.0 * Peak(drop), 1.0 / kFull);
}

// A level asked above the ceiling, of every kind and of a spoken line at full
// scale, comes out at the ceiling.
TEST(SoundSynth, LoudestAsked_CutToTheCeiling)
{
    for (const char* kind : {"click", "thud", "drop", "tick", "chime", "whoosh", "hum"}) {
        const std::vector<std::int16_t> samples = writers::SynthEffect({kind, 440.0, 120.0, 1.5});
        EXPECT_NEAR(Peak(samples), writers::kPeakCeiling, 1.0 / kFull) << kind;
    }
    std::vector<std::int16_t> shout(2000);
    for (std::size_t i = 0; i < shout.size(); ++i)
        shout[i] = (i / 20) % 2 ? 32767 : -32768;
    EXPECT_LE(Peak(writers::TidyVoice(shout)), writers::kPeakCeiling);
}

struct BadRecipeCase {
    const char* name;
    const char* text;
    const char* error;
};

class SoundRecipesRefuse : public testing::TestWithParam<BadRecipeCase> { };

TEST_P(SoundRecipesRefuse, WithTheLine)
{
    writers::SoundRecipes recipes;
    std::string error;
    EXPECT_FALSE(writers::ParseSoundRecipes(GetParam().text, &recipes, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Lines, SoundRecipesRefuse,
    testing::Values(BadRecipeCase{"TogetherAlone", "# a\neffect 3001 click 1 1 1\ntogether 3001\n",
                        "line 3: together needs two sound ids or more"},
        BadRecipeCase{"TogetherNotAnId", "together 3001 x\n", "line 1: together needs two sound ids or more"},
        BadRecipeCase{"EffectShort", "effect 3001 click 2900\n",
            "line 1: an effect needs its kind, frequency, length and level"},
        BadRecipeCase{"UnknownLine", "sample 3001\n", "line 1: unknown line sample"}),
    [](const testing::TestParamInfo<BadRecipeCase>& info) { return std::string(info.param.name); });

} // namespace

#pragma once
// Recipes of the on-table effects' sprites: the players' bouncing arrows,
// the flare over a pocket or ball, the flames of glowing balls, the coins of
// the coin games and the group icons of the score panel.

#include "tools/lib/kla_writer.h"

#include <string>
#include <vector>

namespace writers {

// One line of the recipes: "<kind> <name> <r g b>..."; the kind says what
// is drawn, the colours (as many as the kind takes) how.
struct EffectRecipe {
    std::string kind; // arrows, flare, flame, coin, icon
    std::string name; // the file is <name>.kla
    std::vector<Rgb> colours;
    std::string shape; // icons: up, bar, down, sink, ball
};

// '#' starts a comment. False with the line on anything malformed.
bool ParseEffectRecipes(const std::string& text, std::vector<EffectRecipe>* out, std::string* error);

// The frames of a recipe; false with the reason for an unknown kind.
bool DrawEffect(const EffectRecipe& recipe, std::vector<SpriteFrameImage>* frames, std::string* error);

// The frame a preview shows of each kind.
std::size_t EffectPreviewFrame(const EffectRecipe& recipe);

// 30 x 30, one frame per player (four colours): a downward arrow whose tip
// sits at the box's middle bottom.
std::vector<SpriteFrameImage> DrawArrows(const std::vector<Rgb>& playerColours);
// 40 x 40, ten frames of a turning, pulsing star ring, played at 20 a
// second.
std::vector<SpriteFrameImage> DrawFlare(Rgb colour);
// 40 x 40, 14 size steps of 8 flickering variants (frame = step x 8 +
// variant): step 0 a flame 39 pixels tall, each step 4 pixels less and
// darker.
std::vector<SpriteFrameImage> DrawFlame();
// 30 x 30, 9 size steps of 10 spin frames (frame = step x 10 + spin): step
// 0 a coin 21 pixels across, each step 1.42 pixels less.
std::vector<SpriteFrameImage> DrawCoin(Rgb colour);
// A 24 x 24 icon of one frame.
std::vector<SpriteFrameImage> DrawIcon(const std::string& shape, Rgb colour);

} // namespace writers

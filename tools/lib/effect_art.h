#pragma once
// Recipes of the on-table effects' sprites: the players' bouncing arrows,
// the flare over a pocket or ball, the flames of glowing balls, the coins of
// the coin games, the score panel's icons and the signature that opens each
// rack.

#include "tools/lib/kla_writer.h"

#include <string>
#include <vector>

namespace writers {

// One line of the recipes: "<kind> <name> <r g b>..."; the kind says what
// is drawn, the colours (as many as the kind takes) how.
struct EffectRecipe {
    std::string kind; // arrows, flare, flame, coin, icon, icons, signature
    std::string name; // the file is <name>.kla
    std::vector<Rgb> colours;
    std::string shape; // icon: up, bar, down, sink, ball, hand, and the shapes below
    std::vector<std::string> shapes; // icons: a frame per shape, in order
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
// A 24 x 24 icon of one frame. Besides the group shapes: hand (stand pat),
// heart, diamond, club, spade, star, ring.
std::vector<SpriteFrameImage> DrawIcon(const std::string& shape, Rgb colour);

// The signature's frames, 50 ms each, for a box of the whole screen: each
// picture drawn at its place (a band across the middle).
inline constexpr int kSignatureFrames = 24;
inline constexpr int kSignatureBoxWidth = 800;
inline constexpr int kSignatureBoxHeight = 600;
std::vector<PlacedFrame> DrawSignature(Rgb colour);
// Whether a recipe's frames are placed in a full-screen box.
bool IsPlacedEffect(const EffectRecipe& recipe);
// Its placed frames; false with the reason for a kind that has none.
bool DrawPlacedEffect(const EffectRecipe& recipe, std::vector<PlacedFrame>* frames, std::string* error);

} // namespace writers

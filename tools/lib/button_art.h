#pragma once
// The interfaces' button pictures: one animation per recipe, its tags one
// after another, each frame a bitmap of its own face colour inside a rim,
// so a drawn frame can be told from its neighbours on the screen.

#include "tools/lib/bitmap_writer.h"
#include "tools/lib/rka_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct ButtonTagRecipe {
    int id = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
};

struct ButtonPicturesRecipe {
    std::string anim; // the .rka file
    std::string bitmaps; // its bitmap file
    std::vector<ButtonTagRecipe> tags;
};

// "buttons <anim> <bitmaps>" starts a recipe, each "tag <id> <frames> <w>
// <h>" line after it adds a tag; false with a message naming the line.
bool ParseButtonPictures(const std::string& text, std::vector<ButtonPicturesRecipe>* out, std::string* error);

// The 5-5-5 face colour of an animation's frame (counted over all tags).
std::uint16_t ButtonFaceColour(int frame);
// The rim's colour, the same on every frame.
inline constexpr std::uint16_t kButtonRimColour = 0x6318;

// The animation (table id 1 is the bitmap file) and its bitmaps, bitmap n
// for frame n, drawn at the animation's origin.
void MakeButtonPictures(const ButtonPicturesRecipe& recipe, RkaFile* anim, BitmapFile* bitmaps);
// Makes them and writes both files into the host folder; false when one
// cannot be written.
bool WriteButtonPictures(const std::string& hostFolder, const ButtonPicturesRecipe& recipe);

} // namespace writers

#pragma once
// Sprite recipes: the animated message banners ("flashes") shown over the
// table, the explosion's burst and the game's own mouse pointer.

#include "tools/lib/kla_writer.h"

#include <string>
#include <vector>

namespace writers {

struct FlashRecipe {
    std::string name; // the file is <name>.kla
    Rgb colour; // the banner's colour
    std::string text;
};

// Lines "flash <name> <r> <g> <b> <text...>"; '#' starts a comment. False
// with the line on anything else.
bool ParseFlashRecipes(const std::string& text, std::vector<FlashRecipe>* out, std::string* error);

// Frames of a banner growing to full size, in a box of the whole 800 x 600
// screen whose picture is drawn 120 rows up, so the banner stands in the
// middle of the screen.
bool DrawFlash(const FlashRecipe& recipe, std::vector<SpriteFrameImage>* frames, std::string* error);

// A 60 x 60 burst, frames 25 ms apart, drawn centred on a ball.
std::vector<SpriteFrameImage> DrawExplosion();

// The 18 frames of the pointer, each 80 x 80 with the mouse at column 26:
// 0 the arrow (mouse at row 15), 1-4 it lighting up, 5 the arrow over a
// control; 6 the open hand over something to drag (its fingertip at row
// 6), 7-10 it closing, 11 the closed hand dragging (its knuckles at row
// 10); 12-17 the arrow turning into the open hand (both tips at row 6).
std::vector<SpriteFrameImage> DrawCursor();

} // namespace writers

#pragma once
// The games' pictures for the menus: a large picture of the game for the
// game-selection screens and a small one for the lobby's game rows, drawn
// from a style and a title.

#include "tools/lib/image.h"

#include <string>
#include <vector>

namespace writers {

struct GamePictureRecipe {
    std::string anim; // the .rka file
    std::string bitmaps; // its bitmap file
    int x = 0; // the large picture's place on the screen
    int y = 0;
    int width = 0;
    int height = 0;
    int rowWidth = 0; // the small picture's size
    int rowHeight = 0;
    std::string style; // "eightball" or "generic"
    std::string title;
};

// "picture <anim> <bitmaps> <x> <y> <w> <h> <row w> <row h> <style> <title>"
// lines; false with a message naming the line.
bool ParseGamePictures(const std::string& text, std::vector<GamePictureRecipe>* out, std::string* error);

// The large picture (cloth in a wooden frame, the balls of the style, the
// title) and the small one; false with a message when a face is missing.
bool DrawGamePicture(const GamePictureRecipe& recipe, Image* large, Image* small, std::string* error);

} // namespace writers

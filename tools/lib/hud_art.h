#pragma once
// Recipes of the play screen's controls: the hot controls at the screen's
// edges (cue ball, stick, camera, cue rotation, help) and the HUD buttons.
// Each picture's frames sit where the game draws them: a control drawn at
// the screen's corner (0, 0) carries its pixels at their screen places.

#include "tools/lib/kla_writer.h"

#include <string>
#include <vector>

namespace writers {

struct HudRecipe {
    // The drawing: qball, ballcross, stick, sticktick, stickball, camera,
    // cues, help, spinnerup, spinnerdown, button.
    std::string kind;
    std::string name; // the file is <name>.kla
    Rgb colour;
    int box[4] = {0, 0, 0, 0}; // buttons: the face's left, top, right, bottom in the frame
    int frameSize[2] = {0, 0}; // buttons: the frame's width and height
    std::vector<std::string> labels; // '|'-separated words after the numbers
};

// Lines "control <kind> <name> <r> <g> <b> [labels]" and "button <name> <r>
// <g> <b> <w> <h> <left> <top> <right> <bottom> <label>"; '#' starts a
// comment. False with the line on anything else.
bool ParseHudRecipes(const std::string& text, std::vector<HudRecipe>* out, std::string* error);

// The frames of one recipe; false with the reason when a label cannot be
// drawn.
bool DrawHudSprite(const HudRecipe& recipe, std::vector<SpriteFrameImage>* frames, std::string* error);

} // namespace writers

#pragma once
// The in-game panels' pictures: the panel boxes of questions, tips and
// results (the game draws frame 3; frames 0-2 stay empty), the button plate
// under each label, and empty placeholder sprites.

#include "tools/lib/kla_writer.h"
#include "tools/lib/text_raster.h"

#include <string>
#include <vector>

namespace writers {

enum class PanelKind { Panel, Plate, Blank, Page };

struct PanelRecipe {
    PanelKind kind = PanelKind::Panel;
    std::string name; // the file is <name>.kla
    int width = 0; // panel and plate: the extent of the runs (the picture is one more each way)
    int height = 0;
    Rgb colour;
    bool rows = false; // the results panel's four player boxes
    int frames = 1; // blank and page: how many frames
    // A page's words: a label drawn in every frame, or one of its items,
    // whose band is lit in frame 13 - 2i and pressed in the frame after.
    struct Words {
        int item = -1; // -1: a plain label
        int x = 0;
        int y = 0;
        int width = 0; // an item's band
        int height = 0;
        TextMask text;
    };
    std::vector<Words> words;
};

// Lines "panel <name> <w> <h> <r> <g> <b> [rows]", "plate <name> <w> <h>
// <r> <g> <b>", "blank <name> <frames>" and "page <name> <w> <h> <r> <g>
// <b> <frames>" (a page picture or control sheet: frame 0 plain, odd frames
// lit, the even ones after them pressed), and after a page "label <x> <y>
// <height> <text...>" and "item <i> <x> <y> <w> <h> <text...>" (its words);
// '#' starts a comment. False with the line on anything else.
bool ParsePanelRecipes(const std::string& text, std::vector<PanelRecipe>* out, std::string* error);

// The frames of a recipe: a panel's four (the box in frame 3), a plate's
// three (normal, under the mouse, pressed), a page's frames, or the empty
// ones.
std::vector<SpriteFrameImage> DrawPanelSprite(const PanelRecipe& recipe);

} // namespace writers

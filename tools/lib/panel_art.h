#pragma once
// The in-game panels' pictures: the panel boxes of questions, tips and
// results (the game draws frame 3; frames 0-2 stay empty), the button plate
// under each label, and empty placeholder sprites.

#include "tools/lib/kla_writer.h"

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
};

// Lines "panel <name> <w> <h> <r> <g> <b> [rows]", "plate <name> <w> <h>
// <r> <g> <b>", "blank <name> <frames>" and "page <name> <w> <h> <r> <g>
// <b> <frames>" (a page picture or control sheet: frame 0 plain, odd frames
// lit, the even ones after them pressed); '#' starts a comment. False with
// the line on anything else.
bool ParsePanelRecipes(const std::string& text, std::vector<PanelRecipe>* out, std::string* error);

// The frames of a recipe: a panel's four (the box in frame 3), a plate's
// three (normal, under the mouse, pressed), a page's frames, or the empty
// ones.
std::vector<SpriteFrameImage> DrawPanelSprite(const PanelRecipe& recipe);

} // namespace writers

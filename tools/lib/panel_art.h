#pragma once
// The in-game panels' pictures: the panel boxes of questions, tips and
// results (the game draws frame 3; frames 0-2 stay empty), the button plate
// under each label, the popup pages, their push button and the sheet of
// pictures that show the settings' states, and empty placeholder sprites.

#include "tools/lib/kla_writer.h"
#include "tools/lib/text_raster.h"

#include <string>
#include <vector>

namespace writers {

enum class PanelKind { Panel, Plate, Blank, Page, Knob, States };

// What a frame pair of a states sheet shows.
enum class StateMark { Check, Empty, Bars, Ask };

struct PanelRecipe {
    PanelKind kind = PanelKind::Panel;
    std::string name; // the file is <name>.kla
    int width = 0; // panel and plate: the extent of the runs (the picture is one more each way)
    int height = 0;
    Rgb colour;
    bool rows = false; // the results panel's four player boxes
    int frames = 1; // blank, page and states: how many frames
    // Knob: the face, x0 y0 x1 y1 inclusive, inside the picture.
    int face[4] = {0, 0, 0, 0};
    // A page's words: a label drawn in every frame; one of its items, whose
    // band is lit in frame 13 - 2i and pressed in the frame after; an item
    // drawn as a button, its plate lit and pressed in those frames and its
    // words centred on it; or a light well (no words) in every frame.
    enum class WordsKind { Label, Item, Button, Well };
    struct Words {
        WordsKind kind = WordsKind::Label;
        int item = -1; // items and buttons: the item's number
        int x = 0;
        int y = 0;
        int width = 0; // an item's band, a button's plate, a well
        int height = 0;
        TextMask text;
    };
    std::vector<Words> words;
    // A states sheet: frame pairs (normal, then lit), each showing a mark.
    struct State {
        int frame = 0;
        StateMark mark = StateMark::Empty;
        int bars = 0; // Bars: how many of three are filled
        TextMask text; // Ask: the question mark
    };
    std::vector<State> states;
};

// Lines "panel <name> <w> <h> <r> <g> <b> [rows]", "plate <name> <w> <h>
// <r> <g> <b>", "blank <name> <frames>", "page <name> <w> <h> <r> <g>
// <b> <frames>" (a page picture or control sheet: frame 0 plain, odd frames
// lit, the even ones after them pressed), and after a page "label <x> <y>
// <height> <text...>", "item <i> <x> <y> <w> <h> <text...>", "button <i>
// <x> <y> <w> <h> <text...>" and "well <x> <y> <w> <h>" (its words);
// "knob <name> <w> <h> <x0> <y0> <x1> <y1> <r> <g> <b>" (a push button:
// normal, hover, pressed, disabled, its face inside the picture);
// "states <name> <w> <h> <r> <g> <b>" and after it "state <frame> check",
// "state <frame> empty", "state <frame> ask" or "state <frame> bars <n>"
// (frame and frame + 1, normal and lit; every frame of the sheet drawn).
// '#' starts a comment. False with the line on anything else.
bool ParsePanelRecipes(const std::string& text, std::vector<PanelRecipe>* out, std::string* error);

// The frames of a recipe: a panel's four (the box in frame 3), a plate's
// three (normal, under the mouse, pressed), a knob's four, a page's or a
// states sheet's frames, or the empty ones.
std::vector<SpriteFrameImage> DrawPanelSprite(const PanelRecipe& recipe);

} // namespace writers

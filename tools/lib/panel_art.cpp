#include "tools/lib/panel_art.h"

#include "tools/lib/draw2d.h"
#include "tools/lib/recipe_lines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace writers {

namespace {

constexpr int kPanelFrames = 4;
constexpr int kPanelFrame = 3;
constexpr float kPanelCorner = 14.0f;
constexpr float kPanelBorder = 3.0f;
constexpr float kPlateCorner = 9.0f;
// The player boxes of the results panel: the row origins the game draws
// the names (26 above) and five 50-pixel icon slots at.
constexpr int kRowOrigins[4][2] = {{75, 190}, {415, 190}, {75, 300}, {415, 300}};
constexpr float kRowLeft = -8.0f;
constexpr float kRowTop = -32.0f;
constexpr float kRowWidth = 266.0f;
constexpr float kRowHeight = 96.0f;
// The plate's knob, left of where the label starts (55 in).
constexpr float kKnobX = 24.0f;
constexpr float kKnobRadius = 10.0f;

Rgb Lighter(Rgb c, float k)
{
    return Mix(c, Rgb{255, 255, 255}, k);
}

// A w + 1 by h + 1 frame of coverage from a rounded box of pixels x0..x1,
// y0..y1 (inclusive): every pixel of the box's border fully covered except
// in the corners, nothing outside it.
SpriteFrameImage BoxIn(int w, int h, int x0, int y0, int x1, int y1, float corner,
    const std::function<Rgb(float x, float y)>& paint)
{
    SpriteFrameImage f = BlankSpriteFrame(w + 1, h + 1);
    const Vec2f half{static_cast<float>(x1 - x0 + 1) / 2.0f, static_cast<float>(y1 - y0 + 1) / 2.0f};
    const Vec2f centre{static_cast<float>(x0) + half.x, static_cast<float>(y0) + half.y};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Vec2f p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float a = Coverage(SdBox(p, centre, half, corner));
            f.alpha[static_cast<std::size_t>(y) * (w + 1) + x] = a;
            f.colour.At(x, y) = paint(p.x, p.y);
        }
    return f;
}

// The same box filling the whole picture.
SpriteFrameImage Box(int w, int h, float corner, const std::function<Rgb(float x, float y)>& paint)
{
    return BoxIn(w, h, 0, 0, w, h, corner, paint);
}

SpriteFrameImage DrawPanel(const PanelRecipe& r)
{
    const Vec2f half{
        (static_cast<float>(r.width) + 1.0f) / 2.0f, (static_cast<float>(r.height) + 1.0f) / 2.0f};
    const Rgb top = Lighter(r.colour, 0.25f);
    const Rgb bottom = Scale(r.colour, 0.7f);
    const Rgb rim = Lighter(r.colour, 0.55f);
    return Box(r.width, r.height, kPanelCorner, [&](float x, float y) {
        const float t = y / static_cast<float>(r.height + 1);
        Rgb c = Mix(top, bottom, t);
        // A faint weave keeps the large field from banding.
        c = Scale(c, 0.94f + 0.06f * Fbm(x / 24.0f, y / 24.0f, 3, 71));
        for (int i = 0; r.rows && i < 4; ++i) {
            const float cx = static_cast<float>(kRowOrigins[i][0]) + kRowLeft + kRowWidth / 2.0f;
            const float cy = static_cast<float>(kRowOrigins[i][1]) + kRowTop + kRowHeight / 2.0f;
            const float d = SdBox({x, y}, {cx, cy}, {kRowWidth / 2.0f, kRowHeight / 2.0f}, 8.0f);
            c = Mix(c, Scale(r.colour, 0.45f), Coverage(d) * 0.8f);
            c = Mix(c, rim, Coverage(std::abs(d + 0.5f) - 0.5f) * 0.5f);
        }
        // The rim: a light band just inside the edge.
        const float inside = -SdBox({x, y}, half, half, kPanelCorner);
        return Mix(c, rim, Clamp01(kPanelBorder - inside + 0.5f));
    });
}

SpriteFrameImage DrawPlate(const PanelRecipe& r, int state)
{
    const float lift = state == 1 ? 0.25f : 0.0f;
    const float press = state == 2 ? 0.78f : 1.0f;
    const Rgb base = Scale(Lighter(r.colour, lift), press);
    const Rgb knob = state == 1 ? Rgb{250, 220, 90} : Scale(Rgb{200, 150, 40}, press);
    const float cy = (static_cast<float>(r.height) + 1.0f) / 2.0f;
    return Box(r.width, r.height, kPlateCorner, [&](float x, float y) {
        // Lit from above, the other way round while pressed.
        const float t = y / static_cast<float>(r.height + 1);
        Rgb c = Mix(Lighter(base, 0.3f), Scale(base, 0.8f), state == 2 ? 1.0f - t : t);
        const float d = SdCircle({x, y}, {kKnobX, cy}, kKnobRadius);
        c = Mix(c, Scale(base, 0.6f), Coverage(d - 2.0f));
        return Mix(c, Mix(knob, Lighter(knob, 0.5f), Clamp01((cy - y) / kKnobRadius)), Coverage(d));
    });
}

constexpr int kItemLitBase = 13;
constexpr int kLabelRise = 1; // the labels' text sits this far inside their band
// Every item of a page in one size, whatever its band's height.
constexpr int kItemTextHeight = 20;
constexpr float kButtonCorner = 8.0f;
constexpr float kWellCorner = 5.0f;
const Rgb kLabelInk{250, 246, 228};
const Rgb kWell{226, 222, 206};
// The marks of the states sheets.
const Rgb kMarkInk{22, 84, 40};
const Rgb kStateRim{48, 42, 30};
constexpr float kStateCorner = 4.0f;
constexpr int kStateBars = 3;

Vec2f CentreOf(const PanelRecipe::Words& w)
{
    return {static_cast<float>(w.x) + static_cast<float>(w.width) / 2.0f,
        static_cast<float>(w.y) + static_cast<float>(w.height) / 2.0f};
}

Vec2f HalfOf(const PanelRecipe::Words& w)
{
    return {static_cast<float>(w.width) / 2.0f, static_cast<float>(w.height) / 2.0f};
}

// A page or a control sheet: the box in every frame, lit in the odd
// frames and pressed in the even ones after frame 0. A page with items
// lights only the item of the frame; its labels are drawn in every frame.
SpriteFrameImage DrawPageFrame(const PanelRecipe& r, int frame)
{
    bool hasItems = false;
    for (const PanelRecipe::Words& w : r.words)
        hasItems = hasItems || w.item >= 0;
    using Kind = PanelRecipe::WordsKind;
    const Rgb lit = Lighter(r.colour, 0.3f);
    const Rgb pressed = Scale(r.colour, 0.75f);
    const Rgb base = frame == 0 || hasItems ? r.colour : frame % 2 ? lit : pressed;
    const Vec2f half{
        (static_cast<float>(r.width) + 1.0f) / 2.0f, (static_cast<float>(r.height) + 1.0f) / 2.0f};
    const Rgb rim = Lighter(base, 0.5f);
    return Box(r.width, r.height, kPlateCorner, [&](float x, float y) {
        const float t = y / static_cast<float>(r.height + 1);
        Rgb c = Mix(Lighter(base, 0.15f), Scale(base, 0.8f), t);
        const float inside = -SdBox({x, y}, half, half, kPlateCorner);
        c = Mix(c, rim, Clamp01(2.0f - inside + 0.5f));
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        for (const PanelRecipe::Words& w : r.words) {
            const int litFrame = kItemLitBase - 2 * w.item;
            const bool isLit = w.item >= 0 && frame > 0 && frame == litFrame;
            const bool isPressed = w.item >= 0 && frame > 0 && frame == litFrame + 1;
            if (w.kind == Kind::Well) {
                const float d = SdBox({x, y}, CentreOf(w), HalfOf(w), kWellCorner);
                c = Mix(c, kWell, Coverage(d));
                // A shadowed rim: the well sits below the page.
                c = Mix(c, Scale(base, 0.55f), Coverage(std::abs(d + 0.75f) - 0.75f));
                continue;
            }
            if (w.kind == Kind::Button) {
                const float d = SdBox({x, y}, CentreOf(w), HalfOf(w), kButtonCorner);
                const Rgb face = isLit ? Lighter(r.colour, 0.5f)
                    : isPressed        ? pressed
                                       : Lighter(r.colour, 0.22f);
                const float t = (y - static_cast<float>(w.y)) / static_cast<float>(w.height);
                c = Mix(
                    c, Mix(Lighter(face, 0.15f), Scale(face, 0.85f), isPressed ? 1.0f - t : t), Coverage(d));
                c = Mix(c, Lighter(face, 0.6f), Coverage(std::abs(d + 0.75f) - 0.75f));
            } else if (w.kind == Kind::Item) {
                const bool inBand = px >= w.x && px < w.x + w.width && py >= w.y && py < w.y + w.height;
                if (inBand && (isLit || isPressed))
                    c = isLit ? Mix(c, lit, 0.8f) : Mix(c, pressed, 0.8f);
            }
            int tx = w.x;
            int ty = w.y;
            if (w.kind == Kind::Item) {
                tx = w.x + 10;
                ty = w.y + (w.height - w.text.height) / 2 + kLabelRise;
            } else if (w.kind == Kind::Button) {
                tx = w.x + (w.width - w.text.width) / 2;
                ty = w.y + (w.height - w.text.height) / 2 + kLabelRise;
            }
            c = Mix(c, kLabelInk, MaskAt(w.text, px - tx, py - ty));
        }
        return c;
    });
}

// A push button's face inside its picture, lit from above: normal, under
// the mouse, pressed (sunk a pixel, lit the other way) and disabled (grey).
// A round gem marks its middle.
SpriteFrameImage DrawKnob(const PanelRecipe& r, int state)
{
    const Rgb grey{150, 148, 140};
    const Rgb base = state == 1 ? Lighter(r.colour, 0.3f)
        : state == 2            ? Scale(r.colour, 0.8f)
        : state == 3            ? grey
                                : r.colour;
    // Pressed, the face sinks: its top-left edge moves in, so it never
    // leaves its box.
    const int sink = state == 2 ? 1 : 0;
    const int x0 = r.face[0] + sink;
    const int y0 = r.face[1] + sink;
    const int x1 = r.face[2];
    const int y1 = r.face[3];
    const Vec2f half{static_cast<float>(x1 - x0 + 1) / 2.0f, static_cast<float>(y1 - y0 + 1) / 2.0f};
    const Vec2f centre{static_cast<float>(x0) + half.x, static_cast<float>(y0) + half.y};
    const float gem = std::min(half.x, half.y) * 0.32f;
    const Rgb gemColour = state == 3 ? Scale(grey, 0.8f) : state == 1 ? Rgb{250, 220, 90} : Rgb{200, 150, 40};
    return BoxIn(r.width, r.height, x0, y0, x1, y1, kPlateCorner * 0.8f, [&](float x, float y) {
        const float t = (y - static_cast<float>(y0)) / (2.0f * half.y);
        Rgb c = Mix(Lighter(base, 0.3f), Scale(base, 0.75f), state == 2 ? 1.0f - t : t);
        const float rim = -SdBox({x, y}, centre, half, kPlateCorner * 0.8f);
        c = Mix(c, Scale(base, 0.45f), Clamp01(1.5f - rim + 0.5f));
        const float d = SdCircle({x, y}, centre, gem);
        c = Mix(c, Scale(base, 0.6f), Coverage(d - 1.5f));
        return Mix(c, Mix(gemColour, Lighter(gemColour, 0.5f), Clamp01((centre.y - y) / gem)), Coverage(d));
    });
}

// One frame of a states sheet: a small box showing its mark, the lit
// frame brighter.
SpriteFrameImage DrawStateFrame(const PanelRecipe& r, const PanelRecipe::State& s, bool lit)
{
    const float w = static_cast<float>(r.width) + 1.0f;
    const float h = static_cast<float>(r.height) + 1.0f;
    const Vec2f half{w / 2.0f, h / 2.0f};
    // An empty box reads as off: darker, as if unlit.
    const Rgb face = s.mark == StateMark::Empty ? Scale(r.colour, 0.62f) : r.colour;
    const Rgb shown = lit ? Lighter(face, 0.35f) : face;
    return Box(r.width, r.height, kStateCorner, [&](float x, float y) {
        Rgb c = Mix(Lighter(shown, 0.2f), Scale(shown, 0.85f), y / h);
        const float inside = -SdBox({x, y}, half, half, kStateCorner);
        c = Mix(c, kStateRim, Clamp01(1.5f - inside + 0.5f));
        const Vec2f p{x, y};
        switch (s.mark) {
        case StateMark::Check: {
            const Vec2f a{w * 0.24f, h * 0.52f};
            const Vec2f b{w * 0.43f, h * 0.72f};
            const Vec2f e{w * 0.78f, h * 0.27f};
            const float d = std::min(SdSegment(p, a, b), SdSegment(p, b, e)) - w * 0.085f;
            c = Mix(c, kMarkInk, Coverage(d));
            break;
        }
        case StateMark::Bars:
            for (int k = 0; k < kStateBars; ++k) {
                const float cx = w * (0.28f + 0.22f * static_cast<float>(k));
                const float top = h * (0.58f - 0.16f * static_cast<float>(k));
                const float bottom = h * 0.8f;
                const float d
                    = SdBox(p, {cx, (top + bottom) / 2.0f}, {w * 0.07f, (bottom - top) / 2.0f}, 1.0f);
                if (k < s.bars)
                    c = Mix(c, kMarkInk, Coverage(d));
                else
                    c = Mix(c, Scale(shown, 0.7f), Coverage(std::abs(d + 0.5f) - 0.5f));
            }
            break;
        case StateMark::Ask: {
            const int tx = static_cast<int>((w - static_cast<float>(s.text.width)) / 2.0f);
            const int ty = static_cast<int>((h - static_cast<float>(s.text.height)) / 2.0f);
            c = Mix(c, kMarkInk, MaskAt(s.text, static_cast<int>(x) - tx, static_cast<int>(y) - ty));
            break;
        }
        case StateMark::Empty:
            break;
        }
        return c;
    });
}

// Every frame of a states sheet drawn exactly once.
bool CheckStatesSheet(PanelRecipe& r, std::string* error)
{
    int frames = 0;
    for (const PanelRecipe::State& s : r.states)
        frames = std::max(frames, s.frame + 2);
    std::vector<int> drawn(static_cast<std::size_t>(frames), 0);
    for (const PanelRecipe::State& s : r.states) {
        ++drawn[static_cast<std::size_t>(s.frame)];
        ++drawn[static_cast<std::size_t>(s.frame) + 1];
    }
    for (int f = 0; f < frames; ++f)
        if (drawn[static_cast<std::size_t>(f)] != 1) {
            *error = "states " + r.name + ": frame " + std::to_string(f)
                + (drawn[static_cast<std::size_t>(f)] ? " is drawn twice" : " is not drawn");
            return false;
        }
    if (frames == 0) {
        *error = "states " + r.name + " without a state";
        return false;
    }
    r.frames = frames;
    return true;
}

// The rest of a line as one text, its words joined by single spaces.
std::string RestOfLine(std::istringstream& words)
{
    std::string text;
    std::string word;
    while (words >> word)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

bool ReadColour(std::istringstream& words, Rgb* colour)
{
    int red = -1;
    int green = -1;
    int blue = -1;
    const bool ok = static_cast<bool>(words >> red >> green >> blue) && red >= 0 && red <= 255 && green >= 0
        && green <= 255 && blue >= 0 && blue <= 255;
    *colour = Rgb{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
    return ok;
}

// A page's words line: label, item, button or well.
bool ParseWords(const std::string& key, std::istringstream& words, PanelRecipe* page, std::string* error)
{
    using Kind = PanelRecipe::WordsKind;
    PanelRecipe::Words w;
    int height = 0;
    bool ok = false;
    if (key == "label") {
        ok = static_cast<bool>(words >> w.x >> w.y >> height) && height > 4 && height < 64;
    } else if (key == "well") {
        w.kind = Kind::Well;
        ok = static_cast<bool>(words >> w.x >> w.y >> w.width >> w.height) && w.width > 4 && w.height > 4;
    } else {
        w.kind = key == "item" ? Kind::Item : Kind::Button;
        ok = static_cast<bool>(words >> w.item >> w.x >> w.y >> w.width >> w.height) && w.item >= 0
            && w.item <= 6 && w.width > 0 && w.height > 8;
        height = kItemTextHeight;
    }
    if (w.kind == Kind::Well) {
        std::string extra;
        if (!ok || words >> extra) {
            *error = "a " + key + " line that does not read";
            return false;
        }
        page->words.push_back(std::move(w));
        return true;
    }
    const std::string text = ok ? RestOfLine(words) : std::string();
    if (!ok || text.empty()) {
        *error = "a " + key + " line that does not read";
        return false;
    }
    if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), height, text, &w.text, error))
        return false;
    page->words.push_back(std::move(w));
    return true;
}

// A states sheet's line: "state <frame> <mark> [bars]".
bool ParseState(std::istringstream& words, PanelRecipe* sheet, std::string* error)
{
    PanelRecipe::State s;
    std::string mark;
    bool ok = static_cast<bool>(words >> s.frame >> mark) && s.frame >= 0 && s.frame < 254;
    if (ok && mark == "check")
        s.mark = StateMark::Check;
    else if (ok && mark == "empty")
        s.mark = StateMark::Empty;
    else if (ok && mark == "ask")
        s.mark = StateMark::Ask;
    else if (ok && mark == "bars") {
        s.mark = StateMark::Bars;
        ok = static_cast<bool>(words >> s.bars) && s.bars >= 0 && s.bars <= kStateBars;
    } else
        ok = false;
    std::string extra;
    if (!ok || words >> extra) {
        *error = "a state line that does not read";
        return false;
    }
    if (s.mark == StateMark::Ask
        && !RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), sheet->height * 3 / 4, "?", &s.text, error))
        return false;
    sheet->states.push_back(std::move(s));
    return true;
}

} // namespace

bool ParsePanelRecipes(const std::string& text, std::vector<PanelRecipe>* out, std::string* error)
{
    const bool read = ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        if (key == "label" || key == "item" || key == "button" || key == "well") {
            if (out->empty() || out->back().kind != PanelKind::Page) {
                *error = "a " + key + " line before any page";
                return false;
            }
            return ParseWords(key, words, &out->back(), error);
        }
        if (key == "state") {
            if (out->empty() || out->back().kind != PanelKind::States) {
                *error = "a state line before any states sheet";
                return false;
            }
            return ParseState(words, &out->back(), error);
        }
        PanelRecipe r;
        bool ok = false;
        if (key == "blank") {
            r.kind = PanelKind::Blank;
            ok = static_cast<bool>(words >> r.name >> r.frames) && r.frames >= 1;
        } else if (key == "knob") {
            r.kind = PanelKind::Knob;
            ok = static_cast<bool>(words >> r.name >> r.width >> r.height >> r.face[0] >> r.face[1]
                     >> r.face[2] >> r.face[3])
                && r.width > 0 && r.height > 0 && r.width < 800 && r.height < 600 && r.face[0] >= 0
                && r.face[1] >= 0 && r.face[0] + 4 < r.face[2] && r.face[1] + 4 < r.face[3]
                && r.face[2] < r.width && r.face[3] < r.height && ReadColour(words, &r.colour);
            r.frames = 4;
        } else if (key == "panel" || key == "plate" || key == "page" || key == "states") {
            r.kind = key == "panel" ? PanelKind::Panel
                : key == "plate"    ? PanelKind::Plate
                : key == "page"     ? PanelKind::Page
                                    : PanelKind::States;
            ok = static_cast<bool>(words >> r.name >> r.width >> r.height) && r.width > 0 && r.height > 0
                && r.width < 800 && r.height < 600 && ReadColour(words, &r.colour);
            if (ok && r.kind == PanelKind::Page)
                ok = static_cast<bool>(words >> r.frames) && r.frames >= 1 && r.frames <= 256;
            std::string flag;
            if (ok && r.kind != PanelKind::Page && words >> flag)
                ok = key == "panel" && flag == "rows";
            r.rows = ok && flag == "rows";
        }
        std::string extra;
        if (!ok || words >> extra) {
            *error = "a " + key + " line that does not read";
            return false;
        }
        out->push_back(r);
        return true;
    });
    if (!read)
        return false;
    for (PanelRecipe& r : *out)
        if (r.kind == PanelKind::States && !CheckStatesSheet(r, error))
            return false;
    return true;
}

std::vector<SpriteFrameImage> DrawPanelSprite(const PanelRecipe& recipe)
{
    std::vector<SpriteFrameImage> frames;
    switch (recipe.kind) {
    case PanelKind::Blank:
        frames.assign(static_cast<std::size_t>(recipe.frames), BlankSpriteFrame(1, 1));
        break;
    case PanelKind::Panel:
        frames.assign(kPanelFrames - 1, BlankSpriteFrame(1, 1));
        frames.push_back(DrawPanel(recipe));
        static_assert(kPanelFrame == kPanelFrames - 1);
        break;
    case PanelKind::Plate:
        for (int state = 0; state < 3; ++state)
            frames.push_back(DrawPlate(recipe, state));
        break;
    case PanelKind::Page:
        for (int f = 0; f < recipe.frames; ++f)
            frames.push_back(DrawPageFrame(recipe, f));
        break;
    case PanelKind::Knob:
        for (int state = 0; state < 4; ++state)
            frames.push_back(DrawKnob(recipe, state));
        break;
    case PanelKind::States: {
        std::size_t count = static_cast<std::size_t>(std::max(recipe.frames, 1));
        for (const PanelRecipe::State& s : recipe.states)
            count = std::max(count, static_cast<std::size_t>(s.frame) + 2);
        frames.assign(count, BlankSpriteFrame(recipe.width + 1, recipe.height + 1));
        for (const PanelRecipe::State& s : recipe.states)
            for (int lit = 0; lit < 2; ++lit)
                frames[static_cast<std::size_t>(s.frame + lit)] = DrawStateFrame(recipe, s, lit != 0);
        break;
    }
    }
    return frames;
}

} // namespace writers

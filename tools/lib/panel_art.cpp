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

// A frame of coverage from a rounded box that fills the whole picture:
// every border pixel fully covered except in the corners.
SpriteFrameImage Box(int w, int h, float corner, const std::function<Rgb(float x, float y)>& paint)
{
    SpriteFrameImage f = BlankSpriteFrame(w + 1, h + 1);
    const Vec2f half{(static_cast<float>(w) + 1.0f) / 2.0f, (static_cast<float>(h) + 1.0f) / 2.0f};
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            const Vec2f p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float a = Coverage(SdBox(p, half, half, corner));
            f.alpha[static_cast<std::size_t>(y) * (w + 1) + x] = a;
            f.colour.At(x, y) = paint(p.x, p.y);
        }
    return f;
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
const Rgb kLabelInk{250, 246, 228};

// A page or a control sheet: the box in every frame, lit in the odd
// frames and pressed in the even ones after frame 0. A page with items
// lights only the item of the frame; its labels are drawn in every frame.
SpriteFrameImage DrawPageFrame(const PanelRecipe& r, int frame)
{
    bool hasItems = false;
    for (const PanelRecipe::Words& w : r.words)
        hasItems = hasItems || w.item >= 0;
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
            if (w.item >= 0 && frame > 0) {
                const int litFrame = kItemLitBase - 2 * w.item;
                const bool inBand = px >= w.x && px < w.x + w.width && py >= w.y && py < w.y + w.height;
                if (inBand && (frame == litFrame || frame == litFrame + 1))
                    c = frame == litFrame ? Mix(c, lit, 0.8f) : Mix(c, pressed, 0.8f);
            }
            const int tx = w.x + (w.item >= 0 ? 10 : 0);
            const int ty = w.item >= 0 ? w.y + (w.height - w.text.height) / 2 + kLabelRise : w.y;
            c = Mix(c, kLabelInk, MaskAt(w.text, px - tx, py - ty));
        }
        return c;
    });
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

} // namespace

bool ParsePanelRecipes(const std::string& text, std::vector<PanelRecipe>* out, std::string* error)
{
    return ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        PanelRecipe r;
        bool ok = false;
        if (key == "blank") {
            r.kind = PanelKind::Blank;
            ok = static_cast<bool>(words >> r.name >> r.frames) && r.frames >= 1;
        } else if (key == "label" || key == "item") {
            if (out->empty() || out->back().kind != PanelKind::Page) {
                *error = "a " + key + " line before any page";
                return false;
            }
            PanelRecipe::Words w;
            int height = 0;
            if (key == "label")
                ok = static_cast<bool>(words >> w.x >> w.y >> height) && height > 4 && height < 64;
            else
                ok = static_cast<bool>(words >> w.item >> w.x >> w.y >> w.width >> w.height) && w.item >= 0
                    && w.item <= 6 && w.width > 0 && w.height > 8;
            if (key == "item")
                height = w.height * 5 / 9;
            const std::string text = ok ? RestOfLine(words) : std::string();
            if (!ok || text.empty()) {
                *error = "a " + key + " line that does not read";
                return false;
            }
            if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), height, text, &w.text, error))
                return false;
            out->back().words.push_back(std::move(w));
            return true;
        } else if (key == "panel" || key == "plate" || key == "page") {
            r.kind = key == "panel" ? PanelKind::Panel : key == "plate" ? PanelKind::Plate : PanelKind::Page;
            int red = -1;
            int green = -1;
            int blue = -1;
            ok = static_cast<bool>(words >> r.name >> r.width >> r.height >> red >> green >> blue)
                && r.width > 0 && r.height > 0 && r.width < 800 && r.height < 600 && red >= 0 && red <= 255
                && green >= 0 && green <= 255 && blue >= 0 && blue <= 255;
            r.colour = Rgb{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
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
    }
    return frames;
}

} // namespace writers

#include "tools/lib/hud_art.h"

#include "tools/lib/draw2d.h"
#include "tools/lib/text_raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace writers {

namespace {

using Sd = std::function<float(Vec2f)>;

Rgb Lighter(Rgb c, float k)
{
    return Mix(c, {255, 255, 255}, k);
}

const Rgb kInk{250, 248, 236};
const Rgb kDark{18, 22, 30};
const Rgb kActive{236, 196, 64};

// Paints colour over the frame where the signed distance is inside.
void Paint(SpriteFrameImage& f, float x0, float y0, float x1, float y1, const Sd& sd, Rgb colour,
    float opacity = 1.0f)
{
    const int w = f.colour.Width();
    const int h = f.colour.Height();
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int right = std::min(w, static_cast<int>(std::ceil(x1)) + 1);
    const int bottom = std::min(h, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const float a = Coverage(sd({x + 0.5f, y + 0.5f})) * opacity;
            if (a <= 0.0f)
                continue;
            float& fa = f.alpha[static_cast<std::size_t>(y) * w + x];
            const float out = a + fa * (1.0f - a);
            Rgb& c = f.colour.At(x, y);
            c = out > 0 ? Rgb{(colour.r * a + c.r * fa * (1 - a)) / out,
                    (colour.g * a + c.g * fa * (1 - a)) / out, (colour.b * a + c.b * fa * (1 - a)) / out}
                        : c;
            fa = out;
        }
}

void Box(
    SpriteFrameImage& f, float l, float t, float r, float b, float radius, Rgb colour, float opacity = 1.0f)
{
    const Vec2f centre{(l + r) / 2, (t + b) / 2};
    const Vec2f half{(r - l) / 2, (b - t) / 2};
    Paint(
        f, l, t, r, b, [=](Vec2f p) { return SdBox(p, centre, half, radius); }, colour, opacity);
}

// A raised face: the colour, a lighter top half and a dark rim.
void Face(SpriteFrameImage& f, float l, float t, float r, float b, float radius, Rgb colour)
{
    Box(f, l, t, r, b, radius, kDark);
    Box(f, l + 1.5f, t + 1.5f, r - 1.5f, b - 1.5f, std::max(0.0f, radius - 1.5f), colour);
    Box(f, l + 3, t + 3, r - 3, (t + b) / 2, std::max(0.0f, radius - 3), Lighter(colour, 0.35f), 0.5f);
}

void Circle(SpriteFrameImage& f, Vec2f c, float radius, Rgb colour, float opacity = 1.0f)
{
    Paint(
        f, c.x - radius, c.y - radius, c.x + radius, c.y + radius,
        [=](Vec2f p) { return SdCircle(p, c, radius); }, colour, opacity);
}

void Polygon(SpriteFrameImage& f, const std::vector<Vec2f>& poly, Rgb colour, float opacity = 1.0f)
{
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (Vec2f p : poly) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    Paint(
        f, l, t, r, b, [&poly](Vec2f p) { return SdPolygon(p, poly); }, colour, opacity);
}

void Line(SpriteFrameImage& f, Vec2f a, Vec2f b, float width, Rgb colour)
{
    Paint(
        f, std::min(a.x, b.x) - width, std::min(a.y, b.y) - width, std::max(a.x, b.x) + width,
        std::max(a.y, b.y) + width, [=](Vec2f p) { return SdSegment(p, a, b) - width / 2; }, colour);
}

// A cue ball seen from the front, shaded from the upper left.
void Ball(SpriteFrameImage& f, Vec2f c, float radius)
{
    Circle(f, c, radius + 1.5f, kDark);
    Circle(f, c, radius, {214, 214, 204});
    Circle(f, {c.x - radius * 0.15f, c.y - radius * 0.15f}, radius * 0.8f, {236, 236, 228});
    Circle(f, {c.x - radius * 0.4f, c.y - radius * 0.4f}, radius * 0.22f, {255, 255, 255}, 0.8f);
}

// Text centred on (cx, cy); false when the face cannot be read.
bool Label(SpriteFrameImage& f, const std::string& text, int height, float cx, float cy, Rgb colour,
    std::string* error, float opacity = 1.0f)
{
    TextMask mask;
    if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), height, text, &mask, error))
        return false;
    const int left = static_cast<int>(std::lround(cx - mask.width / 2.0f));
    const int top = static_cast<int>(std::lround(cy - mask.height / 2.0f));
    const int w = f.colour.Width();
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const int px = left + x;
            const int py = top + y;
            const float a = MaskAt(mask, x, y) * opacity;
            if (a <= 0 || px < 0 || py < 0 || px >= w || py >= f.colour.Height())
                continue;
            float& fa = f.alpha[static_cast<std::size_t>(py) * w + px];
            const float out = a + fa * (1 - a);
            Rgb& c = f.colour.At(px, py);
            c = {(colour.r * a + c.r * fa * (1 - a)) / out, (colour.g * a + c.g * fa * (1 - a)) / out,
                (colour.b * a + c.b * fa * (1 - a)) / out};
            fa = out;
        }
    return true;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// ---- cue ball and stick ----------------------------------------------------

// Drawn at (615, 0): closed, a badge in the screen's top right corner; open,
// a panel with the large ball the spin is set on.
std::vector<SpriteFrameImage> DrawQball(const HudRecipe& r)
{
    std::vector<SpriteFrameImage> frames;
    for (int k = 0; k < 5; ++k) {
        const float t = k / 4.0f;
        SpriteFrameImage f = BlankSpriteFrame(184, 150);
        // The ball's centre lies under the spin crosshair's centre with the
        // tip at the middle: (758, 25) closed, (732, 50) open, plus half the
        // crosshair; a tip offset of 1 is 27.5 or 55 pixels.
        Face(f, Lerp(120, 66, t), 1, 183, Lerp(62, 124, t), 12, r.colour);
        Ball(f, {Lerp(147.5f, 127.5f, t), Lerp(29.5f, 61.5f, t)}, Lerp(26, 54, t));
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<SpriteFrameImage> DrawBallCross(const HudRecipe& r)
{
    std::vector<SpriteFrameImage> frames;
    for (int size : {21, 9}) {
        SpriteFrameImage f = BlankSpriteFrame(size, size);
        const float c = size / 2.0f;
        const float ring = size * 0.36f;
        Paint(
            f, 0, 0, size, size,
            [=](Vec2f p) {
                return std::fabs(SdCircle(p, {c, c}, ring)) - 0.9f;
            },
            r.colour);
        Line(f, {c, 0.5f}, {c, size - 0.5f}, 1.4f, r.colour);
        Line(f, {0.5f, c}, {size - 0.5f, c}, 1.4f, r.colour);
        frames.push_back(std::move(f));
    }
    return frames;
}

// Drawn at (-1, y): the stroke slider's groove along the right edge,
// rows 145..390 of the screen when closed (y = -25).
std::vector<SpriteFrameImage> DrawStick(const HudRecipe& r)
{
    std::vector<SpriteFrameImage> frames;
    for (int k = 0; k < 5; ++k) {
        const float t = k / 4.0f;
        SpriteFrameImage f = BlankSpriteFrame(800, 420);
        const float half = Lerp(8, 14, t);
        Face(f, 789 - half, 171, 799, 415, half, Mix(r.colour, Lighter(r.colour, 0.4f), t));
        // The cue in the groove, tip up.
        Line(f, {789, 180}, {789, 405}, Lerp(5, 8, t), {196, 156, 96});
        Line(f, {789, 180}, {789, 188}, Lerp(5, 8, t), {90, 140, 200});
        Line(f, {789, 330}, {789, 405}, Lerp(6, 9, t), {70, 40, 24});
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<SpriteFrameImage> DrawStickTick(const HudRecipe& r)
{
    SpriteFrameImage f = BlankSpriteFrame(799, 460);
    for (int i = 0; i <= 20; ++i) {
        const float y = 150.0f + 15.0f * i;
        Line(f, {i % 5 == 0 ? 764.0f : 770.0f, y}, {776, y}, 2, r.colour);
    }
    return {std::move(f)};
}

std::vector<SpriteFrameImage> DrawStickBall(const HudRecipe&)
{
    SpriteFrameImage f = BlankSpriteFrame(30, 30);
    Ball(f, {15, 15}, 12);
    return {std::move(f)};
}

// ---- camera ----------------------------------------------------------------

// Drawn at (0, 0): three buttons in the lower right corner, each frame one
// button (top: the table from above; middle: the table in perspective;
// bottom: behind the cue ball), normal, under the mouse and active.
std::vector<SpriteFrameImage> DrawCamera(const HudRecipe& r)
{
    const float rows[3][2] = {{497, 524}, {529, 558}, {563, 597}};
    std::vector<SpriteFrameImage> frames;
    for (int button = 0; button < 3; ++button)
        for (int state = 0; state < 3; ++state) {
            SpriteFrameImage f = BlankSpriteFrame(799, 599);
            const Rgb face = state == 2 ? kActive : (state == 1 ? Lighter(r.colour, 0.35f) : r.colour);
            const float t = rows[button][0];
            const float b = rows[button][1];
            const float cy = (t + b) / 2;
            Face(f, 744, t, 798, b, 6, face);
            if (button == 0) {
                Box(f, 757, cy - 8, 785, cy + 8, 2, {40, 110, 60});
                for (float x : {757.0f, 771.0f, 785.0f})
                    for (float y : {cy - 8, cy + 8})
                        Circle(f, {x, y}, 2, kDark);
            } else if (button == 1) {
                Polygon(f, {{762, cy - 8}, {780, cy - 8}, {788, cy + 8}, {754, cy + 8}}, {40, 110, 60});
            } else {
                Ball(f, {771, cy + 3}, 6);
                Line(f, {771, cy - 4}, {771, cy - 13}, 2, kInk);
            }
            frames.push_back(std::move(f));
        }
    return frames;
}

// ---- cue rotation ----------------------------------------------------------

struct CuesButtonShape {
    std::vector<Vec2f> poly;
    float arrowX;
    int arrows; // -2 coarse left .. 2 coarse right
};
const CuesButtonShape kCuesShapes[4] = {
    {{{66, 519}, {47, 519}, {14, 540}, {46, 562}, {66, 562}}, 44, -2},
    {{{100, 519}, {66, 519}, {66, 562}, {100, 562}}, 83, -1},
    {{{133, 519}, {100, 519}, {100, 562}, {133, 562}}, 117, 1},
    {{{153, 519}, {133, 519}, {133, 562}, {153, 562}, {186, 540}}, 156, 2},
};

void Arrows(SpriteFrameImage& f, float x, float y, int arrows, Rgb colour)
{
    const float dir = arrows < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < std::abs(arrows); ++i) {
        const float tip = x + dir * (6 - 8 * i);
        Polygon(f, {{tip, y}, {tip - dir * 9, y - 7}, {tip - dir * 9, y + 7}}, colour);
    }
}

void CuesPanel(SpriteFrameImage& f, const HudRecipe& r, float right, float top, int lit, bool rotating)
{
    Face(f, 0, top, right, 598, 12, r.colour);
    if (right < 189)
        return;
    for (int i = 0; i < 4; ++i) {
        const CuesButtonShape& s = kCuesShapes[i];
        const Rgb face
            = i == lit ? (rotating ? kActive : Lighter(r.colour, 0.45f)) : Lighter(r.colour, 0.15f);
        Polygon(f, s.poly, kDark);
        std::vector<Vec2f> inner;
        for (Vec2f p : s.poly)
            inner.push_back({p.x + (p.x < s.arrowX ? 1.5f : -1.5f), p.y + (p.y < 540 ? 1.5f : -1.5f)});
        Polygon(f, inner, face);
        Arrows(f, s.arrowX, 540, s.arrows, i == lit && rotating ? kDark : kInk);
    }
}

// Drawn at (0, 0): closed, a panel in the lower left corner with the two
// turning arrows; open, four buttons turning the aim coarsely or finely.
std::vector<SpriteFrameImage> DrawCues(const HudRecipe& r)
{
    std::vector<SpriteFrameImage> frames;
    for (int k = 0; k < 5; ++k) {
        const float t = k / 4.0f;
        SpriteFrameImage f = BlankSpriteFrame(201, 599);
        CuesPanel(f, r, Lerp(94, 190, t), Lerp(531, 506, t), -1, false);
        if (k == 0) {
            Arrows(f, 30, 566, -1, kInk);
            Arrows(f, 64, 566, 1, kInk);
        }
        frames.push_back(std::move(f));
    }
    for (int button = 0; button < 4; ++button)
        for (int rotating = 0; rotating < 2; ++rotating) {
            SpriteFrameImage f = BlankSpriteFrame(201, 599);
            CuesPanel(f, r, 190, 506, button, rotating != 0);
            frames.push_back(std::move(f));
        }
    return frames;
}

// ---- help ----------------------------------------------------------------

bool HelpMenu(SpriteFrameImage& f, const HudRecipe& r, int item, int state, std::string* error)
{
    Face(f, 0, 122, 178, 522, 14, r.colour);
    for (int i = 0; i < 8; ++i) {
        const float top = 165.0f + 44 * i;
        Rgb face = Lighter(r.colour, 0.15f);
        Rgb ink = kInk;
        if (i == item && state == 0) {
            face = {110, 110, 110};
            ink = {170, 170, 170};
        } else if (i == item && state == 1) {
            face = Lighter(r.colour, 0.45f);
        } else if (i == item && state == 2) {
            face = kActive;
            ink = kDark;
        }
        Face(f, 15, top, 140, top + 35, 8, face);
        const std::string& word = i < static_cast<int>(r.labels.size()) ? r.labels[i] : std::string("?");
        if (!Label(f, word, 15, 77.5f, top + 17.5f, ink, error))
            return false;
    }
    return true;
}

// Drawn at (0, 0): closed, a badge on the left edge; opening into a menu of
// eight items, each greyed, lit and pressed in frames of its own.
bool DrawHelp(const HudRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    const Rgb badge[3] = {r.colour, Lighter(r.colour, 0.35f), kActive};
    for (int k = 0; k < 3; ++k) {
        SpriteFrameImage f = BlankSpriteFrame(200, 530);
        Face(f, 2, 437, 52, 486, 12, badge[k]);
        if (!Label(f, "?", 30, 27, 461.5f, k == 2 ? kDark : kInk, error))
            return false;
        frames->push_back(std::move(f));
    }
    for (int k = 3; k < 17; ++k) {
        const float t = (k - 2) / 15.0f;
        SpriteFrameImage f = BlankSpriteFrame(200, 530);
        Face(f, 0, Lerp(437, 122, t), Lerp(52, 178, t), Lerp(486, 522, t), 12, r.colour);
        frames->push_back(std::move(f));
    }
    SpriteFrameImage open = BlankSpriteFrame(200, 530);
    if (!HelpMenu(open, r, -1, 0, error))
        return false;
    frames->push_back(std::move(open));
    // Frames 18.. : item 7 first (greyed, lit, pressed), item 0 last.
    for (int item = 7; item >= 0; --item)
        for (int state = 0; state < 3; ++state) {
            SpriteFrameImage f = BlankSpriteFrame(200, 530);
            if (!HelpMenu(f, r, item, state, error))
                return false;
            frames->push_back(std::move(f));
        }
    return true;
}

// ---- score panel -------------------------------------------------------------

// Frames 0..9: the digits, 12 pixels apart as the panel places them, in the
// recipe's colour with a dark edge so they read over the cloth.
bool DrawDigits(const HudRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    for (int d = 0; d < 10; ++d) {
        SpriteFrameImage f = BlankSpriteFrame(12, 16);
        const std::string digit(1, static_cast<char>('0' + d));
        if (!Label(f, digit, 14, 6.5f, 8.5f, kDark, error, 0.8f)
            || !Label(f, digit, 14, 6, 8, r.colour, error))
            return false;
        frames->push_back(std::move(f));
    }
    return true;
}

// A small ball: a solid one in the colour, or a white one with a band of it.
void GroupBall(SpriteFrameImage& f, Vec2f c, float radius, Rgb colour, bool striped)
{
    Circle(f, c, radius + 1, kDark);
    Circle(f, c, radius, striped ? Rgb{236, 236, 228} : colour);
    if (striped)
        Paint(
            f, c.x - radius, c.y - radius * 0.5f, c.x + radius, c.y + radius * 0.5f,
            [=](Vec2f p) { return std::max(SdCircle(p, c, radius), std::fabs(p.y - c.y) - radius * 0.5f); },
            colour);
    Circle(f, c, radius * 0.42f, {250, 250, 250});
    Circle(f, {c.x - radius * 0.4f, c.y - radius * 0.45f}, radius * 0.2f, {255, 255, 255}, 0.7f);
}

// The eight-ball game's score pictures: frame 0 the solids, frame 1 the
// stripes, three balls of the group side by side. The panel draws them 27
// rows above the foot of the name plate, which stands at the top edge: the
// balls sit in the frame's lower half, under the name.
std::vector<SpriteFrameImage> DrawBallType(const HudRecipe&)
{
    const Rgb colours[3] = {{236, 196, 40}, {40, 70, 190}, {200, 40, 40}};
    std::vector<SpriteFrameImage> frames;
    for (int striped = 0; striped < 2; ++striped) {
        SpriteFrameImage f = BlankSpriteFrame(52, 40);
        for (int k = 0; k < 3; ++k)
            GroupBall(f, {9.5f + 16.5f * k, 31}, 7.5f, colours[k], striped != 0);
        frames.push_back(std::move(f));
    }
    return frames;
}

// ---- buttons ---------------------------------------------------------------

bool DrawButton(const HudRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    for (int state = 0; state < 3; ++state) {
        SpriteFrameImage f = BlankSpriteFrame(r.frameSize[0], r.frameSize[1]);
        const float d = state == 2 ? 1.0f : 0.0f;
        const Rgb face = state == 2 ? kActive : (state == 1 ? Lighter(r.colour, 0.35f) : r.colour);
        Face(f, r.box[0] + d, r.box[1] + d, r.box[2] + d, r.box[3] + d, 10, face);
        const std::string word = r.labels.empty() ? std::string() : r.labels[0];
        if (!word.empty()
            && !Label(f, word, 13, (r.box[0] + r.box[2]) / 2.0f + d, (r.box[1] + r.box[3]) / 2.0f + d,
                state == 2 ? kDark : kInk, error))
            return false;
        frames->push_back(std::move(f));
    }
    return true;
}

// A spinner's half: an arrow on a small face, normal, under the mouse,
// pressed and disabled, pointing up or down. The preferences page draws the
// up half 11 left of and 7 above its hit rectangle, the down half 8 left and
// 6 above; each face lies inside its rectangle and clear of the figure
// between the two (24 to 38 rows below the up half's top).
std::vector<SpriteFrameImage> DrawSpinnerHalf(const HudRecipe& r, bool upward)
{
    const Rgb faces[4] = {r.colour, Lighter(r.colour, 0.35f), kActive, {120, 120, 116}};
    const float left = upward ? 11.0f : 8.0f;
    const float top = upward ? 7.0f : 6.0f;
    const float w = 17.0f;
    const float h = 25.0f;
    std::vector<SpriteFrameImage> frames;
    for (int state = 0; state < 4; ++state) {
        SpriteFrameImage f = BlankSpriteFrame(static_cast<int>(left + w) + 1, static_cast<int>(top + h) + 1);
        const float d = state == 2 ? 1.0f : 0.0f;
        Face(f, left + d, top + d, left + w - 1.0f + d, top + h - 1.0f + d, 4, faces[state]);
        const float cx = left + w / 2.0f + d;
        const float tip = top + (upward ? 8.0f : 17.0f) + d;
        const float base = top + (upward ? 16.0f : 9.0f) + d;
        const Rgb ink = state == 2 ? kDark : state == 3 ? Rgb{180, 180, 176} : kInk;
        Polygon(f, {{cx, tip}, {cx + 5.0f, base}, {cx - 5.0f, base}}, ink);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<std::string> SplitLabels(const std::string& rest)
{
    std::vector<std::string> out;
    std::string word;
    std::istringstream in(rest);
    while (std::getline(in, word, '|')) {
        const auto first = word.find_first_not_of(" \t");
        const auto last = word.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            out.push_back(word.substr(first, last - first + 1));
    }
    return out;
}

} // namespace

bool ParseHudRecipes(const std::string& text, std::vector<HudRecipe>* out, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    static const char* const kKinds[] = {"qball", "ballcross", "stick", "sticktick", "stickball", "camera",
        "cues", "help", "spinnerup", "spinnerdown", "digits", "balltype"};
    while (std::getline(lines, line)) {
        ++number;
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        HudRecipe r;
        bool ok = false;
        if (word == "control") {
            ok = static_cast<bool>(in >> r.kind >> r.name >> r.colour.r >> r.colour.g >> r.colour.b)
                && std::find(std::begin(kKinds), std::end(kKinds), r.kind) != std::end(kKinds);
        } else if (word == "button") {
            r.kind = "button";
            ok = static_cast<bool>(in >> r.name >> r.colour.r >> r.colour.g >> r.colour.b >> r.frameSize[0]
                     >> r.frameSize[1] >> r.box[0] >> r.box[1] >> r.box[2] >> r.box[3])
                && r.frameSize[0] > 0 && r.frameSize[1] > 0 && r.box[0] < r.box[2] && r.box[1] < r.box[3]
                && r.box[2] < r.frameSize[0] && r.box[3] < r.frameSize[1];
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        std::string rest;
        std::getline(in, rest);
        r.labels = SplitLabels(rest);
        out->push_back(std::move(r));
    }
    return true;
}

bool DrawHudSprite(const HudRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    frames->clear();
    if (r.kind == "qball")
        *frames = DrawQball(r);
    else if (r.kind == "ballcross")
        *frames = DrawBallCross(r);
    else if (r.kind == "stick")
        *frames = DrawStick(r);
    else if (r.kind == "sticktick")
        *frames = DrawStickTick(r);
    else if (r.kind == "stickball")
        *frames = DrawStickBall(r);
    else if (r.kind == "camera")
        *frames = DrawCamera(r);
    else if (r.kind == "cues")
        *frames = DrawCues(r);
    else if (r.kind == "help")
        return DrawHelp(r, frames, error);
    else if (r.kind == "spinnerup" || r.kind == "spinnerdown")
        *frames = DrawSpinnerHalf(r, r.kind == "spinnerup");
    else if (r.kind == "button")
        return DrawButton(r, frames, error);
    else if (r.kind == "digits")
        return DrawDigits(r, frames, error);
    else if (r.kind == "balltype")
        *frames = DrawBallType(r);
    else {
        *error = "unknown kind " + r.kind;
        return false;
    }
    return true;
}

} // namespace writers

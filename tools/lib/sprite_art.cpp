/*
 * Paints the frames of three kinds of sprite in code: banners with words, a burst, and a mouse
 * pointer in its poses. A frame starts blank and is painted back to front with Over, so the order
 * of the calls decides what covers what. Banner and pointer shapes are signed distances, negative
 * inside, which Coverage turns into soft edges. Shapes are measured at pixel centres, hence the
 * 0.5 added to x and y. Only the banners take a recipe, parsed from text beforehand; the burst and
 * the pointer need no input.
 */
#include "tools/lib/sprite_art.h"

#include "tools/lib/draw2d.h"
#include "tools/lib/recipe_lines.h"
#include "tools/lib/text_raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace writers {

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The flash is drawn 120 rows up: its centre row in the box.
constexpr float kFlashCentreY = 300.0f + 120.0f;
constexpr int kFlashFrames = 8;
constexpr float kBannerHalfHeight = 52.0f;
constexpr float kBannerPadding = 46.0f;
constexpr int kTextHeight = 64;

constexpr int kBurstSize = 60;
constexpr int kBurstFrames = 14;

// Puts colour c with coverage a over what the frame holds ("over").
void Over(SpriteFrameImage& f, int x, int y, Rgb c, float a)
{
    if (a <= 0.0f || x < 0 || y < 0 || x >= f.colour.Width() || y >= f.colour.Height())
        return;
    float& dstA = f.alpha[static_cast<std::size_t>(y) * f.colour.Width() + x];
    Rgb& dst = f.colour.At(x, y);
    const float outA = a + dstA * (1.0f - a);
    if (outA <= 0.0f)
        return;
    // Colour is stored unmultiplied, so the new colour's weight is its share of the combined
    // alpha: 0.5 over 0.5 gives outA 0.75 and k of two thirds, and on an empty pixel k is 1.
    const float k = a / outA;
    dst = Mix(dst, c, k);
    dstA = outA;
}

} // namespace

bool ParseFlashRecipes(const std::string& text, std::vector<FlashRecipe>* out, std::string* error)
{
    return ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        FlashRecipe r;
        int red = -1;
        int green = -1;
        int blue = -1;
        if (key != "flash" || !(words >> r.name >> red >> green >> blue)) {
            *error = "expected flash <name> <r> <g> <b> <text>";
            return false;
        }
        // Takes the rest of the line, so the text may contain spaces; a line that ends after the
        // colour leaves it empty and is refused below.
        std::getline(words >> std::ws, r.text);
        if (r.text.empty() || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
            *error = "a colour of 0..255 and a text";
            return false;
        }
        r.colour = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
        out->push_back(r);
        return true;
    });
}

bool DrawFlash(const FlashRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    TextMask text;
    if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), kTextHeight, r.text, &text, error))
        return false;
    const float fullHalfWidth = text.width * 0.5f + kBannerPadding;
    const Rgb light = Mix(r.colour, Rgb{255, 255, 255}, 0.35f);
    const Rgb dark = Scale(r.colour, 0.55f);
    const Rgb rim{250, 246, 230};
    frames->clear();
    for (int k = 0; k < kFlashFrames; ++k) {
        // Grows with a little overshoot, settling at full size.
        const float t = static_cast<float>(k + 1) / kFlashFrames;
        // The scale is about 0.36 in the first frame, 0.68 at t = 0.5 and 1 in the last.
        const float s = t < 1.0f ? 0.25f + 0.9f * t - 0.15f * t * t * t : 1.0f;
        const float hw = fullHalfWidth * s;
        const float hh = kBannerHalfHeight * s;
        SpriteFrameImage f = BlankSpriteFrame(kScreenWidth, kScreenHeight);
        const Vec2f c{kScreenWidth * 0.5f, kFlashCentreY};
        // Only a box about the banner is visited. The 12 and 16 pixels of margin hold the shadow,
        // which fades out 6 pixels from a shape moved 6 down.
        const int x0 = std::max(0, static_cast<int>(c.x - hw - 12));
        const int x1 = std::min(kScreenWidth - 1, static_cast<int>(c.x + hw + 12));
        const int y0 = std::max(0, static_cast<int>(c.y - hh - 12));
        const int y1 = std::min(kScreenHeight - 1, static_cast<int>(c.y + hh + 16));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vec2f p{x + 0.5f, y + 0.5f};
                // A soft shadow below the banner.
                const float shadow = SdBox({p.x, p.y - 6.0f}, c, {hw, hh}, hh * 0.5f);
                Over(f, x, y, Rgb{0, 0, 0}, 0.45f * Clamp01(1.0f - (shadow + 2.0f) / 8.0f));
                const float d = SdBox(p, c, {hw, hh}, hh * 0.5f);
                const float cover = Coverage(d);
                if (cover <= 0.0f)
                    continue;
                // Lighter at the top, a rim of cream round the edge.
                const float v = Clamp01((p.y - (c.y - hh)) / (2.0f * hh));
                Rgb colour = Mix(light, dark, v);
                colour = Mix(colour, rim, Clamp01(1.0f - std::fabs(d + 3.0f) / 2.0f));
                Over(f, x, y, colour, cover);
            }
        }
        // The words, scaled with the banner, with a dark edge.
        const float tx0 = c.x - text.width * 0.5f * s;
        const float ty0 = c.y - text.height * 0.5f * s + 2.0f * s;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float u = (x + 0.5f - tx0) / s;
                const float w = (y + 0.5f - ty0) / s;
                // Goes back from the frame's pixel to the unscaled text mask's. It uses floor and
                // not a plain cast, which would pull -0.5 to column 0 and widen the first column.
                const int ui = static_cast<int>(std::floor(u));
                const int wi = static_cast<int>(std::floor(w));
                float edge = 0.0f;
                // The largest mask value within 3 mask pixels thickens the letters into an
                // outline; it is painted first so the white letters cover its middle. Being
                // measured in mask pixels, it shrinks with the banner.
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        if (dx * dx + dy * dy <= 9)
                            edge = std::max(edge, MaskAt(text, ui + dx, wi + dy));
                Over(f, x, y, Scale(r.colour, 0.25f), edge);
                Over(f, x, y, Rgb{255, 255, 255}, MaskAt(text, ui, wi));
            }
        }
        frames->push_back(std::move(f));
    }
    return true;
}

std::vector<SpriteFrameImage> DrawExplosion()
{
    std::vector<SpriteFrameImage> frames;
    const Vec2f c{kBurstSize * 0.5f, kBurstSize * 0.5f};
    for (int k = 0; k < kBurstFrames; ++k) {
        const float t = static_cast<float>(k) / (kBurstFrames - 1);
        SpriteFrameImage f = BlankSpriteFrame(kBurstSize, kBurstSize);
        // The radius grows from 4 to 28, inside the frame's half size of 30.
        const float ring = 4.0f + 24.0f * t;
        // Reaches 0 in the last frame, which is therefore fully transparent.
        const float fade = 1.0f - t * t;
        for (int y = 0; y < kBurstSize; ++y) {
            for (int x = 0; x < kBurstSize; ++x) {
                const Vec2f p{x + 0.5f, y + 0.5f};
                const float r = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
                const float a = std::atan2(p.y - c.y, p.x - c.x);
                // A hot core that cools to orange, a ring of sparks outside.
                const float core = Clamp01(1.0f - r / (3.0f + 14.0f * (1.0f - t))) * fade;
                // Nine whole waves round the circle, so the pattern joins up where atan2 jumps
                // from pi to -pi; the term in t turns it a little from frame to frame.
                const float spikes = 0.5f + 0.5f * std::cos(a * 9.0f + t * 3.0f);
                const float band = Clamp01(1.0f - std::fabs(r - ring) / (2.0f + 3.0f * spikes)) * fade;
                const Rgb hot = Mix(Rgb{255, 250, 210}, Rgb{255, 150, 40}, t);
                Over(f, x, y, Rgb{255, 120, 30}, band * (0.6f + 0.4f * spikes));
                Over(f, x, y, hot, core);
            }
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

namespace {

constexpr int kCursorSize = 80;
constexpr float kCursorColumn = 26.0f;
constexpr float kArrowRow = 15.0f;
constexpr float kHandRow = 6.0f;
constexpr float kFistRow = 10.0f;
constexpr int kCursorFrames = 18;

float Capsule(Vec2f p, Vec2f a, Vec2f b, float radius)
{
    return SdSegment(p, a, b) - radius;
}

Vec2f Minus(Vec2f a, Vec2f b)
{
    return {a.x - b.x, a.y - b.y};
}

// The arrow with its tip at the origin.
float ArrowDistance(Vec2f p)
{
    static const std::vector<Vec2f> arrow{
        {0, 0}, {0, 24}, {5.5f, 18.5f}, {10.5f, 29}, {14.5f, 27.2f}, {9.8f, 17.2f}, {17.5f, 17.2f}};
    return SdPolygon(p, arrow);
}

// A hand pointing up, its topmost point at the origin; closed 0 open, 1 a
// fist (the fingers curled down to their knuckles).
float HandDistance(Vec2f p, float closed)
{
    struct Finger {
        float x, top, bottom, radius;
    };
    // Each finger is a capsule from top to bottom; the first one's top less its radius is 0, which
    // puts the highest point at the origin.
    static const Finger fingers[]
        = {{0, 3, 16, 3}, {6.5f, 4, 16, 3}, {12.8f, 6, 17, 2.8f}, {18.6f, 9.5f, 18, 2.5f}};
    // The fist's top: the first finger's knuckle.
    const float lift = closed * (fingers[0].bottom - 5.0f - fingers[0].radius);
    // Moving the point down moves the shape up. Closed, the first finger's cap lies at 11 - 3 = 8
    // and the lift is 8, so the top stays at 0 at every stage of closing.
    p.y += lift;
    float d = SdBox(p, {9.5f, 22.5f}, {11.5f, 8.0f}, 5.5f);
    for (const Finger& f : fingers) {
        const float top = f.top + closed * (f.bottom - 5.0f - f.top);
        d = std::min(d, Capsule(p, {f.x, top}, {f.x, f.bottom}, f.radius));
    }
    // Closing brings the thumb's tip from (-9, 13) in to (2, 16).
    const Vec2f thumbTip{-9.0f + closed * 11.0f, 13.0f + closed * 3.0f};
    return std::min(d, Capsule(p, {-2.0f, 21.0f}, thumbTip, 3.2f));
}

struct CursorLook {
    Rgb fill;
    float glow; // 0..1: the ring of light about the tip
};

// Paints a pointer shape given by its distance (negative inside), with a
// dark outline, a light fill that darkens a little downwards and a soft
// shadow below and to the right.
void PaintPointer(
    SpriteFrameImage& f, const std::function<float(Vec2f)>& distance, Vec2f tip, const CursorLook& look)
{
    const Rgb outline{22, 26, 34};
    const Rgb gold{255, 205, 80};
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            const Vec2f p{x + 0.5f, y + 0.5f};
            // Sampling the shape 3 left and 4 up of the pixel shows it 3 right and 4 down.
            const float shadow = distance({p.x - 3.0f, p.y - 4.0f});
            Over(f, x, y, Rgb{0, 0, 0}, 0.42f * Smoothstep(3.5f, -2.5f, shadow));
            if (look.glow > 0.0f) {
                const Vec2f r = Minus(p, tip);
                const float ring
                    = std::fabs(std::sqrt(r.x * r.x + r.y * r.y) - (3.0f + 6.0f * look.glow)) - 1.0f;
                Over(f, x, y, gold, look.glow * 0.9f * Coverage(ring));
            }
            const float d = distance(p);
            const float whole = Coverage(d);
            if (whole <= 0.0f)
                continue;
            // Coverage of the shape drawn in by 1.4 pixels: between the two edges lies the
            // outline. Below, inner over whole is the fill's share of the pixel, since Over
            // applies whole itself.
            const float inner = Coverage(d + 1.4f);
            const Rgb fill = Mix(look.fill, Scale(look.fill, 0.86f), Clamp01((p.y - tip.y) / 34.0f));
            Over(f, x, y, Mix(outline, fill, whole > 0.0f ? inner / whole : 0.0f), whole);
        }
    }
}

} // namespace

std::vector<SpriteFrameImage> DrawCursor()
{
    const Rgb white{250, 251, 253};
    const Rgb gold{255, 214, 96};
    const Rgb cream{252, 246, 236};
    std::vector<SpriteFrameImage> frames;
    for (int k = 0; k < kCursorFrames; ++k) {
        SpriteFrameImage f = BlankSpriteFrame(kCursorSize, kCursorSize);
        // Frames 0 to 5 light the arrow, 6 to 11 close the hand, and 12 to 17 change the arrow
        // into the hand.
        if (k <= 5) {
            // The arrow lights up over a control.
            const float t = static_cast<float>(k) / 5.0f;
            const Vec2f tip{kCursorColumn, kArrowRow};
            PaintPointer(
                f, [&](Vec2f p) { return ArrowDistance(Minus(p, tip)); }, tip, {Mix(white, gold, t), t});
        } else if (k <= 11) {
            // The open hand closes; its top stays on the mouse, and the fist
            // is drawn where its own place puts the mouse.
            const float closed = static_cast<float>(k - 6) / 5.0f;
            // Frame 11 alone sits on the fist's row, 4 pixels lower than the others.
            const Vec2f top{kCursorColumn, k == 11 ? kFistRow : kHandRow};
            PaintPointer(f, [&](Vec2f p) { return HandDistance(Minus(p, top), closed); }, top, {cream, 0.0f});
        } else {
            // The arrow shrinks into its tip as the open hand grows out of
            // it.
            const float t = static_cast<float>(k - 11) / 7.0f;
            // Here t runs from 1/7 to 6/7, so neither the whole arrow nor the whole hand is
            // repeated.
            const Vec2f top{kCursorColumn, kHandRow};
            // The lower bound keeps the divisions below away from zero.
            const float arrow = std::max(1.0f - t, 0.05f);
            const float hand = std::max(t, 0.05f);
            PaintPointer(f,
                [&](Vec2f p) {
                    const Vec2f q = Minus(p, top);
                    // Dividing the point by the scale shrinks the shape, and multiplying the
                    // result by it turns the distance back into pixels, so outline and shadow keep
                    // their width at each size. The smaller distance joins both shapes into one.
                    return std::min(ArrowDistance({q.x / arrow, q.y / arrow}) * arrow,
                        HandDistance({q.x / hand, q.y / hand}, 0.0f) * hand);
                },
                top, {Mix(white, cream, t), 0.0f});
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

} // namespace writers

/*
 * Turns a text of recipes into sprite frames painted from geometry and noise. ParseEffectRecipes
 * makes one EffectRecipe per line, and DrawEffect or DrawPlacedEffect then picks the painter by
 * its kind. Except for the flame, which fills its frame pixel by pixel, the painters work on a
 * Canvas of two images, one for colour and one for opacity, which Frame() joins. Painting order
 * matters throughout: Shade overwrites a whole image, so it runs first, and later shapes cover
 * earlier ones. Nothing is kept between calls, and the flame's noise uses fixed seeds, so a recipe
 * repeats exactly.
 */
#include "tools/lib/effect_art.h"

#include "tools/lib/draw2d.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace writers {

namespace {

constexpr float kPi = 3.14159265f;

// Coverage of a shape painted into a frame: white shapes on a transparent
// frame keep their own colour, the alpha from what was painted.
struct Canvas {
    // Painted without regard to opacity; what lies outside the painted cover does not show.
    Image colour;
    // Opacity as 0..255 in the red channel alone. Frame() does not read green or blue, so the
    // functions shading this image leave them 0.
    Image cover;
    Canvas(int w, int h)
        : colour(w, h, {0, 0, 0})
        , cover(w, h, {0, 0, 0})
    {
    }
    SpriteFrameImage Frame() const
    {
        SpriteFrameImage f = BlankSpriteFrame(colour.Width(), colour.Height());
        for (int y = 0; y < colour.Height(); ++y)
            for (int x = 0; x < colour.Width(); ++x) {
                const float a = Clamp01(cover.At(x, y).r / 255.0f);
                // Near-invisible pixels become fully transparent: a red of 5 gives 0.0196 and is
                // dropped, a red of 6 gives 0.0235 and stays. Alpha is stored row by row.
                f.alpha[static_cast<std::size_t>(y) * colour.Width() + x] = a < 0.02f ? 0.0f : a;
                f.colour.At(x, y) = colour.At(x, y);
            }
        return f;
    }
};

const Rgb kWhite{255, 255, 255};

// How many r g b triples the parser must read for a kind. Zero is a valid answer, so an unknown
// kind is marked by -1 instead. A new kind needs an entry here as well as a branch in DrawEffect.
int ColourCount(const std::string& kind)
{
    if (kind == "arrows")
        return 4;
    if (kind == "flare" || kind == "coin" || kind == "icon" || kind == "icons" || kind == "signature")
        return 1;
    if (kind == "flame")
        return 0;
    return -1;
}

} // namespace

// Appends to out without clearing it. On failure the recipes of the lines before the bad one are
// still in out, and error names the line.
bool ParseEffectRecipes(const std::string& text, std::vector<EffectRecipe>* out, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so the number in an error matches the text,
        // starting at 1.
        ++number;
        // The comment is cut before the line is split into words, so one may follow a recipe, and
        // a line holding just a comment reads as blank.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        EffectRecipe r;
        if (!(words >> r.kind))
            continue;
        const int colours = ColourCount(r.kind);
        // An unknown kind and a missing name share this message; the kind is tested first.
        if (colours < 0 || !(words >> r.name)) {
            *error = "line " + std::to_string(number) + ": expected <kind> <name> <colours>";
            return false;
        }
        // An icon's shape stands before its colour, an icon set's shapes after it: "icon pat hand
        // 200 30 30" but "icons suits 200 30 30 heart club". Shape names are not checked here;
        // DrawIcon decides what they mean.
        if (r.kind == "icon" && !(words >> r.shape)) {
            *error = "line " + std::to_string(number) + ": an icon needs its shape";
            return false;
        }
        for (int i = 0; i < colours; ++i) {
            int red = 0;
            int green = 0;
            int blue = 0;
            // Whole numbers are read, so "12.5" yields 12 and the ".5" left over fails the next
            // read or the check for surplus words.
            if (!(words >> red >> green >> blue) || red < 0 || red > 255 || green < 0 || green > 255
                || blue < 0 || blue > 255) {
                *error = "line " + std::to_string(number) + ": expected colours of 0..255";
                return false;
            }
            r.colours.push_back(
                {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)});
        }
        // Whatever follows the colours is the shape list of an icon set; for other kinds a surplus
        // word is an error, which also catches too many colours.
        std::string rest;
        if (r.kind == "icons") {
            while (words >> rest)
                r.shapes.push_back(rest);
            if (r.shapes.empty()) {
                *error = "line " + std::to_string(number) + ": an icon set needs its shapes";
                return false;
            }
        } else if (words >> rest) {
            *error = "line " + std::to_string(number) + ": unexpected '" + rest + "'";
            return false;
        }
        out->push_back(r);
    }
    return true;
}

std::vector<SpriteFrameImage> DrawArrows(const std::vector<Rgb>& playerColours)
{
    std::vector<SpriteFrameImage> frames;
    // The tip comes first, at y = 29, since y grows downwards; the points then run round the head
    // and shaft.
    const std::vector<Vec2f> arrow{
        {15, 29}, {4, 16}, {10.5f, 16}, {10.5f, 3}, {19.5f, 3}, {19.5f, 16}, {26, 16}};
    for (const Rgb& c : playerColours) {
        Canvas canvas(30, 30);
        // A dark outline, the body in the player's colour, a lit edge.
        FillPolygon(canvas.colour, arrow, Scale(c, 0.35f));
        FillPolygon(canvas.cover, arrow, kWhite);
        // The body is the outline shrunk about (15, 16), which leaves the darker colour showing as
        // a border. The tip moves from y = 29 to 16 + 13 × 0.8 = 26.4, the left barb from x = 4 to
        // 15 - 11 × 0.78 = 6.42. The cover keeps the full outline.
        std::vector<Vec2f> inner;
        for (const Vec2f& p : arrow)
            inner.push_back({15 + (p.x - 15) * 0.78f, 16 + (p.y - 16) * 0.8f});
        FillPolygon(canvas.colour, inner, c);
        StrokeSegment(canvas.colour, {12, 6}, {12, 15}, 1.5f, Mix(c, kWhite, 0.6f), 0.8f);
        frames.push_back(canvas.Frame());
    }
    return frames;
}

std::vector<SpriteFrameImage> DrawFlare(Rgb colour)
{
    std::vector<SpriteFrameImage> frames;
    constexpr int kFrames = 10;
    for (int f = 0; f < kFrames; ++f) {
        Canvas canvas(40, 40);
        // Stops at 0.9, so the wrap from the last frame to the first is one ordinary step and no
        // frame is shown twice.
        const float phase = static_cast<float>(f) / kFrames;
        // Swings between 1 at frame 0 and 0.5 at frame 5. The ring's radius follows it, from 14
        // down to 8.5 pixels.
        const float pulse = 0.75f + 0.25f * std::cos(phase * 2.0f * kPi);
        const Vec2f centre{20, 20};
        // A soft glow, a ring, and four rays that turn with the frames.
        Shade(canvas.cover, 2, [&](float x, float y) {
            const float d = std::hypot(x - 20.0f, y - 20.0f);
            // Reaches 0 at 19 pixels, inside the 40-pixel box, so the glow is not cut off square.
            // Squaring it below makes the falloff softer towards the rim.
            const float glow = Clamp01(1.0f - d / 19.0f);
            return Rgb{255 * glow * glow * pulse, 0, 0};
        });
        // Fills the whole colour image, white in the middle and the full colour from 12 pixels
        // out, so the ring and rays need painting into the cover alone.
        Shade(canvas.colour, 1, [&](float x, float y) {
            const float d = std::hypot(x - 20.0f, y - 20.0f);
            return Mix(kWhite, colour, Clamp01(d / 12.0f));
        });
        FillSigned(
            canvas.cover, {0, 0}, {40, 40},
            [&](Vec2f p) { return std::fabs(SdCircle(p, centre, 11.0f * pulse + 3.0f)) - 1.2f; }, kWhite);
        for (int ray = 0; ray < 4; ++ray) {
            // A ray moves a quarter turn over the ten frames, ending where its neighbour began, so
            // the loop closes without a jump.
            const float a = (phase + static_cast<float>(ray)) * kPi * 0.5f;
            const Vec2f tip{20 + std::cos(a) * 18.0f, 20 + std::sin(a) * 18.0f};
            StrokeSegment(canvas.cover, centre, tip, 2.0f, kWhite, 0.9f);
        }
        frames.push_back(canvas.Frame());
    }
    return frames;
}

std::vector<SpriteFrameImage> DrawFlame()
{
    std::vector<SpriteFrameImage> frames;
    const std::vector<GradientStop> heat{
        {0.0f, {255, 250, 210}}, {0.3f, {255, 200, 60}}, {0.65f, {230, 90, 10}}, {1.0f, {90, 10, 0}}};
    for (int step = 0; step < 14; ++step) {
        // Falls from 39 by 4 a step to 3 at step 9; the floor holds steps 10 to 13 there, as the
        // formula would go to zero and below and height is a divisor.
        const float height = std::max(3.0f, 39.0f - 4.0f * static_cast<float>(step));
        // Darkens the colour and leaves alpha alone: 1 at step 0, 0.285 at step 13.
        const float dim = 1.0f - 0.055f * static_cast<float>(step);
        for (int variant = 0; variant < 8; ++variant) {
            SpriteFrameImage frame = BlankSpriteFrame(40, 40);
            // Runs from 1 to 112 without repeats, so no two frames share a noise pattern.
            const std::uint32_t seed = static_cast<std::uint32_t>(step * 8 + variant + 1);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    // A teardrop standing on the middle: wide at its foot,
                    // licking upwards, its edge shaken by noise.
                    const float u = (static_cast<float>(x) + 0.5f - 20.0f) / (height * 0.32f);
                    const float v = (28.0f - static_cast<float>(y) - 0.5f) / height; // 0 foot, 1 tip
                    // Lies within ±0.25 and is multiplied by v below, so the foot stands still and
                    // the sway grows upwards.
                    const float wobble = (Fbm(x * 0.25f, y * 0.25f - variant * 1.7f, 3, seed) - 0.5f) * 0.5f;
                    const float width = std::sqrt(Clamp01(1.0f - v)) * (1.0f - std::fabs(v - 0.2f) * 0.3f);
                    // 0 on the middle line, 1 at the edge. The floor of 0.05 keeps the division
                    // finite at the tip, where width is 0.
                    const float across = std::fabs(u + wobble * v) / std::max(width, 0.05f);
                    // Fades the flame out beneath its foot, reaching nothing a quarter of its
                    // height down.
                    const float below = v < 0.0f ? -v * 4.0f : 0.0f;
                    const float inside = Clamp01(1.0f - across) * Clamp01(1.0f - below);
                    if (inside <= 0.0f)
                        continue;
                    // Position on the heat ramp, cooler upwards and outwards: the middle line at v
                    // = 0.2 gives 0.12, near the pale stop.
                    const float t = Clamp01(0.6f * v + 0.5f * across);
                    frame.colour.At(x, y) = Scale(GradientAt(heat, t), dim);
                    // The factor makes the flame fully opaque from inside = 0.625, leaving a soft
                    // edge.
                    frame.alpha[static_cast<std::size_t>(y) * 40 + x] = Clamp01(inside * 1.6f);
                }
            frames.push_back(frame);
        }
    }
    return frames;
}

std::vector<SpriteFrameImage> DrawCoin(Rgb colour)
{
    std::vector<SpriteFrameImage> frames;
    for (int step = 0; step < 9; ++step) {
        // From 10.65 pixels at step 0 to 4.97 at step 8.
        const float radius = (15.0f - static_cast<float>(step)) * 0.71f;
        for (int spin = 0; spin < 10; ++spin) {
            Canvas canvas(30, 30);
            // Half a turn over the ten frames: the face narrows to its rim
            // and widens again.
            const float across = std::max(0.12f, std::fabs(std::cos(static_cast<float>(spin) * kPi / 10.0f)));
            const Vec2f centre{15, 15};
            // Gives a signed distance function for an ellipse r tall and r × across wide, measured
            // from the centre. It has the right sign, and is exact along the horizontal axis but
            // an approximation elsewhere. The inner lambda copies what it uses because it outlives
            // this call's r.
            auto ellipse = [&](float r) {
                return [=](Vec2f p) {
                    const float dx = (p.x - centre.x) / (r * across);
                    const float dy = (p.y - centre.y) / r;
                    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * r * across;
                };
            };
            FillSigned(canvas.cover, {0, 0}, {30, 30}, ellipse(radius), kWhite);
            FillSigned(canvas.colour, {0, 0}, {30, 30}, ellipse(radius), Scale(colour, 0.55f));
            FillSigned(canvas.colour, {0, 0}, {30, 30}, ellipse(radius * 0.78f), colour);
            FillSigned(canvas.colour, {0, 0}, {30, 30}, ellipse(radius * 0.35f), Mix(colour, kWhite, 0.55f));
            frames.push_back(canvas.Frame());
        }
    }
    return frames;
}

// The disc alone goes into the cover, so marks are painted into the colour image and cannot show
// beyond it. A shape matching no branch, such as "ball", gets the highlight of the final else.
std::vector<SpriteFrameImage> DrawIcon(const std::string& shape, Rgb colour)
{
    Canvas canvas(24, 24);
    const Vec2f centre{12, 12};
    FillCircle(canvas.cover, centre, 11.0f, kWhite);
    FillCircle(canvas.colour, centre, 11.0f, Scale(colour, 0.4f));
    FillCircle(canvas.colour, centre, 9.5f, colour);
    const Rgb mark = Mix(colour, kWhite, 0.85f);
    if (shape == "up")
        FillPolygon(canvas.colour, {{12, 5}, {18, 15}, {6, 15}}, mark);
    else if (shape == "down")
        FillPolygon(canvas.colour, {{12, 19}, {6, 9}, {18, 9}}, mark);
    else if (shape == "bar")
        FillBox(canvas.colour, centre, {6, 2}, 1, mark);
    else if (shape == "sink") {
        // The dark hole goes first so that the arrow's head, with its tip at y = 12, lies over its
        // upper part.
        FillCircle(canvas.colour, {12, 15}, 4.5f, {20, 20, 20});
        StrokeSegment(canvas.colour, {12, 4}, {12, 10}, 2.0f, mark);
        FillPolygon(canvas.colour, {{12, 12}, {8.5f, 8}, {15.5f, 8}}, mark);
    } else if (shape == "hand") {
        // An open palm: the sign of standing pat.
        FillBox(canvas.colour, {12, 14}, {4.5f, 4.5f}, 2, mark);
        for (int f = 0; f < 4; ++f)
            StrokeSegment(canvas.colour, {8.0f + 2.7f * f, 10}, {8.0f + 2.7f * f, 5.5f}, 2.0f, mark);
        StrokeSegment(canvas.colour, {7, 14}, {5, 11}, 2.0f, mark);
    } else if (shape == "heart") {
        FillCircle(canvas.colour, {9.5f, 10}, 3.5f, mark);
        FillCircle(canvas.colour, {14.5f, 10}, 3.5f, mark);
        FillPolygon(canvas.colour, {{6.2f, 11.5f}, {17.8f, 11.5f}, {12, 18.5f}}, mark);
    } else if (shape == "diamond")
        FillPolygon(canvas.colour, {{12, 4.5f}, {17.5f, 12}, {12, 19.5f}, {6.5f, 12}}, mark);
    else if (shape == "club") {
        FillCircle(canvas.colour, {12, 8.5f}, 3.2f, mark);
        FillCircle(canvas.colour, {8.8f, 13}, 3.2f, mark);
        FillCircle(canvas.colour, {15.2f, 13}, 3.2f, mark);
        FillPolygon(canvas.colour, {{12, 12}, {14.5f, 19}, {9.5f, 19}}, mark);
    } else if (shape == "spade") {
        FillPolygon(canvas.colour, {{12, 4.5f}, {17.5f, 12.5f}, {6.5f, 12.5f}}, mark);
        FillCircle(canvas.colour, {9.5f, 13}, 3.0f, mark);
        FillCircle(canvas.colour, {14.5f, 13}, 3.0f, mark);
        FillPolygon(canvas.colour, {{12, 13}, {14.5f, 19.5f}, {9.5f, 19.5f}}, mark);
    } else if (shape == "star") {
        std::vector<Vec2f> star;
        for (int i = 0; i < 10; ++i) {
            // Starts straight up, as y grows downwards, and steps by a tenth of a turn; even
            // points lie on the outer radius, odd ones on the inner. The first is (12, 5).
            const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
            const float r = i % 2 ? 3.0f : 7.5f;
            star.push_back({12 + r * std::cos(a), 12.5f + r * std::sin(a)});
        }
        FillPolygon(canvas.colour, star, mark);
    } else if (shape == "ring")
        FillSigned(
            canvas.colour, {0, 0}, {24, 24},
            [&](Vec2f p) { return std::fabs(SdCircle(p, centre, 5.5f)) - 1.5f; }, mark);
    else
        FillCircle(canvas.colour, {9, 9}, 3.0f, mark, 0.7f); // a ball's highlight
    return {canvas.Frame()};
}

std::vector<PlacedFrame> DrawSignature(Rgb colour)
{
    // A ball rolls across a band in the middle of the screen, drawing a
    // streak behind it; the streak fades over the last frames.
    constexpr int kWidth = 800;
    constexpr int kHeight = 120;
    constexpr float kRadius = 34.0f;
    std::vector<PlacedFrame> frames;
    for (int f = 0; f < kSignatureFrames; ++f) {
        // Divides by one less than the frame count so that the last frame reaches exactly 1.
        const float t = static_cast<float>(f) / (kSignatureFrames - 1);
        // The centre runs from x = 17 to 783, so the ball is half a radius over the screen's edge
        // at both ends; painting ignores the pixels outside.
        const float cx = kRadius * 0.5f + t * (kWidth - kRadius);
        // Stays 1 until t = 0.75, then drops to 0 at the last frame; frame 18 has about 0.87. It
        // dims the streak and not the ball.
        const float fade = Clamp01((1.0f - t) * 4.0f);
        Canvas canvas(kWidth, kHeight);
        const float cy = kHeight / 2.0f;
        Shade(canvas.cover, 1, [&](float x, float y) {
            if (x > cx)
                return Rgb{0, 0, 0};
            // The streak is strongest at the ball's centre and dies out 420 pixels behind it; its
            // hard front end is hidden under the ball painted later.
            const float along = Clamp01(1.0f - (cx - x) / 420.0f);
            const float across = Clamp01(1.0f - std::fabs(y - cy) / 6.0f);
            return Rgb{255 * along * across * 0.8f * fade, 0, 0};
        });
        Shade(canvas.colour, 1,
            [&](float, float y) { return Mix(kWhite, colour, Clamp01(std::fabs(y - cy) / 6.0f)); });
        FillCircle(canvas.cover, {cx, cy}, kRadius, kWhite);
        FillCircle(canvas.colour, {cx, cy}, kRadius, Scale(colour, 0.45f));
        FillCircle(canvas.colour, {cx, cy}, kRadius - 2.5f, colour);
        // The ball's turning disc and its highlight.
        const float turn = t * 6.0f * kPi;
        // Three full turns over the roll, on a flattened orbit. At its widest the disc reaches 12
        // + 9 = 21 pixels from the centre, within the ball's face of 31.5.
        const Vec2f disc{cx + std::cos(turn) * 12.0f, cy + std::sin(turn) * 5.0f};
        FillCircle(canvas.colour, disc, 9.0f, Mix(colour, kWhite, 0.85f));
        FillCircle(canvas.colour, {cx - 11.0f, cy - 12.0f}, 6.0f, kWhite, 0.6f);
        // 240 is (600 - 120) / 2, which centres the band in the height of the signature's box.
        frames.push_back({canvas.Frame(), 0, 240});
    }
    return frames;
}

bool IsPlacedEffect(const EffectRecipe& r)
{
    return r.kind == "signature";
}

// Leaves frames untouched on failure. The recipe must carry a colour, which ParseEffectRecipes
// ensures for this kind.
bool DrawPlacedEffect(const EffectRecipe& r, std::vector<PlacedFrame>* frames, std::string* error)
{
    if (r.kind != "signature") {
        *error = "no placed frames for " + r.kind;
        return false;
    }
    *frames = DrawSignature(r.colours[0]);
    return true;
}

// Replaces the contents of frames, or leaves them alone and sets error for an unknown kind. Kinds
// using colours[0] rely on the count the parser enforced, so a recipe built by hand must supply
// it.
bool DrawEffect(const EffectRecipe& r, std::vector<SpriteFrameImage>* frames, std::string* error)
{
    if (r.kind == "arrows")
        *frames = DrawArrows(r.colours);
    else if (r.kind == "flare")
        *frames = DrawFlare(r.colours[0]);
    else if (r.kind == "flame")
        *frames = DrawFlame();
    else if (r.kind == "coin")
        *frames = DrawCoin(r.colours[0]);
    else if (r.kind == "icon")
        *frames = DrawIcon(r.shape, r.colours[0]);
    else if (r.kind == "icons") {
        frames->clear();
        for (const std::string& shape : r.shapes)
            frames->push_back(DrawIcon(shape, r.colours[0])[0]);
    } else if (r.kind == "signature") {
        frames->clear();
        // Keeps the pictures and drops their placement; DrawPlacedEffect gives both.
        for (PlacedFrame& f : DrawSignature(r.colours[0]))
            frames->push_back(std::move(f.picture));
    } else {
        *error = "unknown kind " + r.kind;
        return false;
    }
    return true;
}

// Indexes the list DrawEffect returns: 3 is the largest flame in its fourth variant, 2 the largest
// coin turned to about 0.81 of its full width.
std::size_t EffectPreviewFrame(const EffectRecipe& r)
{
    if (r.kind == "flame")
        return 3;
    if (r.kind == "coin")
        return 2;
    return 0;
}

} // namespace writers

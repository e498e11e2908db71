/*
 * Parses picture recipes from text and paints each into two images in layers: rail and cloth
 * first, then the balls of the style, and on the large image the title last. The parser checks
 * style and sizes, and the drawing code relies on that: it does not test sizes again and takes any
 * style but eightball as generic. Ball places and radii are fractions of the picture's size, so
 * one layout serves different sizes. Ball numbers and title use the same bold face, but only a
 * failure in the title reaches the caller.
 */
#include "tools/lib/game_picture_art.h"

#include "tools/lib/draw2d.h"
#include "tools/lib/recipe_lines.h"
#include "tools/lib/text_raster.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace writers {

namespace {

constexpr Rgb kCloth{22, 110, 62};
constexpr Rgb kWood{110, 62, 28};
// Equal to entry 0 of kBallColours, so number discs and the white of the stripes match the cue
// ball.
constexpr Rgb kWhite{244, 242, 240};

// The balls' colours by number 1..8 (9..15 are the stripes of 1..7).
constexpr Rgb kBallColours[9] = {{244, 242, 240}, {236, 190, 30}, {30, 70, 180}, {200, 36, 36},
    {100, 40, 140}, {236, 110, 20}, {20, 120, 60}, {130, 30, 30}, {16, 16, 18}};

// Cloth with a soft light in the middle and a fine weave, in a wooden frame.
void DrawCloth(Image& image, int frame)
{
    const float cx = image.Width() / 2.0f;
    const float cy = image.Height() / 2.0f;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const bool rail
                = x < frame || y < frame || x >= image.Width() - frame || y >= image.Height() - frame;
            if (rail) {
                // The noise moves slowly in x and quickly in y, so the grain runs horizontally, on
                // the side rails too.
                const float grain = Fbm(x * 0.05f, y * 0.6f, 3, 11);
                image.At(x, y) = Scale(kWood, 0.75f + 0.5f * grain);
                continue;
            }
            const float dx = (x - cx) / cx;
            const float dy = (y - cy) / cy;
            // dx and dy run from -1 to about 1, so the light falls from 1.1 in the middle to 0.75
            // at mid-edge and about 0.4 in a corner.
            const float light = 1.1f - 0.35f * (dx * dx + dy * dy);
            const float weave
                = ((x + y) % 2 == 0 ? 1.0f : 0.94f) * (0.95f + 0.1f * ValueNoise(x * 0.3f, y * 0.3f, 5));
            image.At(x, y) = Scale(kCloth, light * weave);
        }
}

// A shaded ball: body colour, a white band for stripes, a number disc.
void DrawBall(Image& image, Vec2f c, float r, int number)
{
    const bool stripe = number > 8;
    // Ball 12 takes the colour of 4. Number 0 is the cue ball, which gets neither disc nor digits.
    const Rgb colour = kBallColours[stripe ? number - 8 : number];
    // The shadow falls right and down and goes first, so the ball covers most of it.
    FillCircle(image, {c.x + r * 0.25f, c.y + r * 0.3f}, r * 1.05f, {0, 0, 0}, 0.35f);
    const int x0 = static_cast<int>(std::floor(c.x - r - 1));
    const int y0 = static_cast<int>(std::floor(c.y - r - 1));
    for (int y = y0; y <= static_cast<int>(c.y + r + 1); ++y)
        for (int x = x0; x <= static_cast<int>(c.x + r + 1); ++x) {
            const Vec2f p{x + 0.5f, y + 0.5f};
            const float cover = Coverage(SdCircle(p, c, r));
            if (cover <= 0)
                continue;
            const float nx = (p.x - c.x) / r;
            const float ny = (p.y - c.y) / r;
            // A striped ball is white beyond 0.6 of the radius above and below, which leaves the
            // colour as a band across the middle.
            Rgb body = stripe && std::fabs(ny) > 0.6f ? kWhite : colour;
            if (number != 0 && nx * nx + ny * ny < 0.25f)
                body = kWhite;
            // Light comes from the upper left. The highlight below shares its centre and fades out
            // at about 0.29 of the radius.
            const float lit = std::clamp(1.05f - 0.45f * std::hypot(nx + 0.35f, ny + 0.4f), 0.35f, 1.0f);
            Rgb shaded = Scale(body, lit);
            const float spot = std::max(0.0f, 1.0f - std::hypot(nx + 0.35f, ny + 0.4f) * 3.5f);
            shaded = Mix(shaded, {255, 255, 255}, spot * 0.8f);
            BlendPixel(image, x, y, shaded, cover);
        }
    if (number == 0)
        return;
    // The number on its disc, centred by its ink.
    TextMask mask;
    std::string error;
    // On failure the ball just stays without its number. The local message is dropped.
    if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), std::max(6, static_cast<int>(r * 0.58f)),
            std::to_string(number), &mask, &error))
        return;
    int left = mask.width, right = -1, top = mask.height, bottom = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (MaskAt(mask, x, y) > 0.0f) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right is inclusive, hence the + 1: ink in columns 2 to 7 has its centre at 5. A mask without
    // ink leaves right below left, and the loops below draw nothing.
    const int ox = static_cast<int>(std::lround(c.x - (left + right + 1) / 2.0f));
    const int oy = static_cast<int>(std::lround(c.y - (top + bottom + 1) / 2.0f));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            BlendPixel(image, ox + x, oy + y, {20, 20, 24}, MaskAt(mask, x, y));
}

// The title centred at the bottom, white with a dark edge.
bool DrawTitle(Image& image, const std::string& title, int height, std::string* error)
{
    TextMask mask;
    if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), height, title, &mask, error))
        return false;
    const int left = (image.Width() - mask.width) / 2;
    const int top = image.Height() - mask.height - height / 2;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            // The edge takes the strongest coverage up to two pixels away in four directions. It
            // also darkens the letters themselves, so the light text must be blended after it.
            float edge = 0;
            for (int d = 1; d <= 2; ++d)
                edge = std::max({edge, MaskAt(mask, x - d, y), MaskAt(mask, x + d, y), MaskAt(mask, x, y - d),
                    MaskAt(mask, x, y + d)});
            BlendPixel(image, left + x, top + y, {10, 20, 14}, edge * 0.8f);
        }
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            BlendPixel(image, left + x, top + y, {250, 246, 226}, MaskAt(mask, x, y));
    return true;
}

// The rack of fifteen balls, the eight in the middle, apex to the left.
void DrawRack(Image& image, Vec2f apex, float r)
{
    // Filled column by column, top to bottom: index 4 is the second of three balls in the third
    // column, which puts the 8 on the rack's axis.
    constexpr int kOrder[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    int n = 0;
    for (int column = 0; column < 5; ++column)
        for (int i = 0; i <= column; ++i)
            DrawBall(image, {apex.x + column * r * 1.75f, apex.y + (i - column / 2.0f) * r * 2.02f}, r,
                kOrder[n++]);
}

} // namespace

bool ParseGamePictures(const std::string& text, std::vector<GamePictureRecipe>* out, std::string* error)
{
    return ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        GamePictureRecipe r;
        if (key != "picture"
            || !(words >> r.anim >> r.bitmaps >> r.x >> r.y >> r.width >> r.height >> r.rowWidth
                >> r.rowHeight >> r.style)) {
            *error = "expected picture <anim> <bitmaps> <x> <y> <w> <h> <row w> <row h> <style> <title>";
            return false;
        }
        // The title is the rest of the line and may contain spaces. If nothing follows the style
        // it stays empty and is refused below.
        std::getline(words >> std::ws, r.title);
        // The lower limits also refuse zero and negative sizes, which DrawGamePicture would
        // otherwise divide by. x, y and the upper size of the row picture are not checked.
        if (r.title.empty() || (r.style != "eightball" && r.style != "generic") || r.width < 32
            || r.height < 32 || r.rowWidth < 16 || r.rowHeight < 16 || r.width > 800 || r.height > 600) {
            *error = "a style (eightball, generic), sizes and a title";
            return false;
        }
        // Appends only; entries already in out are kept.
        out->push_back(r);
        return true;
    });
}

bool DrawGamePicture(const GamePictureRecipe& recipe, Image* large, Image* small, std::string* error)
{
    Image big(recipe.width, recipe.height);
    const int frame = std::max(6, recipe.width / 28);
    DrawCloth(big, frame);
    // At 800 by 600 the radius is 40 and the rail 28 wide. The rack then spans x 296 to 656 and y
    // about 50 to 454, leaving the foot free for the title.
    const float r = recipe.height / 15.0f;
    if (recipe.style == "eightball") {
        DrawRack(big, {recipe.width * 0.42f, recipe.height * 0.42f}, r);
        DrawBall(big, {recipe.width * 0.2f, recipe.height * 0.42f}, r, 0);
    } else {
        StrokeSegment(big, {frame + 4.0f, recipe.height * 0.78f},
            {recipe.width * 0.42f, recipe.height * 0.5f}, r * 0.45f, {214, 180, 120});
        DrawBall(big, {recipe.width * 0.5f, recipe.height * 0.45f}, r, 0);
        DrawBall(big, {recipe.width * 0.7f, recipe.height * 0.3f}, r, 3);
        DrawBall(big, {recipe.width * 0.78f, recipe.height * 0.55f}, r, 12);
        DrawBall(big, {recipe.width * 0.62f, recipe.height * 0.62f}, r, 6);
    }
    // large and small are assigned only at the end, so a failure here leaves both untouched.
    if (!DrawTitle(big, recipe.title, recipe.height / 9, error))
        return false;

    Image row(recipe.rowWidth, recipe.rowHeight);
    DrawCloth(row, 2);
    const float rr = recipe.rowHeight / 3.2f;
    // The ball's diameter is 0.625 of the row height. In a row 16 high the radius is 5, and
    // DrawBall raises the digit height from 2 to its minimum of 6.
    DrawBall(row, {recipe.rowWidth * 0.5f, recipe.rowHeight * 0.5f}, rr, recipe.style == "eightball" ? 8 : 0);
    *large = std::move(big);
    *small = std::move(row);
    return true;
}

} // namespace writers

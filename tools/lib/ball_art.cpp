/*
 * Turns a texture's file name into a ball number and draws that number as dark ink centred on a
 * ball-white square. The text is rendered to a coverage mask, whose inked box is measured and used
 * both to shrink wide numbers and to centre them. Both functions accept the numbers 1 to
 * kLastNumber; the name parser answers 0 for the rest, which the drawing function refuses with an
 * error.
 */
#include "tools/lib/ball_art.h"

#include "tools/lib/draw2d.h"
#include "tools/lib/text_raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace writers {

namespace {

constexpr int kLastNumber = 15;
// One digit stands a little taller than two, which must fit the disc side
// by side.
constexpr int kOneDigitHeight = 42;
constexpr int kTwoDigitHeight = 34;
constexpr int kMaxInkWidth = 46;
const Rgb kInk{22, 20, 24};

struct InkBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1; // inclusive
    int y1 = -1;
};

// Starts with the box inside out, so the first inked pixel sets all four edges. A mask without ink
// keeps x1 and y1 at -1.
InkBox Ink(const TextMask& mask)
{
    InkBox box{mask.width, mask.height, -1, -1};
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (MaskAt(mask, x, y) <= 0.0f)
                continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

} // namespace

int NumberOfTextureName(const std::string& name)
{
    const std::size_t dot = name.find('.');
    // One or two characters must stand before the first dot, and what follows must be exactly
    // ".bmp" in lower case. "8.bmp" and "08.bmp" both give 8, while "16.bmp" passes here and is
    // turned down by the range test at the end.
    if (dot == 0 || dot == std::string::npos || dot > 2 || name.substr(dot) != ".bmp")
        return 0;
    int n = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= kLastNumber ? n : 0;
}

bool DrawNumberTexture(int number, Image* out, std::string* error)
{
    if (number < 1 || number > kLastNumber) {
        *error = "no ball has the number " + std::to_string(number);
        return false;
    }
    const std::string text = std::to_string(number);
    int height = text.size() == 1 ? kOneDigitHeight : kTwoDigitHeight;
    TextMask mask;
    InkBox ink;
    // Two wide digits are drawn smaller until they fit the disc.
    for (;; height -= 2) {
        if (!RenderText(DejaVuFont("DejaVuSans-Bold.ttf"), height, text, &mask, error))
            return false;
        ink = Ink(mask);
        // The height limit guarantees an end: at 20 the text is taken even if it is still too
        // wide.
        if (ink.x1 - ink.x0 + 1 <= kMaxInkWidth || height <= 20)
            break;
    }
    Image image(kBallTextureSide, kBallTextureSide, kBallWhite);
    // 6 and 9 carry a bar below them, as on real balls, so that they can be
    // told apart upside down.
    const bool underlined = number == 6 || number == 9;
    const int barGap = 3;
    const float barWidth = 3.0f;
    const int inkHeight = ink.y1 - ink.y0 + 1 + (underlined ? barGap + static_cast<int>(barWidth) : 0);
    // Taking off ink.x0 and ink.y0 centres the ink itself, not the mask with its blank margins.
    // The height includes the bar, so a 6 or 9 sits higher to make room.
    const int dx = (kBallTextureSide - (ink.x1 - ink.x0 + 1)) / 2 - ink.x0;
    const int dy = (kBallTextureSide - inkHeight) / 2 - ink.y0;
    for (int y = 0; y < kBallTextureSide; ++y) {
        for (int x = 0; x < kBallTextureSide; ++x)
            BlendPixel(image, x, y, kInk, MaskAt(mask, x - dx, y - dy));
    }
    if (underlined) {
        // With the digit's last inked row at 40, the bar's middle is at 40 + 3 + 1.5 + 0.5 = 45.
        const float barY = static_cast<float>(ink.y1 + dy + barGap) + barWidth * 0.5f + 0.5f;
        const float left = static_cast<float>(ink.x0 + dx) + 2.0f;
        const float right = static_cast<float>(ink.x1 + dx) - 1.0f;
        StrokeSegment(image, {left, barY}, {right, barY}, barWidth, kInk);
    }
    *out = std::move(image);
    return true;
}

} // namespace writers

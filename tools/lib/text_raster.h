#pragma once
// Text for the data tools' pictures: a line of text rasterised from one of
// Debian's DejaVu faces into a coverage mask (through the platform's font
// rasteriser).

#include "platform/font.h"

#include <string>

namespace writers {

// Coverage 0..1 per pixel, row by row from the top, with its baseline row.
using TextMask = plat::TextCoverage;

// The coverage at (x, y); 0 outside the mask.
inline float MaskAt(const TextMask& mask, int x, int y)
{
    return x < 0 || y < 0 || x >= mask.width || y >= mask.height
        ? 0.0f
        : mask.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width)
            + static_cast<std::size_t>(x)];
}

// The font file of a DejaVu face ("DejaVuSans-Bold.ttf").
std::string DejaVuFont(const std::string& fileName);

// Renders text (UTF-8 of the Windows-1252 characters) at pixelHeight; false with a
// message when the face cannot be read.
bool RenderText(
    const std::string& fontPath, int pixelHeight, const std::string& text, TextMask* out, std::string* error);

} // namespace writers

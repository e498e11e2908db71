#pragma once
// The library's bitmap fonts (.rkf): coverage glyphs rasterised from
// Debian's DejaVu faces, one per Windows-1252 code, and the writer of every
// version the reader takes.

#include "tools/lib/image.h"

#include "rigkit/font.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct RkfFont {
    std::uint16_t version = kRKFontVersion; // 1000, 1001 or 1002
    std::string name; // version 1001 on
    std::uint32_t flags = kRKFontCoverage; // version 1002
    std::array<RKGlyph, 256> glyphs{};
    std::vector<std::uint8_t> data;
};

// Every code of the face at pixelHeight as coverage glyphs: the pen's y is
// the line's top, every glyph's cell height the face's line height. Codes
// without a glyph (controls, unassigned bytes) are empty and do not advance.
bool RasteriseRkfFont(
    const std::string& fontFile, int pixelHeight, const std::string& name, RkfFont* out, std::string* error);

// The "RKF:" block of the font's version. Older versions hold 8-bit glyph
// fields and 16-bit offsets; what does not fit is cut.
bool WriteRkf(const std::string& hostPath, const RkfFont& font);

// Coverage glyphs of text drawn in white over the background, the pen at
// (x, y); pixels outside the image are dropped.
void DrawRkfText(Image& image, const RkfFont& font, const std::string& text, int x, int y, Rgb ink);
// A sheet of every glyph, 16 a row, and the sample lines below it.
Image RkfPreview(const RkfFont& font, const std::vector<std::string>& samples);

} // namespace writers

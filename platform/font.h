#pragma once
// Font rasterising over FreeType: a line of text from a font file into a
// coverage mask. The game's data tools draw their texts with it.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Coverage 0..1 per pixel, row by row from the top; the pen started at x 1
// and the baseline lies at row baseline.
struct TextCoverage {
    int width = 0;
    int height = 0;
    int baseline = 0;
    std::vector<float> coverage;
};

// The file of a font face installed with the system ("DejaVuSans-Bold.ttf").
std::string SystemFontPath(const std::string& fileName);

// Renders the code points at pixelHeight with kerning; false with a message
// when the face cannot be read.
bool RenderTextLine(const std::string& fontPath, int pixelHeight,
    const std::vector<std::uint32_t>& codePoints, TextCoverage* out, std::string* error);

// One glyph and its metrics at a pixel height: coverage 0..255 of its
// bitmap, row by row from the top; left and top place the bitmap from the
// pen on the baseline (top counts upward); ascent and descent are the
// face's at that size. A code point without a glyph has an empty bitmap.
struct GlyphCoverage {
    bool present = false;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    int ascent = 0;
    int descent = 0;
    std::vector<std::uint8_t> coverage;
};

bool RenderGlyph(const std::string& fontPath, int pixelHeight, std::uint32_t codePoint, GlyphCoverage* out,
    std::string* error);

// The same glyph from faces kept open and glyphs kept once rendered, for
// text drawn every frame (GDI text). Null when the face cannot be read; the
// glyph lives until ResetFontCacheForTest. Main thread only.
const GlyphCoverage* CachedGlyph(const std::string& fontPath, int pixelHeight, std::uint32_t codePoint);
void ResetFontCacheForTest();

} // namespace plat

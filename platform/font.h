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

} // namespace plat

#include "tools/lib/font_art.h"

#include "tools/lib/text_raster.h"

#include "platform/charset.h"

#include <algorithm>
#include <cmath>

namespace writers {

namespace {

// Coverage as an alpha byte; 255 is a fully covered pixel.
int AlphaOf(float coverage)
{
    return static_cast<int>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
}

// Codes the game never shows as a glyph: controls, the unassigned bytes
// (which map to C1 controls) and the blank characters.
bool HasGlyph(unsigned char code)
{
    const std::uint32_t cp = plat::Cp1252ToCodePoint(code);
    return cp > 0x20 && !(cp >= 0x7F && cp <= 0xA0) && cp != 0xAD;
}

// Runs of one row: alpha 255 pixels to section 1, the others (not zero)
// to section 2.
void AddRow(const TextMask& mask, int y, int row, int left, KlaFrame* frame)
{
    for (int x = 0; x < mask.width;) {
        const int a = AlphaOf(MaskAt(mask, x, y));
        if (a == 0) {
            ++x;
            continue;
        }
        const bool solid = a == 255;
        KlaRun run;
        run.row = static_cast<std::uint16_t>(row);
        run.x0 = static_cast<std::uint16_t>(x - left);
        while (x < mask.width) {
            const int b = AlphaOf(MaskAt(mask, x, y));
            if (b == 0 || (b == 255) != solid)
                break;
            if (!solid)
                run.pixels.push_back(static_cast<std::uint8_t>(b));
            ++x;
        }
        run.x1 = static_cast<std::uint16_t>(x - 1 - left);
        (solid ? frame->section1 : frame->section2).push_back(std::move(run));
    }
}

} // namespace

bool DrawFontGlyphs(
    const std::string& fontFile, int pixelHeight, std::vector<KlaFrame>* frames, std::string* error)
{
    frames->assign(256, KlaFrame{});
    for (int code = 0; code < 256; ++code) {
        KlaFrame& frame = (*frames)[static_cast<std::size_t>(code)];
        frame.type = kKlaTintFrame;
        const auto c = static_cast<unsigned char>(code);
        TextMask mask;
        if (!RenderText(DejaVuFont(fontFile), pixelHeight,
                plat::Cp1252ToUtf8(std::string(1, static_cast<char>(c))), &mask, error))
            return false;
        // Every mask of one face and size has the same height and baseline,
        // so rows need no shifting to share the baseline.
        frame.height = static_cast<std::uint32_t>(mask.height);
        frame.width = 1;
        if (!HasGlyph(c))
            continue;
        int left = mask.width;
        int right = -1;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (AlphaOf(MaskAt(mask, x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right < 0)
            continue;
        frame.width = static_cast<std::uint32_t>(right - left + 1);
        for (int y = 0; y < mask.height; ++y)
            AddRow(mask, y, y, left, &frame);
    }
    return true;
}

} // namespace writers

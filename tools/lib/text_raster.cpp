/*
 * Decodes a UTF-8 line into code points and hands them to the platform's rasteriser, which fills
 * the caller's mask or error text. Font paths come from the platform's lookup too, and nothing is
 * kept between calls.
 */
#include "tools/lib/text_raster.h"

#include "platform/font.h"

namespace writers {

namespace {

// The code points of a UTF-8 text; a damaged sequence counts as '?'.
std::vector<std::uint32_t> CodePoints(const std::string& text)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Five bits of the lead byte sit above six of the next: C3 A9 gives 3 << 6 | 0x29 =
            // 0xE9.
            out.push_back((c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            // The Windows-1252 punctuation and the euro sign lie here.
            out.push_back((c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6
                | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
            i += 3;
        } else {
            // Only one byte is skipped, so a four-byte sequence comes out as four '?'.
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

} // namespace

std::string DejaVuFont(const std::string& fileName)
{
    return plat::SystemFontPath(fileName);
}

bool RenderText(
    const std::string& fontPath, int pixelHeight, const std::string& text, TextMask* out, std::string* error)
{
    return plat::RenderTextLine(fontPath, pixelHeight, CodePoints(text), out, error);
}

} // namespace writers

/*
 * Rasterises a typeface into 256 coverage glyphs, writes them as a font block and draws text with
 * them for a preview sheet. The glyph records and the shared pixel array belong together: a
 * record's offset points at width times height bytes, row by row, and DrawRkfText reads them that
 * way. RkfPreview first measures the font, then draws all codes and the samples through
 * DrawRkfText, so the sheet shows what the records hold.
 */
#include "tools/lib/rkf_writer.h"

#include "tools/lib/bfile_writer.h"
#include "tools/lib/draw2d.h"
#include "tools/lib/text_raster.h"

#include "platform/charset.h"
#include "platform/font.h"

#include <algorithm>

namespace writers {

bool RasteriseRkfFont(
    const std::string& fontFile, int pixelHeight, const std::string& name, RkfFont* out, std::string* error)
{
    // The font is built in a local and moved to *out after the last code, so a glyph that fails to
    // render leaves the caller's font as it was.
    RkfFont font;
    font.name = name;
    const std::string path = DejaVuFont(fontFile);
    for (int code = 0; code < 256; ++code) {
        const std::uint32_t cp = plat::Cp1252ToCodePoint(static_cast<unsigned char>(code));
        plat::GlyphCoverage g;
        if (!plat::RenderGlyph(path, pixelHeight, cp, &g, error))
            return false;
        RKGlyph& glyph = font.glyphs[static_cast<std::size_t>(code)];
        // Set before the skips below, so codes without a picture still carry the line height;
        // RkfPreview reads it from code 0.
        glyph.cellHeight = static_cast<std::uint16_t>(g.ascent + g.descent);
        // Controls and the unassigned bytes have no picture and no width.
        const bool shown = g.present && cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0);
        if (!shown)
            continue;
        glyph.advance = static_cast<std::uint16_t>(std::max(g.advance, 0));
        if (g.width == 0 || g.height == 0)
            continue;
        glyph.offset = static_cast<std::uint32_t>(font.data.size());
        glyph.xOffset = static_cast<std::int16_t>(g.left);
        // Turns the height above the baseline into a distance down from the line's top: ascent 14
        // and top 10 give 4.
        glyph.yOffset = static_cast<std::int16_t>(g.ascent - g.top);
        glyph.width = static_cast<std::uint16_t>(g.width);
        glyph.height = static_cast<std::uint16_t>(g.height);
        font.data.insert(font.data.end(), g.coverage.begin(), g.coverage.end());
    }
    *out = std::move(font);
    return true;
}

bool WriteRkf(const std::string& hostPath, const RkfFont& font)
{
    ByteWriter rkf;
    rkf.U16(font.version);
    // The reader stops at the zero or after 31 bytes.
    if (font.version >= 1001 && font.name.size() >= kRKFontNameMax - 1)
        rkf.Bytes(font.name.data(), kRKFontNameMax - 1);
    else if (font.version >= 1001)
        rkf.CString(font.name);
    if (font.version >= 1002)
        rkf.U32(font.flags);
    for (const RKGlyph& g : font.glyphs) {
        if (font.version >= 1002) {
            rkf.U32(g.offset).I16(g.xOffset).I16(g.yOffset).U16(g.width).U16(g.height);
            rkf.U16(g.advance).U16(g.cellHeight);
        } else {
            // The narrow form casts the fields down, so an offset of 65540 is stored as 4 and an
            // xOffset of -1 as 255.
            rkf.U16(static_cast<std::uint16_t>(g.offset));
            rkf.U8(static_cast<std::uint8_t>(g.xOffset)).U8(static_cast<std::uint8_t>(g.yOffset));
            rkf.U8(static_cast<std::uint8_t>(g.width)).U8(static_cast<std::uint8_t>(g.height));
            rkf.U8(static_cast<std::uint8_t>(g.advance)).U8(static_cast<std::uint8_t>(g.cellHeight));
        }
    }
    rkf.U32(static_cast<std::uint32_t>(font.data.size())).Bytes(font.data);
    BlockFileWriter out;
    out.Open(hostPath);
    out.Leaf("RKF:", rkf);
    return out.Close();
}

void DrawRkfText(Image& image, const RkfFont& font, const std::string& text, int x, int y, Rgb ink)
{
    // Bytes are read as unsigned so that codes from 128 up index the table's upper half instead of
    // going negative.
    for (unsigned char c : text) {
        const RKGlyph& g = font.glyphs[c];
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col) {
                const std::size_t at = g.offset + static_cast<std::size_t>(row) * g.width + col;
                // A record pointing past the pixel data draws nothing there instead of reading out
                // of bounds.
                if (at < font.data.size())
                    BlendPixel(image, x + g.xOffset + col, y + g.yOffset + row, ink, font.data[at] / 255.0f);
            }
        x += g.advance;
    }
}

Image RkfPreview(const RkfFont& font, const std::vector<std::string>& samples)
{
    // At least 1, so a font without any glyph heights still gives rows with a size.
    const int line = std::max<int>(font.glyphs[0].cellHeight, 1);
    int cell = line;
    int sampleWidth = 0;
    for (const RKGlyph& g : font.glyphs)
        cell = std::max<int>(cell, g.advance);
    for (const std::string& s : samples) {
        int w = 0;
        for (unsigned char c : s)
            w += font.glyphs[c].advance;
        sampleWidth = std::max(sampleWidth, w);
    }
    const int pad = 4;
    // The wider of the 16-column grid and the longest sample with its margins.
    const int width = std::max(16 * (cell + pad), sampleWidth + 2 * pad);
    const int height = 16 * (line + pad) + static_cast<int>(samples.size()) * (line + pad) + 2 * pad;
    Image image(width, height, {24, 30, 48});
    for (int code = 0; code < 256; ++code) {
        const int cx = (code % 16) * (cell + pad) + pad / 2;
        const int cy = (code / 16) * (line + pad) + pad / 2;
        FillBox(image, {cx + cell / 2.0f, cy + line / 2.0f}, {cell / 2.0f, line / 2.0f}, 0, {36, 44, 70});
        DrawRkfText(image, font, std::string(1, static_cast<char>(code)), cx, cy, {250, 250, 240});
    }
    int y = 16 * (line + pad) + pad;
    for (const std::string& s : samples) {
        DrawRkfText(image, font, s, pad, y, {250, 230, 150});
        y += line + pad;
    }
    return image;
}

} // namespace writers

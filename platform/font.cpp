/*
 * Turns text into coverage masks with FreeType. RenderTextLine draws a whole line in two passes,
 * one to measure and one to draw, while RenderGlyph and CachedGlyph produce single glyphs through
 * GlyphOf. The first two open a face for each call and close it on return. CachedGlyph keeps its
 * faces and glyphs in a shared cache and hands out pointers into it.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace plat {

namespace {

// Whole pixels between two glyphs; none when either is missing.
int Kerning(FT_Face face, FT_UInt previous, FT_UInt glyph)
{
    // Index 0 is FreeType's missing glyph, and callers also pass it as the previous glyph at the
    // start of a line.
    if (!previous || !glyph)
        return 0;
    FT_Vector kern;
    FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
    // FreeType counts in 64ths of a pixel. The shift rounds down, so -32, half a pixel to the
    // left, becomes -1.
    return static_cast<int>(kern.x >> 6);
}

// A face set to a pixel height, closed with its library at the end.
struct SizedFace {
    // Both stay null until opened, which tells the destructor what to free when Open fails
    // halfway.
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // Meant to be called once per object, with a non-null error, which is written only on failure.
    bool Open(const std::string& fontPath, int pixelHeight, std::string* error)
    {
        if (FT_Init_FreeType(&library) != 0) {
            *error = "FreeType did not start";
            return false;
        }
        if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
            *error = "cannot read the font " + fontPath;
            return false;
        }
        // A width of 0 makes it follow the height.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
        return true;
    }
    ~SizedFace()
    {
        // The face goes before the library it belongs to, since closing the library would free it
        // as well.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Glyph pixels of a face at a pixel height; the face is set to that height.
GlyphCoverage GlyphOf(FT_Face face, std::uint32_t codePoint)
{
    GlyphCoverage glyph;
    glyph.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    // The descender is negative below the baseline, so -3 pixels is stored as a descent of 3.
    glyph.descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // A code point the font lacks leaves present false and the coverage empty, but ascent and
    // descent are filled in already.
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        glyph.present = true;
        glyph.width = static_cast<int>(bm.width);
        glyph.height = static_cast<int>(bm.rows);
        glyph.left = g->bitmap_left;
        glyph.top = g->bitmap_top;
        glyph.advance = static_cast<int>(g->advance.x >> 6);
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
        // Copied pixel by pixel because a bitmap row takes pitch bytes, which can be more than its
        // width; the result is packed tightly.
        for (unsigned int row = 0; row < bm.rows; ++row)
            for (unsigned int col = 0; col < bm.width; ++col)
                glyph.coverage[row * bm.width + col]
                    = bm.buffer[row * static_cast<unsigned int>(bm.pitch) + col];
    }
    return glyph;
}

struct FontCache {
    std::map<std::pair<std::string, int>, std::unique_ptr<SizedFace>> faces;
    std::map<std::tuple<std::string, int, std::uint32_t>, GlyphCoverage> glyphs;
};

FontCache& Cache()
{
    static FontCache* cache = new FontCache; // glyph pointers outlive any static
    return *cache;
}

} // namespace

std::string SystemFontPath(const std::string& fileName)
{
    return "/usr/share/fonts/truetype/dejavu/" + fileName;
}

bool RenderTextLine(const std::string& fontPath, int pixelHeight, const std::vector<std::uint32_t>& codes,
    TextCoverage* out, std::string* error)
{
    // Closes the face on every return. When opening fails, out is left untouched.
    SizedFace sized;
    if (!sized.Open(fontPath, pixelHeight, error))
        return false;
    const FT_Face face = sized.face;
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));

    // First the width, from the advances and kerning.
    int width = 0;
    FT_UInt previous = 0;
    for (std::uint32_t code : codes) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        width += Kerning(face, previous, glyph);
        // This pass has to add kerning and advances as the drawing pass does, or the mask would
        // not fit the text.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6);
        previous = glyph;
    }
    TextCoverage mask;
    // One spare pixel on each side: advances of 40 give a mask 42 wide, with the pen starting at
    // 1. An empty text gives 2.
    mask.width = std::max(1, width + 2);
    mask.height = ascent + descent;
    mask.baseline = ascent;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);

    int pen = 1;
    previous = 0;
    for (std::uint32_t code : codes) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        pen += Kerning(face, previous, glyph);
        previous = glyph;
        // Unlike GlyphOf, a character the font lacks is not skipped: index 0 loads the font's own
        // missing-glyph shape.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned int row = 0; row < bm.rows; ++row) {
            for (unsigned int col = 0; col < bm.width; ++col) {
                const int x = pen + g->bitmap_left + static_cast<int>(col);
                // Rows count down from the top of the mask: with ascent 12, a glyph reaching 9
                // above the baseline starts at row 3.
                const int y = ascent - g->bitmap_top + static_cast<int>(row);
                // Glyph bitmaps may reach beyond their advance or above the ascender, so pixels
                // outside the mask are dropped.
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
                    continue;
                const float v = bm.buffer[row * static_cast<unsigned int>(bm.pitch) + col] / 255.0f;
                float& cell = mask.coverage[static_cast<std::size_t>(y) * mask.width + x];
                // Where neighbouring glyphs overlap the stronger pixel wins, so a faint edge
                // cannot erase a stroke.
                cell = std::max(cell, v);
            }
        }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    *out = std::move(mask);
    return true;
}

bool RenderGlyph(const std::string& fontPath, int pixelHeight, std::uint32_t codePoint, GlyphCoverage* out,
    std::string* error)
{
    SizedFace sized;
    if (!sized.Open(fontPath, pixelHeight, error))
        return false;
    GlyphCoverage glyph = GlyphOf(sized.face, codePoint);
    *out = std::move(glyph);
    return true;
}

const GlyphCoverage* CachedGlyph(const std::string& fontPath, int pixelHeight, std::uint32_t codePoint)
{
    FontCache& cache = Cache();
    const auto key = std::make_tuple(fontPath, pixelHeight, codePoint);
    // Map entries do not move, so a returned pointer stays good as more glyphs are added.
    if (auto it = cache.glyphs.find(key); it != cache.glyphs.end())
        return &it->second;
    // The lookup inserts an empty slot when the face is new, which is why a failed open erases it
    // again. Failures are not remembered, and the next call tries the file anew.
    auto& face = cache.faces[{fontPath, pixelHeight}];
    if (!face) {
        auto opened = std::make_unique<SizedFace>();
        std::string error;
        if (!opened->Open(fontPath, pixelHeight, &error)) {
            cache.faces.erase({fontPath, pixelHeight});
            return nullptr;
        }
        face = std::move(opened);
    }
    // Glyphs the font lacks are cached too, with present false, so they are looked up only once.
    return &(cache.glyphs[key] = GlyphOf(face->face, codePoint));
}

void ResetFontCacheForTest()
{
    // Pointers handed out by CachedGlyph are dead after this.
    Cache().glyphs.clear();
    Cache().faces.clear();
}

} // namespace plat

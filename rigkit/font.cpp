/*
 * Loads bitmap fonts, measures text and draws it clipped into 8-bit or 16-bit buffers. Load shares
 * a font already registered under its name; otherwise it reads and checks the file, and may have
 * Smooth turn 1-bit masks into coverage maps. DrawString clips each glyph to a GlyphArea and hands
 * it to one of four routines, chosen by glyph format and pixel size. Those routines do no bounds
 * checks of their own, so they rely on that clipping and on GlyphsInsideData. Blends into 8-bit
 * buffers share one global colour cache, which PrepareColourCache must bring in line with the
 * palette before drawing.
 */
#include "rigkit/font.h"

#include "rigkit/bfile.h"
#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "rigkit/memory.h"
#include "rigkit/palette.h"

#include <algorithm>
#include <bit>
#include <cstring>

RKFontColourCache g_RKFontColourCache;

namespace {

// One entry for each 5-5-5 colour. KeyOf yields at most 0x7FFF, so its results index the table
// without a range check.
constexpr std::uint32_t kCacheKeys = 32768;
// The font code never picks the 20 static system colours.
constexpr int kFirstFreeColour = 10;
constexpr int kFreeColours = 236;

// Characters counted of text: the first n, or all for a negative n.
std::size_t Counted(const char* text, int n)
{
    const std::size_t length = std::strlen(text);
    return n < 0 ? length : std::min(length, static_cast<std::size_t>(n));
}

const RKGlyph& GlyphOf(const RKGlyph* glyphs, char c)
{
    // Plain char may be signed: code 0xE9 must become 233, not -23, before it indexes the 256
    // glyphs.
    return glyphs[static_cast<unsigned char>(c)];
}

// Divides by eight, rounding up, also for negative offsets: 9 gives 2, -3 gives 0 and -9 gives -1.
std::int16_t Eighth(std::int32_t v)
{
    return static_cast<std::int16_t>((v + 7) >> 3);
}

// Packs the top five bits of each channel, so colours that differ only in the low three bits share
// a key. For (255, 128, 8) it is 0x7C00 | 0x200 | 1 = 0x7E01.
std::uint32_t KeyOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return ((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3);
}

// The visible part of one glyph: its pixels from (skipX, skipY), w x h of
// them, landing at buffer pixel (x, y).
struct GlyphArea {
    const std::uint8_t* data; // the glyph's first row
    int x;
    int y;
    int w;
    int h;
    int skipX;
    int skipY;
};

std::uint8_t* Target(RKBuffer& b, int x, int y)
{
    // Widened before the multiplication so that the byte offset is not computed in int.
    return b.m_pixels + static_cast<std::ptrdiff_t>(b.m_stride) * y
        + static_cast<std::ptrdiff_t>(b.m_bytesPerPixel) * x;
}

// Calls ink (column) for every set bit of a 1-bit glyph row from column
// skip on, w columns; a word's clear tail is skipped.
template <typename Ink> void ForEachSetBit(const std::uint8_t* row, int skip, int w, Ink&& ink)
{
    // Columns are absolute within the row while ink gets them relative to skip. With skip 5 and w
    // 40 the first pass covers columns 5 to 31 and the second 32 to 44.
    const int end = skip + w;
    for (int col = skip; col < end;) {
        const int wordEnd = std::min(end, (col | 31) + 1);
        // The leftmost pixel is the top bit of its word, so shifting by the column's place in the
        // word brings the first wanted pixel to bit 31.
        std::uint32_t bits = RKLoadU32(row + 4 * (col >> 5)) << (col & 31);
        for (int c = col; bits && c < wordEnd; ++c, bits <<= 1)
            if (bits & 0x80000000u)
                ink(c - skip);
        col = wordEnd;
    }
}

void RKFontBlit1To8(RKBuffer& b, const GlyphArea& a, int rowBytes)
{
    const auto colour = static_cast<std::uint8_t>(b.m_colour);
    for (int r = 0; r < a.h; ++r) {
        std::uint8_t* d = Target(b, a.x, a.y + r);
        // Rows cut off at the top are passed over here, by starting at row skipY; columns cut off
        // at the left are left to ForEachSetBit.
        ForEachSetBit(a.data + static_cast<std::size_t>(a.skipY + r) * rowBytes, a.skipX, a.w,
            [&](int c) { d[c] = colour; });
    }
}

void RKFontBlit1To16(RKBuffer& b, const GlyphArea& a, int rowBytes)
{
    const auto colour = static_cast<std::uint16_t>(b.m_colour);
    for (int r = 0; r < a.h; ++r) {
        std::uint8_t* d = Target(b, a.x, a.y + r);
        ForEachSetBit(a.data + static_cast<std::size_t>(a.skipY + r) * rowBytes, a.skipX, a.w,
            [&](int c) { RKStoreU16(d + 2 * c, colour); });
    }
}

// Calls blend (pixel row, column, coverage) for every inked pixel of a
// coverage glyph's visible area.
template <typename Blend> void ForEachCovered(RKBuffer& b, const GlyphArea& a, int rowBytes, Blend&& blend)
{
    for (int r = 0; r < a.h; ++r) {
        // Coverage rows hold one byte per pixel, so unlike in the 1-bit routines skipX can be
        // added straight to the address.
        const std::uint8_t* s = a.data + static_cast<std::size_t>(a.skipY + r) * rowBytes + a.skipX;
        std::uint8_t* d = Target(b, a.x, a.y + r);
        for (int c = 0; c < a.w; ++c)
            if (s[c] != 0)
                blend(d, c, std::uint32_t{s[c]});
    }
}

void RKFontBlend8To16(RKBuffer& b, const GlyphArea& a, int rowBytes)
{
    const std::uint32_t colour = b.m_colour & 0xFFFF;
    ForEachCovered(b, a, rowBytes, [&](std::uint8_t* d, int c, std::uint32_t k) {
        // Full coverage is stored directly because the weights below add up to 255 but are divided
        // by 256: a blue of 31 over 31 would come out as 30.
        if (k > 254) {
            RKStoreU16(d + 2 * c, static_cast<std::uint16_t>(colour));
            return;
        }
        const std::uint32_t p = RKLoadU16(d + 2 * c);
        std::uint32_t out = 0;
        // Each 5-bit channel is blended in place, without shifting it down; the final mask drops
        // fraction bits that spill into the channel below. Blue 31 under ink 0 at k = 128 gives 31
        // * 127 >> 8 = 15.
        for (std::uint32_t mask : {0x7C00u, 0x03E0u, 0x001Fu})
            out |= (((p & mask) * (255 - k) + (colour & mask) * k) >> 8) & mask;
        RKStoreU16(d + 2 * c, static_cast<std::uint16_t>(out));
    });
}

void RKFontBlend8To8(RKBuffer& b, const GlyphArea& a, int rowBytes)
{
    const auto colour = static_cast<std::uint8_t>(b.m_colour);
    const RKPalette* palette = b.m_palette;
    RKFontCacheEntry* cache = g_RKFontColourCache.entries;
    ForEachCovered(b, a, rowBytes, [&](std::uint8_t* d, int c, std::uint32_t k) {
        // Without a palette there is nothing to blend against: half coverage
        // or more inks.
        if (k == 255 || !palette) {
            if (k >= 128)
                d[c] = colour;
            return;
        }
        const RKPaletteEntry& under = palette->m_entries[d[c]];
        const RKPaletteEntry& ink = palette->m_entries[colour];
        // The two shifted parts add up to 255 at most, so the casts lose nothing. White under
        // black ink at k = 128 gives 255 * 127 >> 8 = 126.
        const std::uint8_t rgb[3] = {
            static_cast<std::uint8_t>((under.red * (255 - k) >> 8) + (ink.red * k >> 8)),
            static_cast<std::uint8_t>((under.green * (255 - k) >> 8) + (ink.green * k >> 8)),
            static_cast<std::uint8_t>((under.blue * (255 - k) >> 8) + (ink.blue * k >> 8)),
        };
        // Stands in for a cache entry when there is no table; it is never marked valid, so the
        // nearest colour is searched for at each such pixel.
        RKFontCacheEntry scratch{};
        RKFontCacheEntry& e = cache ? cache[KeyOf(rgb[0], rgb[1], rgb[2])] : scratch;
        if (!e.valid) {
            e.index = static_cast<std::uint8_t>(palette->FindNearest(rgb, kFirstFreeColour, kFreeColours));
            e.valid = cache != nullptr;
        }
        d[c] = e.index;
    });
}

} // namespace

RKFont* RKFont::Load(const char* fileName)
{
    // The cast also rejects a resource of another type registered under the same name; the file is
    // then read as if nothing had been found.
    if (auto* loaded = dynamic_cast<RKFont*>(RKResource::Find(fileName))) {
        loaded->AdjustRefs(1);
        return loaded;
    }
    RKBFile file;
    if (!file.Open(fileName, "rb") || !file.FindBlock("RKF:", 1))
        return nullptr;
    auto* font = new RKFont;
    // Register comes last so that only a font whose contents passed the checks can be found by
    // name. On failure the data is freed here, since the destructor does not do it.
    if (!font->Read(file) || !font->Register(fileName)) {
        RKFree(font->m_data);
        delete font;
        return nullptr;
    }
    if ((font->m_flags & kRKFontSmoothOnLoad) && !(font->m_flags & (kRKFontCoverage | kRKFontConverted)))
        font->Smooth();
    return font;
}

bool RKFont::Read(RKBFile& file)
{
    // Taken before any field is read, while the block length still counts from the current
    // position.
    const std::uint32_t blockEnd = static_cast<std::uint32_t>(file.Tell()) + file.BlockLength();
    RKFieldReader in{file};
    const std::uint16_t version = in.U16();
    if (!in.ok || version > kRKFontVersion)
        return false;
    // Fields a version lacks keep their defaults, so a font older than 1002 has no flags and is
    // treated as 1-bit.
    if (version >= 1001)
        file.ReadString(m_name, kRKFontNameMax - 1);
    if (version >= 1002)
        m_flags = in.U32();
    for (RKGlyph& g : m_glyphs) {
        if (version >= 1002) {
            g.offset = in.U32();
            g.xOffset = in.I16();
            g.yOffset = in.I16();
            g.width = in.U16();
            g.height = in.U16();
            g.advance = in.U16();
            g.cellHeight = in.U16();
        } else {
            // The small record packs a glyph into eight bytes: a 16-bit offset, two signed byte
            // offsets and four unsigned byte sizes.
            std::uint8_t b[8] = {};
            in.Bytes(b, sizeof b);
            g.offset = RKLoadU16(b);
            g.xOffset = static_cast<std::int8_t>(b[2]);
            g.yOffset = static_cast<std::int8_t>(b[3]);
            g.width = b[4];
            g.height = b[5];
            g.advance = b[6];
            g.cellHeight = b[7];
        }
    }
    m_dataSize = in.U32();
    // The data must lie inside its block; no font needs more.
    const auto at = static_cast<std::uint32_t>(file.Tell());
    // The min keeps the unsigned subtraction from wrapping when the position is already past the
    // block's end; the room left is then 0.
    if (!in.ok || m_dataSize > blockEnd - std::min(at, blockEnd))
        return false;
    // At least one byte is asked for, so a font without pixels still has a data pointer and null
    // means only that the allocation failed.
    m_data = static_cast<std::uint8_t*>(RKAlloc(std::max<std::uint32_t>(m_dataSize, 1), kRKAllocZeroFill));
    return m_data && in.Bytes(m_data, m_dataSize) && GlyphsInsideData();
}

// Checks the extent of each glyph that has pixels against m_dataSize. DrawString and Smooth read
// glyph data without testing again, so a change to the row layout there must be made here too.
bool RKFont::GlyphsInsideData() const
{
    const bool coverage = m_flags & (kRKFontCoverage | kRKFontConverted);
    for (const RKGlyph& g : m_glyphs) {
        if (g.width == 0 || g.height == 0)
            continue;
        // 1-bit rows are padded to whole 32-bit words: a width of 33 takes two words, 8 bytes. The
        // 64-bit sums keep a huge offset from wrapping round to a small one that would pass.
        const std::uint64_t rowBytes = coverage ? g.width : ((g.width + 31u) / 32u) * 4u;
        const std::uint64_t start = coverage ? g.offset : static_cast<std::uint64_t>(g.offset) * 4u;
        if (start + rowBytes * g.height > m_dataSize)
            return false;
    }
    return true;
}

bool RKFont::Delete()
{
    // While Remove answers false the font stays in use and nothing is freed.
    if (!Remove())
        return false;
    RKFree(m_data);
    m_data = nullptr;
    // Buffers hold plain pointers to their font, so each one still using it is reset before the
    // object goes. The walk starts at the null buffer and ends at a null link or on coming round
    // to it again.
    RKBuffer* b = &g_RKNullBuffer;
    do {
        if (b->m_font == this)
            b->SetFont(nullptr);
        b = b->m_next;
    } while (b && b != &g_RKNullBuffer);
    delete this;
    return true;
}

int RKFont::TextWidth(const char* text, int n, bool useExtent) const
{
    if (!text || !*text || n == 0)
        return 0;
    // At least 1 here, because the text is not empty and n is not 0; that makes text[count - 1]
    // below valid.
    const std::size_t count = Counted(text, n);
    int width = 0;
    for (std::size_t i = 0; i + 1 < count; ++i)
        width += GlyphOf(m_glyphs, text[i]).advance;
    const RKGlyph& last = GlyphOf(m_glyphs, text[count - 1]);
    // The extent leaves out blank space after the last glyph: with x offset 1, width 6 and advance
    // 9 it adds 7 instead of 9. A glyph without width, such as a blank, still counts its advance.
    return width + (useExtent && last.width != 0 ? last.xOffset + last.width : last.advance);
}

int RKFont::TextHeight(const char* text, int n) const
{
    if (!text || !*text || n == 0)
        return 0;
    int height = 0;
    const std::size_t count = Counted(text, n);
    for (std::size_t i = 0; i < count; ++i)
        height = std::max<int>(height, GlyphOf(m_glyphs, text[i]).cellHeight);
    return height;
}

void RKFont::DrawString(RKBuffer* buffer, const char* text, int x, int y, int n)
{
    RKBuffer& b = buffer ? *buffer : *g_RKCurrentBuffer;
    if (!text || !b.m_pixels || (b.m_bytesPerPixel != 1 && b.m_bytesPerPixel != 2))
        return;
    std::int32_t clip[4] = {};
    b.GetClipRect(clip);
    const int right = clip[0] + clip[2];
    const int bottom = clip[1] + clip[3];
    // Glyph 0's cell height stands for the whole line here; text entirely above, below or to the
    // right of the clip rectangle ends before the buffer is locked.
    if (y >= bottom || y + m_glyphs[0].cellHeight < clip[1] || x >= right)
        return;
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    // Moves the pen past glyphs that end left of the clip rectangle. c, n and x carry over into
    // the drawing loop, so n keeps counting the skipped characters. A negative n never reaches 0
    // on its way down, which leaves the end to the terminator.
    for (; *c && n != 0; ++c, --n) {
        const RKGlyph& g = m_glyphs[*c];
        if (x + g.xOffset + g.width >= clip[0])
            break;
        x += g.advance;
    }
    if (!*c || n == 0)
        return;
    const bool coverage = m_flags & (kRKFontCoverage | kRKFontConverted);
    // Must come before the drawing, as RKFontBlend8To8 takes valid cache entries without checking
    // which palette they were made for.
    if (coverage && b.m_palette)
        PrepareColourCache(b.m_palette, 1);
    using Routine = void (*)(RKBuffer&, const GlyphArea&, int);
    const Routine draw = coverage ? (b.m_bytesPerPixel == 1 ? RKFontBlend8To8 : RKFontBlend8To16)
                                  : (b.m_bytesPerPixel == 1 ? RKFontBlit1To8 : RKFontBlit1To16);
    b.LockDC(false);
    for (; *c && n != 0; ++c, --n) {
        const RKGlyph& g = m_glyphs[*c];
        const int left = x + g.xOffset;
        const int top = y + g.yOffset;
        if (left >= right)
            break;
        // With the clip edge at 0, a glyph 10 wide at left = -3 has skipX 3 and w = 7 - 0 = 7,
        // given room on the right. A glyph wholly outside gets w or h of 0 or less and only
        // advances the pen.
        const int skipX = std::max(0, clip[0] - left);
        const int skipY = std::max(0, clip[1] - top);
        const int w = std::min(left + g.width, right) - (left + skipX);
        const int h = std::min(top + g.height, bottom) - (top + skipY);
        if (w > 0 && h > 0) {
            const int rowBytes = coverage ? g.width : static_cast<int>((g.width + 31u) / 32u * 4u);
            const std::uint8_t* data = m_data + (coverage ? g.offset : std::size_t{g.offset} * 4u);
            draw(b, {data, left + skipX, top + skipY, w, h, skipX, skipY}, rowBytes);
        }
        x += g.advance;
    }
    b.UnlockDC(false);
}

// Each 8 x 8 block of mask pixels becomes one coverage byte, and the metrics shrink by the same
// factor. Fonts that already hold coverage are left alone, since their offsets count bytes, not
// words.
void RKFont::Smooth()
{
    if (m_flags & (kRKFontCoverage | kRKFontConverted))
        return;
    // Each row's bytes left to right.
    for (std::uint32_t i = 0; i + 4 <= m_dataSize; i += 4)
        RKStoreU32(m_data + i, __builtin_bswap32(RKLoadU32(m_data + i)));
    std::uint64_t newSize = 0;
    for (const RKGlyph& g : m_glyphs)
        newSize += static_cast<std::uint64_t>((g.width + 7u) >> 3) * ((g.height + 7u) >> 3);
    auto* out = static_cast<std::uint8_t*>(
        RKAlloc(static_cast<std::uint32_t>(std::max<std::uint64_t>(newSize, 1)), kRKAllocZeroFill));
    if (!out)
        return;
    std::uint32_t length = 0;
    for (RKGlyph& g : m_glyphs) {
        g.xOffset = Eighth(g.xOffset);
        g.yOffset = Eighth(g.yOffset);
        g.advance = static_cast<std::uint16_t>((g.advance + 7u) >> 3);
        g.cellHeight = static_cast<std::uint16_t>((g.cellHeight + 7u) >> 3);
        const std::uint32_t width = (g.width + 7u) >> 3;
        // The source keeps its word padding: 9 bytes of pixels lie 12 bytes apart. The output rows
        // are packed without any.
        const std::uint32_t rowBytes = (width + 3u) & ~3u;
        // The source address and row count are taken before offset and height are overwritten with
        // the new values.
        const std::uint8_t* source = m_data + static_cast<std::size_t>(g.offset) * 4u;
        const std::uint32_t rows = g.height;
        g.offset = length;
        g.width = static_cast<std::uint16_t>(width);
        g.height = static_cast<std::uint16_t>((rows + 7u) >> 3);
        if (width == 0 || rows == 0)
            continue;
        for (std::uint32_t band = 0; band < rows; band += 8) {
            for (std::uint32_t c = 0; c < width; ++c) {
                int bits = 0;
                for (std::uint32_t r = band; r < std::min(rows, band + 8); ++r)
                    bits += std::popcount(source[static_cast<std::size_t>(r) * rowBytes + c]);
                // A full block has 64 set bits, and 4 * 64 = 256 would wrap to 0 in a byte, hence
                // the limit; 20 bits give 80. A last band of fewer than eight rows counts the
                // missing ones as clear.
                out[length + c] = static_cast<std::uint8_t>(std::min(4 * bits, 255));
            }
            length += width;
        }
    }
    RKFree(m_data);
    m_data = out;
    m_dataSize = length;
    // The converted flag makes the other methods read offsets as bytes and rows as unpadded, so it
    // has to change together with m_data.
    m_flags = (m_flags & ~(kRKFontSmoothOnLoad | kRKFontCoverage)) | kRKFontConverted;
}

void RKFont::PrepareColourCache(const RKPalette* palette, std::int32_t state)
{
    RKFontColourCache& cache = g_RKFontColourCache;
    // Allocation is tried only while the state is -1. Once another state is stored a failed
    // attempt is not repeated, and blends do without the table.
    if (cache.state == -1) {
        cache.entries = static_cast<RKFontCacheEntry*>(
            RKAlloc(kCacheKeys * sizeof(RKFontCacheEntry), kRKAllocZeroFill));
        cache.complete = false;
    }
    cache.state = state;
    if (!cache.entries)
        return;
    if (palette && !palette->Equals(g_RKFontPalette)) {
        // Only keys whose index changed colour are worked out again.
        bool changed[256];
        for (int i = 0; i < 256; ++i) {
            const RKPaletteEntry& a = palette->m_entries[i];
            const RKPaletteEntry& o = g_RKFontPalette.m_entries[i];
            changed[i] = a.red != o.red || a.green != o.green || a.blue != o.blue;
        }
        // A cleared entry keeps its old index, which is harmless because valid is tested first.
        // Clearing complete lets the fill below run again.
        for (std::uint32_t k = 0; k < kCacheKeys; ++k)
            if (changed[cache.entries[k].index])
                cache.entries[k].valid = 0;
        cache.complete = false;
        g_RKFontPalette.Assign(*palette);
    }
    // With state 0 the keys are left to be filled by the blends that first need them.
    if (state == 0 || cache.complete)
        return;
    for (std::uint32_t k = 0; k < kCacheKeys; ++k) {
        RKFontCacheEntry& e = cache.entries[k];
        if (e.valid)
            continue;
        // The reverse of KeyOf with the low bits zero: 0x7E01 gives (248, 128, 8).
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>((k >> 7) & 0xF8),
            static_cast<std::uint8_t>((k >> 2) & 0xF8), static_cast<std::uint8_t>((k << 3) & 0xF8)};
        e.index = static_cast<std::uint8_t>(g_RKFontPalette.FindNearest(rgb, kFirstFreeColour, kFreeColours));
        e.valid = 1;
    }
    cache.complete = true;
}

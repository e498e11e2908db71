#include "rigkit/font.h"

#include "rigkit/bfile.h"
#include "rigkit/byteorder.h"
#include "rigkit/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>

RKFontColourCache g_RKFontColourCache;

namespace {

constexpr std::uint32_t kCacheKeys = 32768;

// Characters counted of text: the first n, or all for a negative n.
std::size_t Counted(const char* text, int n)
{
    const std::size_t length = std::strlen(text);
    return n < 0 ? length : std::min(length, static_cast<std::size_t>(n));
}

const RKGlyph& GlyphOf(const RKGlyph* glyphs, char c)
{
    return glyphs[static_cast<unsigned char>(c)];
}

std::int16_t Eighth(std::int32_t v)
{
    return static_cast<std::int16_t>((v + 7) >> 3);
}

} // namespace

RKFont* RKFont::Load(const char* fileName)
{
    if (auto* loaded = dynamic_cast<RKFont*>(RKResource::Find(fileName))) {
        loaded->AdjustRefs(1);
        return loaded;
    }
    RKBFile file;
    if (!file.Open(fileName, "rb") || !file.FindBlock("RKF:", 1))
        return nullptr;
    auto* font = new RKFont;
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
    const std::uint32_t blockEnd = static_cast<std::uint32_t>(file.Tell()) + file.BlockLength();
    RKFieldReader in{file};
    const std::uint16_t version = in.U16();
    if (!in.ok || version > kRKFontVersion)
        return false;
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
    if (!in.ok || m_dataSize > blockEnd - std::min(at, blockEnd))
        return false;
    m_data = static_cast<std::uint8_t*>(RKAlloc(std::max<std::uint32_t>(m_dataSize, 1), kRKAllocZeroFill));
    return m_data && in.Bytes(m_data, m_dataSize) && GlyphsInsideData();
}

bool RKFont::GlyphsInsideData() const
{
    const bool coverage = m_flags & (kRKFontCoverage | kRKFontConverted);
    for (const RKGlyph& g : m_glyphs) {
        if (g.width == 0 || g.height == 0)
            continue;
        const std::uint64_t rowBytes = coverage ? g.width : ((g.width + 31u) / 32u) * 4u;
        const std::uint64_t start = coverage ? g.offset : static_cast<std::uint64_t>(g.offset) * 4u;
        if (start + rowBytes * g.height > m_dataSize)
            return false;
    }
    return true;
}

bool RKFont::Delete()
{
    if (!Remove())
        return false;
    // Buffers carry no font yet; when they do, the ring lets go of this one
    // here.
    RKFree(m_data);
    delete this;
    return true;
}

int RKFont::TextWidth(const char* text, int n, bool useExtent) const
{
    if (!text || !*text || n == 0)
        return 0;
    const std::size_t count = Counted(text, n);
    int width = 0;
    for (std::size_t i = 0; i + 1 < count; ++i)
        width += GlyphOf(m_glyphs, text[i]).advance;
    const RKGlyph& last = GlyphOf(m_glyphs, text[count - 1]);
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

void RKFont::DrawString(RKBuffer*, const char*, int, int, int)
{
    // Drawn once the buffers draw: clip, skip, then the 1-bit or coverage
    // routine for the buffer's depth. Meanwhile nothing is drawn.
}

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
        const std::uint32_t rowBytes = (width + 3u) & ~3u;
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
                out[length + c] = static_cast<std::uint8_t>(std::min(4 * bits, 255));
            }
            length += width;
        }
    }
    RKFree(m_data);
    m_data = out;
    m_dataSize = length;
    m_flags = (m_flags & ~(kRKFontSmoothOnLoad | kRKFontCoverage)) | kRKFontConverted;
}

void RKFont::PrepareColourCache(const RKPalette* palette, std::int32_t state)
{
    RKFontColourCache& cache = g_RKFontColourCache;
    if (cache.state == -1) {
        cache.entries = static_cast<RKFontCacheEntry*>(
            RKAlloc(kCacheKeys * sizeof(RKFontCacheEntry), kRKAllocZeroFill));
        cache.complete = false;
    }
    cache.state = state;
    if (!cache.entries)
        return;
    // The comparison with the font palette and the nearest-colour fill need
    // the library palette; until the buffers carry one nothing blends into
    // 8-bit buffers, and the cache stays empty.
    (void)palette;
}

#pragma once
// The library's bitmap fonts (.rkf): 256 glyphs, one per character code,
// either 1-bit masks drawn in one colour or 8-bit coverage maps blended into
// the buffer. Shared by name; 1-bit fonts made at eight times their size can
// become coverage fonts when loaded.

#include "rigkit/resource.h"

#include <cstdint>

class RKBuffer;
class RKPalette;

// Font flags.
inline constexpr std::uint32_t kRKFontSmoothOnLoad = 0x1; // 1-bit font turned into coverage
inline constexpr std::uint32_t kRKFontCoverage = 0x2; // 8-bit coverage glyphs
inline constexpr std::uint32_t kRKFontConverted = 0x4; // coverage made by Smooth

// .rkf versions: 1000 small records, 1001 adds the name, 1002 flags and wide records.
inline constexpr std::uint16_t kRKFontVersion = 1002;
inline constexpr std::uint32_t kRKFontNameMax = 32;

struct RKGlyph {
    // Words into the data for 1-bit fonts, bytes for coverage fonts.
    std::uint32_t offset = 0;
    std::int16_t xOffset = 0; // pen to the glyph's top-left pixel
    std::int16_t yOffset = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t advance = 0;
    // The height the character takes in a line; glyph 0's is the font's.
    std::uint16_t cellHeight = 0;
};

class RKFont : public RKResource {
public:
    // The font of that file, shared by name; null when the file cannot be
    // read, is no font, is newer than version 1002 or names pixels outside
    // its data.
    static RKFont* Load(const char* fileName);
    // One reference less; at the last one the font is destroyed (true).
    virtual bool Delete();

    // Pixels of the first n characters (-1: all): the advances, the last one
    // counted by its extent (x offset + width) when useExtent is set and its
    // width is not 0.
    int TextWidth(const char* text, int n, bool useExtent) const;
    // The largest cell height of the first n characters (-1: all).
    int TextHeight(const char* text, int n) const;
    // Draws up to n characters (-1: all) with the pen at (x, y) in the
    // buffer's colour (null: the current buffer), clipped to its clip
    // rectangle.
    void DrawString(RKBuffer* buffer, const char* text, int x, int y, int n);
    // Turns a 1-bit font drawn at eight times its size into a coverage font.
    void Smooth();
    // Makes the colour cache of coverage blends into 8-bit buffers ready for
    // palette; a non-zero state fills every key.
    static void PrepareColourCache(const RKPalette* palette, std::int32_t state);

    std::uint8_t* m_data = nullptr; // RKAlloc
    std::uint32_t m_dataSize = 0;
    RKGlyph m_glyphs[256];
    std::uint32_t m_flags = 0;
    char m_name[kRKFontNameMax] = {};

private:
    RKFont() = default;
    ~RKFont() override = default;
    bool Read(class RKBFile& file);
    bool GlyphsInsideData() const;
};

// Blended colours of 8-bit buffers to palette indexes, keyed by their 5-5-5
// value.
struct RKFontCacheEntry {
    std::uint8_t valid;
    std::uint8_t index;
};
struct RKFontColourCache {
    RKFontCacheEntry* entries = nullptr; // 32768, null until made
    bool complete = false;
    std::int32_t state = -1; // -1: not made
};
extern RKFontColourCache g_RKFontColourCache;

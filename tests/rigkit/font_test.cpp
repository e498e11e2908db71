/*
 * Checks RKFont from file to pixels: fonts are built in memory, written to the resource folder,
 * loaded by name and then measured, inspected or drawn. The cases cover older file versions,
 * glyphs outside the data, 1-bit fonts turned into coverage, and drawing into 8-bit and 16-bit
 * buffers. Loads of one name share a counted font, so a test must call Delete as often as it
 * loaded. Drawing coverage into 8 bits goes through a global colour cache and palette, which
 * FreshColourCache resets around the tests that use it.
 */
#include "rigkit/font.h"

#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "rigkit/memory.h"
#include "rigkit/palette.h"
#include "tests/rigkit/buffer_image.h"
#include "tests/rigkit/resource_dir.h"
#include "tools/lib/rkf_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A coverage font with three glyphs of its own: A (x offset 1, width 6,
// advance 9), B (width 0, advance 5), C (x offset -1, width 4, advance 7),
// each 2 rows of ink, cell heights 10, 12 and 14.
writers::RkfFont SmallFont(std::uint16_t version = kRKFontVersion)
{
    writers::RkfFont font;
    font.version = version;
    font.name = "small";
    auto glyph = [&](char c, int x, int width, int advance, int cell) {
        RKGlyph& g = font.glyphs[static_cast<unsigned char>(c)];
        // The offset is the data size before the glyph's own bytes are added: A takes 6 x 2 = 12
        // bytes from 0, B adds none, and C takes 4 x 2 = 8 from 12, 20 in all.
        g.offset = static_cast<std::uint32_t>(font.data.size());
        g.xOffset = static_cast<std::int16_t>(x);
        g.yOffset = 2;
        g.width = static_cast<std::uint16_t>(width);
        g.height = width ? 2 : 0;
        g.advance = static_cast<std::uint16_t>(advance);
        g.cellHeight = static_cast<std::uint16_t>(cell);
        font.data.insert(font.data.end(), static_cast<std::size_t>(width) * g.height, 200);
    };
    font.glyphs[0].cellHeight = 11;
    glyph('A', 1, 6, 9, 10);
    glyph('B', 0, 0, 5, 12);
    glyph('C', -1, 4, 7, 14);
    return font;
}

class FontTest : public ResourceDirTest {
protected:
    RKFont* Write(const std::string& name, const writers::RkfFont& font)
    {
        // The file is written and loaded under the same name; a font the loader refuses comes back
        // as null.
        EXPECT_TRUE(writers::WriteRkf(HostPath(name), font));
        return RKFont::Load(name.c_str());
    }
};

TEST_F(FontTest, TextWidthAndHeight)
{
    RKFont* font = Write("small.rkf", SmallFont());
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->m_name, "small");
    EXPECT_EQ(font->m_flags, kRKFontCoverage);
    struct Case {
        const char* text;
        int n;
        bool extent;
        int width;
    };
    // With extent set, the last character counts by x offset plus width instead of its advance:
    // ABC gives 9 + 5 + (-1 + 4) = 17, against 9 + 5 + 7 = 21 without. A count of -1 takes the
    // whole string, and one past the end stops at the zero.
    const Case cases[] = {
        {"A", -1, true, 1 + 6}, // x offset + width
        {"A", -1, false, 9}, // the advance
        {"B", -1, true, 5}, // no width: the advance
        {"ABC", 2, true, 9 + 5}, // A's advance, then B as the last
        {"ABC", -1, true, 9 + 5 - 1 + 4},
        {"ABC", 10, false, 9 + 5 + 7},
        {"ABC", 0, true, 0},
        {"", -1, true, 0},
        {nullptr, -1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->TextWidth(c.text, c.n, c.extent), c.width)
            << (c.text ? c.text : "null") << " " << c.n;
    EXPECT_EQ(font->TextHeight("", -1), 0);
    EXPECT_EQ(font->TextHeight(nullptr, -1), 0);
    // The tallest cell among the counted characters decides: 10, 14 and 12 give 14, and A alone
    // gives 10.
    EXPECT_EQ(font->TextHeight("ACB", -1), 14);
    EXPECT_EQ(font->TextHeight("ACB", 1), 10);
    EXPECT_EQ(RKFont::Load("small.rkf"), font) << "shared by name";
    // The second Load added a use, so the first Delete only gives that back and the second one
    // frees the font.
    EXPECT_FALSE(font->Delete());
    EXPECT_TRUE(font->Delete());
}

TEST_F(FontTest, OlderVersions_SmallRecordsNameAndFlagsByVersion)
{
    for (std::uint16_t version : {1000, 1001}) {
        SCOPED_TRACE(version);
        const std::string name = "v" + std::to_string(version) + ".rkf";
        // Without flags the glyphs are 1-bit: offsets in words, a word a row.
        writers::RkfFont old = SmallFont(version);
        old.glyphs['A'].offset = 0;
        old.glyphs['C'].offset = 2;
        // A and C each have 2 rows of one word, so 4 words or 16 bytes hold both. B keeps its old
        // offset, which does not matter for a glyph without width.
        old.data.assign(16, 0xFF);
        RKFont* font = Write(name, old);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->m_name, version == 1000 ? "" : "small");
        EXPECT_EQ(font->m_flags, 0u) << "no flags: a 1-bit font";
        const RKGlyph& c = font->m_glyphs['C'];
        EXPECT_EQ(c.xOffset, -1) << "sign-extended";
        EXPECT_EQ(c.width, 4);
        EXPECT_EQ(c.advance, 7);
        EXPECT_EQ(c.cellHeight, 14);
        EXPECT_EQ(font->TextWidth("ABC", -1, false), 21);
        EXPECT_TRUE(font->Delete());
    }
    writers::RkfFont newer = SmallFont();
    // A version above those the loader knows is refused outright, not read with the latest layout.
    newer.version = 1003;
    EXPECT_EQ(Write("newer.rkf", newer), nullptr);
}

TEST_F(FontTest, GlyphPastTheData_FontRefused)
{
    writers::RkfFont font = SmallFont();
    // C needs 8 bytes but starts at 20 - 3 = 17, so it would end at 25, past the 20 there are.
    font.glyphs['C'].offset = static_cast<std::uint32_t>(font.data.size()) - 3;
    EXPECT_EQ(Write("past.rkf", font), nullptr);
    // As a signed 32-bit number this offset would be -16 and slip under an upper limit, so the
    // check has to hold for large unsigned values too.
    font.glyphs['C'].offset = 0xFFFFFFF0u;
    EXPECT_EQ(Write("far.rkf", font), nullptr);
    // A refused font must leave no entry behind in the resource list.
    EXPECT_EQ(g_RKResources, nullptr);
    font = SmallFont();
    font.glyphs['Z'] = {0xFFFFFF, 0, 0, 0, 30, 4, 4};
    RKFont* zero = Write("zero.rkf", font);
    EXPECT_NE(zero, nullptr) << "a glyph without width has no pixels to lie outside";
    if (zero)
        zero->Delete();
}

// A 1-bit font drawn at eight times its size.
writers::RkfFont OneBitFont(int glyphs, int width, int height)
{
    writers::RkfFont font;
    font.flags = kRKFontSmoothOnLoad;
    // Rows are padded to whole 32-bit words: 20 pixels take (20 + 31) / 32 = 1 word.
    const int words = (width + 31) / 32;
    for (int i = 0; i < glyphs; ++i) {
        RKGlyph& g = font.glyphs[static_cast<std::size_t>(33 + i)];
        // Offsets of a 1-bit font count words, so the byte size is divided by 4.
        g.offset = static_cast<std::uint32_t>(font.data.size() / 4);
        g.width = static_cast<std::uint16_t>(width);
        g.height = static_cast<std::uint16_t>(height);
        g.advance = static_cast<std::uint16_t>(width + 4);
        g.cellHeight = static_cast<std::uint16_t>(height);
        // Every pixel ink: words whose bits 31 down are the row's pixels.
        for (int y = 0; y < height; ++y)
            for (int w = 0; w < words; ++w) {
                const int bits = std::min(32, width - 32 * w);
                // The top bits are set and the rest left clear: 20 pixels give ~0x00000FFF =
                // 0xFFFFF000. A full word is handled apart, which keeps the shift at 31 or less;
                // shifting a 32-bit value by 32 is undefined.
                const std::uint32_t word = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
                // Low byte first, the order in which the file holds its words.
                for (int b = 0; b < 4; ++b)
                    font.data.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
            }
    }
    return font;
}

TEST_F(FontTest, Smooth_OneBitFontBecomesCoverageAtAnEighth)
{
    RKFont* font = Write("big.rkf", OneBitFont(3, 20, 20));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_flags, kRKFontConverted);
    // The second of the three glyphs. 20 pixels shrink to 3 when an eighth is rounded up, and the
    // advance is (20 + 4) / 8 = 3. Each glyph takes 3 x 3 = 9 bytes, hence offset 9 here and 27
    // bytes in all.
    const RKGlyph& g = font->m_glyphs[34];
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 3);
    EXPECT_EQ(g.advance, 3);
    EXPECT_EQ(g.offset, 9u);
    EXPECT_EQ(font->m_dataSize, 27u) << "the size of the converted glyphs";
    // Full bands of 8 rows of a full byte: 4 x 64 bits, held at 255.
    EXPECT_EQ(font->m_data[g.offset], 255);
    // The last band holds 4 rows, the last column 4 pixels: 4 x 16.
    EXPECT_EQ(font->m_data[g.offset + 8], 64);
    EXPECT_TRUE(font->Delete());

    // Tiny glyphs: their conversion outgrows an eighth of the 1-bit data.
    RKFont* tiny = Write("tiny.rkf", OneBitFont(200, 1, 1));
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->m_dataSize, 200u);
    EXPECT_EQ(tiny->m_glyphs[33 + 199].offset, 199u);
    // One ink pixel in the 8 x 8 block counts 4.
    EXPECT_EQ(tiny->m_data[199], 4);
    EXPECT_TRUE(tiny->Delete());
}

// The library's colour cache as the program starts: none, against an
// all-black font palette; given back so at the end.
struct FreshColourCache {
    FreshColourCache() { Reset(); }
    ~FreshColourCache() { Reset(); }
    static void Reset()
    {
        RKFree(g_RKFontColourCache.entries);
        // Clearing the whole record drops the freed pointer as well as the state and the complete
        // flag, so the next use builds the cache anew.
        g_RKFontColourCache = {};
        g_RKFontPalette.Init(nullptr, false);
    }
};

TEST_F(FontTest, ColourCache_MadeOnce)
{
    // A local object, so the cache is also reset when a failed ASSERT leaves the test early.
    const FreshColourCache fresh;
    RKFont::PrepareColourCache(nullptr, 0);
    ASSERT_NE(g_RKFontColourCache.entries, nullptr);
    EXPECT_FALSE(g_RKFontColourCache.complete) << "state 0 fills nothing";
    RKFont::PrepareColourCache(nullptr, 1);
    EXPECT_TRUE(g_RKFontColourCache.complete);
    ASSERT_NE(g_RKFontColourCache.entries, nullptr);
    EXPECT_EQ(g_RKFontColourCache.state, 1);
    RKFontCacheEntry* made = g_RKFontColourCache.entries;
    // The cache is already complete, so asking for another state must keep the same table; the
    // pointer saved above shows whether it was allocated again.
    RKFont::PrepareColourCache(nullptr, 2);
    EXPECT_EQ(g_RKFontColourCache.entries, made);
}

TEST_F(FontTest, DejaVuFont_RoundTripsThroughTheReader)
{
    writers::RkfFont made;
    std::string error;
    ASSERT_TRUE(writers::RasteriseRkfFont("DejaVuSans.ttf", 16, "sans", &made, &error)) << error;
    RKFont* font = Write("sans.rkf", made);
    ASSERT_NE(font, nullptr);
    for (int c = 0; c < 256; ++c) {
        const RKGlyph& a = made.glyphs[static_cast<std::size_t>(c)];
        const RKGlyph& b = font->m_glyphs[c];
        // Records are compared field by field, so a failure names the character; the pixel data is
        // compared as a whole afterwards.
        EXPECT_EQ(std::tie(a.offset, a.xOffset, a.yOffset, a.width, a.height, a.advance, a.cellHeight),
            std::tie(b.offset, b.xOffset, b.yOffset, b.width, b.height, b.advance, b.cellHeight))
            << c;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(font->m_data, font->m_data + font->m_dataSize), made.data);
    EXPECT_EQ(font->m_glyphs[0].advance, 0) << "controls do not advance";
    EXPECT_GT(font->m_glyphs[' '].advance, 0);
    EXPECT_GT(font->m_glyphs[0xE9].width, 0) << "Windows-1252 e acute";
    EXPECT_GT(font->m_glyphs[0x80].width, 0) << "the euro sign";
    EXPECT_TRUE(font->Delete());
}

using testsupport::PixelAt;

// A 16-bit buffer filled with a 5-5-5 colour, drawing in another.
std::unique_ptr<RKBuffer> Buffer16(int width, int height, std::uint16_t background, std::uint16_t ink)
{
    auto b = std::make_unique<RKBuffer>(width, height, 16, true);
    // The 0x10000 bit goes with a colour given as a 16-bit pixel value; the pixel reads back as
    // the low 16 bits.
    b->Clear(0x10000 | background);
    b->SetColor(0x10000 | ink);
    return b;
}

// One coverage glyph 'A' of the given row, at y offset 14, and glyph 0's
// cell height 11.
writers::RkfFont RowFont(std::vector<std::uint8_t> row)
{
    writers::RkfFont font;
    font.glyphs[0].cellHeight = 11;
    RKGlyph& a = font.glyphs['A'];
    // Larger than the cell height of 11, so the ink falls below the line's cell and can reach into
    // a clip that the cell itself misses.
    a.yOffset = 14;
    a.width = static_cast<std::uint16_t>(row.size());
    a.height = 1;
    a.advance = static_cast<std::uint16_t>(row.size() + 1);
    // Moved last, because the width and the advance above are taken from the row's size.
    font.data = std::move(row);
    return font;
}

bool AnyInk(const RKBuffer& b, std::uint32_t background)
{
    for (int y = 0; y < b.m_height; ++y)
        for (int x = 0; x < b.m_width; ++x)
            if (PixelAt(b, x, y) != background)
                return true;
    return false;
}

TEST_F(FontTest, DrawString_LineAboveTheClipDrawsNothing)
{
    RKFont* font = Write("row.rkf", RowFont({255, 255}));
    ASSERT_NE(font, nullptr);
    // y + glyph 0's cell height below the clip's top: the line is left out
    // whole, though the glyph itself would reach into the clip.
    struct Case {
        int y;
        bool ink;
    };
    // With the clip's top at 20, y 8 gives 8 + 11 = 19 and the line is dropped although its ink
    // would land on row 22. At y 9 the sum is 20, and the ink shows on row 23.
    for (const Case& c : {Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.y);
        auto b = Buffer16(40, 40, 0, 0x7FFF);
        b->SetClipRectXYWH(0, 20, 40, 20);
        font->DrawString(b.get(), "A", 5, c.y, -1);
        EXPECT_EQ(AnyInk(*b, 0), c.ink);
        if (c.ink) {
            EXPECT_EQ(PixelAt(*b, 5, c.y + 14), 0x7FFFu);
        }
    }
    EXPECT_TRUE(font->Delete());
}

TEST_F(FontTest, DrawString_CoverageBlendsEachFieldInto16Bits)
{
    // Coverage 255 has to write the ink as it is: scaled like the others it would give (31 x 255)
    // >> 8 = 30 and never reach 31. Coverage 0 leaves the background.
    RKFont* font = Write("blend.rkf", RowFont({0, 128, 254, 255}));
    ASSERT_NE(font, nullptr);
    struct Case {
        std::uint16_t background;
        std::uint16_t ink;
        std::uint32_t pixels[4];
    };
    // In the second case blue falls while red rises: at coverage 128 both fields are 15, and at
    // 254 red is 30 and blue is 0.
    const Case cases[] = {
        // White over black: (31 x 128) >> 8 = 15 in every field.
        {0x0000, 0x7FFF, {0x0000, 15u << 10 | 15u << 5 | 15u, 30u << 10 | 30u << 5 | 30u, 0x7FFF}},
        {0x001F, 0x7C00, {0x001F, 15u << 10 | 15u, 30u << 10, 0x7C00}},
    };
    for (const Case& c : cases) {
        auto b = Buffer16(8, 20, c.background, c.ink);
        RKBuffer::SetCurrent(b.get());
        // A null buffer means the current one, set just before. The null buffer is made current
        // again afterwards, since b is destroyed at the end of each round.
        font->DrawString(nullptr, "A", 2, 0, -1);
        RKBuffer::SetCurrent(&g_RKNullBuffer);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PixelAt(*b, 2 + i, 14), c.pixels[i]) << c.ink << " coverage at " << i;
        EXPECT_EQ(PixelAt(*b, 1, 14), c.background);
        EXPECT_EQ(PixelAt(*b, 2, 13), c.background);
    }
    EXPECT_TRUE(font->Delete());
}

// A 1-bit font: 'A' 40 wide (two words a row) with ink at columns 0, 31, 32
// and 33 of row 0 and 39 of row 1; 'B' 4 wide, advance 10.
writers::RkfFont OneBitGlyphs()
{
    writers::RkfFont font;
    font.flags = 0;
    font.glyphs[0].cellHeight = 8;
    RKGlyph& a = font.glyphs['A'];
    // Two rows of two words each fill words 0 to 3, so B's single row starts at word 4.
    a = {0, 0, 1, 40, 2, 42, 8};
    RKGlyph& b = font.glyphs['B'];
    b = {4, 0, 1, 4, 1, 10, 8};
    // Bit 31 is the leftmost pixel: 0x80000001 inks columns 0 and 31, 0xC0000000 columns 32 and
    // 33, and bit 24 of a second word is column 32 + 7 = 39.
    for (std::uint32_t word : {0x80000001u, 0xC0000000u, 0u, 0x01000000u, 0xF0000000u}) {
        std::uint8_t bytes[4];
        RKStoreU32(bytes, word);
        font.data.insert(font.data.end(), bytes, bytes + 4);
    }
    return font;
}

TEST_F(FontTest, DrawString_OneBitGlyphsClippedOnTheLeftAcrossWords)
{
    RKFont* font = Write("bits.rkf", OneBitGlyphs());
    ASSERT_NE(font, nullptr);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        RKBuffer b(60, 10, bits, true);
        b.Clear(0);
        b.SetColor(bits == 8 ? 6 : 0x10000 | 0x1234);
        const std::uint32_t ink = bits == 8 ? 6 : 0x1234;
        b.SetClipRectXYWH(31, 0, 29, 10);
        // B lies wholly left of the clip and is passed over with its advance.
        font->DrawString(&b, "BA", -10, 2, -1);
        for (int x = 0; x < 60; ++x) {
            // The clip hides the ink of column 0 and opens at the last bit of A's first word, so
            // drawing has to start inside one word and carry on into the next.
            const bool inkAt = x == 31 || x == 32 || x == 33;
            EXPECT_EQ(PixelAt(b, x, 3), inkAt ? ink : 0u) << x;
            EXPECT_EQ(PixelAt(b, x, 4), x == 39 ? ink : 0u) << x;
        }
        b.Clear(0);
        font->DrawString(&b, "BA", -10, 2, 1);
        EXPECT_FALSE(AnyInk(b, 0)) << "B was the one character counted";
    }
    EXPECT_TRUE(font->Delete());
}

TEST_F(FontTest, DrawString_CoverageInto8BitsThroughTheColourCache)
{
    const FreshColourCache fresh;

    RKFont* font = Write("grey.rkf", RowFont({128, 255}));
    ASSERT_NE(font, nullptr);
    RKBuffer b(20, 20, 8, true);
    ASSERT_NE(b.m_palette, nullptr);
    // The entries not set below stay black, so index 0 serves as a black background.
    std::uint32_t entries[256] = {};
    entries[12] = 0xFFFFFF; // the ink, white
    entries[20] = 0x808080; // grey
    b.m_palette->InitFromEntries(entries, 0, 256);
    b.Clear(0);
    b.SetColor(12);
    font->DrawString(&b, "A", 0, 0, -1);
    EXPECT_EQ(PixelAt(b, 0, 14), 20u) << "half white over black is nearest the grey";
    EXPECT_EQ(PixelAt(b, 1, 14), 12u) << "full coverage writes the ink";
    ASSERT_NE(g_RKFontColourCache.entries, nullptr);
    // No call prepared the cache here: drawing fills it and takes over the buffer's palette, which
    // later shows whether the cached matches still hold.
    EXPECT_TRUE(g_RKFontColourCache.complete);
    EXPECT_TRUE(g_RKFontPalette.Equals(*b.m_palette));

    // The grey turns red and another grey comes: the keys that found 20 are
    // worked out again.
    entries[20] = 0x0000C8;
    entries[30] = 0x787878;
    b.m_palette->InitFromEntries(entries, 0, 256);
    // Drawn two rows lower, where the pixels are still index 0, so the same blend is looked up and
    // only the palette differs. Entry 20 is no longer grey, which leaves 30 nearest.
    font->DrawString(&b, "A", 0, 2, -1);
    EXPECT_EQ(PixelAt(b, 0, 16), 30u);
    EXPECT_TRUE(g_RKFontPalette.Equals(*b.m_palette));
    EXPECT_TRUE(font->Delete());
}

TEST_F(FontTest, BuffersDrawThroughTheirFontUntilItIsDeleted)
{
    RKFont* font = Write("row.rkf", RowFont({255}));
    ASSERT_NE(font, nullptr);
    // Loaded a second time, so the first Delete below only gives up one use and the buffers keep
    // their font.
    EXPECT_EQ(RKFont::Load("row.rkf"), font);
    auto a = Buffer16(10, 20, 0, 0x7FFF);
    auto b = Buffer16(10, 20, 0, 0x7FFF);
    a->SetFont(font);
    b->SetFont(font);
    a->DrawString("A", 3, 0);
    EXPECT_EQ(PixelAt(*a, 3, 14), 0x7FFFu);
    EXPECT_FALSE(font->Delete());
    EXPECT_EQ(a->m_font, font) << "still loaded once";
    EXPECT_TRUE(font->Delete());
    // The last Delete must clear the font in both buffers, or they would go on pointing to freed
    // memory.
    EXPECT_EQ(a->m_font, nullptr);
    EXPECT_EQ(b->m_font, nullptr);
}

} // namespace

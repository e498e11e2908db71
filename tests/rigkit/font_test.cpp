#include "rigkit/font.h"

#include "tests/rigkit/resource_dir.h"
#include "tools/lib/rkf_writer.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(font->TextHeight("ACB", -1), 14);
    EXPECT_EQ(font->TextHeight("ACB", 1), 10);
    EXPECT_EQ(RKFont::Load("small.rkf"), font) << "shared by name";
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
    newer.version = 1003;
    EXPECT_EQ(Write("newer.rkf", newer), nullptr);
}

TEST_F(FontTest, GlyphPastTheData_FontRefused)
{
    writers::RkfFont font = SmallFont();
    font.glyphs['C'].offset = static_cast<std::uint32_t>(font.data.size()) - 3;
    EXPECT_EQ(Write("past.rkf", font), nullptr);
    font.glyphs['C'].offset = 0xFFFFFFF0u;
    EXPECT_EQ(Write("far.rkf", font), nullptr);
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
    const int words = (width + 31) / 32;
    for (int i = 0; i < glyphs; ++i) {
        RKGlyph& g = font.glyphs[static_cast<std::size_t>(33 + i)];
        g.offset = static_cast<std::uint32_t>(font.data.size() / 4);
        g.width = static_cast<std::uint16_t>(width);
        g.height = static_cast<std::uint16_t>(height);
        g.advance = static_cast<std::uint16_t>(width + 4);
        g.cellHeight = static_cast<std::uint16_t>(height);
        // Every pixel ink: words whose bits 31 down are the row's pixels.
        for (int y = 0; y < height; ++y)
            for (int w = 0; w < words; ++w) {
                const int bits = std::min(32, width - 32 * w);
                const std::uint32_t word = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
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
    EXPECT_EQ(tiny->m_data[199], 4);
    EXPECT_TRUE(tiny->Delete());
}

TEST_F(FontTest, ColourCache_MadeOnce)
{
    RKFont::PrepareColourCache(nullptr, 1);
    ASSERT_NE(g_RKFontColourCache.entries, nullptr);
    EXPECT_EQ(g_RKFontColourCache.state, 1);
    RKFontCacheEntry* made = g_RKFontColourCache.entries;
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

} // namespace

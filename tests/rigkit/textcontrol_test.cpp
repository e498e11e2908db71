/*
 * Checks how text controls break text into lines, place them and draw them, with four kinds of
 * character measure: a plain one-by-one grid, an RKFont, a bitmap table and GDI. RKTextLayout
 * fills the global g_RKTextLines with pointers to the line starts, and DrawLines lays out through
 * the global g_RKTextLayout, so the fixtures reset this shared state around each test. Drawing
 * goes to the current buffer, which the tests set and then restore. The fonts are built in code
 * with known sizes, so expected widths and ink columns can be worked out by hand.
 */
#include "rigkit/textcontrol.h"

#include "platform/gdi.h"
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/dirty.h"
#include "rigkit/font.h"
#include "rigkit/palette.h"
#include "rigkit/winbuffer.h"
#include "tests/rigkit/resource_dir.h"
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/rkf_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The base control measures a character as 1 wide and a line as 1 high;
// this one records what it is asked to draw.
class RecordingControl : public RKTextControl {
public:
    // The base constructor takes no size, so the rectangle is set through its fields.
    RecordingControl(const char* text, std::uint32_t style, int w, int h)
        : RKTextControl(text, style)
    {
        m_width = w;
        m_height = h;
    }
    struct Drawn {
        std::string text;
        int x;
        int y;
    };
    // Stores a copy of the text, since a line is a slice of the control's text and has no
    // terminator of its own. Here n must be a real length; -1 would turn into a huge size.
    void DrawText(const char* text, int x, int y, int n) override
    {
        drawn.push_back(Drawn{std::string(text, static_cast<std::size_t>(n)), x, y});
    }
    std::vector<Drawn> drawn;
};

// Line starts and the remembered layout are global. The reset on both sides keeps a test from
// reusing breaks measured by another.
class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override { RKResetTextLayoutForTest(); }
    void TearDown() override { RKResetTextLayoutForTest(); }
};

// Empty text still takes up one line, while a missing control or a null text makes the layout
// fail.
TEST_F(TextLayoutTest, EmptyTextIsOneLineOfTheDefaultHeight)
{
    RecordingControl c("", RKTC_MULTILINE, 10, 10);
    RKTextLayout l(&c, true);
    EXPECT_EQ(l.m_lineCount, 1);
    EXPECT_EQ(l.m_height, 1);
    EXPECT_EQ(l.m_width, 0);
    EXPECT_FALSE(RKTextLayout().Layout(nullptr, true));
    RecordingControl none(nullptr, RKTC_MULTILINE, 10, 10);
    EXPECT_FALSE(RKTextLayout().Layout(&none, true));
}

TEST_F(TextLayoutTest, WordsWrapButAFirstWideWordIsNotBrokenBefore)
{
    const char* text = "abcdefgh ij kl";
    RecordingControl c(text, RKTC_MULTILINE, 5, 10);
    RKTextLayout l(&c, true);
    ASSERT_EQ(l.m_lineCount, 2);
    EXPECT_EQ(g_RKTextLines[0], text) << "the wide first word forms the first line";
    // "abcdefgh" and its space take 9 characters. The rest, "ij kl", is exactly 5 wide and just
    // fits.
    EXPECT_EQ(g_RKTextLines[1], text + 9);
    EXPECT_EQ(g_RKTextLines[2], nullptr);
    // The width is that of the longest line and may exceed the control's own 5.
    EXPECT_EQ(l.m_width, 8);
    EXPECT_EQ(l.m_height, 2);
    c.DrawLines();
    ASSERT_EQ(c.drawn.size(), 2u);
    EXPECT_EQ(c.drawn[0].text, "abcdefgh");
    EXPECT_EQ(c.drawn[1].text, "ij kl");
    EXPECT_EQ(c.drawn[1].y, 1);
}

TEST_F(TextLayoutTest, WithoutMultilineOnlyTheFirstLineShows)
{
    RecordingControl c("one\ntwo\nthree", 0, 20, 10);
    c.DrawLines();
    // DrawLines leaves its result in the global layout, which can be read afterwards.
    EXPECT_EQ(g_RKTextLayout.m_lineCount, 1);
    ASSERT_EQ(c.drawn.size(), 1u);
    EXPECT_EQ(c.drawn[0].text, "one");
}

TEST_F(TextLayoutTest, SkippedLinesPutTheThirdOnTop)
{
    RecordingControl c("l1\nl2\nl3\nl4", RKTC_MULTILINE, 20, 10);
    c.m_x = 3;
    c.m_y = 7;
    // Skipped lines take no room: "l3" is drawn at the control's own top, y = 7.
    c.m_skipLines = 2;
    c.DrawLines();
    ASSERT_EQ(c.drawn.size(), 2u);
    EXPECT_EQ(c.drawn[0].text, "l3");
    EXPECT_EQ(c.drawn[0].x, 3);
    EXPECT_EQ(c.drawn[0].y, 7);
    EXPECT_EQ(c.drawn[1].text, "l4");
}

TEST_F(TextLayoutTest, SixHundredLinesLayOutAsFiveHundredAndOne)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "a\n";
    // The height of 1000 leaves room for all 600 lines, so it is the table size that stops the
    // layout.
    RecordingControl c(text.c_str(), RKTC_MULTILINE, 10, 1000);
    RKTextLayout l(&c, true);
    EXPECT_EQ(l.m_lineCount, kRKTextLayoutMaxLines);
    EXPECT_EQ(g_RKTextLines[500], text.c_str() + 1000);
    EXPECT_EQ(g_RKTextLines[501], nullptr);
    // Empty lines alone may not overrun the table either.
    std::string blank(2000, '\n');
    RecordingControl b(blank.c_str(), RKTC_MULTILINE, 10, 5000);
    EXPECT_EQ(RKTextLayout(&b, true).m_lineCount, kRKTextLayoutMaxLines);
}

TEST_F(TextLayoutTest, TheHeightLimitAndOverflow)
{
    struct Case {
        std::uint32_t style;
        int height;
        int lines;
    };
    // At height 2, two lines fit. RKTC_OVERFLOW lets one more line begin, giving 3, and height 0
    // without it gives none.
    const Case cases[] = {
        {RKTC_MULTILINE, 2, 2},
        {RKTC_MULTILINE | RKTC_OVERFLOW, 2, 3},
        {RKTC_MULTILINE, 0, 0},
    };
    for (const Case& k : cases) {
        RecordingControl c("a\nb\nc\nd", k.style, 10, k.height);
        EXPECT_EQ(RKTextLayout(&c, true).m_lineCount, k.lines) << k.style << " " << k.height;
    }
}

// Passing false lets the layout reuse its last result for the same control text and size; passing
// true measures again. Code that edits a text in place has to force the layout.
TEST_F(TextLayoutTest, ATextChangedInPlaceKeepsItsOldBreaks)
{
    char text[] = "aaaa bbbb";
    RecordingControl c(text, RKTC_MULTILINE, 5, 10);
    ASSERT_EQ(RKTextLayout(&c, false).m_lineCount, 2);
    // Both texts are 9 characters, so the pointer, the length and the final zero stay the same and
    // only the words move.
    std::memcpy(text, "aa bb bbb", sizeof text);
    RKTextLayout again(&c, false);
    EXPECT_EQ(again.m_lineCount, 2);
    EXPECT_EQ(g_RKTextLines[1], text + 5) << "the old break, unmeasured";
    RKTextLayout forced(&c, true);
    EXPECT_EQ(forced.m_lineCount, 2);
    // "aa bb" fills the width of 5, so the next line starts at 6, behind the space.
    EXPECT_EQ(g_RKTextLines[1], text + 6);
    // Another size is another control.
    c.m_width = 20;
    EXPECT_EQ(RKTextLayout(&c, false).m_lineCount, 1);
}

// RKTC_CENTRE moves the block as a whole: (10 - 6) / 2 = 2 puts both lines at 102. RKTC_RIGHT
// aligns each line to the right edge, giving 104 and 108. With both, the block spans 102 to 108
// and the short line ends at its right side, at 106. RKTC_CENTRELINES centres each line by itself,
// so the short one starts at 100 + (10 - 2) / 2 = 104. Vertically, (6 - 2) / 2 moves the top to
// 52.
TEST_F(TextLayoutTest, AlignmentOfTheBlockAndItsLines)
{
    struct Case {
        std::uint32_t style;
        int x0; // the long line
        int x1; // the short one
        int y;
    };
    // Lines of 6 and 2 characters in a 10 x 6 rectangle at (100, 50).
    const Case cases[] = {
        {0, 100, 100, 50},
        {RKTC_CENTRE, 102, 102, 50},
        {RKTC_VCENTRE, 100, 100, 52},
        {RKTC_RIGHT, 104, 108, 50},
        {RKTC_RIGHT | RKTC_CENTRE, 102, 106, 50},
        {RKTC_CENTRELINES, 102, 104, 50},
    };
    for (const Case& k : cases) {
        // The text and size are the same in every case, so a remembered layout must not carry
        // over.
        RKResetTextLayoutForTest();
        RecordingControl c("abcdef\ngh", RKTC_MULTILINE | k.style, 10, 6);
        c.m_x = 100;
        c.m_y = 50;
        c.DrawLines();
        ASSERT_EQ(c.drawn.size(), 2u);
        EXPECT_EQ(c.drawn[0].x, k.x0) << k.style;
        EXPECT_EQ(c.drawn[1].x, k.x1) << k.style;
        EXPECT_EQ(c.drawn[0].y, k.y) << k.style;
        EXPECT_EQ(c.drawn[1].y, k.y + 1) << k.style;
    }
}

// A font with exact numbers: '&' advance 6 (extent 5), 'W' advance 10
// (extent 9), '_' advance 12 (extent 12, drawn 3 rows lower), 'a' and 'b'
// advance 4 (extent 4); ink rows 8 and 9 of the cell.
writers::RkfFont HotkeyFont()
{
    writers::RkfFont font;
    font.name = "hotkey";
    // Adds one solid glyph two rows high. A width of 0, as for the space, adds an advance and no
    // pixels.
    auto glyph = [&](char c, int width, int advance, int y = 8) {
        RKGlyph& g = font.glyphs[static_cast<unsigned char>(c)];
        // Taken before the pixels are appended, so it points at the glyph's first byte.
        g.offset = static_cast<std::uint32_t>(font.data.size());
        g.width = static_cast<std::uint16_t>(width);
        g.height = 2;
        g.yOffset = static_cast<std::int16_t>(y);
        g.advance = static_cast<std::uint16_t>(advance);
        g.cellHeight = 12;
        font.data.insert(font.data.end(), static_cast<std::size_t>(width) * 2, 255);
    };
    font.glyphs[0].cellHeight = 12;
    glyph('&', 5, 6);
    glyph('W', 9, 10);
    glyph('_', 12, 12, 11);
    glyph('a', 4, 4);
    glyph('b', 4, 4);
    glyph(' ', 0, 3);
    return font;
}

// Writes the font to the test folder, loads it and owns it until TearDown.
class FontTextControlTest : public ResourceDirTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first and its TearDown last, so the font file is written, loaded and
        // deleted in between.
        ResourceDirTest::SetUp();
        RKResetTextLayoutForTest();
        ASSERT_TRUE(writers::WriteRkf(HostPath("hotkey.rkf"), HotkeyFont()));
        m_font = RKFont::Load("hotkey.rkf");
        ASSERT_NE(m_font, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after an assertion has stopped SetUp, so the font may still be null.
        if (m_font)
            m_font->Delete();
        RKResetTextLayoutForTest();
        ResourceDirTest::TearDown();
    }
    RKFont* m_font = nullptr;
};

TEST_F(FontTextControlTest, HotkeyMarkersTakeNoRoom)
{
    // These controls need no text of their own, because the measuring calls pass theirs.
    RKFontTextControl plain(nullptr, 0, m_font);
    RKFontTextControl hot(nullptr, RKTC_HOTKEY, m_font);
    EXPECT_EQ(hot.GetTextWidth("&W", -1), plain.GetTextWidth("W", -1));
    // The last character counts with its extent, not its advance, so a lone W is 9 wide and not
    // 10.
    EXPECT_EQ(hot.GetTextWidth("&W", -1), 9);
    EXPECT_EQ(hot.GetTextWidth("a&&b", -1), plain.GetTextWidth("a&b", -1)) << "a pair is one '&'";
    // Without RKTC_HOTKEY the '&' is an ordinary character: its advance of 6, then the extent of
    // the W.
    EXPECT_EQ(plain.GetTextWidth("&W", -1), 6 + 9);
    EXPECT_EQ(hot.GetTextWidth("", -1), 0);
    EXPECT_EQ(hot.GetTextHeight("&W", -1), 12);
}

TEST_F(FontTextControlTest, AHotkeyLetterIsDrawnUnderlinedWithinItsWidth)
{
    RKBuffer b(60, 20, 16, true);
    b.Clear(0x10000);
    b.SetColor(0x10000 | 0x7FFF);
    // SetCurrent answers the buffer it replaces, which has to be put back before b goes out of
    // scope.
    RKBuffer* previous = RKBuffer::SetCurrent(&b);
    RKFontTextControl hot("&W", RKTC_HOTKEY, m_font);
    hot.m_width = 60;
    hot.m_height = 20;
    hot.m_x = 10;
    hot.DrawLines();
    RKBuffer::SetCurrent(previous);
    // Reads a 16-bit pixel from its two bytes, low byte first. The buffer was cleared beforehand,
    // so any bit set means ink.
    auto ink = [&](int x, int y) {
        const std::uint8_t* p = b.m_pixels + y * b.m_stride + 2 * x;
        return (p[0] | (p[1] << 8)) != 0;
    };
    // The W is narrow beside the underscore (9 <= 12 - 2): the underscore
    // starts one to the left and is cut one past the W's right edge.
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(ink(x, 8), x >= 10 && x < 19) << "the W, and no '&', at " << x;
        // Uncut, 12 columns from 9 would reach 20. The cut leaves 9 to 19.
        EXPECT_EQ(ink(x, 11), x >= 9 && x < 20) << "the underscore at " << x;
    }
    std::int32_t clip[4];
    b.GetClipRect(clip);
    // The underscore is cut by narrowing the buffer's clip for a moment, so the right edge must be
    // back at the full width.
    EXPECT_EQ(clip[2], 60) << "the clip is given back";
}

// The control looks for a font when it needs one. Once it has taken the buffer's font it stores it
// in m_font, and removing the font from the buffer changes nothing.
TEST_F(FontTextControlTest, WithoutAFontTheBufferFontIsAdopted)
{
    RKBuffer b(40, 20, 16, true);
    RKBuffer* previous = RKBuffer::SetCurrent(&b);
    RKFontTextControl c("W", 0);
    EXPECT_EQ(c.GetTextWidth("W", -1), 0) << "no font anywhere";
    b.SetFont(m_font);
    EXPECT_EQ(c.GetTextWidth("W", -1), 9);
    EXPECT_EQ(c.m_font, m_font);
    b.SetFont(nullptr);
    EXPECT_EQ(c.GetTextWidth("W", -1), 9) << "kept from then on";
    RKBuffer::SetCurrent(previous);
}

// A 16-bit bitmap font of 128 glyphs: '&' 3 x 4, 'W' 5 x 5 solid, '_' 9
// wide with only its sixth row inked; every other glyph 1 x 1 and empty.
writers::BitmapFile BitmapFont()
{
    writers::BitmapFile file;
    file.bytesPerPixel = 2;
    // A glyph's position in the file is its character code, so the empty pictures are needed to
    // keep the others in place.
    for (int code = 0; code < 128; ++code) {
        writers::BitmapPicture p;
        p.width = code == '&' ? 3 : code == 'W' ? 5 : code == '_' ? 9 : 1;
        p.height = code == '&' ? 4 : code == 'W' ? 5 : code == '_' ? 6 : 1;
        p.pixels.assign(static_cast<std::size_t>(2 * p.width * p.height), 0);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (code == '&' || code == 'W' || (code == '_' && y == 5)) {
                    // The two bytes, low one first, make the pixel 0x7FFF; everything else stays
                    // 0.
                    p.pixels[static_cast<std::size_t>(2 * (y * p.width + x))] = 0xFF;
                    p.pixels[static_cast<std::size_t>(2 * (y * p.width + x) + 1)] = 0x7F;
                }
        file.bitmaps.push_back(p);
    }
    return file;
}

// Follows the same order as the RKFont fixture: the base is set up first and the table deleted
// before the base cleans up.
class BitmapTextControlTest : public ResourceDirTest {
protected:
    void SetUp() override
    {
        ResourceDirTest::SetUp();
        RKResetTextLayoutForTest();
        ASSERT_TRUE(writers::WriteBitmapFile(HostPath("glyphs.rkb"), BitmapFont()));
        m_table = RKBitmapTable::Load("glyphs.rkb", 0);
        ASSERT_NE(m_table, nullptr);
    }
    void TearDown() override
    {
        if (m_table)
            m_table->Delete();
        RKResetTextLayoutForTest();
        ResourceDirTest::TearDown();
    }
    RKBitmapTable* m_table = nullptr;
};

TEST_F(BitmapTextControlTest, GlyphsByCodeWithHotkeysUnderlined)
{
    RKBitmapTextControl plain(nullptr, 0, m_table);
    RKBitmapTextControl hot(nullptr, RKTC_HOTKEY, m_table);
    // Bitmap glyphs stand side by side without a gap: 3 + 5 = 8.
    EXPECT_EQ(plain.GetTextWidth("&W", -1), 8);
    EXPECT_EQ(hot.GetTextWidth("&W", -1), 5);
    EXPECT_EQ(hot.GetTextWidth("&&", -1), 3) << "a pair is one '&'";
    // 0xC8 is 200, past the 128 glyphs of the table.
    EXPECT_EQ(hot.GetTextWidth("W\xC8", -1), 5) << "codes past the table add nothing";
    EXPECT_EQ(hot.GetTextHeight("W", -1), 6) << "the tallest glyph of the table";
    EXPECT_EQ(RKBitmapTextControl(nullptr, 0, nullptr).GetTextWidth("W", -1), 0);

    RKBuffer b(40, 12, 16, true);
    b.Clear(0x10000);
    RKBuffer* previous = RKBuffer::SetCurrent(&b);
    // Called directly, without a layout; the length -1 stands for the whole text.
    hot.DrawText("&W", 10, 2, -1);
    RKBuffer::SetCurrent(previous);
    auto ink = [&](int x, int y) {
        const std::uint8_t* p = b.m_pixels + y * b.m_stride + 2 * x;
        return (p[0] | (p[1] << 8)) != 0;
    };
    // The W is narrow beside the underscore (5 <= 9 - 2): the underscore
    // starts one to the left and is cut one past the W.
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(ink(x, 2), x >= 10 && x < 15) << "the W, no '&', at " << x;
        // The only inked row of the underscore is its sixth, so it lands on y = 2 + 5 = 7. Its 9
        // columns from 9 would reach 17, but the cut ends them at 15.
        EXPECT_EQ(ink(x, 7), x >= 9 && x < 16) << "the underscore at " << x;
    }
}

// GDI text: DejaVu Sans through the buffer's memory device context.
class WinTextControlTest : public testing::Test {
protected:
    void SetUp() override { RKResetTextLayoutForTest(); }
    void TearDown() override { RKResetTextLayoutForTest(); }
};

// Counts pixels that equal the colour exactly, so partly covered edge pixels of smoothed text do
// not count. In 8-bit buffers the value compared is the palette index.
int InkCount(const RKBuffer& b, std::uint16_t colour)
{
    int n = 0;
    for (int y = 0; y < b.m_height; ++y)
        for (int x = 0; x < b.m_width; ++x) {
            const std::uint8_t* p = b.m_pixels + y * b.m_stride + x * b.m_bytesPerPixel;
            const std::uint16_t v
                = b.m_bytesPerPixel == 2 ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : p[0];
            n += v == colour ? 1 : 0;
        }
    return n;
}

TEST_F(WinTextControlTest, MeasuresInTheDefaultFont)
{
    RKWinTextControl c(nullptr, 0);
    const int w = c.GetTextWidth("W", -1);
    // Real font metrics vary a little with the rasteriser, so sizes are checked by ranges and by
    // comparison with each other.
    EXPECT_GT(w, 5);
    EXPECT_EQ(c.GetTextWidth("WW", -1), 2 * w);
    EXPECT_EQ(c.GetTextWidth("WWW", 2), 2 * w) << "the first n";
    EXPECT_EQ(c.GetTextWidth("W", 0), 0);
    // GetTextHeight gives 0 for empty text, unlike the layout, which still counts one line.
    EXPECT_EQ(c.GetTextHeight("", -1), 0);
    const int h = c.GetTextHeight("W", -1);
    EXPECT_GE(h, 12);
    EXPECT_LE(h, 18);
    plat::HFONT big = plat::CreateFont(30, plat::FW_BOLD, "DejaVu Sans");
    RKWinTextControl large(nullptr, 0, big);
    EXPECT_GT(large.GetTextWidth("W", -1), w);
    EXPECT_GE(large.GetTextHeight("W", -1), 28);
    // The test created this font and deletes it once the last measurement with it is done.
    plat::DeleteObject(big);
}

TEST_F(WinTextControlTest, DrawStringWithoutAFontInksTheBufferInItsColour)
{
    RKWinBuffer b(120, 40, 16, true);
    // Asks for dirty tracking, without which the m_dirty checks below would have nothing to read.
    b.SetFlags(RKB_DIRTY);
    b.SetColor(0x10000 | 0x7C00); // red
    // The current buffer is deliberately another one, so the text can reach b only if DrawString
    // selects b itself.
    RKBuffer* previous = RKBuffer::SetCurrent(&g_RKNullBuffer);
    b.DrawString("Wow", 10, 10);
    EXPECT_EQ(g_RKCurrentBuffer, &g_RKNullBuffer) << "the current buffer is given back";
    RKBuffer::SetCurrent(previous);
    // Anti-aliased red over black: only the red channel, and full red where
    // a stem covers whole pixels.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* p = b.m_pixels + y * b.m_stride + 2 * x;
            const int v = p[0] | (p[1] << 8);
            // In this 5-5-5 layout red takes bits 10 to 14, so the mask 0x03FF covers all of green
            // and blue.
            ASSERT_EQ(v & 0x03FF, 0) << x << "," << y;
            inked += v ? 1 : 0;
        }
    EXPECT_GT(inked, 20);
    EXPECT_GT(InkCount(b, 0x7C00), 0);
    ASSERT_NE(b.m_dirty, nullptr);
    // The dirty rectangle has to follow the text: not before the pen at 10, 10, and past x = 30 on
    // the right.
    EXPECT_GE(b.m_dirty->m_left, 10);
    EXPECT_GE(b.m_dirty->m_top, 10);
    EXPECT_GT(b.m_dirty->m_right, 30);
    // Nothing lands left of or above the pen.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (x < 10 || y < 10) {
                const std::uint8_t* p = b.m_pixels + y * b.m_stride + 2 * x;
                ASSERT_EQ(p[0] | (p[1] << 8), 0) << x << "," << y;
            }
}

TEST_F(WinTextControlTest, EightBitBuffersTakeThePaletteColour)
{
    RKWinBuffer b(80, 30, 8, true);
    RKPalette palette;
    std::uint32_t entries[256] = {};
    // The other entries are all 0, so index 100 is the one close match for this colour.
    entries[100] = 0x3CC80A; // red 10, green 200, blue 60: no static colour is near
    palette.InitFromEntries(entries, 0, 256);
    b.SetPalette(&palette);
    b.SetColor(100);
    b.DrawString("Hi", 2, 2);
    // The pixels must hold the index 100 itself, not a colour value.
    EXPECT_GT(InkCount(b, 100), 5);
}

} // namespace

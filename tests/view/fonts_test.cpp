// Text in the game's fonts: kerning from the glyph runs, lines, word wrap
// and the text buffer's bounds, on a drawn test face whose glyphs tell
// apart by their alpha; and the built fonts themselves.
#include "game/play/gamescreen.h"
#include "game/view/blitters.h"
#include "game/view/fonts.h"
#include "game/view/sprite.h"
#include "platform/path.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/image.h"
#include "tools/lib/kla_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The only font TestFont creates, so kTestFont + 1 serves as an id that does not exist.
constexpr int kTestFont = 9;
constexpr int kFrameHeight = 40;
// Capitals are rows 2..27: cap height 25, so gap 3 and line height 28; 'o'
// is rows 12..27 and columns 0..10: space width 12, wrap step 10.
constexpr int kGap = 3;
constexpr int kLineHeight = 28;
constexpr int kSpaceWidth = 12;

using writers::KlaFrame;
using writers::KlaRun;

// A glyph from its rows: row top + i spans columns spans[i]; every pixel
// an edge pixel of the given alpha, so the glyph is known in a text.
KlaFrame Glyph(int top, const std::vector<std::pair<int, int>>& spans, std::uint8_t alpha)
{
    // The glyph is made of one alpha run per row. Rows follow each other from top without holes,
    // and every run has at least one pixel as long as each span's last column is not before its
    // first.
    KlaFrame f;
    f.type = writers::kKlaTintFrame;
    f.height = kFrameHeight;
    int right = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        KlaRun run;
        run.row = static_cast<std::uint16_t>(top + static_cast<int>(i));
        run.x0 = static_cast<std::uint16_t>(spans[i].first);
        run.x1 = static_cast<std::uint16_t>(spans[i].second);
        // Both ends of a span are inclusive, so columns 0 to 7 give 8 alpha bytes.
        run.pixels.assign(static_cast<std::size_t>(spans[i].second - spans[i].first + 1), alpha);
        f.section2.push_back(run);
        right = std::max(right, spans[i].second);
    }
    // The frame always starts at column 0, so its width is the rightmost column plus one, and
    // empty columns on the left stay part of it.
    f.width = static_cast<std::uint32_t>(right + 1);
    return f;
}

KlaFrame Box(int top, int bottom, int x0, int x1, std::uint8_t alpha)
{
    // Top and bottom are inclusive: Box(2, 27, ...) has 26 rows with the same span.
    return Glyph(
        top, std::vector<std::pair<int, int>>(static_cast<std::size_t>(bottom - top + 1), {x0, x1}), alpha);
}

std::vector<std::uint8_t> TestFace()
{
    // One frame for each byte value. Codes not filled in below keep a frame one pixel wide without
    // runs, so they have no pixels to kern against or draw.
    std::vector<KlaFrame> frames(256, KlaFrame{writers::kKlaTintFrame, 1, kFrameHeight, {}, {}});
    // The character code doubles as the alpha, which is how the helpers below find a letter again
    // in a finished text. 'A' and 'V' are replaced further down.
    for (int c = 'A'; c <= 'Z'; ++c)
        frames[static_cast<std::size_t>(c)] = Box(2, 27, 0, 7, static_cast<std::uint8_t>(c));
    // 'A' leans right at the bottom, 'V' leans in at the bottom: they come
    // closest on the lowest shared row, far apart at the top.
    std::vector<std::pair<int, int>> a;
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i <= 25; ++i) {
        // The right edge of 'A' runs from column 2 at the top to 10 at the bottom, and the left
        // edge of 'V' from 0 to 12. The distance between them changes from row to row, so kerning
        // by the glyphs' boxes would give another result than kerning by rows.
        a.push_back({0, 2 + i / 3});
        v.push_back({i / 2, 14});
    }
    frames['A'] = Glyph(2, a, 'A');
    frames['V'] = Glyph(2, v, 'V');
    frames['o'] = Box(12, 27, 0, 10, 'o');
    frames['.'] = Box(25, 27, 0, 2, '.');
    frames['%'] = Box(2, 27, 0, 5, '%');
    frames['s'] = Box(12, 27, 0, 6, 's');
    frames['n'] = Box(12, 27, 0, 6, 'n');
    // A code above 127, which is negative where char is signed; it tests the lookup of accented
    // letters.
    frames[0xE9] = Box(8, 27, 0, 6, 233);
    return writers::EncodeKlaFrames(frames);
}

// One run of a text sprite, with the alpha that tells its glyph.
struct TextRun {
    int row;
    int x0;
    int x1;
    int alpha;
};

std::vector<TextRun> Runs(Sprite& sprite)
{
    std::vector<TextRun> runs;
    ForEachSpriteRun(sprite.GetFrame(0), [&](const SpriteRun& r) {
        // The first pixel is enough, because a run of the test face has the same alpha throughout.
        // A solid run has no alpha bytes to read and is given 255.
        runs.push_back({r.row, r.x0, r.x1, r.section == 2 ? r.pixels[0] : 255});
    });
    return runs;
}

// The glyphs of a one-line text sprite, left to right, as their alphas.
std::string Glyphs(Sprite& sprite)
{
    // Keyed by alpha, so a letter that occurs several times is listed once, at its leftmost
    // column. Text checked this way has to be read with that in mind: "%s%n" comes out as "%sn".
    std::map<int, int> firstColumn;
    for (const TextRun& r : Runs(sprite)) {
        auto [it, added] = firstColumn.emplace(r.alpha, r.x0);
        if (!added)
            it->second = std::min(it->second, r.x0);
    }
    std::vector<std::pair<int, int>> order;
    for (auto [alpha, x] : firstColumn)
        order.push_back({x, alpha});
    // Sorts by column first, which gives reading order on a single line. With several lines the
    // letters would be mixed.
    std::sort(order.begin(), order.end());
    std::string s;
    for (auto [x, alpha] : order)
        s += static_cast<char>(alpha);
    return s;
}

// The smallest (right glyph's first − left glyph's last column) over the
// rows where both have pixels.
int ClosestApproach(Sprite& sprite, int left, int right)
{
    // For each row, the left glyph's last column and the right glyph's first one. Only rows found
    // in both maps are compared, as glyphs without a common row never meet.
    std::map<int, int> last;
    std::map<int, int> first;
    for (const TextRun& r : Runs(sprite)) {
        if (r.alpha == left)
            last[r.row] = std::max(last.count(r.row) ? last[r.row] : 0, r.x1);
        if (r.alpha == right)
            first[r.row] = std::min(first.count(r.row) ? first[r.row] : 1 << 20, r.x0);
    }
    // Larger than any column in these sprites, and returned unchanged when the two glyphs share no
    // row. Touching glyphs give 1, so a result of 3 means two empty columns between them.
    int best = 1 << 20;
    for (auto [row, x] : first)
        if (last.count(row))
            best = std::min(best, x - last[row]);
    return best;
}

// Free has to come before delete, as it releases what the sprite holds. The tests can then leave
// early through an ASSERT without losing the sprite.
struct SpriteDeleter {
    void operator()(Sprite* s) const
    {
        s->Free();
        delete s;
    }
};
using TextSprite = std::unique_ptr<Sprite, SpriteDeleter>;

std::uint32_t FrameHeight(Sprite& s)
{
    return ReadSpriteFrameHeader(s.GetFrame(0)).height;
}
std::uint32_t FrameWidth(Sprite& s)
{
    return ReadSpriteFrameHeader(s.GetFrame(0)).width;
}

class TestFont : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::uint8_t> bytes = TestFace();
        // The string is built from iterators and not from a C string, since the file contains zero
        // bytes.
        m_dir.Write("face.kla", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(CreateGameFont(kTestFont, plat::ToDosPath(m_dir.File("face.kla")).c_str()));
    }
    void TearDown() override { FreeGameFonts(); }

    static TextSprite Build(const char* text, int wrap = 0)
    {
        // The text goes in as an argument to "%s", so a percent sign in it is not taken as a
        // format.
        TextSprite s(BuildTextSprite(kTestFont, wrap, "%s", text));
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a sprite. Callers still receive a null pointer on failure.
        EXPECT_NE(s, nullptr);
        return s;
    }

    testsupport::TempDir m_dir;
};

TEST_F(TestFont, Metrics_ComeFromTheCapitalsAndTheO)
{
    ASSERT_NE(g_FontList, nullptr);
    EXPECT_EQ(g_FontList->id, kTestFont);
    EXPECT_EQ(g_FontList->gap, kGap);
    EXPECT_EQ(g_FontList->lineHeight, kLineHeight);
    EXPECT_EQ(g_FontList->spaceWidth, kSpaceWidth);
}

TEST_F(TestFont, Neighbours_EndExactlyGapApartWhereTheyComeClosest)
{
    TextSprite av = Build("AV");
    EXPECT_EQ(ClosestApproach(*av, 'A', 'V'), kGap);
    TextSprite hh = Build("HI");
    EXPECT_EQ(ClosestApproach(*hh, 'H', 'I'), kGap);
    // A space adds its width to the kerned advance.
    TextSprite spaced = Build("H  I");
    // The gap of 3 and two spaces of 12 make 27.
    EXPECT_EQ(ClosestApproach(*spaced, 'H', 'I'), kGap + 2 * kSpaceWidth);
}

// Appending glyph by glyph gives the frame the text sprite is built as.
TEST_F(TestFont, AppendGlyph_OneByOneMakesTheBuiltFrame)
{
    TextSprite built = Build("H.I\nAV");
    Sprite& sheet = g_FontList->glyphs;
    // A null sprite starts a new one, and each call returns the sprite to pass to the next, so the
    // result must always be taken over.
    Sprite* s = AppendGlyph(sheet, nullptr, 0, 0, 'H', kLineHeight);
    // 'H' ends at column 7. The period stands two gaps further, at 7 + 6 = 13, and ends at 15, so
    // 'I' follows at 15 + 3 = 18.
    s = AppendGlyph(sheet, s, 13, 0, '.', kLineHeight);
    s = AppendGlyph(sheet, s, 18, 0, 'I', kLineHeight);
    s = AppendGlyph(sheet, s, 0, kLineHeight, 'A', kLineHeight);
    // On the top row 'A' ends at column 2 and 'V' starts at its own column 0, so placing 'V' at 5
    // leaves 5 - 2 = 3, the gap. No other row comes closer, since i / 2 is never less than i / 3.
    s = AppendGlyph(sheet, s, 5, kLineHeight, 'V', kLineHeight);
    // Ownership is taken only now, after the last call that can return a different pointer.
    TextSprite appended(s);
    ASSERT_NE(appended, nullptr);
    const std::uint8_t* a = appended->GetFrame(0);
    const std::uint8_t* b = built->GetFrame(0);
    // A frame does not come with its length here, so the end is found from the furthest run: where
    // its pixels begin, plus one byte per pixel for alpha runs and none for solid ones. The
    // starting value covers a frame without runs.
    const auto size = [](const std::uint8_t* frame) {
        std::size_t end = kSpriteFrameHeaderSize + 8;
        ForEachSpriteRun(frame, [&](const SpriteRun& r) {
            end = std::max(end,
                static_cast<std::size_t>(r.pixels - frame) + (r.x1 - r.x0 + 1u) * (r.section == 2 ? 1u : 0u));
        });
        return end;
    };
    // Must hold before the bytes are compared, because the next line reads both frames with their
    // own lengths.
    ASSERT_EQ(size(a), size(b));
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + size(a)), std::vector<std::uint8_t>(b, b + size(b)));
    EXPECT_EQ(appended->m_valid, 1);
}

TEST_F(TestFont, Period_StandsOneGapFurtherFromTheLetterBefore)
{
    TextSprite s = Build("H.I");
    EXPECT_EQ(Glyphs(*s), "H.I");
    // 'H' and the period share rows 25 to 27, and the distance is measured there. After the period
    // the normal gap applies again.
    EXPECT_EQ(ClosestApproach(*s, 'H', '.'), 2 * kGap);
    EXPECT_EQ(ClosestApproach(*s, '.', 'I'), kGap);
}

TEST_F(TestFont, Lines_AreWholeLineHeights)
{
    TextSprite one = Build("HIH");
    EXPECT_EQ(FrameHeight(*one), static_cast<std::uint32_t>(kLineHeight));
    // Three letters of 8 columns with two empty columns between neighbours: 24 + 2 * 2 = 28. A gap
    // of 3 counts from last column to first column, hence the - 1.
    EXPECT_EQ(FrameWidth(*one), 8u * 3 + 2 * (kGap - 1)) << "the box holds every column";
    // Two breaks: an empty line between, each line starting at column 0.
    TextSprite three = Build("H\n\nI");
    EXPECT_EQ(FrameHeight(*three), 3u * kLineHeight);
    for (const TextRun& r : Runs(*three)) {
        // The empty middle line takes rows 28 to 55, and nothing may be drawn there.
        EXPECT_TRUE(r.row < kLineHeight || r.row >= 2 * kLineHeight) << "row " << r.row;
        EXPECT_EQ(r.x0, 0);
        if (r.alpha == 'I') {
            // Capitals start two rows below the top of their line, so the 'I' begins at row 58.
            EXPECT_GE(r.row, 2 * kLineHeight + 2);
        }
    }
    EXPECT_EQ(three->m_valid, 1);
}

TEST_F(TestFont, SpaceBeforeALineBreak_DoesNotWidenTheLine)
{
    TextSprite plain = Build("HH\nI");
    TextSprite spaced = Build("HH   \nI");
    EXPECT_EQ(FrameWidth(*spaced), FrameWidth(*plain));
    // Leading spaces move the first glyph of a line.
    TextSprite leading = Build(" H");
    // The first run belongs to the 'H', because spaces leave no runs, and it starts after the one
    // space of 12 columns.
    EXPECT_EQ(Runs(*leading).front().x0, kSpaceWidth);
}

struct WrapCase {
    const char* text;
    int width;
    const char* wrapped;
};

TEST_F(TestFont, WordWrap_BreaksAtTheLastSpaceElseBeforeThePreviousLetter)
{
    TextSprite select = Build("o"); // makes the face current
    // A break at a space replaces the space, so the length stays the same, while a break inside a
    // word is inserted and adds a character. A break already in the text starts a new count: six
    // letters of 10 each stay under 100. At width 0 every letter is too wide and still gets a line
    // of its own, so the wrapping always moves forward.
    const WrapCase cases[] = {
        // Over 100 at the eleventh letter; the break goes before the tenth.
        {"oooooooooooo", 100, "ooooooooo\nooo"},
        {"ooo ooo ooo ooo", 100, "ooo ooo\nooo ooo"},
        {"oooooo\noooooo", 100, "oooooo\noooooo"},
        {"ooooo", 0, "o\no\no\no\no"},
    };
    for (const WrapCase& c : cases) {
        // The text is wrapped in place and may grow, so it needs the full buffer size and not just
        // room for the input.
        char text[kTextBufferSize] = {};
        std::snprintf(text, sizeof text, "%s", c.text);
        WordWrapText(c.width, text);
        EXPECT_STREQ(text, c.wrapped) << c.text << " at " << c.width;
    }
    // A full buffer gives up its last character for a break, and never grows.
    char full[kTextBufferSize];
    // 255 letters are wrapped into lines of nine plus a break, ten characters each: 25 whole lines
    // fit, with five characters left over. That gives the 25 breaks counted below.
    std::string letters(255, 'o');
    std::snprintf(full, sizeof full, "%s", letters.c_str());
    WordWrapText(100, full);
    EXPECT_EQ(std::string(full).size(), 255u);
    EXPECT_EQ(std::count(full, full + 255, '\n'), 25) << "nine letters a line";

    TextSprite built = Build("oooooooooooo", 100);
    // The twelve letters wrap into nine and three, so two lines.
    EXPECT_EQ(FrameHeight(*built), 2u * kLineHeight);
}

TEST_F(TestFont, Text_IsUnsignedBoundedAndNeverAFormat)
{
    TextSprite accent = Build("\xE9");
    ASSERT_FALSE(Runs(*accent).empty());
    EXPECT_EQ(Runs(*accent).front().alpha, 233) << "code 0xE9 draws frame 233";

    const std::string many(300, 'H');
    TextSprite cut = Build(many.c_str());
    int row2 = 0;
    for (const TextRun& r : Runs(*cut))
        row2 += r.row == 2;
    // Row 2 is the top row of an 'H', and each letter has one run on it, so the number of runs is
    // the number of letters drawn. 300 letters are cut to 255.
    EXPECT_EQ(row2, 255);

    // The text itself looks like a format. Were it ever used as one, "%n" would write through an
    // argument that does not exist.
    TextSprite name(MakeTextSprite(kTestFont, "%s", "%s%n"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Glyphs(*name), "%sn") << "each glyph once, in order";
    // Each glyph has one run per row: 26 for each percent sign and 16 each for 's' and 'n'. The
    // count proves that both percent signs were drawn, which the list of glyphs cannot show.
    EXPECT_EQ(Runs(*name).size(), 26u + 16 + 26 + 16);
}

TEST_F(TestFont, UnknownFont_BuildsAndDrawsNothing)
{
    EXPECT_EQ(BuildTextSprite(kTestFont + 1, 0, "H"), nullptr);
    testsupport::MemoryScreen screen(false);
    g_SpriteTint = RgbColour{255, 255, 255};
    DrawTextAt(10, 10, kBlendNormal, kTestFont + 1, "H");
    // Two columns and ten rows into an 'H' drawn at (10, 10), so inside its box of columns 0 to 7
    // and rows 2 to 27. The same pixel must be set once the known font draws.
    EXPECT_EQ(screen.Back(12, 20), 0);
    DrawTextAt(10, 10, kBlendNormal, kTestFont, "H");
    EXPECT_NE(screen.Back(12, 20), 0);
    // Nothing to show is still a picture, one line high.
    TextSprite empty = Build("   ");
    EXPECT_TRUE(Runs(*empty).empty());
    EXPECT_EQ(FrameHeight(*empty), static_cast<std::uint32_t>(kLineHeight));
}

// Text drawn straight to the screen lands where the built sprite has it.
TEST_F(TestFont, DrawTextAt_MatchesTheBuiltSprite)
{
    // Contains a kerned pair, a period, a line break and a space, so each rule of the layout takes
    // part in the comparison.
    const char* text = "AV.H\nHI o";
    TextSprite built = Build(text);
    testsupport::MemoryScreen direct(true);
    g_SpriteTint = RgbColour{255, 255, 255};
    DrawTextAt(100, 50, kBlendNormal, kTestFont, "%s", text);
    // Taken before the screen is cleared for the second drawing.
    const std::uint64_t drawn = direct.BackHash();
    direct.FillBack(0);
    built->Draw(100, 50, 1.0f, 0, kBlendNormal, 0);
    EXPECT_EQ(direct.BackHash(), drawn);
}

// ---------------------------------------------------------------- built fonts

class BuiltFonts : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string volume = plat::ToDosPath(std::string(CLACKTON_GAME_DIR) + "/volumes/common.rkv");
        ASSERT_EQ(RKMountVolume(volume.c_str(), kCommonVolume), 0);
        // The fonts are read from the volume mounted above, so the mount has to come first.
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        ASSERT_TRUE(CreateGameFont(2, "font002.kla"));
    }
    void TearDown() override
    {
        // The fonts are released before the volume they were loaded from.
        FreeGameFonts();
        RKUnmountVolumes(kCommonVolume);
    }
    static GameFont* Font(int id)
    {
        // Walks the linked list and gives null for an unknown id. Tests use the result directly,
        // relying on SetUp having created fonts 1 and 2.
        for (GameFont* f = g_FontList; f; f = f->next)
            if (f->id == id)
                return f;
        return nullptr;
    }
    static constexpr std::uint32_t kCommonVolume = 8;
};

TEST_F(BuiltFonts, EveryCharacterHasItsGlyph_ControlsNone)
{
    for (int id = 1; id <= 2; ++id) {
        GameFont* f = Font(id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->glyphs.m_frameCount, 256u);
        EXPECT_GE(f->gap, 1);
        EXPECT_GT(f->spaceWidth, 2);
        int top = 0;
        int bottom = 0;
        const std::string shown = "AZaz09.,!?%\x80\x8A\x96\xC0\xE9\xFF";
        for (char c : shown)
            EXPECT_TRUE(GlyphRowRange(f->glyphs, static_cast<unsigned char>(c), &top, &bottom))
                << "font " << id << " code " << int(static_cast<unsigned char>(c));
        // Space is among the codes without pixels: its width comes from the font's spaceWidth and
        // not from a glyph.
        for (int c : {0, 9, 10, 32, 127, 0x81, 0xA0})
            EXPECT_FALSE(GlyphRowRange(f->glyphs, static_cast<unsigned char>(c), &top, &bottom))
                << "font " << id << " code " << c;
        // One baseline: the foot of 'x' and of 'H' on the same row.
        int xt = 0;
        int xb = 0;
        int ht = 0;
        int hb = 0;
        ASSERT_TRUE(GlyphRowRange(f->glyphs, 'x', &xt, &xb));
        ASSERT_TRUE(GlyphRowRange(f->glyphs, 'H', &ht, &hb));
        // Row numbers grow downward, so equal bottoms mean a shared baseline, and the smaller top
        // of 'H' on the next line means it rises higher than 'x'.
        EXPECT_EQ(xb, hb);
        EXPECT_LT(ht, xt);
        // A line holds the capitals and a gap.
        EXPECT_GE(f->lineHeight, hb - ht + f->gap);
    }
    EXPECT_GT(Font(2)->lineHeight, Font(1)->lineHeight) << "the credits are larger";
}

// The width of a glyph over all its rows.
int GlyphWidth(Sprite& glyphs, unsigned char c)
{
    // The starting values are beyond any real column, so the first run replaces both. A glyph
    // without runs would give a large negative width, so ask only for characters that have pixels.
    // Empty columns at the left are not counted.
    int left = 1 << 20;
    int right = -1;
    ForEachSpriteRun(glyphs.GetFrame(c), [&](const SpriteRun& r) {
        left = std::min(left, int{r.x0});
        right = std::max(right, int{r.x1});
    });
    return right - left + 1;
}

TEST_F(BuiltFonts, GameTexts_AreSetApartAndOnTheirLines)
{
    for (int id = 1; id <= 2; ++id) {
        // Upright stems meet on every row: the letters stand gap apart.
        GameFont* f = Font(id);
        for (const char* pair : {"HH", "II", "HI"}) {
            TextSprite s(BuildTextSprite(id, 0, "%s", pair));
            ASSERT_NE(s, nullptr);
            const auto a = static_cast<unsigned char>(pair[0]);
            const auto b = static_cast<unsigned char>(pair[1]);
            // The box covers both letters and the empty columns between them, one fewer than the
            // gap. With widths of 8 and a gap of 3 that would be 8 + 2 + 8 = 18.
            EXPECT_EQ(static_cast<int>(FrameWidth(*s)),
                GlyphWidth(f->glyphs, a) + f->gap - 1 + GlyphWidth(f->glyphs, b))
                << "font " << id << " " << pair;
        }
        TextSprite two(BuildTextSprite(id, 0, "%s", "Player 1\nScratch!"));
        EXPECT_EQ(FrameHeight(*two) % f->lineHeight, 0u);
        EXPECT_GE(FrameHeight(*two), 2u * f->lineHeight);
        TextSprite wrapped(BuildTextSprite(id, 200, "%s",
            "Call the pocket for the eight ball, then take your shot before the clock runs out."));
        EXPECT_GE(FrameHeight(*wrapped), 2u * f->lineHeight);
        // Allows 30 columns over the asked 200, since the wrapping counts a step per letter and
        // not the finished sprite's exact width.
        EXPECT_LE(FrameWidth(*wrapped), 230u);
    }
}

TEST_F(BuiltFonts, FullTextWrapped_FitsItsWidth)
{
    std::string text;
    // Longer than the 255 characters a text can hold, so the buffer is full when the wrapping
    // starts and has to find its breaks there.
    while (text.size() < 300)
        text += "Call the pocket for the eight ball, then take your shot before the clock runs out. ";
    for (int id = 1; id <= 2; ++id) {
        TextSprite s(BuildTextSprite(id, 300, "%s", text.c_str()));
        ASSERT_NE(s, nullptr);
        EXPECT_LE(FrameWidth(*s), 330u) << "font " << id;
        EXPECT_GT(FrameHeight(*s), 3u * Font(id)->lineHeight);
    }
}

// The game's own texts: every character they use has a glyph in both
// fonts, and each sets on whole lines.
TEST_F(BuiltFonts, TextTables_SetInBothFonts)
{
    const std::string dir = plat::ToDosPath(CLACKTON_GAME_DIR);
    // Mounted under its own number, so that it can be unmounted here without touching the volume
    // the fixture holds.
    ASSERT_EQ(RKMountVolume((dir + "\\volumes\\language.rkv").c_str(), 11), 0);
    RKText* language = RKText::Load(10000, "language.rkt", 0);
    RKText* misc = RKText::Load(6000, "misctext.rkt", 0);
    ASSERT_NE(language, nullptr);
    ASSERT_NE(misc, nullptr);
    int texts = 0;
    for (std::uint32_t base : {10000u, 6000u}) {
        for (std::uint32_t id = base; id < base + 100; ++id) {
            const char* text = RKText::GetString(id);
            // The ids have holes, and an empty string has nothing to set.
            if (!text || !*text)
                continue;
            ++texts;
            int lines = 1;
            // Stops after 255 characters because a built text is cut there. Counting breaks beyond
            // it would ask for lines that are never drawn.
            for (const char* p = text; *p && p - text < 255; ++p) {
                const auto c = static_cast<unsigned char>(*p);
                lines += c == '\n';
                // Passes over controls, the space, and the whole range 0x7F to 0xA0. Some codes in
                // that range have no glyph, such as 0x81, and the ones that do are not checked
                // here.
                if (c <= ' ' || (c >= 0x7F && c <= 0xA0))
                    continue;
                int top = 0;
                int bottom = 0;
                for (int f = 1; f <= 2; ++f)
                    EXPECT_TRUE(GlyphRowRange(Font(f)->glyphs, c, &top, &bottom))
                        << "text " << id << " code " << int(c) << " font " << f;
            }
            for (int f = 1; f <= 2; ++f) {
                TextSprite sprite(BuildTextSprite(f, 0, "%s", text));
                ASSERT_NE(sprite, nullptr);
                EXPECT_EQ(FrameHeight(*sprite) % Font(f)->lineHeight, 0u) << "text " << id;
                // At least as many lines as the text has breaks plus one.
                EXPECT_GE(FrameHeight(*sprite), static_cast<std::uint32_t>(lines) * Font(f)->lineHeight)
                    << "text " << id;
            }
        }
    }
    // Without this the test would pass on empty tables, as the loops would check nothing.
    EXPECT_GT(texts, 10);
    // The texts are deleted while the volume they came from is still mounted.
    misc->Delete();
    language->Delete();
    RKUnmountVolumes(11);
}

// With CLACKTON_TEXT_PREVIEW set to a folder, the texts are drawn over the
// cloth into text_preview.png there, to be looked at.
TEST_F(BuiltFonts, Preview_WhenAsked)
{
    const char* dir = std::getenv("CLACKTON_TEXT_PREVIEW");
    if (!dir)
        GTEST_SKIP() << "no preview folder";
    testsupport::MemoryScreen screen(true);
    // Packs 20, 90, 50 into 5-6-5: 2 << 11 | 22 << 5 | 6 = 0x12C6.
    const std::uint16_t cloth = (20 >> 3) << 11 | (90 >> 2) << 5 | (50 >> 3);
    screen.FillBack(cloth);
    g_SpriteTint = RgbColour{255, 255, 255};
    DrawTextAt(10, 10, kBlendNormal, 1, "%s", "Player 1: 3 balls   Scratch! Ball in hand.");
    DrawTextAt(10, 30, kBlendNormal, 1, "%s", "The quick brown fox jumps over the lazy dog. 0123456789");
    // The literal is split after \xE7 because a hex escape takes in every hex digit that follows,
    // and the "ade" of the word would become part of it.
    DrawTextAt(10, 50, kBlendNormal, 1, "%s",
        "\xC9l\xE8ve, na\xEFve, \x80 12 \x96 Fa\xE7"
        "ade \x93quoted\x94 AV To Wa");
    g_SpriteTint = RgbColour{255, 220, 90};
    DrawTextAt(10, 80, kBlendNormal, 2, "%s", "Credits: The quick brown fox\njumps over the lazy dog");
    TextSprite wrapped(BuildTextSprite(
        1, 300, "%s", "Call the pocket for the eight ball, then take your shot before the clock runs out."));
    // Set after the sprite is built and before it is drawn, because the tint is read when drawing
    // and is not stored in the sprite.
    g_SpriteTint = RgbColour{200, 230, 255};
    wrapped->Draw(10, 150, 1.0f, 0, kBlendNormal, 0);
    // Only the top left 400 by 220 pixels are saved, which is where the lines above are drawn.
    writers::Image image(400, 220);
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 400; ++x) {
            const std::uint16_t p = screen.Back(x, y);
            // Widens each channel so that its highest value, 31 or 63, becomes 255. The division
            // is done in integers, so values in between round down.
            image.At(x, y) = {static_cast<float>((p >> 11) * 255 / 31),
                static_cast<float>(((p >> 5) & 63) * 255 / 63), static_cast<float>((p & 31) * 255 / 31)};
        }
    EXPECT_TRUE(writers::WritePng(std::string(dir) + "/text_preview.png", image));
}

} // namespace

// The run blitters on both back-buffer formats: blends, tints and clipping.
#include "game/view/blitters.h"
#include "tests/support/sprite_scene.h"
#include "tests/view/view_helpers.h"

#include <gtest/gtest.h>

namespace {

using testsupport::MemoryScreen;
using viewtest::Colour555;
using viewtest::Colours;
using writers::KlaFrame;

struct Channels {
    int r;
    int g; // 5 bits on 5-5-5, 6 on 5-6-5
    int b;
};

// Packs channels that are already at the target's width. Green starts at bit 5 in both formats,
// and only red's shift depends on the green width. Nothing is masked, so a value too large for its
// channel would spill into its neighbour. {11, 42, 5} on 5-6-5 gives 0x5800 | 0x0540 | 0x05 =
// 0x5D45.
std::uint16_t Pixel(bool is565, Channels c)
{
    return static_cast<std::uint16_t>((c.r << (is565 ? 11 : 10)) | (c.g << 5) | c.b);
}

// A 5-5-5 sprite pixel as a straight copy puts it into the back buffer.
std::uint16_t Copied(bool is565, std::uint16_t p)
{
    // Red and green move up one bit together while blue stays, which leaves the lowest bit of the
    // 6-bit green at 0. 0x1234 becomes 0x2440 | 0x14 = 0x2454.
    return is565 ? static_cast<std::uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F)) : p;
}

// The frame type separates the colour kinds from the tint kinds, and the section a run is put in
// separates solid runs from runs with alpha. The four kinds are the four combinations.
enum class Kind { kOpaque, kBlended, kTint, kTintAlpha };

// A frame of one run of one pixel of the kind, at row 0, column 0.
std::vector<std::uint8_t> OnePixel(Kind kind, std::uint16_t colour, std::uint8_t alpha)
{
    KlaFrame f;
    f.width = 1;
    f.height = 1;
    f.type
        = kind == Kind::kOpaque || kind == Kind::kBlended ? writers::kKlaColourFrame : writers::kKlaTintFrame;
    switch (kind) {
    case Kind::kOpaque:
        // A run is row, first column, last column and pixel data. The last column is inclusive, so
        // 0 to 0 is one pixel.
        f.section1.push_back({0, 0, 0, Colours({colour})});
        break;
    case Kind::kBlended:
        f.section2.push_back({0, 0, 0, viewtest::Blended(1, colour, alpha)});
        break;
    case Kind::kTint:
        // A solid tint run has no pixel data, because its colour is the tint set at the time of
        // drawing.
        f.section1.push_back({0, 0, 0, {}});
        break;
    case Kind::kTintAlpha:
        // Here the data is one alpha byte for the pixel and no colour.
        f.section2.push_back({0, 0, 0, {alpha}});
        break;
    }
    return writers::EncodeKlaFrames({f});
}

const std::uint8_t* FirstFrame(const std::vector<std::uint8_t>& file)
{
    // The frame's offset from the start of the file is read little-endian from bytes 4 and 5. The
    // result points into the vector, so the vector must outlive every use of the frame.
    return file.data() + (file[4] | file[5] << 8);
}

// The parameter picks the back-buffer format, true for 5-6-5, so each test body runs once per
// format.
class Blitters : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Tint and highlight are globals that the blitters read, so a value left by another test
        // would change the expected pixels.
        g_SpriteTint = {255, 255, 255};
        g_SpriteHighlight = {255, 255, 255};
    }
    void TearDown() override { SetUp(); }

    bool Is565() const { return GetParam(); }
    // Compares the whole screen with the fill value, so a test has to call FillBack(kUntouched)
    // first. A pixel drawn in exactly that value would not be counted.
    int ChangedPixels()
    {
        int n = 0;
        for (int y = 0; y < testsupport::kScreenHeight; ++y)
            for (int x = 0; x < testsupport::kScreenWidth; ++x)
                n += m_screen.Back(x, y) != kUntouched;
        return n;
    }

    // Differs from every colour the clipping tests draw, in both formats, so a drawn pixel always
    // counts as changed.
    static constexpr std::uint16_t kUntouched = 0x0842;
    MemoryScreen m_screen{GetParam()};
};

// One source pixel over one destination pixel, with the result written out for each format because
// the wider green rounds differently.
struct BlendCase {
    const char* name;
    Kind kind;
    std::uint8_t mode;
    float opacity;
    std::uint16_t source; // 5-5-5
    std::uint8_t alpha;
    RgbColour tint;
    Channels destination; // 5 bits each; green doubled on 5-6-5
    Channels on555;
    Channels on565;
};

class BlendCases : public testing::TestWithParam<std::tuple<BlendCase, bool>> { };

TEST_P(BlendCases, OnePixelOverTheBackBuffer)
{
    const auto& [c, is565] = GetParam();
    MemoryScreen screen(is565);
    g_SpriteTint = c.tint;
    g_SpriteHighlight = {255, 255, 255};
    const Channels d = c.destination;
    // Doubling the 5-bit green gives the 6-bit value with a clear low bit, so a white destination
    // has green 62 on 5-6-5 and not 63.
    screen.Back(7, 9) = Pixel(is565, {d.r, is565 ? d.g * 2 : d.g, d.b});
    const std::vector<std::uint8_t> file = OnePixel(c.kind, c.source, c.alpha);
    BlitFrame(7, 9, FirstFrame(file), c.opacity, c.mode);
    const Channels e = is565 ? c.on565 : c.on555;
    EXPECT_EQ(screen.Back(7, 9), Pixel(is565, e)) << std::hex << screen.Back(7, 9);
    // This suite has no fixture to reset the globals, so the case's tint is taken back here.
    g_SpriteTint = {255, 255, 255};
}

const std::uint16_t kWhite = Colour555(31, 31, 31);

// Results round down. Additive 16 + 16 is 32, and nine tenths of that is 28.8, so 28; the 6-bit
// green has 64, 57.6, so 57. An exact product lands one lower: (20 / 2 + 10) * 0.9 is 18 and 17 is
// expected. Alpha 255 fits a weight of 255/256: 31 becomes 30.9, so 30. The highlight aims halfway
// to white, so a black tint aims at 15.5, and half opacity over 31 ends at 23.25, so 23.
INSTANTIATE_TEST_SUITE_P(Cases, BlendCases,
    testing::Combine(
        testing::Values(BlendCase{"OpaqueAtOne_Copies", Kind::kOpaque, kBlendNormal, 1.0f,
                            Colour555(11, 21, 5), 0, {255, 255, 255}, {3, 3, 3}, {11, 21, 5}, {11, 42, 5}},
            BlendCase{"OpaqueJustBelowOne_Blends", Kind::kOpaque, kBlendNormal, 0.999f, kWhite, 0,
                {255, 255, 255}, {0, 0, 0}, {30, 30, 30}, {30, 61, 30}},
            BlendCase{"Alpha255_EndsOneStepShort", Kind::kBlended, kBlendNormal, 1.0f, kWhite, 255,
                {255, 255, 255}, {0, 0, 0}, {30, 30, 30}, {30, 61, 30}},
            BlendCase{"AdditiveWhiteOnWhite_StaysWhite", Kind::kOpaque, kBlendAdditive, 1.0f, kWhite, 0,
                {255, 255, 255}, {31, 31, 31}, {31, 31, 31}, {31, 63, 31}},
            BlendCase{"AdditiveSixteens_GiveNineTenthsOfTheSum", Kind::kOpaque, kBlendAdditive, 1.0f,
                Colour555(16, 16, 16), 0, {255, 255, 255}, {16, 16, 16}, {28, 28, 28}, {28, 57, 28}},
            BlendCase{"AdditiveTintAtHalf_AddsHalfTheTint", Kind::kTint, kBlendAdditive, 0.5f, 0, 0,
                {200, 100, 0}, {10, 10, 10}, {20, 14, 8}, {20, 29, 8}},
            BlendCase{"RedTint_DrawsSolidRunsRed", Kind::kTint, kBlendNormal, 1.0f, 0, 0, {255, 0, 0},
                {5, 5, 5}, {31, 0, 0}, {31, 0, 0}},
            BlendCase{"RedTintAlpha_BlendsRedOver", Kind::kTintAlpha, kBlendNormal, 1.0f, 0, 128, {255, 0, 0},
                {0, 0, 0}, {15, 0, 0}, {15, 0, 0}},
            BlendCase{"AlphaAtHalfOpacity_WeighsHalf", Kind::kBlended, kBlendNormal, 0.5f, kWhite, 255,
                {255, 255, 255}, {0, 0, 0}, {15, 15, 15}, {15, 31, 15}},
            BlendCase{"AdditiveAtHalf_NineTenthsRoundDown", Kind::kOpaque, kBlendAdditive, 0.5f,
                Colour555(20, 20, 20), 0, {255, 255, 255}, {10, 10, 10}, {17, 17, 17}, {17, 35, 17}},
            BlendCase{"AdditiveHalfAlpha_AddsHalfTheSource", Kind::kBlended, kBlendAdditive, 1.0f,
                Colour555(16, 16, 16), 128, {255, 255, 255}, {8, 8, 8}, {14, 14, 14}, {14, 28, 14}},
            BlendCase{"AdditiveTintAlpha_AddsTheTint", Kind::kTintAlpha, kBlendAdditive, 1.0f, 0, 255,
                {255, 128, 0}, {0, 0, 0}, {28, 14, 0}, {28, 28, 0}},
            BlendCase{"HighlightOfBlack_IsHalfwayToWhite", Kind::kOpaque, kBlendHighlight, 1.0f, 0, 0,
                {255, 255, 255}, {9, 9, 9}, {15, 15, 15}, {15, 31, 15}},
            BlendCase{"HighlightAlpha_GoesHalfwayToWhite", Kind::kBlended, kBlendHighlight, 1.0f, 0, 255,
                {255, 255, 255}, {0, 0, 0}, {15, 15, 15}, {15, 31, 15}},
            BlendCase{"HighlightTintAtHalf_MovesHalfTheWay", Kind::kTint, kBlendHighlight, 0.5f, 0, 0,
                {0, 0, 0}, {31, 31, 31}, {23, 23, 23}, {23, 46, 23}},
            BlendCase{"HighlightTintAlpha_MovesByTheAlpha", Kind::kTintAlpha, kBlendHighlight, 1.0f, 0, 128,
                {255, 255, 255}, {0, 0, 0}, {15, 15, 15}, {15, 31, 15}}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<BlendCase, bool>>& info) {
        // Test names must be unique within the suite, so the format is added to the case's name.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_565" : "_555");
    });

// A run of width pixels coloured 1, 2, 3 ... from its first column.
KlaFrame Numbered(std::uint16_t width)
{
    // The width must be from 1 to 255: the colour is written as a low byte with a zero high byte,
    // and a width of 0 would wrap the last column to 65535.
    KlaFrame f;
    f.width = width;
    f.height = 1;
    std::vector<std::uint8_t> pixels;
    for (std::uint16_t i = 1; i <= width; ++i) {
        pixels.push_back(static_cast<std::uint8_t>(i));
        pixels.push_back(0);
    }
    f.section1.push_back({0, 0, static_cast<std::uint16_t>(width - 1), pixels});
    return f;
}

TEST_P(Blitters, LeftOfTheScreen_DrawsFromTheColumnThatShows)
{
    m_screen.FillBack(kUntouched);
    const std::vector<std::uint8_t> file = writers::EncodeKlaFrames({Numbered(20)});
    // Frame column 10 falls on screen column 0 and has colour 11, hence 11 + x below.
    BlitFrame(-10, 5, FirstFrame(file), 1.0f, kBlendNormal);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(m_screen.Back(x, 5), Copied(Is565(), static_cast<std::uint16_t>(11 + x))) << x;
    EXPECT_EQ(ChangedPixels(), 10);
}

TEST_P(Blitters, PastTheRightEdge_CutsWhatDoesNotShow)
{
    m_screen.FillBack(kUntouched);
    const std::vector<std::uint8_t> file = writers::EncodeKlaFrames({Numbered(10)});
    // Columns 0 to 4 land on 795 to 799, so colours 1 to 5 show, and x - 794 gives the colour.
    BlitFrame(795, 5, FirstFrame(file), 1.0f, kBlendNormal);
    for (int x = 795; x < 800; ++x)
        EXPECT_EQ(m_screen.Back(x, 5), Copied(Is565(), static_cast<std::uint16_t>(x - 794))) << x;
    EXPECT_EQ(m_screen.Back(0, 6), kUntouched) << "nothing wraps into the next row";
    EXPECT_EQ(ChangedPixels(), 5);
}

TEST_P(Blitters, RunsOffTheScreen_AreSkipped_LaterRunsDrawn)
{
    m_screen.FillBack(kUntouched);
    KlaFrame f;
    f.width = 20;
    f.height = 10;
    f.section1.push_back({0, 0, 4, viewtest::Solid(5, 0x1111)}); // left of the screen
    f.section1.push_back({9, 12, 13, viewtest::Solid(2, 0x2222)}); // below it
    f.section1.push_back({1, 12, 13, viewtest::Solid(2, 0x3333)});
    const std::vector<std::uint8_t> file = writers::EncodeKlaFrames({f});
    // The first run lands on columns -10 to -6 and the second on row 600, one past the last. The
    // third lands on row 592, columns 2 and 3. The run below the screen comes before the visible
    // one, so a loop that stopped there would lose it.
    BlitFrame(-10, 591, FirstFrame(file), 1.0f, kBlendNormal);
    EXPECT_EQ(m_screen.Back(2, 592), Copied(Is565(), 0x3333));
    EXPECT_EQ(m_screen.Back(3, 592), Copied(Is565(), 0x3333));
    EXPECT_EQ(ChangedPixels(), 2);
}

TEST_P(Blitters, Clipped_FirstColumnAtTheRightDrawsNothing_TheBottomRowIsDrawn)
{
    m_screen.FillBack(kUntouched);
    const std::vector<std::uint8_t> file = writers::EncodeKlaFrames({viewtest::SolidFrame(4, 3, 0x1234)});
    // The two far edges differ: right, 100, is the first column outside, while bottom, 51, is the
    // last row inside.
    const ClipRect clip{10, 20, 100, 51};
    BlitFrameClipped(100, 50, clip, FirstFrame(file), 1.0f, kBlendNormal);
    EXPECT_EQ(ChangedPixels(), 0);
    // Columns 98 to 101 and rows 50 to 52 are asked for. Columns 98 and 99 on rows 50 and 51
    // remain, which makes the four pixels counted below.
    BlitFrameClipped(98, 50, clip, FirstFrame(file), 1.0f, kBlendNormal);
    EXPECT_EQ(m_screen.Back(98, 51), Copied(Is565(), 0x1234)) << "the bottom row is inside";
    EXPECT_EQ(m_screen.Back(99, 51), Copied(Is565(), 0x1234));
    EXPECT_EQ(m_screen.Back(100, 51), kUntouched);
    EXPECT_EQ(m_screen.Back(98, 52), kUntouched);
    EXPECT_EQ(ChangedPixels(), 4);
    // The left edge likewise, from the rectangle's first column.
    BlitFrameClipped(8, 30, clip, FirstFrame(file), 1.0f, kBlendNormal);
    EXPECT_EQ(m_screen.Back(9, 30), kUntouched);
    EXPECT_EQ(m_screen.Back(10, 30), Copied(Is565(), 0x1234));
}

INSTANTIATE_TEST_SUITE_P(Formats, Blitters, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "On565" : "On555"; });

} // namespace

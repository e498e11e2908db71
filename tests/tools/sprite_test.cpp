// Sprite files as the tools write them, the banner and HUD recipes, and
// the text the tools draw with.
#include "tools/lib/hud_art.h"
#include "tools/lib/kla_writer.h"
#include "tools/lib/sprite_art.h"
#include "tools/lib/text_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bytes are read least significant first. The top byte is widened to unsigned before its shift,
// because 0x80 or more shifted by 24 would not fit a signed int. Nothing checks the length, so the
// caller must know that at + 3 is inside the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Three pixels in a row, opaque red, opaque green, half blue; a second row
// with one absent and two opaque.
std::vector<std::uint8_t> SmallSprite()
{
    writers::SpriteFrameImage f = writers::BlankSpriteFrame(3, 2);
    f.colour.At(0, 0) = {255, 0, 0};
    f.colour.At(1, 0) = {0, 255, 0};
    f.colour.At(2, 0) = {0, 0, 255};
    // Alpha runs row by row, so index 3 is column 0 of row 1, the absent pixel, and index 2 is the
    // half blue one. The last two pixels stay opaque though no colour is set for them here.
    f.alpha = {1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f};
    return writers::EncodeKla({f});
}

// Walks the encoded bytes front to back with a moving offset. Eight bytes of file header come
// first, then a 28-byte frame header whose section offsets count from the frame's own start, not
// from the file's.
TEST(KlaWriter, ColourFrameWithOpaqueAndBlendedRuns)
{
    const std::vector<std::uint8_t> b = SmallSprite();
    ASSERT_GE(b.size(), 8u + 28u);
    EXPECT_EQ(U32(b, 0), 1u);
    EXPECT_EQ(U32(b, 4), 8u);
    const std::size_t f = 8;
    EXPECT_EQ(U32(b, f), 16u);
    EXPECT_EQ(U32(b, f + 4), 28u);
    EXPECT_EQ(U32(b, f + 16), 3u);
    EXPECT_EQ(U32(b, f + 20), 2u);
    EXPECT_EQ(U32(b, f + 24), 3u);
    // Section 1: row 0 columns 0..1, row 1 columns 1..2, 5-5-5 colours.
    std::size_t at = f + 28;
    // A section opens with its number of runs. A run is then three 16-bit values, row, first
    // column and last column inclusive, followed by its pixels.
    EXPECT_EQ(U32(b, at), 2u);
    EXPECT_EQ(U16(b, at + 4), 0);
    EXPECT_EQ(U16(b, at + 6), 0);
    EXPECT_EQ(U16(b, at + 8), 1);
    // Red 255 keeps its top five bits, 31, and lands at bit 10: 31 << 10 = 0x7C00. Green is 31 <<
    // 5 = 0x03E0.
    EXPECT_EQ(U16(b, at + 10), 0x7C00);
    EXPECT_EQ(U16(b, at + 12), 0x03E0);
    // Skips the 4-byte run count and the first run: 6 bytes of position and two 2-byte pixels make
    // 10.
    at += 4 + 10;
    EXPECT_EQ(U16(b, at), 1);
    EXPECT_EQ(U16(b, at + 2), 1);
    EXPECT_EQ(U16(b, at + 4), 2);
    at += 6 + 4;
    // Section 2: the half blue pixel with its alpha.
    EXPECT_EQ(U32(b, f + 8), at - f);
    // The first section took 14 + 10 bytes from offset 36, so this one starts at 60, which is 52
    // from the frame.
    EXPECT_EQ(U32(b, at), 1u);
    EXPECT_EQ(U16(b, at + 4), 0);
    EXPECT_EQ(U16(b, at + 6), 2);
    EXPECT_EQ(U16(b, at + 8), 2);
    EXPECT_EQ(U16(b, at + 10), 0x001F);
    // Truncating 0.5 * 255 = 127.5 would give 127 and fail here. In this section the alpha byte
    // follows the colour, so the run takes 6 + 2 + 1 bytes and, with the count, ends the file at
    // 13.
    EXPECT_EQ(b[at + 12], 128);
    EXPECT_EQ(b.size(), at + 13);
    std::string error;
    EXPECT_TRUE(writers::ValidateKla(b, &error)) << error;
}

// One way to spoil the bytes of SmallSprite. Offsets are tied to that sprite's layout, so changing
// its size or runs means working them out again.
struct Damage {
    const char* name;
    std::size_t at; // byte changed, or the size cut to when value < 0
    int value;
};

class DamagedKla : public testing::TestWithParam<Damage> { };

TEST_P(DamagedKla, Refused)
{
    std::vector<std::uint8_t> b = SmallSprite();
    const Damage& d = GetParam();
    // A cut and an overwrite share one field: -1 can never be a byte to store, so it marks the
    // cut. Offset 0 with -1 therefore leaves an empty file.
    if (d.value < 0)
        b.resize(d.at);
    else
        b[d.at] = static_cast<std::uint8_t>(d.value);
    std::string error;
    EXPECT_FALSE(writers::ValidateKla(b, &error));
    EXPECT_FALSE(error.empty());
}

// Changing one byte is enough because the fields hit hold small values whose upper bytes are zero.
// Offset 44 is the first run's last column, 36 + 4 for the count + 4 for row and first column; 9
// there exceeds the width of 3. Cutting at 44 ends the file just before that same field.
INSTANTIATE_TEST_SUITE_P(Kla, DamagedKla,
    testing::Values(Damage{"Empty", 0, -1}, Damage{"NoFrames", 0, 0}, Damage{"MoreFramesThanFit", 0, 200},
        Damage{"FirstFrameElsewhere", 4, 12}, Damage{"Not16Bits", 8, 8}, Damage{"UnknownType", 32, 7},
        Damage{"RunPastTheBox", 8 + 28 + 4 + 4, 9}, Damage{"CutInARun", 8 + 28 + 8, -1}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(TextRaster, RendersDejaVuAndRefusesAMissingFace)
{
    writers::TextMask mask;
    std::string error;
    ASSERT_TRUE(writers::RenderText(writers::DejaVuFont("DejaVuSans-Bold.ttf"), 32, "Hi!", &mask, &error))
        << error;
    EXPECT_GT(mask.width, 20);
    EXPECT_GE(mask.height, 32);
    // The summed coverage tells drawn glyphs from a blank mask, which could have the right width
    // and height and still pass the size checks.
    float ink = 0;
    for (float c : mask.coverage)
        ink += c;
    EXPECT_GT(ink, 50.0f);
    EXPECT_FALSE(writers::RenderText("/nonexistent/face.ttf", 32, "Hi", &mask, &error));
}

TEST(FlashRecipes, ParsedAndDrawnAsAGrowingBanner)
{
    std::vector<writers::FlashRecipe> recipes;
    std::string error;
    ASSERT_TRUE(writers::ParseFlashRecipes("# banners\nflash foulflash 214 92 28 Foul!\n", &recipes, &error));
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes[0].text, "Foul!");
    std::vector<writers::SpriteFrameImage> frames;
    ASSERT_TRUE(writers::DrawFlash(recipes[0], &frames, &error)) << error;
    ASSERT_GE(frames.size(), 2u);
    // Adds up opacity, so partly transparent edge pixels count by their share. The banner grows
    // when the last frame's sum exceeds the first's.
    auto covered = [](const writers::SpriteFrameImage& f) {
        float sum = 0;
        for (float a : f.alpha)
            sum += a;
        return sum;
    };
    EXPECT_LT(covered(frames.front()), covered(frames.back()));
    // 300 does not fit a colour byte, and the next line starts with a keyword other than flash.
    // Both must be refused by the parser, before any drawing.
    EXPECT_FALSE(writers::ParseFlashRecipes("flash x 300 0 0 Big\n", &recipes, &error));
    EXPECT_FALSE(writers::ParseFlashRecipes("banner x 1 2 3 Words\n", &recipes, &error));
}

// The pixels of a frame placed at (x, y): their bounding box on the screen
// (left, top, right, bottom inclusive); right < left for none.
struct Box {
    // The extremes are chosen so that the first visible pixel replaces them through min and max.
    // With no visible pixel they remain, and right < left marks the box as empty.
    int l = 100000, t = 100000, r = -1, b = -1;
};
// Any alpha above zero counts, so even the faintest edge pixel widens the box. The position is
// added to each pixel, giving screen coordinates that may be negative.
Box PixelBox(const writers::SpriteFrameImage& f, int x, int y)
{
    Box box;
    for (int row = 0; row < f.colour.Height(); ++row)
        for (int col = 0; col < f.colour.Width(); ++col)
            if (f.alpha[static_cast<std::size_t>(row) * f.colour.Width() + col] > 0.0f) {
                box.l = std::min(box.l, x + col);
                box.t = std::min(box.t, y + row);
                box.r = std::max(box.r, x + col);
                box.b = std::max(box.b, y + row);
            }
    return box;
}

TEST(HudRecipes, ParsedWithTheirLabelsAndRefusedWhenMalformed)
{
    std::vector<writers::HudRecipe> recipes;
    std::string error;
    // Labels are split at the bar and lose the spaces around it. In the button line the last four
    // numbers are the box, so box[2] is its right edge, 65.
    ASSERT_TRUE(writers::ParseHudRecipes("# controls\ncontrol help help 1 2 3 Help | Pass\n"
                                         "button mainbutton 4 5 6 80 80 10 10 65 63 Menu\n",
        &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 2u);
    EXPECT_EQ(recipes[0].labels, (std::vector<std::string>{"Help", "Pass"}));
    EXPECT_EQ(recipes[1].kind, "button");
    EXPECT_EQ(recipes[1].box[2], 65);
    // The right edge of 90 lies outside the 80-wide button, and 5 lies left of the left edge 10.
    // The other two lines name an unknown kind of control and an unknown keyword.
    for (const char* bad : {"control wheel x 1 2 3\n", "button b 1 2 3 80 80 10 10 90 63 Too wide\n",
             "button b 1 2 3 80 80 10 10 5 63 Backwards\n", "knob x 1 2 3\n"}) {
        recipes.clear();
        EXPECT_FALSE(writers::ParseHudRecipes(bad, &recipes, &error)) << bad;
    }
}

// Each control's frames, where the game draws them, lie inside what its hit
// tests answer, and on the screen.
TEST(HudRecipes, ControlsDrawTheirFramesWhereTheirHitTestsAre)
{
    struct Case {
        const char* kind;
        int x, y; // where the game draws it
        std::size_t frames;
        std::size_t frame;
        Box inside;
    };
    const Case cases[] = {
        {"qball", 615, 0, 5, 0, {735, 0, 799, 65}}, // closed
        {"qball", 615, 0, 5, 4, {680, 0, 799, 125}}, // open
        {"camera", 0, 0, 9, 0, {742, 495, 799, 525}}, // top button
        {"camera", 0, 0, 9, 4, {742, 528, 799, 559}}, // middle
        {"camera", 0, 0, 9, 8, {742, 562, 799, 599}}, // bottom
        {"cues", 0, 0, 13, 0, {0, 530, 95, 599}}, // closed
        {"cues", 0, 0, 13, 4, {0, 505, 200, 599}}, // open
        {"help", 0, 0, 42, 0, {0, 435, 54, 488}}, // closed
        {"help", 0, 0, 42, 17, {-30, 120, 180, 523}}, // the open menu
        {"stick", -1, -25, 5, 0, {760, 145, 799, 390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " frame " + std::to_string(c.frame));
        // The recipe is filled in by hand instead of parsed, so a failure here points at the
        // drawing alone.
        writers::HudRecipe r;
        r.kind = c.kind;
        r.name = c.kind;
        r.colour = {60, 90, 120};
        r.labels = {"A", "B", "C", "D", "E", "F", "G", "H"};
        std::vector<writers::SpriteFrameImage> frames;
        std::string error;
        ASSERT_TRUE(writers::DrawHudSprite(r, &frames, &error)) << error;
        // This must hold before frames[c.frame] is used, since a shorter list would make that
        // index run off its end.
        ASSERT_EQ(frames.size(), c.frames);
        const Box box = PixelBox(frames[c.frame], c.x, c.y);
        // An empty box has its left and top at 100000 and its right and bottom at -1, which would
        // satisfy all four limits below. Without this check a blank frame would pass.
        ASSERT_GE(box.r, box.l);
        EXPECT_GE(box.l, c.inside.l);
        EXPECT_GE(box.t, c.inside.t);
        EXPECT_LE(box.r, c.inside.r);
        EXPECT_LE(box.b, c.inside.b);
        // The frame's box ends on the screen.
        EXPECT_LT(c.x + frames[c.frame].colour.Width(), 800);
        // Width and height are exclusive ends and the comparison is strict: y + height = 600 would
        // still fit on the screen but fails. With the stick at y = -25 the height may reach 624.
        EXPECT_LT(c.y + frames[c.frame].colour.Height(), 600);
    }
}

} // namespace

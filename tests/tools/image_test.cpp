/*
 * Checks the picture writers and the 2D drawing functions against values worked out independently.
 * Encoded BMP and PNG bytes are taken apart by small readers here, so an encoder is not judged by
 * its own code; ParsePng yields the chunks and InflateStored unpacks the pixel data from them. The
 * drawing tests compare shapes, noise, gradients and blur with distances, areas and averages that
 * can be worked out by hand, plus a few fixed values that pin the noise.
 */
#include "tools/lib/draw2d.h"
#include "tools/lib/image.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using writers::Image;
using writers::Rgb;
using writers::Vec2f;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would
    // overflow when shifted by 24.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
        | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// PNG lengths and checksums are stored highest byte first, unlike BMP's fields.
std::uint32_t Be32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16
        | static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

// TempDir::Read gives a string, while the encoders give bytes; this lets the two be compared.
Bytes FromText(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A picture whose every pixel differs, so swapped channels, rows or
// columns show.
Image Pattern(int w, int h)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.At(x, y) = Rgb{static_cast<float>(x % 256), static_cast<float>(y % 256),
                static_cast<float>((x * 7 + y * 13) % 256)};
    return image;
}

// The PNG scan lines we expect: filter byte 0, then RGB.
Bytes ExpectedScanLines(const Image& image)
{
    Bytes out;
    for (int y = 0; y < image.Height(); ++y) {
        out.push_back(0);
        for (int x = 0; x < image.Width(); ++x) {
            out.push_back(writers::ToByte(image.At(x, y).r));
            out.push_back(writers::ToByte(image.At(x, y).g));
            out.push_back(writers::ToByte(image.At(x, y).b));
        }
    }
    return out;
}

TEST(BmpWriter, OddWidth_HeadersAndPaddedRowsBottomUpBgr)
{
    // Width 3 forces padding: 9 bytes of colour are filled up to 12.
    Image image(3, 2);
    // Top row.
    image.At(0, 0) = {10, 20, 30};
    image.At(1, 0) = {40, 50, 60};
    image.At(2, 0) = {70, 80, 90};
    // Bottom row, with channels to clamp and round.
    image.At(0, 1) = {-3, 127.5f, 300};
    image.At(1, 1) = {1, 2, 3};
    // Becomes 254, 0, 255.
    image.At(2, 1) = {254.4f, 0.49f, 255};

    const Bytes b = writers::EncodeBmp24(image);
    const std::uint32_t rowBytes = 12; // 9 bytes padded to 4
    // 54 is the 14-byte file header plus the 40-byte info header.
    ASSERT_EQ(b.size(), 54u + rowBytes * 2);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), b.size());
    EXPECT_EQ(Le32(b, 6), 0u);
    // Where the pixels start, right after both headers.
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 3u);
    // A positive height means that the rows are stored bottom-up.
    EXPECT_EQ(Le32(b, 22), 2u);
    EXPECT_EQ(Le16(b, 26), 1);
    EXPECT_EQ(Le16(b, 28), 24);
    // No compression.
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), rowBytes * 2);
    // Pixels per metre, about 72 to the inch (72 / 0.0254 = 2834.6).
    EXPECT_EQ(Le32(b, 38), 2835u);
    EXPECT_EQ(Le32(b, 42), 2835u);
    EXPECT_EQ(Le32(b, 46), 0u);
    EXPECT_EQ(Le32(b, 50), 0u);

    const Bytes pixels(b.begin() + 54, b.end());
    const Bytes expected = {
        // The bottom row comes first, blue green red.
        255,
        128,
        0,
        3,
        2,
        1,
        255,
        0,
        254,
        0,
        0,
        0,
        30,
        20,
        10,
        60,
        50,
        40,
        90,
        80,
        70,
        0,
        0,
        0,
    };
    EXPECT_EQ(pixels, expected);
    // A row of whole words takes no padding.
    EXPECT_EQ(writers::EncodeBmp24(Image(4, 1)).size(), 54u + 12u);
}

TEST(BmpWriter, WriteFile_SameBytesAsEncoder_EmptyImageFails)
{
    testsupport::TempDir dir;
    const Image image = Pattern(5, 4);
    ASSERT_TRUE(writers::WriteBmp24(dir.File("a.bmp"), image));
    // Read back in binary, so any newline translation by the writer would show.
    EXPECT_EQ(FromText(dir.Read("a.bmp")), writers::EncodeBmp24(image));

    // An image without pixels encodes to nothing, and the file writers report that as a failure.
    EXPECT_TRUE(writers::EncodeBmp24(Image{}).empty());
    EXPECT_FALSE(writers::WriteBmp24(dir.File("empty.bmp"), Image{}));
    EXPECT_FALSE(writers::WritePng(dir.File("empty.png"), Image{}));
    // The writer does not create missing folders.
    EXPECT_FALSE(writers::WriteBmp24(dir.File("no/such/folder/a.bmp"), image));
}

TEST(BmpWriter, ToByte_RoundsToNearestAndClamps)
{
    // The halves tell the rounding apart: 0.5 gives 1, where rounding to even would give 0. NaN
    // needs an answer of its own, because converting it to an integer is undefined.
    const struct {
        float in;
        int out;
    } cases[] = {
        {-1000.0f, 0},
        {-0.4f, 0},
        {0.0f, 0},
        {0.49f, 0},
        {0.5f, 1},
        {1.5f, 2},
        {127.4f, 127},
        {127.6f, 128},
        {254.49f, 254},
        {254.5f, 255},
        {255.0f, 255},
        {1e9f, 255},
        {std::numeric_limits<float>::infinity(), 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writers::ToByte(c.in), c.out) << c.in;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a PNG into chunks, checking the signature and every CRC.
std::vector<Chunk> ParsePng(const Bytes& png)
{
    std::vector<Chunk> chunks;
    const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(png.size() >= 8 && Bytes(png.begin(), png.begin() + 8) == signature);
    std::size_t at = 8;
    // A chunk takes at least 12 bytes: length, type and checksum of 4 each, with the data between
    // type and checksum.
    while (at + 12 <= png.size()) {
        const std::uint32_t len = Be32(png, at);
        // Checked before the data is copied, since a wrong length would carry the iterators past
        // the end.
        if (at + 12 + len > png.size()) {
            ADD_FAILURE() << "chunk runs past the end";
            break;
        }
        Chunk c;
        c.type.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
            png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        c.data.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
        // The checksum covers the type and the data but not the length, hence the start at + 4 and
        // the size len + 4.
        EXPECT_EQ(Be32(png, at + 8 + len), writers::Crc32(png.data() + at + 4, len + 4)) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + len;
    }
    // Bytes left over after the last chunk fail here.
    EXPECT_EQ(at, png.size());
    return chunks;
}

// Reads back a zlib stream made of stored blocks; counts the blocks.
Bytes InflateStored(const Bytes& z, int& blocks)
{
    Bytes out;
    blocks = 0;
    EXPECT_GE(z.size(), 2u + 5u + 4u);
    // The expectation above records a failure but does not stop, so this return keeps the reads
    // below in range. 11 is the stream header of 2, a block header of 5 and a checksum of 4.
    if (z.size() < 11)
        return out;
    EXPECT_EQ(z[0] & 0x0F, 8); // deflate
    // The two header bytes read as one number must divide by 31: 0x7801 is 30721, or 31 * 991.
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
    EXPECT_EQ(z[1] & 0x20, 0); // no preset dictionary
    std::size_t at = 2;
    bool final = false;
    while (!final && at + 5 <= z.size()) {
        // Bit 0 marks the last block and the next two bits its kind, 0 for stored. The rest of the
        // byte is padding, so the length starts at the following byte.
        final = (z[at] & 1) != 0;
        EXPECT_EQ((z[at] >> 1) & 3, 0) << "not a stored block";
        const std::uint16_t len = Le16(z, at + 1);
        const std::uint16_t nlen = Le16(z, at + 3);
        // The length is stored a second time with its bits flipped. The cast is needed because ~
        // works on an int and would set the upper bits too.
        EXPECT_EQ(static_cast<std::uint16_t>(~nlen), len);
        at += 5;
        if (at + len > z.size()) {
            ADD_FAILURE() << "block runs past the end";
            return out;
        }
        out.insert(out.end(), z.begin() + static_cast<std::ptrdiff_t>(at),
            z.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
        ++blocks;
    }
    EXPECT_TRUE(final);
    // Exactly the four checksum bytes may remain.
    EXPECT_EQ(at + 4, z.size());
    if (at + 4 <= z.size()) {
        // Adler-32 is taken over the unpacked bytes, not over the block headers.
        EXPECT_EQ(Be32(z, at), writers::Adler32(out.data(), out.size()));
    }
    return out;
}

TEST(PngWriter, Checksums_MatchKnownValues)
{
    const Bytes digits = FromText("123456789");
    // The usual check value of CRC-32 for these nine digits.
    EXPECT_EQ(writers::Crc32(digits.data(), digits.size()), 0xCBF43926u);
    const Bytes wiki = FromText("Wikipedia");
    EXPECT_EQ(writers::Adler32(wiki.data(), wiki.size()), 0x11E60398u);
    // Adler's sums must wrap at 65521 over long runs.
    const Bytes ff(100000, 0xFF);
    // Worked out the slow way, reduced at every byte, so a sum that overflows or is reduced too
    // late in the writer differs from it.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : ff) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(writers::Adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(PngWriter, SmallImage_HeaderChunksAndScanLines)
{
    Image image = Pattern(3, 2);
    // Is written as 0, 255, 100, so clamping and rounding apply to PNG as they do to BMP.
    image.At(1, 1) = {-5, 300, 99.5f};
    const std::vector<Chunk> chunks = ParsePng(writers::EncodePng(image));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());

    const Bytes& ihdr = chunks[0].data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(Be32(ihdr, 0), 3u);
    EXPECT_EQ(Be32(ihdr, 4), 2u);
    EXPECT_EQ(ihdr[8], 8); // bit depth
    EXPECT_EQ(ihdr[9], 2); // RGB
    // Compression, filter method and interlacing, in that order; 0 for the last means plain rows
    // from top to bottom.
    EXPECT_EQ(ihdr[10], 0);
    EXPECT_EQ(ihdr[11], 0);
    EXPECT_EQ(ihdr[12], 0);

    int blocks = 0;
    const Bytes rows = InflateStored(chunks[1].data, blocks);
    EXPECT_EQ(blocks, 1);
    // Each row starts with filter byte 0. The second then holds 0, 1, 13, the changed pixel 0,
    // 255, 100, and 2, 1, 27.
    const Bytes expected = {0, 0, 0, 0, 1, 0, 7, 2, 0, 14, //
        0, 0, 1, 13, 0, 255, 100, 2, 1, 27};
    EXPECT_EQ(rows, expected);
}

TEST(PngWriter, LargeImage_SplitsIntoFullStoredBlocks)
{
    const Image image = Pattern(200, 200);
    const std::vector<Chunk> chunks = ParsePng(writers::EncodePng(image));
    ASSERT_EQ(chunks.size(), 3u);
    ASSERT_EQ(chunks[1].type, "IDAT");
    int blocks = 0;
    const Bytes rows = InflateStored(chunks[1].data, blocks);
    // 200 × 601 bytes = 120200: one full block of 65535 and the rest.
    EXPECT_EQ(blocks, 2);
    // The first block's length sits at byte 3, after the two header bytes and the block's flag
    // byte. The second block holds 120200 - 65535 = 54665 bytes.
    EXPECT_EQ(Le16(chunks[1].data, 3), 65535);
    EXPECT_EQ(rows, ExpectedScanLines(image));
}

TEST(Draw2d, ImageSample_BilinearBetweenCentresClampedOutside)
{
    Image image(2, 1);
    image.At(0, 0) = {0, 100, 200};
    image.At(1, 0) = {100, 0, 200};
    // Pixel centres lie at half coordinates, so (0.5, 0.5) is exactly the first pixel, with
    // nothing mixed in.
    const Rgb centre = image.Sample(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(centre.r, 0);
    EXPECT_FLOAT_EQ(centre.g, 100);
    // A quarter of the way from the centre at 0.5 to the one at 1.5: red 0 to 100 gives 25, green
    // 100 to 0 gives 75.
    const Rgb quarter = image.Sample(0.75f, 0.5f);
    EXPECT_FLOAT_EQ(quarter.r, 25);
    EXPECT_FLOAT_EQ(quarter.g, 75);
    EXPECT_FLOAT_EQ(image.Sample(-10, -10).r, 0);
    // Beyond the edge the nearest edge pixel is used.
    EXPECT_FLOAT_EQ(image.Sample(50, 3).r, 100);
    EXPECT_FLOAT_EQ(image.Sample(1.5f, 0.5f).g, 0);
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2f> polygon;
    Vec2f p;
    // Negative inside the polygon, zero on its edge, positive outside.
    float distance;
};

class Draw2dPolygon : public testing::TestWithParam<PolygonCase> { };

TEST_P(Draw2dPolygon, SignedDistance_ExactEitherWinding)
{
    const PolygonCase& c = GetParam();
    EXPECT_NEAR(writers::SdPolygon(c.p, c.polygon), c.distance, 1e-5f);
    // The same corners the other way round; a sign taken from the winding would flip here.
    const std::vector<Vec2f> reversed(c.polygon.rbegin(), c.polygon.rend());
    EXPECT_NEAR(writers::SdPolygon(c.p, reversed), c.distance, 1e-5f);
}

const std::vector<Vec2f> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// A U: two arms of width 3 around a notch from x 3 to 6, open at the top
// (y 3 to 9).
const std::vector<Vec2f> kU = {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}};

// The corner case is a 3-4-5 triangle: (13, 14) lies 3 and 4 from (10, 10). Above the notch the
// nearest point is an arm's corner, 1.5 across and 1 down, so the square root of 3.25. The last
// case lies level with the notch's floor, where a sideways crossing count meets vertices and could
// count them twice.
INSTANTIATE_TEST_SUITE_P(Draw2d, Draw2dPolygon,
    testing::Values(PolygonCase{"SquareCentre_Inside", kSquare, {5, 5}, -5},
        PolygonCase{"SquareNearEdge_Inside", kSquare, {5, 1}, -1},
        PolygonCase{"SquareBelow_Outside", kSquare, {5, -3}, 3},
        PolygonCase{"SquareBeyondCorner_ToCorner", kSquare, {13, 14}, 5},
        PolygonCase{"SquareOnEdge_Zero", kSquare, {10, 4}, 0},
        PolygonCase{"UInNotch_Outside", kU, {4.5f, 6}, 1.5f},
        PolygonCase{"UAboveNotch_Outside", kU, {4.5f, 10}, std::sqrt(3.25f)},
        PolygonCase{"UInArm_Inside", kU, {1.5f, 6}, -1.5f}, PolygonCase{"UInBase_Inside", kU, {4.5f, 1}, -1},
        PolygonCase{"UAtVertexHeight_Inside", kU, {7.5f, 3}, -1.5f}),
    [](const testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

TEST(Draw2d, Coverage_HalfAtEdgeLinearOverOnePixel)
{
    EXPECT_FLOAT_EQ(writers::Coverage(0), 0.5f);
    EXPECT_FLOAT_EQ(writers::Coverage(-0.5f), 1);
    EXPECT_FLOAT_EQ(writers::Coverage(0.5f), 0);
    // Coverage falls as 0.5 minus the distance, held to 0 and 1: at 0.25 outside, a quarter
    // remains.
    EXPECT_FLOAT_EQ(writers::Coverage(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(writers::Coverage(-20), 1);
    EXPECT_FLOAT_EQ(writers::Coverage(20), 0);
}

float SumRed(const Image& image)
{
    // Summed as a double, so rounding over thousands of pixels stays far below the tolerances.
    double sum = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            sum += image.At(x, y).r;
    return static_cast<float>(sum);
}

TEST(Draw2d, FillCircle_CoversItsAreaAndBlendsByOpacity)
{
    const float r = 20.3f;
    const float area = 3.14159265f * r * r;
    Image image(64, 64);
    writers::FillCircle(image, {32.2f, 31.7f}, r, {1, 1, 1});
    // Painted with 1 on black, the red sum is the covered area: about 1294.6, give or take 2.6.
    EXPECT_NEAR(SumRed(image), area, area * 0.002f);
    EXPECT_FLOAT_EQ(image.At(32, 32).r, 1);
    EXPECT_FLOAT_EQ(image.At(0, 0).r, 0);

    Image half(64, 64);
    writers::FillCircle(half, {32.2f, 31.7f}, r, {1, 1, 1}, 0.5f);
    EXPECT_NEAR(SumRed(half), area * 0.5f, area * 0.001f);

    // Hanging off the corner: clipped, the covered corner full.
    Image corner(16, 16);
    // The centre of pixel (0, 0) is about 3.5 from the circle's centre, well within radius 8,
    // though that centre lies off the picture.
    writers::FillCircle(corner, {-2, -2}, 8, {1, 1, 1});
    EXPECT_FLOAT_EQ(corner.At(0, 0).r, 1);
    EXPECT_FLOAT_EQ(corner.At(15, 15).r, 0);
}

TEST(Draw2d, PixelAlignedShapes_CoverWholePixelsOnly)
{
    // Edges on pixel boundaries: pixels 2..11 full, their neighbours empty,
    // whatever the shape is painted with.
    Image polygon(14, 14);
    writers::FillPolygon(polygon, {{2, 2}, {12, 2}, {12, 12}, {2, 12}}, {1, 1, 1});
    Image box(14, 14);
    // Centre 7 and half size 5 span 2 to 12, the same square as the polygon.
    writers::FillBox(box, {7, 7}, {5, 5}, 0, {1, 1, 1});
    Image stroke(14, 14);
    writers::StrokeSegment(stroke, {2, 7}, {12, 7}, 10, {1, 1, 1});
    for (const Image* image : {&polygon, &box}) {
        // Ten by ten full pixels; any partly covered neighbour would raise the sum.
        EXPECT_FLOAT_EQ(SumRed(*image), 100);
        EXPECT_FLOAT_EQ(image->At(2, 2).r, 1);
        EXPECT_FLOAT_EQ(image->At(11, 11).r, 1);
        EXPECT_FLOAT_EQ(image->At(1, 5).r, 0);
        EXPECT_FLOAT_EQ(image->At(12, 5).r, 0);
    }
    // The stroke's round caps reach past the ends but its sides are exact.
    EXPECT_FLOAT_EQ(stroke.At(7, 2).r, 1);
    EXPECT_FLOAT_EQ(stroke.At(7, 1).r, 0);
    // The cap of radius 5 about (2, 7) reaches x -3, so column 0 is covered. The caps add area,
    // which is why the stroke is left out of the loop above.
    EXPECT_FLOAT_EQ(stroke.At(0, 7).r, 1);
}

TEST(Draw2d, FillPolygon_SameAsPaintingItsSignedDistance)
{
    // A concave star, partly off the picture, with vertices between pixel
    // centres and on them, in both windings; and the U.
    std::vector<Vec2f> star;
    for (int i = 0; i < 14; ++i) {
        // 0.448799 is a fourteenth of a full turn; the radius alternates between points at 30.25
        // and notches at 9.5.
        const float a = static_cast<float>(i) * 0.448799f;
        const float r = (i % 2) ? 9.5f : 30.25f;
        star.push_back({34.5f + r * std::cos(a), 30.0f + r * std::sin(a)});
    }
    std::vector<Vec2f> u;
    for (const Vec2f& v : kU)
        u.push_back({v.x * 3.3f + 4.1f, v.y * 2.7f + 20.5f});
    for (const std::vector<Vec2f>& shape : {star, std::vector<Vec2f>(star.rbegin(), star.rend()), u}) {
        Image fast(60, 52, {10, 20, 30});
        Image slow = fast;
        writers::FillPolygon(fast, shape, {200, 100, 50}, 0.8f);
        // The reference picture evaluates the distance at the pixels directly, with bounds wide
        // enough to take in the whole picture.
        writers::FillSigned(
            slow, {-100, -100}, {200, 200}, [&](Vec2f p) { return writers::SdPolygon(p, shape); },
            {200, 100, 50}, 0.8f);
        int differing = 0;
        // Compared exactly, with no tolerance: FillPolygon may be quicker but must not change a
        // pixel.
        for (int y = 0; y < fast.Height(); ++y)
            for (int x = 0; x < fast.Width(); ++x)
                differing += fast.At(x, y).r != slow.At(x, y).r;
        EXPECT_EQ(differing, 0);
        // Two pictures left unpainted would also be equal, so the shape must have added clearly to
        // the red.
        EXPECT_GT(SumRed(fast), SumRed(Image(60, 52, {10, 20, 30})) + 1000);
    }
}

TEST(Draw2d, RoundedBox_CornersCutByRadius)
{
    const Vec2f c{0, 0};
    // At the centre the nearest side is 2 away, the smaller half size, and inside counts as
    // negative.
    EXPECT_NEAR(writers::SdBox({0, 0}, c, {4, 2}, 1), -2, 1e-6f);
    EXPECT_NEAR(writers::SdBox({6, 0}, c, {4, 2}, 1), 2, 1e-6f);
    // Towards the corner the distance is to the arc of radius 1 about (3, 1).
    EXPECT_NEAR(writers::SdBox({5, 3}, c, {4, 2}, 1), std::sqrt(8.0f) - 1, 1e-5f);
    // Without rounding the nearest point is the corner (4, 2), one away in both directions.
    EXPECT_NEAR(writers::SdBox({5, 3}, c, {4, 2}, 0), std::sqrt(2.0f), 1e-5f);
}

TEST(Draw2d, Fbm_InRangeDeterministicGolden)
{
    // Started at the opposite ends of the range, so the first value replaces both.
    float lo = 1, hi = 0;
    for (int octaves = 1; octaves <= 6; ++octaves) {
        for (int i = 0; i < 400; ++i) {
            // Spreads i over a 20 x 20 grid, with x from -3 to about 4 and y from -5 to about 5,
            // so negative coordinates are covered too.
            const float x = static_cast<float>(i % 20) * 0.37f - 3.0f;
            const float y = static_cast<float>(i / 20) * 0.53f - 5.0f;
            const float v = writers::Fbm(x, y, octaves, 7);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            ASSERT_EQ(v, writers::Fbm(x, y, octaves, 7));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Not flat.
    EXPECT_GT(hi - lo, 0.4f);
    // The same point with another seed must give another value.
    EXPECT_NE(writers::Fbm(1.3f, 2.7f, 4, 1), writers::Fbm(1.3f, 2.7f, 4, 2));
    // Caught here if a platform or compiler draws different noise.
    EXPECT_FLOAT_EQ(writers::Fbm(12.34f, -5.67f, 5, 0xC1AC), 0.539864242f);
    // Pins the integer hash as well, with a negative coordinate among its inputs.
    EXPECT_EQ(writers::Hash2(3, -4, 5), 1435097642u);
}

TEST(Draw2d, GradientAt_EndsAndMidpoints)
{
    // Two stops at 0.5 make a hard edge: just below it the colour is still close to 200, 100, 0,
    // and at 0.5 itself the later stop counts.
    const std::vector<writers::GradientStop> stops
        = {{0.0f, {0, 0, 0}}, {0.5f, {200, 100, 0}}, {0.5f, {0, 0, 255}}, {1.0f, {255, 255, 255}}};
    const struct {
        float t;
        Rgb want;
    } cases[] = {
        {-1, {0, 0, 0}},
        {0, {0, 0, 0}},
        {0.25f, {100, 50, 0}},
        {0.49999f, {199.996f, 99.998f, 0}},
        {0.5f, {0, 0, 255}},
        {0.75f, {127.5f, 127.5f, 255}},
        {1, {255, 255, 255}},
        {2, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        const Rgb got = writers::GradientAt(stops, c.t);
        EXPECT_NEAR(got.r, c.want.r, 1e-2f) << c.t;
        EXPECT_NEAR(got.g, c.want.g, 1e-2f) << c.t;
        EXPECT_NEAR(got.b, c.want.b, 1e-2f) << c.t;
    }
    // No stops at all gives 0 and must not read from the empty list.
    EXPECT_FLOAT_EQ(writers::GradientAt({}, 0.5f).r, 0);
}

TEST(Draw2d, BlurImage_KeepsFlatAndSpreadsDotSymmetrically)
{
    Image image(41, 41, {10, 10, 10});
    // 1000 above the flat 10, in red only, so green and blue show whether a flat channel stays
    // flat.
    image.At(20, 20) = {1010, 10, 10};
    writers::BlurImage(image, 3);
    // The dot's energy stays, spread evenly about it.
    EXPECT_NEAR(SumRed(image) - 41 * 41 * 10, 1000, 0.05f);
    // Equal left and right here, and equal across and down in the next check, so both directions
    // blur alike.
    EXPECT_NEAR(image.At(17, 20).r, image.At(23, 20).r, 1e-4f);
    EXPECT_NEAR(image.At(20, 17).r, image.At(17, 20).r, 1e-4f);
    EXPECT_GT(image.At(20, 20).r, image.At(21, 20).r);
    EXPECT_GT(image.At(21, 20).r, image.At(22, 20).r);
    // Three passes of radius 3 reach 9 pixels and no further.
    EXPECT_GT(image.At(29, 20).r, 10.0f);
    EXPECT_FLOAT_EQ(image.At(30, 20).r, 10.0f);
    // Flat channels, edges included, stay flat.
    EXPECT_NEAR(image.At(0, 0).g, 10, 1e-4f);
    EXPECT_NEAR(image.At(40, 40).b, 10, 1e-4f);
}

TEST(Draw2d, Shade_AveragesSubsampleCentres)
{
    Image image(4, 2);
    // An edge through the middle of pixel 2 (its subsamples at x 2.25 and
    // 2.75 fall one each side) and, in green, the mean of y: the centre.
    writers::Shade(image, 2, [](float x, float y) { return x < 2.5f ? Rgb{200, y, 0} : Rgb{0, y, 80}; });
    EXPECT_FLOAT_EQ(image.At(1, 0).r, 200);
    // Half the samples are red 200 and half blue 80, so the pixel holds 100 and 40.
    EXPECT_FLOAT_EQ(image.At(2, 0).r, 100);
    EXPECT_FLOAT_EQ(image.At(2, 0).b, 40);
    EXPECT_FLOAT_EQ(image.At(3, 0).b, 80);
    // The samples of row 1 lie at y 1.25 and 1.75, whose mean is 1.5.
    EXPECT_FLOAT_EQ(image.At(0, 1).g, 1.5f);

    Image three(1, 1);
    // Three samples a side lie at 1/6, 1/2 and 5/6. Only the first column is below 0.34, so three
    // of nine give 90 and the mean is 30.
    writers::Shade(three, 3, [](float x, float y) { return Rgb{x, y, x < 0.34f ? 90.0f : 0.0f}; });
    EXPECT_FLOAT_EQ(three.At(0, 0).r, 0.5f);
    EXPECT_FLOAT_EQ(three.At(0, 0).b, 30);
}

} // namespace

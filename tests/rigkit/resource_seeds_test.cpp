// The seeds of the bitmap, .bmp, font and animation fuzz targets, written by
// the writers: CLACKTON_WRITE_RESOURCE_SEEDS=<corpus folder> writes each
// target's seeds into <folder>/<target>/.
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/rka_writer.h"
#include "tools/lib/rkf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, not an error, which is what the last
    // check of the seed test relies on.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Save(const fs::path& path, const std::string& bytes)
{
    // The stream creates or empties the file but makes no folder, so the target's folder must
    // exist before the call.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE needs a function returning void, and it leaves Save alone: the calling test is
    // marked failed but goes on with its next seed.
    ASSERT_TRUE(out.good()) << path;
}

// Fills the pixels with a run of bytes seven apart that wraps at 256: byte 36 is 252 and byte 37
// is 3. Neighbouring bytes therefore differ, and the same call gives the same picture on every
// run.
writers::BitmapPicture Picture(int width, int height, int bytesPerPixel)
{
    writers::BitmapPicture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < width * height * bytesPerPixel; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    return p;
}

TEST(ResourceFuzzSeeds, Write)
{
    const char* folder = std::getenv("CLACKTON_WRITE_RESOURCE_SEEDS");
    // The skip returns from the test at once, so an ordinary run writes nothing and root is never
    // built from a null pointer.
    if (folder == nullptr)
        GTEST_SKIP() << "set CLACKTON_WRITE_RESOURCE_SEEDS to write the seeds";
    const fs::path root(folder);
    for (const char* target : {"fuzz_bitmap", "fuzz_bmp", "fuzz_rkf", "fuzz_rka"})
        fs::create_directories(root / target);

    writers::BitmapFile eight;
    eight.bytesPerPixel = 1;
    eight.bitmaps = {Picture(5, 2, 1), Picture(3, 3, 1), Picture(1, 1, 1)};
    eight.palette.assign(256, {10, 200, 30});
    eight.map.assign(256, 3);
    ASSERT_TRUE(writers::WriteBitmapFile((root / "fuzz_bitmap/eight_pal_map.rkb").string(), eight));
    writers::BitmapFile sixteen;
    // Each of these pictures has two bytes per pixel, so 4 by 3 gives 24 bytes. The same object is
    // written twice, first with unpadded rows and then with padded rows and method 0, so the
    // pixels are equal in both files.
    sixteen.bitmaps = {Picture(4, 3, 2), Picture(7, 1, 2)};
    sixteen.unpaddedRows = true;
    ASSERT_TRUE(writers::WriteBitmapFile((root / "fuzz_bitmap/sixteen_unpadded.rkb").string(), sixteen));
    sixteen.unpaddedRows = false;
    sixteen.method = 0;
    ASSERT_TRUE(writers::WriteBitmapFile((root / "fuzz_bitmap/sixteen_stored.rkb").string(), sixteen));

    writers::Image image(3, 2, {40, 90, 200});
    const std::vector<std::uint8_t> bmp24 = writers::EncodeBmp24(image);
    Save(root / "fuzz_bmp/rgb24.bmp", std::string(bmp24.begin(), bmp24.end()));
    // One index per pixel, 5 * 3 = 15, all choosing the second of the three colours.
    const std::vector<std::uint8_t> bmp8
        = writers::EncodeBmp8(5, 3, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}, std::vector<std::uint8_t>(15, 1));
    Save(root / "fuzz_bmp/indexed8.bmp", std::string(bmp8.begin(), bmp8.end()));

    writers::RkfFont font;
    font.name = "seed";
    // Adds a glyph and its pixels together. The offset is taken before the data grows, so the
    // glyphs lie end to end: 'A' gets offset 0 and 12 bytes, 'b' gets offset 12 and 10 bytes, 22
    // in all. Swapping the two steps would point each glyph behind its own pixels.
    auto glyph = [&](unsigned char c, int w, int h) {
        RKGlyph& g = font.glyphs[c];
        g.offset = static_cast<std::uint32_t>(font.data.size());
        g.width = static_cast<std::uint16_t>(w);
        g.height = static_cast<std::uint16_t>(h);
        g.advance = static_cast<std::uint16_t>(w + 1);
        g.cellHeight = 6;
        font.data.insert(font.data.end(), static_cast<std::size_t>(w * h), 128);
    };
    glyph('A', 3, 4);
    glyph('b', 2, 5);
    ASSERT_TRUE(writers::WriteRkf((root / "fuzz_rkf/coverage1002.rkf").string(), font));
    // A copy, so the changes below leave font with its two glyphs and 22 bytes for the version
    // 1000 seed.
    writers::RkfFont oneBit = font;
    oneBit.flags = kRKFontSmoothOnLoad;
    oneBit.glyphs['A'] = {0, 0, 0, 20, 9, 24, 24};
    oneBit.glyphs['b'] = {0, 0, 0, 0, 0, 0, 0};
    oneBit.data.assign(9 * 4, 0xA5);
    ASSERT_TRUE(writers::WriteRkf((root / "fuzz_rkf/onebit_smooth.rkf").string(), oneBit));
    font.version = 1000;
    ASSERT_TRUE(writers::WriteRkf((root / "fuzz_rkf/v1000.rkf").string(), font));

    writers::RkaFile anim;
    anim.width = 50;
    anim.height = 40;
    writers::RkaFrame a{1, 2, 20, 10, writers::RkaBitmap(1, 0, 0, 0, 1)};
    writers::Append(a.commands, writers::RkaRect(0, 0, 5, 5, 3, 4, true));
    writers::Append(a.commands, writers::RkaSound(3001));
    writers::RkaFrame b{0, 0, 50, 40, writers::RkaLine(0, 0, 9, 9, 2)};
    writers::Append(b.commands, writers::RkaSoundEx(3002, 1, 2));
    writers::Append(b.commands, writers::RkaStopSound(3002));
    anim.frames = {a, b};
    // The index is longer than the frame list and repeats an entry, but its values stay within the
    // two frames.
    anim.index = {1, 0, 1};
    anim.tags = {{0, 1}, {2, 5}};
    // The animation names itself as its bitmap file: the fuzz input is the
    // only file there is.
    anim.bitmapFiles = {{1, "a.rka"}, {3, "missing.rkb"}};
    ASSERT_TRUE(writers::WriteRka((root / "fuzz_rka/v1005_two_frames.rka").string(), anim));
    anim.version = 1001;
    ASSERT_TRUE(writers::WriteRka((root / "fuzz_rka/v1001.rka").string(), anim));
    // The animation is changed in place from seed to seed, so this one has the frames, tags and
    // bitmap names of the two before it and differs in its version and its unended lists.
    anim.endLists = false;
    anim.version = 1004;
    ASSERT_TRUE(writers::WriteRka((root / "fuzz_rka/v1004_open_lists.rka").string(), anim));
    EXPECT_FALSE(ReadAll(root / "fuzz_rka/v1001.rka").empty());
}

} // namespace

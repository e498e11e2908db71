// The games' picture recipes and the bitmap file layout the pictures use.
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/game_picture_art.h"

#include "rigkit/byteorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GamePictures, ParsedAndDrawnAtTheirSizes)
{
    std::vector<writers::GamePictureRecipe> recipes;
    std::string error;
    ASSERT_TRUE(writers::ParseGamePictures("# the default\n"
                                           "picture g.rka g.rkb 440 150 96 64 32 20 generic Pool Games\n",
        &recipes, &error))
        << error;
    // The comment line yields no recipe.
    ASSERT_EQ(recipes.size(), 1u);
    // The title is the rest of the line, so it may hold spaces.
    EXPECT_EQ(recipes[0].title, "Pool Games");
    EXPECT_EQ(recipes[0].x, 440);
    writers::Image large;
    writers::Image small;
    ASSERT_TRUE(writers::DrawGamePicture(recipes[0], &large, &small, &error)) << error;
    // The numbers after the file names are the position 440, 150, then the large size 96 x 64 and
    // the small size 32 x 20.
    EXPECT_EQ(large.Width(), 96);
    EXPECT_EQ(large.Height(), 64);
    EXPECT_EQ(small.Width(), 32);
    EXPECT_EQ(small.Height(), 20);

    // In turn: an unknown style, a line cut short, an unknown keyword, and a missing title.
    for (const char* bad : {"picture g.rka g.rkb 1 2 96 64 32 20 striped Pool\n", "picture g.rka g.rkb 1 2\n",
             "\nframe g.rka\n", "picture g.rka g.rkb 1 2 96 64 32 20 generic\n"}) {
        recipes.clear();
        error.clear();
        EXPECT_FALSE(writers::ParseGamePictures(bad, &recipes, &error)) << bad;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

TEST(BitmapWriter, OffsetTableAtByte14PointsAtEachPixelRecord)
{
    testsupport::TempDir dir;
    writers::BitmapFile file;
    // Two bytes a pixel: 3 x 2 takes 12 bytes and 5 x 1 takes 10. Different sizes make swapped
    // table entries show.
    file.bitmaps = {{3, 2, std::vector<std::uint8_t>(12, 1)}, {5, 1, std::vector<std::uint8_t>(10, 2)}};
    ASSERT_TRUE(writers::WriteBitmapFile(dir.File("two.rkb"), file));
    const std::string bytes = dir.Read("two.rkb");
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ASSERT_EQ(bytes.substr(0, 4), "INF:");
    EXPECT_EQ(RKLoadU16(p + 8), 1001);
    EXPECT_EQ(RKLoadU16(p + 12), 16);
    for (int i = 0; i < 2; ++i) {
        // Table entries are four bytes wide, so bitmap 0's offset is at byte 14 and bitmap 1's at
        // 18.
        const std::uint32_t at = RKLoadU32(p + 14 + 4 * i);
        // Keeps the two 16-bit reads below inside the file.
        ASSERT_LT(at + 4, bytes.size());
        EXPECT_EQ(RKLoadU16(p + at), file.bitmaps[static_cast<std::size_t>(i)].width) << i;
        EXPECT_EQ(RKLoadU16(p + at + 2), file.bitmaps[static_cast<std::size_t>(i)].height) << i;
    }
    // Leaves 9 bytes where 5 x 1 needs 10.
    file.bitmaps[1].pixels.pop_back();
    EXPECT_FALSE(writers::WriteBitmapFile(dir.File("bad.rkb"), file)) << "pixels that do not fit the size";
}

} // namespace

// The interfaces' button picture recipes and the animations made of them.
#include "tools/lib/button_art.h"

#include "platform/path.h"
#include "rigkit/anim.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(ButtonPictures, TagsFollowOneAnotherAndReadBackThroughTheAnimationReader)
{
    std::vector<writers::ButtonPicturesRecipe> recipes;
    std::string error;
    ASSERT_TRUE(writers::ParseButtonPictures("buttons b.rka b.rkb\n"
                                             "tag 7 3 120 40 # the push\n"
                                             "tag 2 5 30 60\n",
        &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 1u);
    ASSERT_EQ(recipes[0].tags.size(), 2u);

    testsupport::TempDir dir;
    writers::RkaFile anim;
    writers::BitmapFile bitmaps;
    writers::MakeButtonPictures(recipes[0], &anim, &bitmaps);
    // One bitmap per frame: 3 for tag 7 and 5 for tag 2.
    ASSERT_EQ(bitmaps.bitmaps.size(), 8u);
    // Both files are written before the load, since the reader is expected to pick up the bitmap
    // file beside the animation.
    ASSERT_TRUE(writers::WriteBitmapFile(dir.File("b.rkb"), bitmaps));
    ASSERT_TRUE(writers::WriteRka(dir.File("b.rka"), anim));
    RKAnim* read = RKAnim::Load(plat::ToDosPath(dir.File("b.rka")).c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FrameCount(), 8);
    // Frames are numbered in the order of the lines, not of the tag numbers: tag 7 holds 0 to 2
    // and tag 2 holds 3 to 7.
    EXPECT_EQ(read->TagFirstFrame(7), 0);
    EXPECT_EQ(read->TagFrameCount(7), 3);
    EXPECT_EQ(read->TagFirstFrame(2), 3);
    EXPECT_EQ(read->TagFrameCount(2), 5);
    int x = -1, y = -1, w = 0, h = 0;
    // Frame 4 is the second of tag 2, so it has that tag's size of 30 x 60.
    ASSERT_TRUE(read->GetFrameRect(4, &x, &y, &w, &h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 60);
    // The rectangle around 120 x 40 and 30 x 60 frames takes the larger of each side: 120 x 60.
    ASSERT_TRUE(read->GetFrameRect(kRKAnimAllFrames, &x, &y, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 60);
    ASSERT_NE(read->m_tables[1], nullptr) << "the bitmap file beside it";
    EXPECT_TRUE(read->Delete());

    // Starting with the rim's colour makes a face that matches the rim fail as well as two equal
    // faces.
    std::set<std::uint16_t> faces{writers::kButtonRimColour};
    for (int frame = 0; frame < 56; ++frame)
        EXPECT_TRUE(faces.insert(writers::ButtonFaceColour(frame)).second) << "frame " << frame;

    // In turn: a tag before its buttons line, a missing bitmap name, tag 0, no frames, a width of
    // 801, a tag used twice, and an unknown keyword.
    for (const char* bad : {"tag 1 3 10 10\n", "buttons b.rka\n", "buttons b.rka b.rkb\ntag 0 3 10 10\n",
             "buttons b.rka b.rkb\ntag 1 0 10 10\n", "buttons b.rka b.rkb\ntag 1 3 801 10\n",
             "buttons b.rka b.rkb\ntag 1 3 10 10\ntag 1 2 10 10\n", "picture b.rka\n"}) {
        recipes.clear();
        error.clear();
        EXPECT_FALSE(writers::ParseButtonPictures(bad, &recipes, &error)) << bad;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

} // namespace

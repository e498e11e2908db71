// The dirty spans: what is drawn over the background is put back from it
// at the start of the next frame.
#include "game/view/blitters.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "tests/support/sprite_scene.h"
#include "tests/view/view_helpers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

// Checks the cycle that wipes last frame's drawing: AddDirtySpan, or a sprite, records areas of
// the back buffer, and RestoreDirtySpans copies them back from the table buffer and empties the
// lists. The fixture fills the two buffers with different colours, so a back buffer pixel holding
// kBackground must have been restored. A span's last column is included but its last row is not,
// so (-5, 3) to (10, 4) covers row 3 alone. The later tests call the row copy and the
// whole-picture copy directly.
constexpr std::uint16_t kBackground = 0x2108;
constexpr std::uint16_t kDrawn = 0x7FFF;

class DirtySpans : public testing::Test {
protected:
    void SetUp() override
    {
        // Both sets of lists are global. The present lists are needed too, since restoring a span
        // flagged 1 adds to them.
        InitDirtySpans();
        InitPresentSpans();
        m_screen.FillBack(kDrawn);
    }
    void TearDown() override
    {
        FreeDirtySpans();
        FreePresentSpans();
    }

    // The columns the next present will show of a row, newest first.
    static std::vector<std::pair<int, int>> Presented(int row)
    {
        std::vector<std::pair<int, int>> spans;
        for (const PresentSpan* s = g_PresentRows[row]; s; s = s->next)
            spans.emplace_back(s->x0, s->x1);
        return spans;
    }

    bool Restored(int x, int y) { return m_screen.Back(x, y) == kBackground; }
    int RestoredPixels()
    {
        // Scans the whole screen, so a test that compares this count also catches pixels restored
        // outside the expected area.
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                n += Restored(x, y);
        return n;
    }

    testsupport::MemoryScreen m_screen{false, kBackground};
};

TEST_F(DirtySpans, SpanPartlyLeftOfTheScreen_RestoresFromColumnZero)
{
    AddDirtySpan(0, -5, 3, 10, 4);
    RestoreDirtySpans();
    for (int x = 0; x <= 10; ++x)
        EXPECT_TRUE(Restored(x, 3)) << x;
    EXPECT_EQ(RestoredPixels(), 11);
}

TEST_F(DirtySpans, NoRows_RecordsNothing)
{
    // The end row is exclusive: 10 to 10 is empty, and 12 to 11 runs backwards. Neither may
    // restore a pixel.
    AddDirtySpan(1, 0, 10, 799, 10);
    AddDirtySpan(1, 0, 12, 799, 11);
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), 0);
}

TEST_F(DirtySpans, PresentFlag_DecidesWhetherTheRestoreIsShown)
{
    AddDirtySpan(0, 10, 3, 20, 4);
    AddDirtySpan(1, 30, 7, 40, 8);
    RestoreDirtySpans();
    EXPECT_TRUE(Restored(10, 3));
    EXPECT_TRUE(Restored(30, 7));
    EXPECT_TRUE(Presented(3).empty()) << "restored, not presented";
    EXPECT_EQ(Presented(7), (std::vector<std::pair<int, int>>{{30, 40}}));
}

TEST_F(DirtySpans, RowsPastTheScreen_AreLeftOut_ColumnsPastItCut)
{
    AddDirtySpan(0, 790, 598, 900, 700);
    AddDirtySpan(1, 0, -3, 1, 1);
    RestoreDirtySpans();
    // The first span is cut to columns 790..799 on rows 598 and 599, which makes 20 pixels. The
    // second keeps columns 0 and 1 of row 0, its rows -3 to -1 being above the screen.
    EXPECT_EQ(RestoredPixels(), 2 * 10 + 2);
    EXPECT_TRUE(Restored(799, 599));
    EXPECT_TRUE(Restored(1, 0));
}

TEST_F(DirtySpans, Restored_TheListsAreEmpty)
{
    AddDirtySpan(0, 0, 0, 9, 1);
    RestoreDirtySpans();
    // Painting over the restored pixels again makes any span still listed show up in the second
    // restore.
    m_screen.FillBack(kDrawn);
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), 0);
}

TEST_F(DirtySpans, SpritePartlyAboveTheScreen_RecordsItsRowsFromZero)
{
    testsupport::TempDir dir;
    Sprite sprite;
    testsupport::LoadKlaBytes(
        sprite, dir, "box.kla", writers::EncodeKlaFrames({viewtest::SolidFrame(6, 8, 0x1234)}));
    // The sprite is 6 wide and 8 high, so at row -5 its last three rows land on screen rows 0 to
    // 2, giving 3 x 6 pixels.
    sprite.Draw(100, -5, 1.0f, 0, kBlendNormal, 1);
    EXPECT_EQ(m_screen.Back(100, 0), 0x1234);
    RestoreDirtySpans();
    for (int y = 0; y < 3; ++y)
        for (int x = 100; x < 106; ++x)
            EXPECT_TRUE(Restored(x, y)) << x << "," << y;
    EXPECT_EQ(RestoredPixels(), 3 * 6);

    // The frame it drew, where it drew it; -1 for its own place.
    m_screen.FillBack(kDrawn);
    MarkSpriteDirty(&sprite, 0);
    // The -1 stands for the sprite's own row, -5, so three rows show again, this time from column
    // 300. Taken as a real row -1 it would show seven rows, and the count below would be 18 + 42
    // instead of 36.
    MarkSpriteFrameDirty(&sprite, 0, 300, -1, 0);
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), 2 * 3 * 6);
    EXPECT_TRUE(Restored(305, 2));
}

TEST_F(DirtySpans, PoolRunsOut_TheWholeFrameIsRestored_ThenRecordingResumes)
{
    // The <= adds one span more than the pool holds. Each is a single row high, and the remainders
    // keep them all on the screen.
    for (int i = 0; i <= kDirtySpanPool; ++i)
        AddDirtySpan(1, i % 700, i % 600, i % 700, i % 600 + 1);
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), kScreenWidth * kScreenHeight);
    EXPECT_EQ(g_PresentWholeFrame, 1) << "the next present shows the whole frame";

    m_screen.FillBack(kDrawn);
    // Only these two pixels may come back, which shows that the whole-frame state ended with the
    // restore before.
    AddDirtySpan(1, 5, 5, 6, 6);
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), 2);
}

TEST_F(DirtySpans, BackgroundCannotBeLocked_TheSpansAreDropped)
{
    AddDirtySpan(0, 0, 0, 9, 1);
    const SurfaceView background = g_TableBuffer;
    g_TableBuffer = SurfaceView{};
    RestoreDirtySpans();
    // A restore that gives up must not leave the back buffer locked.
    EXPECT_EQ(g_RenderTarget.m_locked, 0);
    g_TableBuffer = background;
    // With the background back in place, a span that had been kept would be restored here.
    RestoreDirtySpans();
    EXPECT_EQ(RestoredPixels(), 0);
}

struct RowSpanCase {
    const char* name;
    int x;
    int y;
    int count;
    int first; // restored columns, or first > last for none
    int last;
};

class RowSpans : public testing::TestWithParam<RowSpanCase> { };

TEST_P(RowSpans, CutToTheScreen)
{
    const RowSpanCase& c = GetParam();
    testsupport::MemoryScreen screen(false, kBackground);
    screen.FillBack(kDrawn);
    std::uint16_t* source = g_TableBuffer.Lock();
    std::uint16_t* destination = g_RenderTarget.Lock();
    RestoreRowSpan(c.x, c.y, c.count, source, destination);
    int restored = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (screen.Back(x, y) == kBackground) {
                ++restored;
                EXPECT_EQ(y, c.y);
                EXPECT_GE(x, c.first);
                EXPECT_LE(x, c.last);
            }
    // The checks in the loop only reject pixels outside the range; this count proves that none
    // inside it is missing. For the empty cases 0 - 1 + 1 gives 0. StartsLeftOfTheScreen covers
    // -5..10, so 11 columns remain.
    EXPECT_EQ(restored, std::max(0, c.last - c.first + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, RowSpans,
    testing::Values(RowSpanCase{"Inside", 10, 4, 5, 10, 14},
        RowSpanCase{"StartsLeftOfTheScreen", -5, 4, 16, 0, 10},
        RowSpanCase{"ReachesPastTheRight", 795, 599, 10, 795, 799}, RowSpanCase{"RowAbove", 0, -1, 10, 1, 0},
        RowSpanCase{"RowBelow", 0, 600, 10, 1, 0}, RowSpanCase{"PastTheRight", 800, 3, 10, 1, 0},
        RowSpanCase{"WhollyLeft", -20, 3, 10, 1, 0}),
    [](const testing::TestParamInfo<RowSpanCase>& info) { return std::string(info.param.name); });

TEST(CopyTableBuffer, CopiesTheWholePicture_RowsByEachPitch)
{
    // The back buffer's rows are 1024 pixels wide, the picture's 800, so a copy that ignored the
    // pitch would put later rows in the wrong place. In the pattern below, values differ along
    // each row and down each column, which exposes such a shift.
    testsupport::MemoryScreen screen(false, 0, 1024);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            screen.Background(x, y) = static_cast<std::uint16_t>(x ^ (y << 5));
    screen.FillBack(kDrawn);
    CopyTableBufferToBackBuffer();
    for (int y = 0; y < kScreenHeight; y += 37)
        for (int x = 0; x < kScreenWidth; x += 13)
            ASSERT_EQ(screen.Back(x, y), static_cast<std::uint16_t>(x ^ (y << 5))) << x << "," << y;
    EXPECT_EQ(screen.Back(800, 0), kDrawn) << "past the picture's width is not the picture";
    EXPECT_EQ(screen.Back(1023, 599), kDrawn);
}

} // namespace

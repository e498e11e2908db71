// The span collector: pixels gathered per row become the runs of a sprite.
#include "game/view/blitters.h"
#include "game/view/spancollector.h"
#include "game/view/sprite.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks how pixels handed to a SpanCollector one at a time come out as the runs of a sprite
// frame. A test calls Reset with a row count, adds pixels, calls BuildSprite with a box and then
// examines m_result, often through RunsOf, which flattens the frame into values that compare with
// ==. Rows and columns of a run count from the box's corner, and x1 is the run's last column, not
// one past it.
struct CollectedRun {
    int section;
    int row;
    int x0;
    int x1;
    bool operator==(const CollectedRun&) const = default;
};

std::vector<CollectedRun> RunsOf(Sprite* sprite)
{
    std::vector<CollectedRun> runs;
    ForEachSpriteRun(sprite->GetFrame(0), [&](const SpriteRun& r) {
        runs.push_back({r.section, r.row, r.x0, r.x1});
    });
    return runs;
}

struct RowCase {
    const char* name;
    std::vector<int> columns; // added in this order to row 2
    std::vector<CollectedRun> runs;
};

class CollectorRows : public testing::TestWithParam<RowCase> { };

TEST_P(CollectorRows, NeighboursAddedInOrder_MakeOneRun)
{
    SpanCollector c;
    c.Reset(4);
    for (int x : GetParam().columns)
        c.AddPixel(static_cast<std::uint16_t>(x), 2, 0x1234);
    c.BuildSprite(0, 0, 10, 4);
    ASSERT_NE(c.m_result, nullptr);
    EXPECT_EQ(RunsOf(c.m_result), GetParam().runs);
}

// A run grows only when the next pixel lies one column past its end. So 5, 6, 7 gives one run
// 5..7, while 7 then 6 gives two one-pixel runs, left in the order they were added rather than
// sorted.
INSTANTIATE_TEST_SUITE_P(Cases, CollectorRows,
    testing::Values(RowCase{"FiveSixSeven_OneRun", {5, 6, 7}, {{1, 2, 5, 7}}},
        RowCase{"FiveSeven_TwoRuns", {5, 7}, {{1, 2, 5, 5}, {1, 2, 7, 7}}},
        RowCase{"RightToLeft_OnePixelRuns", {7, 6}, {{1, 2, 7, 7}, {1, 2, 6, 6}}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(SpanCollector, OnlyAlphaPixels_BuildATintFrameOfOneBytePerPixel)
{
    SpanCollector c;
    c.Reset(3);
    c.AddAlphaPixel(1, 0, 100, 0x7FFF);
    c.AddAlphaPixel(2, 0, 200, 0x7FFF);
    c.AddAlphaPixel(0, 2, 50, 0x7FFF);
    c.BuildSprite(30, 40, 4, 3);
    ASSERT_NE(c.m_result, nullptr);
    EXPECT_EQ(c.m_result->m_x, 30);
    EXPECT_EQ(c.m_result->m_y, 40);
    const std::uint8_t* frame = c.m_result->GetFrame(0);
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    EXPECT_EQ(h.type, kSpriteFrameTint);
    EXPECT_EQ(h.width, 4u);
    EXPECT_EQ(h.height, 3u);
    // Header, two run counts, two runs of 6 bytes and 3 alpha bytes.
    EXPECT_TRUE(CheckSpriteFrame(frame, 28 + 8 + 12 + 3));
    // One byte short, the last alpha no longer fits, and the check must refuse the frame.
    EXPECT_FALSE(CheckSpriteFrame(frame, 28 + 8 + 12 + 2));
    std::vector<int> alphas;
    ForEachSpriteRun(frame, [&](const SpriteRun& r) {
        for (int x = r.x0; x <= r.x1; ++x)
            alphas.push_back(r.pixels[x - r.x0]);
    });
    EXPECT_EQ(alphas, (std::vector<int>{100, 200, 50}));
}

TEST(SpanCollector, OpaqueAndAlphaPixels_BuildAColourFrameThatDraws)
{
    testsupport::MemoryScreen screen(false);
    SpanCollector c;
    c.Reset(2);
    c.AddPixel(0, 0, 0x7C00);
    c.AddAlphaPixel(1, 1, 255, 0x001F);
    c.BuildSprite(10, 20, 2, 2);
    ASSERT_NE(c.m_result, nullptr);
    const std::uint8_t* frame = c.m_result->GetFrame(0);
    EXPECT_EQ(ReadSpriteFrameHeader(frame).type, kSpriteFrameColour);
    // Header and two run counts, then 6 + 2 bytes for the opaque run and 6 + 3 for the alpha one,
    // whose pixel carries an alpha byte beside its 16-bit colour.
    EXPECT_TRUE(CheckSpriteFrame(frame, 28 + 8 + 6 + 2 + 6 + 3));
    c.m_result->Draw(10, 20, 1.0f, 0, kBlendNormal, 0);
    EXPECT_EQ(screen.Back(10, 20), 0x7C00);
    // Full blue is 31, and 31 x 65535 / 65536 falls just short of 31, so it is cut to 30.
    EXPECT_EQ(screen.Back(11, 21), 30) << "alpha 255 weighs 65535";
}

TEST(SpanCollector, BoxPastTheBottom_IsCut_ItsRowsStillWritten)
{
    SpanCollector c;
    c.Reset(20);
    c.AddPixel(3, 15, 0x1234);
    c.BuildSprite(0, 590, 8, 20);
    ASSERT_NE(c.m_result, nullptr);
    // From row 590 only 10 of the 20 rows fit on a 600-row screen. The run at row 15 stays in the
    // frame all the same, so a run's row may exceed the header's height.
    EXPECT_EQ(ReadSpriteFrameHeader(c.m_result->GetFrame(0)).height, 10u);
    EXPECT_EQ(RunsOf(c.m_result), (std::vector<CollectedRun>{{1, 15, 3, 3}}));
}

TEST(SpanCollector, NegativeWidth_BuildsNothing_KeepsThePixels)
{
    SpanCollector c;
    c.Reset(2);
    c.AddPixel(1, 1, 0x1234);
    c.BuildSprite(0, 0, -1, 2);
    EXPECT_EQ(c.m_result, nullptr);
    // No Reset in between: the refused build must leave the collected pixel for this one.
    c.BuildSprite(0, 0, 4, 2);
    ASSERT_NE(c.m_result, nullptr);
    EXPECT_EQ(RunsOf(c.m_result), (std::vector<CollectedRun>{{1, 1, 1, 1}}));
}

TEST(SpanCollector, RowsPastTheCount_AreIgnored)
{
    SpanCollector c;
    c.Reset(2);
    // Reset(2) accepts rows 0 and 1, so row 2 is the first one refused. The valid pixel added last
    // shows that refusals don't stop later recording.
    c.AddPixel(0, 2, 0x1234);
    c.AddAlphaPixel(0, 60000, 9, 0x1234);
    c.AddPixel(0, 1, 0x1234);
    c.BuildSprite(0, 0, 4, 2);
    EXPECT_EQ(RunsOf(c.m_result), (std::vector<CollectedRun>{{1, 1, 0, 0}}));
}

TEST(SpanCollector, TakenOver_TheCollectorHoldsNoData_FreeingItKeepsTheTakersPicture)
{
    testsupport::MemoryScreen screen(false);
    SpanCollector c;
    c.Reset(1);
    c.AddPixel(0, 0, 0x5555);
    c.BuildSprite(5, 6, 1, 1);
    Sprite cached;
    cached.TakeOver(*c.m_result);
    EXPECT_EQ(c.m_result->m_data, nullptr);
    EXPECT_EQ(cached.m_valid, 1);
    EXPECT_EQ(cached.m_x, 5);
    // The pixel data now belongs to the taker, so this must not release it; the draw below reads
    // it afterwards.
    c.FreeSprite();
    cached.Draw(40, 50, 1.0f, 0, kBlendNormal, 0);
    EXPECT_EQ(screen.Back(40, 50), 0x5555);
}

} // namespace

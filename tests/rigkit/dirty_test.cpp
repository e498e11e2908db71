/*
 * Adds rectangles to RKDirty lists and checks what remains after merging, trimming, clipping and
 * splitting. Input is given as x, y, width and height, but a list stores edges, with right and
 * bottom exclusive. Nodes come from one pool shared by the lists, so each test resets its list
 * when done; the counts of free nodes depend on that.
 */
#include "rigkit/dirty.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Box = std::array<std::int32_t, 4>; // left, top, right, bottom

std::vector<Box> Rects(const RKDirty& list)
{
    std::vector<Box> out;
    for (RKDirtyRect* r = list.m_head; r; r = r->next)
        out.push_back({r->left, r->top, r->right, r->bottom});
    return out;
}

int FreeNodes()
{
    int n = 0;
    for (RKDirtyRect* r = g_RKDirtyPool.free; r; r = r->next)
        ++n;
    return n;
}

struct MergeCase {
    const char* name;
    std::vector<Box> adds; // x, y, w, h
    std::vector<Box> expect; // newest first
    int area;
};

TEST(Dirty, Add_MergesWhenTheUnionWastesLittle)
{
    // The union's area is weighed against the sum of the two: one apart gives 21 x 10 = 210
    // against 200 and merges, too far gives 30 x 10 = 300 against 200 and stays as two.
    const MergeCase cases[] = {
        {"touching", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}, 200},
        {"one apart", {{0, 0, 10, 10}, {11, 0, 10, 10}}, {{0, 0, 21, 10}}, 210},
        {"too far", {{0, 0, 10, 10}, {20, 0, 10, 10}}, {{20, 0, 30, 10}, {0, 0, 10, 10}}, 200},
        {"inside", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}, 100},
    };
    for (const MergeCase& c : cases) {
        RKDirty list;
        for (const Box& a : c.adds)
            RKDirty::Add(&list, a[0], a[1], a[2], a[3], nullptr);
        EXPECT_EQ(Rects(list), c.expect) << c.name;
        EXPECT_EQ(list.m_totalArea, c.area) << c.name;
        RKDirty::Reset(&list);
    }
}

TEST(Dirty, Add_AGrownRectangleAbsorbsAnEarlierOneOnTheRescan)
{
    RKDirty list;
    list.m_flags = 0;
    RKDirty::Add(&list, 0, 0, 10, 10, nullptr); // A
    RKDirty::Add(&list, 10, 0, 10, 20, nullptr); // B, met first
    list.m_flags = RKDIRTY_MERGE;
    // Too far from B at first; grown by A it reaches B.
    RKDirty::Add(&list, 0, 10, 10, 10, nullptr);
    // The new box and A join into 10 x 20 without waste. That and B make 20 x 20 = 400, exactly
    // their two areas of 200; before growing, the same union would have covered only 300.
    EXPECT_EQ(Rects(list), (std::vector<Box>{{0, 0, 20, 20}}));
    EXPECT_EQ(list.m_totalArea, 400);
    RKDirty::Reset(&list);
}

TEST(Dirty, Add_EmptyOrOutsideTakesNoNode)
{
    RKDirty list;
    // Adding once and resetting makes sure the pool holds nodes before the free ones are counted.
    RKDirty::Add(&list, 0, 0, 1, 1, nullptr);
    RKDirty::Reset(&list);
    const int free = FreeNodes();
    const std::int32_t clip[4] = {0, 0, 100, 100};
    RKDirty::Add(&list, 0, 0, 0, 10, clip);
    RKDirty::Add(&list, 150, 0, 10, 10, clip);
    RKDirty::Add(&list, -20, 0, 10, 10, clip);
    EXPECT_EQ(list.m_head, nullptr);
    EXPECT_EQ(FreeNodes(), free);
    // Spans x -5 to 5 and y 95 to 105, of which the clip leaves 0 to 5 and 95 to 100.
    RKDirty::Add(&list, -5, 95, 10, 10, clip);
    EXPECT_EQ(Rects(list), (std::vector<Box>{{0, 95, 5, 100}}));
    list.m_flags |= RKDIRTY_DISABLED;
    RKDirty::Add(&list, 50, 50, 1, 1, nullptr);
    EXPECT_EQ(Rects(list).size(), 1u);
    RKDirty::Reset(&list);
}

TEST(Dirty, Trim_CutsTheCoveredPartOnly)
{
    RKDirty list;
    list.m_flags = RKDIRTY_TRIM;
    RKDirty::Add(&list, 0, 0, 10, 10, nullptr);
    // Covers y 5 to 15; rows 5 to 10 are already listed, so only 10 to 15 is added.
    RKDirty::Add(&list, 0, 5, 10, 10, nullptr);
    EXPECT_EQ(Rects(list), (std::vector<Box>{{0, 10, 10, 15}, {0, 0, 10, 10}}));
    RKDirty::Add(&list, 2, 2, 4, 4, nullptr);
    EXPECT_EQ(Rects(list).front(), (Box{2, 2, 6, 6}));
    RKDirty::Reset(&list);
}

TEST(Dirty, AddLine_WidensAcrossAndSplitsLongDiagonals)
{
    RKDirty list;
    list.m_flags = 0;
    RKDirty::AddLine(&list, 0, 50, 100, 50, nullptr);
    // One row is added on each side of y 50, which makes 49 to 52 with the exclusive edge; right
    // is 101 because the pixel at x 100 is included.
    EXPECT_EQ(Rects(list), (std::vector<Box>{{0, 49, 101, 52}}));
    RKDirty::Reset(&list);
    RKDirty::AddLine(&list, 0, 0, 200, 200, nullptr);
    EXPECT_EQ(Rects(list).size(), 9u);
    RKDirty::Reset(&list);
}

TEST(Dirty, Reset_KeepsTheFlagsAndTheBoxRestarts)
{
    RKDirty list;
    list.m_flags = RKDIRTY_MERGE | RKDIRTY_OUTLINE;
    RKDirty::Add(&list, 10, 10, 10, 10, nullptr);
    RKDirty::Add(&list, 50, 60, 10, 10, nullptr);
    EXPECT_EQ(list.m_left, 10);
    EXPECT_EQ(list.m_bottom, 70);
    RKDirty::Reset(&list);
    EXPECT_EQ(list.m_flags, RKDIRTY_MERGE | RKDIRTY_OUTLINE);
    EXPECT_EQ(list.m_right, 0);
    EXPECT_EQ(list.m_totalArea, 0);
    RKDirty::Add(&list, 30, 40, 5, 5, nullptr);
    // A box that still took in the zeros left by Reset would give 0 here.
    EXPECT_EQ(list.m_left, 30);
    EXPECT_EQ(list.m_top, 40);
    RKDirty::Reset(&list);
}

TEST(Dirty, ThePoolGrowsByBlocksOf1170)
{
    RKDirty list;
    list.m_flags = 0;
    // Use every free node, then one more.
    const int before = g_RKDirtyPool.count;
    const int free = FreeNodes();
    // Merging is off, so each Add takes exactly one node and the pool is then used up.
    for (int i = 0; i < free; ++i)
        RKDirty::Add(&list, i, 0, 1, 1, nullptr);
    EXPECT_EQ(g_RKDirtyPool.count, before);
    RKDirty::Add(&list, 0, 5, 1, 1, nullptr);
    EXPECT_EQ(g_RKDirtyPool.count, before + 1170);
    EXPECT_EQ(RKDirty::Init(-1), 0);
    EXPECT_EQ(RKDirty::Init(0), before + 1170);
    RKDirty::Reset(&list);
    EXPECT_EQ(FreeNodes(), before + 1170);
}

} // namespace

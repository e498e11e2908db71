// The textured renderer's pieces on hand-made input: the near-plane clip,
// the scan's chains and ramps, the row spans, the bed and floor pass, the
// bed's split into convex pieces, the rail rows' holes, the textured span
// filler's coverage and black texels, and the cue's bend and sprite.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/play/cue.h"
#include "game/view/camera.h"
#include "game/view/rails.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "game/view/texspans.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Makes a vertex that is already in screen pixels, for the scan converter. The flag belongs to the
// edge that starts at this vertex: 1 gives that edge an anti-aliasing ramp, 0 gives it none.
PolyVertex Screen(float x, float y, std::int32_t flag = 1)
{
    PolyVertex v{};
    v.x = x;
    v.y = y;
    v.shade = 1.0f;
    v.edgeFlag = flag;
    return v;
}

// The renderer works on globals: it draws into g_TableBuffer, looks through g_Camera and keeps the
// rails' cover of each screen row in g_RowSpans. The fixture points the first two at its own
// members and empties the third, so a test can place input by hand, call one stage and read the
// pixels or spans back.
class Renderer : public testing::Test {
protected:
    void SetUp() override
    {
        InitGameGlobals();
        m_pixels.assign(800 * 600, 0);
        g_TableBuffer.m_kind = kViewMemory;
        g_TableBuffer.AttachMemory(m_pixels.data(), 800, 16);
        g_Camera = &m_camera;
        ClearRowSpans();
    }
    // The globals point into this object, so they are released before its members are destroyed:
    // the camera pointer is cleared and ResetTableView unbinds the table buffer. Pictures and
    // geometry that a test put in place go too, or the next test would draw them.
    void TearDown() override
    {
        g_Camera = nullptr;
        ResetTableView();
        FreeTablePictures();
        ClearTableGeometry();
    }
    // Eye one unit above the cloth, looking along +y: screen right is +x.
    void LookAlongY()
    {
        m_camera.m_eye = {0.0f, 0.0f, 1.0f};
        m_camera.LookAt({0.0f, 10.0f, 1.0f});
    }
    std::uint16_t Pixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * 800 + x]; }

    std::vector<std::uint16_t> m_pixels;
    Camera m_camera;
};

// Replaces what the row held. Spans are given from left to right without overlap, and at most
// kMaxRowSpans of them, since nothing here checks the order or the room.
void SetSpans(int row, std::initializer_list<RowSpan> spans)
{
    g_RowSpans[row].count = 0;
    for (const RowSpan& s : spans)
        g_RowSpans[row].spans[g_RowSpans[row].count++] = s;
}

void ExpectSpans(int row, std::initializer_list<RowSpan> spans)
{
    // A wrong count ends this helper before the loop, which would otherwise compare leftover
    // entries beyond the row's count.
    ASSERT_EQ(g_RowSpans[row].count, static_cast<std::int32_t>(spans.size())) << "row " << row;
    int i = 0;
    for (const RowSpan& s : spans) {
        EXPECT_EQ(g_RowSpans[row].spans[i].x0, s.x0) << i;
        EXPECT_EQ(g_RowSpans[row].spans[i].x1, s.x1) << i;
        ++i;
    }
}

// One row of a scan from left to right, for the merge and the fillers.
struct OneRow {
    ScanEdge left{};
    ScanEdge right{};
    // The table points at this object's own edges and copies nothing, so the OneRow must outlive
    // it. A test may change left or right and ask for a table again.
    ScanTable Table(int row)
    {
        ScanTable t;
        t.rows = 1;
        t.firstRow = row;
        t.left = &left;
        t.right = &right;
        return t;
    }
};

// ---- clip and scan ----------------------------------------------------------

TEST_F(Renderer, ClipAtDepthFive_OneVertexPerCrossingEdgeWithWOne)
{
    // The corners lie 20, 20 and 2 ahead of the eye and the near plane 5 ahead. Two edges cross
    // the plane and give a vertex each; with the two far corners that makes four.
    LookAlongY();
    // Two corners beyond the near plane, one before it.
    PolyVertex v[kMaxClipVertices] = {};
    const Vec3 corners[3] = {{-3.0f, 20.0f, 0.0f}, {3.0f, 20.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        v[i].u = 10.0f * static_cast<float>(i);
        v[i].shade = 1.0f;
    }
    // The result overwrites v, which is why the array has kMaxClipVertices places and not three:
    // clipping can add vertices.
    const std::int32_t n = ProjectClipPolygon(v, 3, true);
    ASSERT_EQ(n, 4);
    int onPlane = 0;
    for (int i = 0; i < n; ++i) {
        if (v[i].w == 1.0f) {
            ++onPlane;
            // On the plane 5 ahead, the cloth lies one unit below the eye.
            EXPECT_NEAR(v[i].y, 300.0f + 178.976f, 1e-3f);
        } else {
            // w is the near depth over the vertex's depth, 5 / 20 = 0.25 for the far corners and 1
            // on the plane.
            EXPECT_NEAR(v[i].w, 5.0f / 20.0f, 1e-6f);
        }
    }
    EXPECT_EQ(onPlane, 2);
    // Wholly in front of the plane: nothing.
    PolyVertex near[kMaxClipVertices] = {};
    // The depths are 1, 2 and 3, all short of 5.
    for (int i = 0; i < 3; ++i)
        near[i].y = 1.0f + static_cast<float>(i);
    EXPECT_EQ(ProjectClipPolygon(near, 3, false), 0);
    EXPECT_EQ(ProjectClipPolygon(near, kMaxTablePolygonPoints + 1, false), 0) << "more than the arrays hold";
}

TEST_F(Renderer, ScanFlatTop_ChainsStartAtTheirCornersAndTheTopWritesNoRow)
{
    // Table row r stands for screen row firstRow + r, and the bottom row 60 is left out, so there
    // are 60 - 10 = 50 rows. Both sides move one pixel per row: the last row, 59, has the right
    // side at 200 - 49 = 151 and the left at 149.
    const PolyVertex v[3] = {Screen(100.0f, 10.0f), Screen(200.0f, 10.0f), Screen(150.0f, 60.0f)};
    ScanTable scan;
    ScanConvertPolygon(3, v, &scan, false, false);
    EXPECT_EQ(scan.firstRow, 10);
    EXPECT_EQ(scan.rows, 50);
    EXPECT_EQ(scan.right[0].x, 200.0f) << "the right chain at the right corner";
    EXPECT_EQ(scan.left[0].x, 100.0f);
    EXPECT_NEAR(scan.right[49].x, 151.0f, 1e-4f);
    EXPECT_NEAR(scan.left[49].x, 149.0f, 1e-4f);

    // Fewer than three distinct points: empty.
    const PolyVertex line[3] = {Screen(1.0f, 1.0f), Screen(1.0f, 1.0f), Screen(9.0f, 9.0f)};
    // The same table is used again on purpose: its 50 rows from the triangle must not survive an
    // empty result.
    ScanConvertPolygon(3, line, &scan, false, false);
    EXPECT_EQ(scan.rows, 0);
}

TEST_F(Renderer, ScanRamps_OutwardEdgeMeasuresToTheRowAboveAndFlagZeroHasNone)
{
    // Right edge: dx = 2.5 per row, leaning outward, anti-aliased; the left
    // edge (starting at the last vertex, flag 0) has no ramp.
    const PolyVertex v[3] = {Screen(100.0f, 0.0f, 1), Screen(200.0f, 40.0f, 1), Screen(0.0f, 40.0f, 0)};
    ScanTable scan;
    ScanConvertPolygon(3, v, &scan, false, false);
    ASSERT_EQ(scan.rows, 40);
    for (int r = 0; r < scan.rows; ++r) {
        const ScanEdge& e = scan.right[r];
        // The ramp spans the pixels from this row's edge to the edge one row higher, both counted.
        // At 2.5 per row that is 3 or 4 pixels, with steps of 1/3 or 1/4. Row 0 has no row above
        // it and uses the edge extended upward, at 97.5.
        const std::int32_t above = FloatToInt(100.0f + 2.5f * static_cast<float>(r - 1));
        const std::int32_t length = std::abs(above - FloatToInt(e.x)) + 1;
        EXPECT_EQ(e.rampLength, length) << r;
        EXPECT_FLOAT_EQ(e.rampStep, 1.0f / static_cast<float>(length)) << r;
        EXPECT_EQ(scan.left[r].rampLength, 0) << r;
        EXPECT_EQ(scan.left[r].rampStep, 1.0f) << r;
    }
    // Steep edges: a ramp of one pixel, the step the pixel's coverage.
    const PolyVertex steep[3] = {Screen(100.0f, 0.0f, 1), Screen(110.3f, 40.0f, 1), Screen(90.0f, 40.0f, 1)};
    ScanConvertPolygon(3, steep, &scan, false, false);
    EXPECT_EQ(scan.right[3].rampLength, 1);
    // The edge moves 10.3 / 40 = 0.2575 per row, so row 3 has x = 100.7725. That rounds to pixel
    // 101, of which 100.7725 + 0.5 - 101 = 0.2725 is covered.
    EXPECT_NEAR(scan.right[3].rampStep, scan.right[3].x + 0.5f - std::round(scan.right[3].x), 1e-5f);
}

// ---- row spans ----------------------------------------------------------------

struct MergeCase {
    // The case's name becomes the test's name, so it must be unique and free of spaces.
    const char* name;
    RowSpan added;
    std::vector<RowSpan> expected;
};

class MergeSpans : public Renderer, public testing::WithParamInterface<MergeCase> { };

TEST_P(MergeSpans, IntoARowHolding15To30)
{
    // Each case merges one span into this same row, so the expected list shows what happened to
    // 15..30 as well as to the added span.
    SetSpans(5, {{15.0f, 30.0f}});
    OneRow row;
    row.left.x = GetParam().added.x0;
    row.right.x = GetParam().added.x1;
    MergeRowSpans(row.Table(5));
    const auto& e = GetParam().expected;
    ASSERT_EQ(g_RowSpans[5].count, static_cast<std::int32_t>(e.size()));
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(g_RowSpans[5].spans[i].x0, e[i].x0) << i;
        EXPECT_EQ(g_RowSpans[5].spans[i].x1, e[i].x1) << i;
    }
}

// Spans end up in order from left to right. -20..900 is limited to the screen's columns 0..799 and
// swallows 15..30 on the way; 800..900 starts past the last column and changes nothing.
INSTANTIATE_TEST_SUITE_P(Spans, MergeSpans,
    testing::Values(MergeCase{"Overlapping_Widened", {10, 20}, {{10, 30}}},
        MergeCase{"Around_Replaced", {5, 40}, {{5, 40}}},
        MergeCase{"Before_Inserted", {2, 8}, {{2, 8}, {15, 30}}},
        MergeCase{"After_Appended", {40, 50}, {{15, 30}, {40, 50}}},
        MergeCase{"PastTheScreen_Limited", {-20, 900}, {{0, 799}}},
        MergeCase{"OffTheScreen_Skipped", {800, 900}, {{15, 30}}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(Renderer, FullRow_MergeWidensTheLastAndCutKeepsTheSpan)
{
    g_RowSpans[7].count = kMaxRowSpans;
    // Fills the row to its limit with gaps between the spans, so that neither call below finds a
    // free place.
    for (int i = 0; i < kMaxRowSpans; ++i)
        g_RowSpans[7].spans[i] = {static_cast<float>(10 * i), static_cast<float>(10 * i + 5)};
    OneRow row;
    row.left.x = 600.0f;
    row.right.x = 610.0f;
    MergeRowSpans(row.Table(7));
    EXPECT_EQ(g_RowSpans[7].count, kMaxRowSpans);
    // With no place for 600..610, the last span is stretched to 610. The gap before it counts as
    // covered, which loses some detail but writes nothing past the array.
    EXPECT_EQ(g_RowSpans[7].spans[kMaxRowSpans - 1].x1, 610.0f);
    // Cutting 12..13 out of 10..15 would leave two pieces and need one more place. The row has
    // none, so the cut is given up and the span stays whole.
    CutRowSpan(12, 13, 7);
    EXPECT_EQ(g_RowSpans[7].count, kMaxRowSpans);
    EXPECT_EQ(g_RowSpans[7].spans[1].x0, 10.0f);
    EXPECT_EQ(g_RowSpans[7].spans[1].x1, 15.0f);
}

TEST_F(Renderer, CutRowSpan_SplitsTrimsAndRemoves)
{
    SetSpans(3, {{10.0f, 20.0f}});
    // Both ends of a cut are included, so 12..18 leaves 10..11 and 19..20.
    CutRowSpan(12, 18, 3);
    ExpectSpans(3, {{10.0f, 11.0f}, {19.0f, 20.0f}});
    SetSpans(3, {{10.0f, 20.0f}, {22.0f, 40.0f}});
    // One cut can reach several spans: 10..20 lies inside 5..25 and goes, and 22..40 is trimmed to
    // start at 26.
    CutRowSpan(5, 25, 3);
    ExpectSpans(3, {{26.0f, 40.0f}});
    SetSpans(3, {{10.0f, 20.0f}});
    CutRowSpan(15, 30, 3);
    ExpectSpans(3, {{10.0f, 14.0f}});
    CutRowSpan(0, 5, -1); // off the screen: nothing
}

TEST_F(Renderer, IsRailCovered_RoundedEndsOnScreenRowsOnly)
{
    // The ends round to the nearest column and both are covered: 10.4 to 10 and 20.6 to 21.
    SetSpans(4, {{10.4f, 20.6f}});
    EXPECT_FALSE(IsRailCovered(9, 4));
    EXPECT_TRUE(IsRailCovered(10, 4));
    EXPECT_TRUE(IsRailCovered(21, 4));
    EXPECT_FALSE(IsRailCovered(22, 4));
    EXPECT_FALSE(IsRailCovered(15, 5));
    // Rows -1 and 600 lie just outside the screen and must give false without a look at the span
    // array.
    EXPECT_FALSE(IsRailCovered(15, -1));
    EXPECT_FALSE(IsRailCovered(15, 600));
}

// ---- bed and floor ------------------------------------------------------------

TEST_F(Renderer, BedAndFloor_BedToTheLastColumnLeavesNoFloorAfterIt)
{
    // Seen from above: the bed a square reaching past the screen's right.
    m_camera.m_eye = {0.0f, 0.0f, 100.0f};
    // The small y offset keeps the view off the exact vertical and settles its turn: +x points
    // right on the screen and +y up. The bed then starts at the middle column and its far side
    // falls well beyond column 799.
    m_camera.LookAt({0.0f, 0.001f, 0.0f});
    g_TabletopTexture = tableprobe::SolidPicture(1024, 1024, 0, 248, 0);
    g_FloorTexture = tableprobe::SolidPicture(512, 416, 190, 0, 0);
    g_TablePolygonCount = 1;
    g_TablePolygons[0].count = 4;
    // Clockwise seen from above.
    const Vec2 square[4] = {{0.0f, 100.0f}, {100.0f, 100.0f}, {100.0f, -100.0f}, {0.0f, -100.0f}};
    for (int i = 0; i < 4; ++i)
        g_TablePolygons[0].points[i] = square[i];
    DrawTableAndFloor();
    std::int32_t r = 0, g = 0, b = 0;
    // One column well inside the bed and the very last one, where a floor pass that went on after
    // the bed would overwrite the green.
    for (int x : {450, 799}) {
        g_TableBuffer.m_unpack(Pixel(x, 300), &r, &g, &b);
        EXPECT_GT(g, 200) << x;
        EXPECT_LT(r, 16) << x;
    }
    // One span ending at 799 tells the floor pass that nothing is left to the right of the bed.
    EXPECT_TRUE(g_RowSpans[300].count == 1 && g_RowSpans[300].spans[0].x1 == 799.0f);
    // Left of the bed the floor, lit a little and in the table's shadow.
    g_TableBuffer.m_unpack(Pixel(5, 300), &r, &g, &b);
    EXPECT_GT(r, 40);
    EXPECT_LT(g, 24);
    EXPECT_LT(r, 100);
}

// ---- bed pieces ----------------------------------------------------------------

// Cushion edges from corners listed clockwise seen from above, the inner
// points a unit inward toward the origin.
void SetOutline(const std::vector<Vec2>& corners)
{
    // The old geometry goes first, since a shorter outline would leave edges of a longer one
    // behind. Just the edges are set here; the pieces and rail records come from
    // PrepareRailGeometry.
    ClearTableGeometry();
    g_CushionEdgeCount = static_cast<std::int32_t>(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec2 c = corners[i];
        g_CushionEdges[i].m_corner = c;
        // Moves each coordinate one unit toward 0: (-30, -15) gives (-29, -14). A coordinate of 0
        // counts as positive, so the L's inner corner (0, 0) gives (-1, -1).
        g_CushionEdges[i].m_inner = {c.x - std::copysign(1.0f, c.x), c.y - std::copysign(1.0f, c.y)};
    }
}

TEST_F(Renderer, RectangularOutline_OnePieceFromEveryStart)
{
    SetOutline({{-30, -15}, {-30, 15}, {30, 15}, {30, -15}});
    ASSERT_TRUE(PrepareRailGeometry());
    // The split may begin at any corner, and for a convex outline the choice must not change the
    // result.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(BuildTablePolygons(s), 1) << s;
    EXPECT_EQ(g_RailRecordCount, 4);
}

TEST_F(Renderer, LShapedOutline_ConvexPiecesNoneHoldingAnotherCorner)
{
    SetOutline({{-30, -15}, {-30, 15}, {0, 15}, {0, 0}, {30, 0}, {30, -15}});
    ASSERT_TRUE(PrepareRailGeometry());
    // The L has one concave corner, at (0, 0), and a single cut from it leaves two convex pieces.
    ASSERT_EQ(g_TablePolygonCount, 2);
    for (int k = 0; k < g_TablePolygonCount; ++k) {
        EXPECT_EQ(FindConcaveVertex(g_TablePolygons[k]), -1) << k;
        EXPECT_GE(g_TablePolygons[k].count, 3u);
    }
}

TEST_F(Renderer, ComblikeOutline_MoreThanTenPieces_Refused)
{
    // Eleven teeth: every tooth needs a piece of its own.
    std::vector<Vec2> corners;
    corners.push_back({-30, -15});
    // Each tooth is a tip at y = 15 followed by a notch at y = 5, 2.5 further on. The eleven
    // notches are the concave corners that force the splits.
    for (int i = 0; i < 11; ++i) {
        const float x = -30.0f + 5.0f * static_cast<float>(i);
        corners.push_back({x, 15.0f});
        corners.push_back({x + 2.5f, 5.0f});
    }
    corners.push_back({30, 15});
    corners.push_back({30, -15});
    SetOutline(corners);
    // The 25 corners fit the edge array, so the refusal below is due to the number of pieces and
    // not to the number of edges.
    ASSERT_LE(g_CushionEdgeCount, kMaxCushionEdges);
    EXPECT_FALSE(PrepareRailGeometry());
    EXPECT_EQ(g_TablePolygonCount, 0) << "nothing left to draw";
}

// ---- rail rows ------------------------------------------------------------------

TEST_F(Renderer, RailRow_BlackToTheRowsEndIsCutThroughItsLastColumn)
{
    // The rails picture black for y >= 0 (rows 512 on); seen from above with
    // screen right along +y.
    g_RailsTexture = tableprobe::SolidPicture(1024, 1024, 120, 60, 30);
    // 512 rows of 1024 pixels at 3 bytes each come before the first black row.
    for (std::size_t i = 512 * 1024 * 3; i < g_RailsTexture.m_data.size(); ++i)
        g_RailsTexture.m_data[i] = 0;
    // Looking down with a slight lean toward -x turns the view so that screen right is +y. The row
    // then crosses from wood into black at the middle column, 400.
    m_camera.m_eye = {0.0f, 0.0f, 100.0f};
    m_camera.LookAt({-0.001f, 0.0f, 0.0f});
    ASSERT_GT(m_camera.m_right.y, 0.99f);
    // The covered span is wider than the drawn row 100..600 on both sides, so the end of the cut
    // shows as a second span. A cut one column short would start it at 600, not 601.
    SetSpans(300, {{50.0f, 700.0f}});
    ScanEdge left{}, right{};
    left.x = 100.0f;
    right.x = 600.0f;
    DrawRailTopRow(left, right, 300, nullptr, 1);
    ASSERT_EQ(g_RowSpans[300].count, 2);
    EXPECT_NEAR(g_RowSpans[300].spans[0].x1, 399.0f, 2.0f) << "the hole starts at the screen's middle";
    EXPECT_EQ(g_RowSpans[300].spans[1].x0, 601.0f) << "cut through the last column";
    EXPECT_EQ(g_RowSpans[300].spans[1].x1, 700.0f);
}

// ---- textured spans --------------------------------------------------------------

TEST_F(Renderer, TexturedSpans_HalfCoverageMixesEquallyAndBlackIsLeftOut)
{
    const BallTexture blue = tableprobe::SolidPicture(1024, 1024, 0, 0, 248);
    const TextureMap map{blue.m_data.data(), 1024, 1024};
    // A red ground under a blue texture lets a mixed pixel show both shares.
    for (std::uint16_t& p : m_pixels)
        p = Pack555(248, 0, 0);
    OneRow row;
    // The last two values are the ramp's step and length: column 10 is covered by 0.5 and column
    // 11 fully. The right end has no ramp, so column 20 is drawn in full and column 21 is the
    // first untouched one.
    row.left = {10.0f, 100.0f, 100.0f, 1.0f, 1.0f, 0.5f, 2};
    row.right = {20.0f, 120.0f, 100.0f, 1.0f, 1.0f, 1.0f, 0};
    DrawTexturedSpans(row.Table(50), map, 0.0f, false);
    EXPECT_EQ(Pixel(10, 50), CoverPixel(Pack555(248, 0, 0), 0, 0, 248, 0.5f));
    EXPECT_EQ(Pixel(10, 50), Pack555(124, 0, 124)) << "a = 128: old and new alike";
    EXPECT_EQ(Pixel(11, 50), Pack555(0, 0, 248));
    EXPECT_EQ(Pixel(20, 50), Pack555(0, 0, 248));
    EXPECT_EQ(Pixel(21, 50), Pack555(248, 0, 0));

    // Black texels: not drawn into the picture, drawn into the sprite.
    const BallTexture black = tableprobe::SolidPicture(1024, 1024, 0, 0, 0);
    const TextureMap dark{black.m_data.data(), 1024, 1024};
    // Row 60 is still plain red from the fill, so red at column 15 shows that the black texel was
    // skipped.
    DrawTexturedSpans(row.Table(60), dark, 0.0f, false);
    EXPECT_EQ(Pixel(15, 60), Pack555(248, 0, 0));
    // The collector gets one row, and the scan's first row goes into its entry 0 whatever its
    // place on the screen, here 60.
    g_SpanCollector.Reset(1);
    DrawTexturedSpans(row.Table(60), dark, 0.0f, true);
    ASSERT_NE(g_SpanCollector.m_opaqueRows, nullptr);
    EXPECT_NE(g_SpanCollector.m_opaqueRows[0].head, nullptr);
    // Black but for the dither.
    const std::uint16_t c = g_SpanCollector.m_opaqueRows[0].head->colour;
    // The 5-bit channels are compared one by one, since dither may lift black by one step in each
    // of them.
    EXPECT_LE(std::max({c >> 10 & 31, c >> 5 & 31, c & 31}), 1) << c;
    // The collected spans are freed here, as the collector is shared and outlives the test.
    g_SpanCollector.FreeLists();

    // A row narrower than a pixel draws nothing.
    row.right.x = 8.5f;
    DrawTexturedSpans(row.Table(70), map, 0.0f, false);
    EXPECT_EQ(Pixel(9, 70), Pack555(248, 0, 0));
}

TEST_F(Renderer, CueStraightAway_BendsSeventeenTexelsAtTheButtsCentre)
{
    m_camera.m_eye = {0.0f, -40.0f, 10.0f};
    m_camera.LookAt({0.0f, 0.0f, 1.0f});
    const Vec3 tip{0.0f, 0.0f, 1.0f};
    // The butt lies on the line from the eye through the tip, 40 units further on, so the cue
    // points exactly away from the viewer. That is the case with the full bend.
    const Vec3 butt = Add3(tip, Scale3(Normalize3(Sub3(tip, m_camera.m_eye)), 40.0f));
    const float bend = CueBend(butt, tip);
    EXPECT_NEAR(bend, 17.0f, 1e-4f);
    // At the picture's middle column the whole bend is added: 1 + 17 = 18. It fades to nothing
    // toward the sides.
    EXPECT_NEAR(BendCueV(15.5f, 1.0f, bend), 18.0f, 1e-4f);
    EXPECT_EQ(BendCueV(7.0f, 1.0f, bend), 1.0f) << "no bend at the edge";
    // 511 + 17 would lie outside the 512 rows of the cue's picture, so the result is held at 510.
    EXPECT_EQ(BendCueV(16.5f, 511.0f, bend), 510.0f) << "held inside the picture";
    // With the ends exchanged the bend changes sign and halves: 10 x (-0.85) = -8.5 against 17.
    EXPECT_NEAR(CueBend(tip, butt), 10.0f * (-1.0f + 0.15f), 1e-4f) << "toward the eye, half as strong";
}

TEST_F(Renderer, CueSprite_BuiltFromThePictureAndInvalidBehindTheEye)
{
    m_camera.m_eye = {0.0f, -40.0f, 20.0f};
    m_camera.LookAt({0.0f, 0.0f, 1.0f});
    BallTexture picture = tableprobe::SolidPicture(32, 512, 200, 120, 40);
    CueStick cue;
    cue.bitmap = &picture;
    // BuildCueSprite takes the cue and its picture from this global and not from its arguments,
    // which are just the two end points.
    g_CueStick = &cue;
    BuildCueSprite({-5.0f, -30.0f, 4.0f}, {0.0f, -2.0f, 1.0f});
    EXPECT_EQ(g_CueSprite.m_valid, 1);
    EXPECT_NE(g_CueSprite.m_data, nullptr);
    EXPECT_EQ(cue.state, kStrokeCueBuilt);

    // Both ends have y below the eye's -40 while the view looks toward +y. The sprite built before
    // must turn invalid, or the old cue would stay on the screen.
    BuildCueSprite({0.0f, -60.0f, 20.0f}, {0.0f, -50.0f, 20.0f});
    EXPECT_EQ(g_CueSprite.m_valid, 0) << "behind the eye";
    // TearDown runs after this body, when the local cue and picture are gone, so no global may
    // still point at them.
    cue.bitmap = nullptr;
    g_CueStick = nullptr;
}

} // namespace

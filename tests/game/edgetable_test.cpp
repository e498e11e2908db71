/*
 * Checks how polygon edges become a left and a right x for each screen row, on a screen of 800 by
 * 600. The tests fill a table with marker values, scan single edges, polygons or quads into it,
 * and read back chosen rows. A row can thus be untouched, marked empty or hold an x cut to the
 * screen. The last test sends world points through the global camera and compares the result with
 * a quad projected by hand.
 */
#include "game/view/edgetable.h"

#include "game/view/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Lies outside the screen's x range, so a row that was never written can be told from one set to
// kEdgeEmpty or to a cut x.
constexpr float kUntouched = 12345.0f;

class EdgeTableTest : public testing::Test {
protected:
    EdgeTableTest()
    {
        std::fill(std::begin(m_table->left), std::end(m_table->left), kUntouched);
        std::fill(std::begin(m_table->right), std::end(m_table->right), kUntouched);
        // No screen row is negative, so -7 still standing afterwards means that the scan returned
        // without setting its range.
        m_table->firstRow = -7;
        m_table->lastRow = -7;
    }
    std::unique_ptr<EdgeTable> m_table = std::make_unique<EdgeTable>();
};

// top and bottom are indices into the points, not y values. The caller must choose them to match
// the points, as nothing is checked here.
ScreenPolygon Polygon(std::int32_t top, std::int32_t bottom, std::initializer_list<Vec2> points)
{
    ScreenPolygon p;
    p.top = top;
    p.bottom = bottom;
    for (const Vec2& v : points)
        p.points[p.count++] = v;
    return p;
}

} // namespace

TEST_F(EdgeTableTest, PolygonPastTheRightEdge_CutTo799AndRowsWhollyRightEmpty)
{
    // Forward from the top is the left side: top, bottom-left, then the
    // right corner on the way back.
    m_table->ScanPolygon(Polygon(0, 1, {{1000, 100}, {600, 300}, {1100, 200}}));
    EXPECT_EQ(m_table->firstRow, 100);
    EXPECT_EQ(m_table->lastRow, 300);
    for (int row : {100, 150, 200}) {
        // The left side falls from x 1000 to 600 over 200 rows, 2 per row. It is still 800 at row
        // 200, just off the screen, and reaches 798 at row 201.
        EXPECT_EQ(m_table->left[row], kEdgeEmpty) << row;
        EXPECT_EQ(m_table->right[row], 799.0f) << row;
    }
    EXPECT_FLOAT_EQ(m_table->left[201], 798.0f);
    // The right side turns at (1100, 200) and loses 5 per row: 800 at row 260, cut to 799, and 700
    // at row 280.
    EXPECT_EQ(m_table->right[260], 799.0f);
    EXPECT_FLOAT_EQ(m_table->right[280], 700.0f);
    EXPECT_EQ(m_table->left[99], kUntouched);
}

TEST_F(EdgeTableTest, LevelEdges_TheOuterEndKeptToTheScreen)
{
    // A level edge covers one row, so the left side takes the smaller x, -20 raised to 0, and the
    // right side takes the larger, 30.
    m_table->SetLeftEdge(-20.0f, 50.0f, 30.0f, 50.0f);
    m_table->SetRightEdge(-20.0f, 50.0f, 30.0f, 50.0f);
    EXPECT_EQ(m_table->left[50], 0.0f) << "not an empty row";
    EXPECT_EQ(m_table->right[50], 30.0f);
    // Here even the larger end, -5, is left of the screen, so nothing of the row is visible and it
    // is marked empty.
    m_table->SetRightEdge(-20.0f, 60.0f, -5.0f, 60.0f);
    EXPECT_EQ(m_table->right[60], kEdgeEmpty);
    m_table->SetLeftEdge(0.0f, 600.0f, 5.0f, 600.0f);
    EXPECT_EQ(m_table->left[600], kUntouched) << "below the screen";
}

TEST_F(EdgeTableTest, Walks_StartAtRowZeroAndEndAfter599)
{
    // The slope is 1010 / 1010 = 1, so skipping the 1000 rows above the screen must also move x by
    // 1000, from -1000 to 0.
    m_table->SetLeftEdge(-1000.0f, -1000.0f, 10.0f, 10.0f);
    EXPECT_EQ(m_table->left[0], 0.0f);
    EXPECT_FLOAT_EQ(m_table->left[5], 5.0f) << "x advanced to row 0 first";
    EXPECT_FLOAT_EQ(m_table->left[10], 10.0f);
    EXPECT_EQ(m_table->left[11], kUntouched);
    // From far above to far below: only the screen's rows are walked.
    m_table->SetRightEdge(400.0f, -2.0e9f, 400.0f, 2.0e9f);
    EXPECT_EQ(m_table->right[0], 400.0f);
    EXPECT_EQ(m_table->right[599], 400.0f);
    EXPECT_EQ(m_table->right[600], kUntouched);
    // An edge that runs upward walks nothing.
    m_table->SetLeftEdge(100.0f, 300.0f, 100.0f, 200.0f);
    EXPECT_EQ(m_table->left[250], kUntouched);
}

TEST_F(EdgeTableTest, PolygonWithTopAsBottom_ChangesNothing)
{
    m_table->ScanPolygon(Polygon(1, 1, {{0, 0}, {100, 100}, {0, 200}}));
    // Index 5 is past the 3 points and must be refused before any point is read.
    m_table->ScanPolygon(Polygon(0, 5, {{0, 0}, {100, 100}, {0, 200}})); // an index beyond the points
    EXPECT_EQ(m_table->firstRow, -7);
    EXPECT_EQ(m_table->lastRow, -7);
    EXPECT_EQ(m_table->left[100], kUntouched);
    EXPECT_EQ(m_table->right[100], kUntouched);
}

namespace {

struct QuadCase {
    const char* name;
    Vec2 corners[4];
    float left150;
    float right150;
};

class EdgeTableQuadTest : public EdgeTableTest, public testing::WithParamInterface<QuadCase> { };

} // namespace

TEST_P(EdgeTableQuadTest, SidesFromTheTopCorner)
{
    const QuadCase& c = GetParam();
    m_table->ScanScreenQuad(c.corners);
    EXPECT_EQ(m_table->firstRow, 100);
    EXPECT_EQ(m_table->lastRow, 400);
    // For NeighboursLongWayLeft the left side goes to (320, 200), -0.8 per row, and is at 360
    // after 50 rows. The right side runs straight to (500, 400), a third per row, and is at about
    // 416.67.
    EXPECT_NEAR(m_table->left[150], c.left150, 1e-3f);
    EXPECT_NEAR(m_table->right[150], c.right150, 1e-3f);
    // Row 390 lies below the last side corner, so this shows that the sides have not crossed or
    // swapped after the turn.
    EXPECT_LT(m_table->left[390], m_table->right[390]);
}

// With top and bottom neighbours the side with the smaller slope (dx per
// row) from the top is the left one, whichever way round the corners go.
INSTANTIATE_TEST_SUITE_P(EdgeTable, EdgeTableQuadTest,
    testing::Values(QuadCase{"NeighboursLongWayLeft", {{400, 100}, {500, 400}, {300, 380}, {320, 200}},
                        360.0f, 400.0f + 50.0f / 3.0f},
        QuadCase{"NeighboursLongWayRight", {{400, 100}, {300, 400}, {500, 380}, {480, 200}},
            400.0f - 50.0f / 3.0f, 440.0f},
        QuadCase{"OppositeCorners", {{400, 100}, {300, 250}, {400, 400}, {500, 250}}, 400.0f - 100.0f / 3.0f,
            400.0f + 100.0f / 3.0f}),
    [](const testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

TEST_F(EdgeTableTest, ScanQuad_ProjectsThroughTheCamera)
{
    Camera camera;
    camera.m_eye = {0.0f, -40.0f, 60.0f};
    camera.LookAt({0.0f, 0.0f, 0.0f});
    const Vec3 world[4] = {{-5, 5, 0}, {-5, -5, 0}, {5, -5, 0}, {5, 5, 0}};
    Vec2 screen[4];
    for (int i = 0; i < 4; ++i)
        screen[i] = camera.Project(world[i]);
    auto expected = std::make_unique<EdgeTable>();
    expected->ScanScreenQuad(screen);

    // Called first without a camera, which must leave the table as it was.
    m_table->ScanQuad(world);
    EXPECT_EQ(m_table->firstRow, -7) << "no camera, nothing";
    g_Camera = &camera;
    m_table->ScanQuad(world);
    // The global points at a local camera, so it is cleared before the test can end.
    g_Camera = nullptr;
    EXPECT_EQ(m_table->firstRow, expected->firstRow);
    EXPECT_EQ(m_table->lastRow, expected->lastRow);
    const int mid = (m_table->firstRow + m_table->lastRow) / 2;
    EXPECT_EQ(m_table->left[mid], expected->left[mid]);
    EXPECT_EQ(m_table->right[mid], expected->right[mid]);
    // The eye and the square are both centred on x = 0, so the sides fall on either side of the
    // screen's middle, 400.
    EXPECT_LT(m_table->left[mid], 400.0f);
    EXPECT_GT(m_table->right[mid], 400.0f);
}

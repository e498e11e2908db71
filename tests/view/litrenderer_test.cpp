// The lit table renderer: bed and floor tiles from their corners, the
// floor's light, shadow and tiling, and the walls' cells over what lies
// below; the eight-ball table drawn whole from any view.
#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/core/vecmath.h"
#include "game/view/camera.h"
#include "game/view/litrenderer.h"
#include "game/view/present.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"
#include "tests/view/table_probes.h"
#include "tools/lib/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Three bytes a texel, blue first, rows packed without padding: in a 1024-wide picture texel (512,
// 1) starts at byte 3 * (1024 + 512) = 4608. Nothing checks the range, so x and y must lie inside
// the picture.
void SetTexel(
    BallTexture& t, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * t.m_width + x);
    t.m_data[i] = b;
    t.m_data[i + 1] = g;
    t.m_data[i + 2] = r;
}

// The 5-5-5 pixel of a colour, as the memory views pack it.
std::uint16_t Pixel(int r, int g, int b)
{
    return Pack555(r, g, b);
}

// The three pictures are solid and differ in colour, so a pixel's colour tells which of them it
// came from. The screen starts out filled with 0x1234, which marks the pixels that no draw has
// touched.
class LitRenderer : public testing::Test {
protected:
    void SetUp() override
    {
        InitVecMathTables();
        // No dither: colours come out exact.
        for (int i = 0; i < kBayerSize; ++i) {
            // These tables are globals that outlive the test, which is why TearDown has them
            // filled again.
            g_BayerDiv24[i] = 0.0f;
            g_BayerDiv128[i] = 0.0f;
        }
        m_camera.m_eye = {0.0f, -1.0f, 100.0f};
        m_camera.LookAt({0.0f, 0.0f, 0.0f});
        g_Camera = &m_camera;
        g_TabletopTexture = tableprobe::SolidPicture(1024, 1024, 40, 120, 60);
        g_FloorTexture = tableprobe::SolidPicture(512, 416, 200, 100, 60);
        g_RailsTexture = tableprobe::SolidPicture(1024, 1024, 150, 90, 30);
    }
    void TearDown() override
    {
        // g_Camera points into this fixture, which is destroyed after each test, so the pointer
        // must not outlive it.
        g_Camera = nullptr;
        FreeTablePictures();
        // The dither tables as the program's start-up fills them.
        InitGameGlobals();
    }
    // The bed point under screen pixel (x, y).
    Vec3 BedAt(float x, float y)
    {
        // Only corner 0 is classified; the other corners of c stay unfilled and must not be read
        // here.
        LitTileCorners c;
        ClassifyTileCorner(c, 0, x, y);
        return c.bed[0];
    }

    Camera m_camera;
    testsupport::MemoryScreen m_screen{false, 0x1234};
};

TEST_F(LitRenderer, ClothTile_IsTheTablePictureUnlitEvenOverHoles)
{
    // (416, 304) is the middle of the tile drawn below. The picture has 12 texels to a bed unit
    // with the bed's origin at texel 512, so bed x = 1 reads column 524. The 5 x 5 black texels
    // are the hole.
    const Vec3 centre = BedAt(416.0f, 304.0f);
    // A hole of the table picture under the tile's middle, not its corners.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            SetTexel(g_TabletopTexture, static_cast<std::uint32_t>(centre.x * 12 + 512 + dx),
                static_cast<std::uint32_t>(centre.y * 12 + 512 + dy), 0, 0, 0);
    DrawLitTile(400, 300, 432, 308);
    int cloth = 0;
    int darker = 0;
    for (int y = 300; y < 308; ++y)
        for (int x = 400; x < 432; ++x) {
            const std::uint16_t p = g_TableBuffer.LockAt(x, y)[0];
            cloth += p == Pixel(40, 120, 60);
            darker += p != Pixel(40, 120, 60);
        }
    // The tile has 32 x 8 = 256 pixels, so at most 55 may differ from plain cloth. At least one
    // must differ, or the hole was never sampled.
    EXPECT_GT(cloth, 200);
    EXPECT_GT(darker, 0) << "the hole is drawn from the picture, as cloth";
    EXPECT_EQ(g_TableBuffer.LockAt(399, 300)[0], 0x1234) << "nothing outside the tile";
}

TEST_F(LitRenderer, MixedTile_SplitsAlongTheBedsOutline)
{
    // The table picture is cloth left of x = 0 only.
    for (std::uint32_t y = 0; y < 1024; ++y)
        for (std::uint32_t x = 512; x < 1024; ++x)
            SetTexel(g_TabletopTexture, x, y, 0, 0, 0);
    // The eye stands at x = 0, so the cloth's border projects to one upright column, good for row
    // 300 and row 320 alike. Starting 13 columns to its left leaves columns 0 to 7 of the tile
    // wholly on cloth and column 31 well out on the floor.
    const float edge = m_camera.Project({0.0f, 0.0f, 0.0f}).x;
    const int x0 = static_cast<int>(edge) - 13;
    DrawLitTile(x0, 300, x0 + 32, 308);
    const std::uint16_t bed = Pixel(40, 120, 60);
    EXPECT_EQ(g_TableBuffer.LockAt(x0, 300)[0], bed);
    EXPECT_EQ(g_TableBuffer.LockAt(x0 + 7, 307)[0], bed) << "a 16 x 4 quarter still all cloth";
    // Two checks are needed: the pixel is not cloth, and it is not the 0x1234 fill either, so
    // something else was really drawn there.
    EXPECT_NE(g_TableBuffer.LockAt(x0 + 31, 300)[0], bed);
    EXPECT_NE(g_TableBuffer.LockAt(x0 + 31, 300)[0], 0x1234) << "the floor is drawn there";
    // A 4 x 1 tile across the outline is no longer split: all floor.
    const int x4 = static_cast<int>(edge) - 2;
    // The outline passes through the middle of these four columns, so a split would leave cloth on
    // the left. None of the four may show it.
    DrawLitTile(x4, 320, x4 + 4, 321);
    for (int x = x4; x < x4 + 4; ++x) {
        EXPECT_NE(g_TableBuffer.LockAt(x, 320)[0], bed) << "column " << x;
        EXPECT_NE(g_TableBuffer.LockAt(x, 320)[0], 0x1234) << "column " << x;
    }
}

TEST_F(LitRenderer, FloorLight_ThirtyInTheTablesShadowElseThePointLight)
{
    LitTileCorners c;
    for (Vec3& f : c.floor)
        f = {0.0f, 0.0f, -30.0f};
    // Fills c.light from c.floor by the point light alone: the spot under the table still gets
    // 98.4 here. The shadow's 30 appears only when DrawLitFloorTile draws the same point.
    ShadeFloorPoints(c);
    EXPECT_NEAR(c.light[0], 98.4f, 0.05f) << "straight under the light, the brightest the floor gets";
    for (Vec3& f : c.floor)
        f = {81.0f, 0.0f, -30.0f};
    ShadeFloorPoints(c);
    EXPECT_LT(c.light[0], 98.4f);

    // 200 x light / 640, dithered on 5 bits, widened again.
    auto floorRed = [](float light) { return 8 * FloatToInt(200.0f * light * 0.0015625f); };
    for (Vec3& f : c.floor)
        f = {0.0f, 0.0f, -30.0f};
    DrawLitFloorTile(10, 10, 11, 11, c);
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    Unpack555(g_TableBuffer.LockAt(10, 10)[0], &r, &g, &b);
    EXPECT_EQ(r, floorRed(30.0f) & ~7);
    for (Vec3& f : c.floor)
        f = {81.0f, 0.0f, -30.0f};
    DrawLitFloorTile(10, 10, 11, 11, c);
    Unpack555(g_TableBuffer.LockAt(10, 10)[0], &r, &g, &b);
    // c.light[0] was computed for x = 81 by the second ShadeFloorPoints call, the same point this
    // tile has just been drawn with.
    EXPECT_EQ(r, floorRed(c.light[0]) & ~7);
}

// A floor point in table units and the texel of the floor picture it has to read.
struct FloorCase {
    float x;
    float y;
    std::uint32_t column;
    std::uint32_t row;
};

TEST_F(LitRenderer, Floor_TilesEvery128By104AboutY52)
{
    // Four texels to a unit: 512 columns span 128 units and 416 rows span 104. Column: 100 * 4 +
    // 256 = 656, less 512 is 144. Row: (y - 52) * 4 rounded down, so 51.75 gives -1 and 156.1
    // gives 416, which wraps to 0. Both negative cases fit adding 256 before wrapping by 416: -1
    // gives 255, -416 gives -160 and so 256.
    const FloorCase cases[] = {
        {100.0f, 51.75f, 144, 255}, // row value -1: row 255, not 415
        {100.0f + 128.0f, 51.75f, 144, 255},
        {100.0f, 52.1f, 144, 0},
        {100.0f, 52.1f + 104.0f, 144, 0},
        // Below y = 52 the rows run on from 255 downward: -416 is row 256.
        {100.0f, 52.1f - 104.0f, 144, 256},
    };
    for (const FloorCase& f : cases) {
        // A fresh picture each round, so the mark of the previous case cannot satisfy this one.
        g_FloorTexture = tableprobe::SolidPicture(512, 416, 200, 100, 60);
        // The floor is redder than green and the mark greener than red. Light scales the channels
        // alike, so green above red in the drawn pixel means the mark was read, however bright the
        // spot is.
        SetTexel(g_FloorTexture, f.column, f.row, 8, 200, 16);
        LitTileCorners c;
        for (Vec3& p : c.floor)
            p = {f.x, f.y, -30.0f};
        // All four corners are the same point and the tile is one pixel, so no interpolation
        // shifts the texel that is read.
        DrawLitFloorTile(20, 20, 21, 21, c);
        std::int32_t r = 0;
        std::int32_t g = 0;
        std::int32_t b = 0;
        Unpack555(g_TableBuffer.LockAt(20, 20)[0], &r, &g, &b);
        EXPECT_GT(g, r) << "(" << f.x << ", " << f.y << ") reads the marked texel";
    }
}

// A wall face square to the eye straight above: the rail top of a rail
// along x.
WallQuad RailTop(std::uint8_t mode)
{
    // The corner order decides the facing: (20, 0, 0) x (0, 4, 0) points up. Whether a face is
    // hidden depends on the eye, so the camera must be in place before this is called.
    WallQuad q;
    q.corners[0] = {-10.0f, -2.0f, 1.0f};
    q.corners[1] = {10.0f, -2.0f, 1.0f};
    q.corners[2] = {10.0f, 2.0f, 1.0f};
    q.corners[3] = {-10.0f, 2.0f, 1.0f};
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(SetupWallQuad(q, mode));
    PrepareWallQuad(q);
    return q;
}

TEST_F(LitRenderer, WallFaces_TurnedAwayAreHidden)
{
    // The same rectangle with its y values swapped, which reverses the winding and turns the
    // normal down.
    WallQuad away;
    away.corners[0] = {-10.0f, 2.0f, 1.0f};
    away.corners[1] = {10.0f, 2.0f, 1.0f};
    away.corners[2] = {10.0f, -2.0f, 1.0f};
    away.corners[3] = {-10.0f, -2.0f, 1.0f};
    EXPECT_FALSE(SetupWallQuad(away, 0)) << "its normal points down, away from the eye";
    // Bit i of the mode flags edge i: 5 is binary 0101, so edges 0 and 2 are flagged and edge 1 is
    // not.
    const WallQuad top = RailTop(5);
    EXPECT_EQ(top.edgeFlags[0], 1);
    EXPECT_EQ(top.edgeFlags[1], 0);
    EXPECT_EQ(top.edgeFlags[2], 1);
    EXPECT_FLOAT_EQ(top.s, 20.0f);
    EXPECT_FLOAT_EQ(top.l, 4.0f);
}

// Seen from above the table, every drop face turns away: the rail tops
// then blend their outer edges into what lies below. The cushions' faces
// lean in under the rails, hidden from above too, so the inner edges blend
// as well.
TEST_F(LitRenderer, DropFacesTurnedAway_RailTopsBlendTheirOuterEdge)
{
    const Vec2 outer[4] = {{-20.0f, -10.0f}, {20.0f, -10.0f}, {20.0f, 10.0f}, {-20.0f, 10.0f}};
    const Vec2 inner[4] = {{-18.0f, -8.0f}, {18.0f, -8.0f}, {18.0f, 8.0f}, {-18.0f, 8.0f}};
    for (int i = 0; i < 4; ++i)
        g_CushionEdges[i] = {inner[i], outer[i]};
    // DrawLitWalls takes its edges from these globals; the count goes back to 0 straight after, so
    // that no later test draws them.
    g_CushionEdgeCount = 4;
    DrawLitWalls();
    g_CushionEdgeCount = 0;
    const Vec2 edge = m_camera.Project({-20.0f, 0.0f, 1.0f});
    const Vec2 nose = m_camera.Project({-18.0f, 0.0f, 1.0f});
    // The row where y = 0 crosses the left rail, which spans x = -20 to -18, far from the corners.
    const auto y = static_cast<std::int32_t>(edge.y);
    const auto first = static_cast<std::int32_t>(std::ceil(edge.x));
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    EXPECT_EQ(g_TableBuffer.LockAt(first - 2, y)[0], 0x1234) << "outside the rail";
    Unpack555(g_TableBuffer.LockAt(first, y)[0], &r, &g, &b);
    // 32 is the red of the 0x1234 background (5-bit value 4), and 144 is what the rail's 150
    // becomes on five bits. A value strictly between the two is a mix of both.
    EXPECT_GT(r, 32);
    EXPECT_LT(r, 144) << "the outer edge's first pixel is part background";
    const auto middle = static_cast<std::int32_t>((edge.x + nose.x) / 2.0f);
    EXPECT_EQ(g_TableBuffer.LockAt(middle, y)[0], Pixel(150, 90, 30));
    const auto last = static_cast<std::int32_t>(std::floor(nose.x)) - 1;
    Unpack555(g_TableBuffer.LockAt(last, y)[0], &r, &g, &b);
    EXPECT_LT(r, 144) << "the inner edge's last pixel is part background";
}

TEST_F(LitRenderer, WallCellOverAHoleOfTheRails_LeavesWhatIsBelow)
{
    g_RailsTexture = tableprobe::SolidPicture(1024, 1024, 0, 0, 0);
    // Mode 0 flags no edge, so edge blending has no part in the result.
    const WallQuad top = RailTop(0);
    const Vec2 c = m_camera.Project({0.0f, 0.0f, 1.0f});
    const auto sx = static_cast<std::int32_t>(c.x);
    const auto sy = static_cast<std::int32_t>(c.y);
    // The two 8 x 8 cells lie side by side and cover the 16 columns checked below, one for each
    // kind of face.
    DrawLitWallCell(top, kWallPlain, sx, sy);
    DrawLitWallCell(top, kWallSlope, sx + 8, sy);
    for (int y = sy; y < sy + 8; ++y)
        for (int x = sx; x < sx + 16; ++x)
            ASSERT_EQ(g_TableBuffer.LockAt(x, y)[0], 0x1234);
    // The same cell drawn again with a solid picture does show, so it was the hole that left the
    // background, not a cell that missed the face.
    g_RailsTexture = tableprobe::SolidPicture(1024, 1024, 150, 90, 30);
    DrawLitWallCell(top, kWallPlain, sx, sy);
    EXPECT_EQ(g_TableBuffer.LockAt(sx + 3, sy + 3)[0], Pixel(150, 90, 30));
}

// The rows of the rail top below and above its middle, in a column.
TEST_F(LitRenderer, SlopeFace_DarkensToSixtyPercentTowardTheCloth)
{
    const WallQuad q = RailTop(0);
    const Vec2 topEdge = m_camera.Project({0.0f, -2.0f, 1.0f});
    const Vec2 bottomEdge = m_camera.Project({0.0f, 2.0f, 1.0f});
    const auto x = static_cast<std::int32_t>(topEdge.x);
    // Which world edge is higher on the screen depends on the view, so min and max put the rows in
    // order.
    const auto first = static_cast<std::int32_t>(std::ceil(std::min(topEdge.y, bottomEdge.y)));
    const auto last = static_cast<std::int32_t>(std::floor(std::max(topEdge.y, bottomEdge.y)));
    for (std::int32_t cy = (first / 8) * 8; cy <= last; cy += 8)
        DrawLitWallCell(q, kWallSlope, (x / 8) * 8, cy);
    // The face starts (v = 0) at y = -2, the screen's lower row seen from
    // the eye above y = -1, and runs up the screen.
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    Unpack555(g_TableBuffer.LockAt(x, last)[0], &r, &g, &b);
    EXPECT_GE(r, 150 - 8) << "full brightness at the face's start";
    Unpack555(g_TableBuffer.LockAt(x, first)[0], &r, &g, &b);
    // 60 % of 150 is 90, which five bits hold as 88. The row a quarter down from the far end is
    // about 75 % up the face, past the 40 % mark, and has to read the same.
    EXPECT_EQ(r, (90 & ~7)) << "60 % of 150 from 40 % of the height on";
    Unpack555(g_TableBuffer.LockAt(x, first + (last - first) / 4)[0], &r, &g, &b);
    EXPECT_EQ(r, (90 & ~7));
    Unpack555(g_TableBuffer.LockAt(x, last - (last - first) / 5)[0], &r, &g, &b);
    // About 20 % up the face the darkening is still under way. Red moves in steps of 8, so above
    // 96 means at least 104, two steps brighter than the final 88.
    EXPECT_GT(r, 96) << "brighter above 40 %";
}

TEST_F(LitRenderer, RailTopPixels_WithinTheMarginOfAFlaggedEdge_BlendWithTheBackground)
{
    // Edge 3 (c0-c3, the x = -10 side) blends; seen from straight above.
    m_camera.m_eye = {-10.0f, -1.0f, 12.0f};
    // The camera moves before RailTop, because the face is set up for the current view.
    m_camera.LookAt({-10.0f, 0.0f, 1.0f});
    const WallQuad q = RailTop(8);
    const Vec2 a = m_camera.Project({-10.0f, 0.0f, 1.0f});
    const Vec2 b = m_camera.Project({-9.0f, 0.0f, 1.0f});
    const float pixelsPerUnit = b.x - a.x;
    const auto sx = static_cast<std::int32_t>(std::floor(a.x / 8.0f)) * 8;
    const auto sy = static_cast<std::int32_t>(a.y / 8.0f) * 8;
    // Four cells, from one left of the edge's cell to two right of it, so that the pixel outside
    // the face and the one past the margin both lie in cells that were drawn.
    for (int dx = -8; dx <= 16; dx += 8)
        DrawLitWallCell(q, kWallPlain, sx + dx, sy);
    // The margin: 0.15 of a cell's diagonal on the plane.
    const float m = 0.15f * std::sqrt(2.0f * 64.0f / (pixelsPerUnit * pixelsPerUnit));
    std::int32_t br = 0;
    std::int32_t bg = 0;
    std::int32_t bb = 0;
    Unpack555(0x1234, &br, &bg, &bb);
    int blended = 0;
    // The scale cancels out: 0.15 * sqrt(128) is about 1.7 pixels at any distance, so this loop
    // visits one or two columns.
    for (int x = static_cast<int>(std::ceil(a.x)); x < a.x + m * pixelsPerUnit; ++x) {
        const float distance = (static_cast<float>(x) - a.x) / pixelsPerUnit;
        std::int32_t r = 0;
        std::int32_t g = 0;
        std::int32_t bl = 0;
        Unpack555(g_TableBuffer.LockAt(x, sy + 4)[0], &r, &g, &bl);
        const float mix
            = (static_cast<float>(r) - static_cast<float>(br)) / (150.0f - static_cast<float>(br));
        // The share of rail in the pixel, 0 at the edge and 1 at the margin's end. One 5-bit step
        // of red is 8 / (150 - 32), about 0.07, so 0.12 allows for less than two steps of
        // rounding.
        EXPECT_NEAR(mix, distance / m, 0.12f) << "column " << x;
        ++blended;
    }
    EXPECT_GE(blended, 1) << "a margin of 0.15 of a cell's diagonal spans a pixel or two";
    EXPECT_EQ(g_TableBuffer.LockAt(static_cast<std::int32_t>(std::floor(a.x)) - 1, sy + 4)[0], 0x1234)
        << "outside the face";
    EXPECT_EQ(g_TableBuffer.LockAt(static_cast<std::int32_t>(a.x + 2.0f * m * pixelsPerUnit) + 1, sy + 4)[0],
        Pixel(150, 90, 30))
        << "past the margin, the rail alone";
}

// ---------------------------------------------------------------- table

class LitTable : public testing::Test {
protected:
    void SetUp() override
    {
        InitGameGlobals();
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        LoadTablePictures();
        // The preference is a global, so its value is kept here and put back in TearDown.
        m_quills = g_Prefs.UseQuillsCode;
        g_Prefs.UseQuillsCode = 0;
        g_Camera = &m_camera;
    }
    void TearDown() override
    {
        g_Camera = nullptr;
        g_Prefs.UseQuillsCode = m_quills;
        FreeTablePictures();
        testsupport::UnloadEightBallTable();
    }
    std::uint64_t Background()
    {
        DrawBackground();
        // Each pixel is mixed in by an exclusive or and a multiplication by an odd number, modulo
        // 2^64. Both can be undone, so a single differing pixel is sure to change the result, and
        // the order of the pixels counts too.
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                h = (h ^ g_TableBuffer.LockAt(x, y)[0]) * 1099511628211ull;
        return h;
    }

    std::uint8_t m_quills = 0;
    Camera m_camera;
    testsupport::MemoryScreen m_screen{true};
};

// Every view, the horizon on the screen included, draws the same picture
// twice: nothing unset is read, nothing outside a picture (the checked
// build would stop).
TEST_F(LitTable, EveryView_DrawsTheSamePictureTwice)
{
    const Vec3 eyes[]
        = {{1.0f, 0.0f, 140.0f}, {0.0f, -90.0f, 40.0f}, {-70.0f, -30.0f, 8.0f}, {30.0f, 20.0f, 3.0f}};
    for (const Vec3& eye : eyes) {
        m_camera.m_eye = eye;
        m_camera.LookAt({0.0f, 0.0f, 0.0f});
        const std::uint64_t first = Background();
        // The second drawing goes over the first without clearing, so a pixel that depended on
        // what was there before could come out different.
        EXPECT_EQ(Background(), first);
    }
    // Optional: with the variable set to a directory, the first two views are also written there
    // as lit0.png and lit1.png, to be looked at. Without it the test ends here.
    const char* dir = std::getenv("CLACKTON_LIT_PREVIEW");
    if (!dir)
        return;
    for (int n = 0; n < 2; ++n) {
        m_camera.m_eye = eyes[n];
        m_camera.LookAt({0.0f, 0.0f, 0.0f});
        DrawBackground();
        writers::Image image(800, 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                std::int32_t r = 0;
                std::int32_t g = 0;
                std::int32_t b = 0;
                // This screen is 5-6-5, unlike the other fixture's, so the surface's own unpacking
                // is used instead of Unpack555.
                g_TableBuffer.m_unpack(g_TableBuffer.LockAt(x, y)[0], &r, &g, &b);
                image.At(x, y) = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
            }
        writers::WritePng(std::string(dir) + "/lit" + std::to_string(n) + ".png", image);
    }
}

} // namespace

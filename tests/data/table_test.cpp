// The eight-ball table the build makes: its two geometry forms agree, its
// pictures are a table map the physics can play on, and balls played on it
// behave like balls on a pool table.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/physics.h"
#include "game/core/prefs.h"
#include "game/view/camera.h"
#include "game/view/rails.h"
#include "game/view/tableobjects.h"
#include "rigkit/file.h"
#include "tests/support/table_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kHalfLength = 416.0f / 12.0f;
constexpr float kHalfWidth = 208.0f / 12.0f;

// Every geometry global, for comparing two reads bit for bit.
struct GeometrySnapshot {
    std::vector<std::uint32_t> words;

    static GeometrySnapshot Take()
    {
        GeometrySnapshot s;
        auto put = [&s](float v) { s.words.push_back(std::bit_cast<std::uint32_t>(v)); };
        auto put3 = [&put](Vec3 v) {
            put(v.x);
            put(v.y);
            put(v.z);
        };
        s.words.push_back(g_TableViewPresets.m_count);
        s.words.push_back(g_TableViewPresets.m_secondCount);
        for (std::uint32_t i = 0; i < g_TableViewPresets.m_count; ++i) {
            put3(g_TableViewPresets.m_presets[i].m_eye);
            put3(g_TableViewPresets.m_presets[i].m_target);
        }
        for (const Vec3& p : g_RackPositions)
            put3(p);
        put3(g_HeadString[0]);
        put3(g_HeadString[1]);
        s.words.push_back(static_cast<std::uint32_t>(g_CushionEdgeCount));
        for (int i = 0; i < g_CushionEdgeCount; ++i) {
            put(g_CushionEdges[i].m_inner.x);
            put(g_CushionEdges[i].m_inner.y);
            put(g_CushionEdges[i].m_corner.x);
            put(g_CushionEdges[i].m_corner.y);
        }
        s.words.push_back(static_cast<std::uint32_t>(g_CushionPointCount));
        for (int i = 0; i < g_CushionPointCount; ++i) {
            put(g_CushionOutline[i].m_position.x);
            put(g_CushionOutline[i].m_position.y);
            // The closing point's factor is never used.
            if (i + 1 < g_CushionPointCount)
                put(g_CushionOutline[i].m_factor);
        }
        s.words.push_back(static_cast<std::uint32_t>(g_PocketCount));
        for (int i = 0; i < g_PocketCount; ++i) {
            put(g_Pockets[i].m_centre.x);
            put(g_Pockets[i].m_centre.y);
            put(g_Pockets[i].m_radius);
        }
        return s;
    }
};

// The game's volume mounted and its geometry read, as a match does.
class EightBallTable : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR)); }
    static void TearDownTestSuite() { testsupport::UnloadEightBallTable(); }
    void SetUp() override
    {
        ASSERT_TRUE(LoadTableGeometry({"stripesolid", kBallCount, 0, 0}));
        std::memset(g_Balls, 0, sizeof g_Balls);
        ClearLogicClock();
        ClearAnyBallMovingForTest();
    }

    // Where table.dat's geometry block starts: after its game header.
    // Where the block starts after table.dat's header, and the header's
    // texture count (the names the block starts with).
    static std::uint32_t TableBlockPosition(std::uint32_t* textures)
    {
        RKFile file;
        EXPECT_TRUE(file.Open("table.dat", "rb"));
        std::uint8_t fixed[32];
        EXPECT_EQ(file.Read(fixed, sizeof fixed), sizeof fixed);
        *textures
            = fixed[16] | fixed[17] << 8 | fixed[18] << 16 | static_cast<std::uint32_t>(fixed[19]) << 24;
        char name[64];
        file.ReadString(name, 64);
        file.ReadString(name, 32);
        file.ReadString(name, 24);
        return static_cast<std::uint32_t>(file.Tell());
    }

    static BallState& Shoot(Vec3 from, Vec3 velocity)
    {
        BallState& ball = g_Balls[0];
        ball.m_onTable = 1;
        ball.m_position = from;
        ball.m_velocity = velocity;
        ball.m_orientation = g_Identity3;
        return ball;
    }
};

TEST_F(EightBallTable, TextAndBinaryForms_Agree)
{
    const GeometrySnapshot text = GeometrySnapshot::Take();
    ClearTableGeometry();
    std::uint32_t textures = 0;
    const std::uint32_t position = TableBlockPosition(&textures);
    EXPECT_EQ(textures, 15u);
    ASSERT_TRUE(ReadTableGeometry({"stripesolid", kBallCount, textures, position}));
    const GeometrySnapshot binary = GeometrySnapshot::Take();
    EXPECT_EQ(text.words, binary.words);
}

TEST_F(EightBallTable, Shape_WhatThePhysicsAndRulesRelyOn)
{
    EXPECT_EQ(g_PocketCount, 6);
    EXPECT_EQ(g_CushionEdgeCount, 4);
    ASSERT_GE(g_CushionPointCount, 3);
    EXPECT_LE(g_CushionPointCount, kMaxCushionPoints);
    // Bank cushions are the long segments along the noses, the jaws the
    // segments next to them; the rest is the dead back of a pocket.
    auto isBank = [](int i) {
        const int n = g_CushionPointCount - 1;
        const int k = (i + n) % n;
        const Vec2 a = g_CushionOutline[k].m_position;
        const Vec2 b = g_CushionOutline[k + 1].m_position;
        return LengthSq2(Sub2(b, a)) > 100.0f;
    };
    int banks = 0;
    for (int i = 0; i + 1 < g_CushionPointCount; ++i) {
        const float f = g_CushionOutline[i].m_factor;
        if (isBank(i)) {
            ++banks;
            EXPECT_EQ(f, 0.6f) << "segment " << i;
        } else if (isBank(i - 1) || isBank(i + 1)) {
            EXPECT_EQ(f, 0.4f) << "segment " << i;
        } else {
            EXPECT_LT(f, 0.4f) << "segment " << i;
        }
    }
    EXPECT_EQ(banks, 6);
    // Rack places in triangle order: 1 the apex on the foot spot, 5 the
    // centre of the third row, 11 and 15 the back corners.
    const Vec3* r = g_RackPositions;
    EXPECT_FLOAT_EQ(r[1].x, kHalfLength / 2);
    EXPECT_EQ(r[1].y, 0.0f);
    EXPECT_EQ(r[5].y, 0.0f);
    EXPECT_GT(r[5].x, r[2].x);
    EXPECT_EQ(r[11].x, r[15].x);
    EXPECT_EQ(r[11].y, -r[15].y);
    for (int i = 0; i < kBallCount; ++i) {
        EXPECT_EQ(r[i].z, 1.0f);
        EXPECT_LE(r[i].x, r[15].x);
        for (int j = i + 1; j < kBallCount; ++j)
            EXPECT_GT(LengthSq3(Sub3(r[i], r[j])), 4.0f) << i << " and " << j << " overlap";
    }
    // The head string: the cue ball's place is behind it, the rack is not,
    // and a ball put on the line x = A.x lies at most a float's step off.
    const Vec3 a = g_HeadString[0];
    const Vec3 b = g_HeadString[1];
    auto behind = [&](Vec3 p) { return Dot3(Sub3(b, p), Sub3(a, b)) >= 0.0f; };
    EXPECT_TRUE(behind(r[0]));
    for (int i = 1; i < kBallCount; ++i)
        EXPECT_FALSE(behind(r[i])) << i;
    EXPECT_EQ(std::nextafter(b.x, 1.0f), a.x);
    // Views: 3 to 16, never straight down, never with the eye on the target.
    EXPECT_GE(g_TableViewPresets.m_count, 3u);
    EXPECT_LE(g_TableViewPresets.m_count, 16u);
    for (std::uint32_t i = 0; i < g_TableViewPresets.m_count; ++i) {
        const ViewPreset& v = g_TableViewPresets.m_presets[i];
        EXPECT_FALSE(v.m_eye.x == v.m_target.x && v.m_eye.y == v.m_target.y) << "view " << i;
    }
}

TEST_F(EightBallTable, Geometry_HandedToTheCameraAndTheRails)
{
    Camera camera;
    g_Camera = &camera;
    g_Prefs.UseQuillsCode = 1;
    ResetTableView();
    ASSERT_TRUE(LoadTableGeometry({"stripesolid", kBallCount, 0, 0}));
    g_Camera = nullptr;
    // The stored edges run clockwise seen from above (the reader's inward
    // offsets need it), each inner point inside its corner.
    float area = 0.0f;
    for (int i = 0; i < g_CushionEdgeCount; ++i) {
        const Vec2 a = g_CushionEdges[i].m_corner;
        const Vec2 b = g_CushionEdges[(i + 1) % g_CushionEdgeCount].m_corner;
        area += a.x * b.y - b.x * a.y;
        EXPECT_LT(std::fabs(g_CushionEdges[i].m_inner.x), std::fabs(a.x)) << i;
    }
    EXPECT_LT(area, 0.0f);
    // The rails were prepared: the bed in convex pieces turning clockwise,
    // as the scan wants them, and a rail per edge.
    EXPECT_EQ(g_RailRecordCount, g_CushionEdgeCount);
    ASSERT_GE(g_TablePolygonCount, 1);
    for (int k = 0; k < g_TablePolygonCount; ++k) {
        const TablePolygon& p = g_TablePolygons[k];
        ASSERT_GE(p.count, 3u) << k;
        EXPECT_EQ(FindConcaveVertex(p), -1) << k;
        float pieceArea = 0.0f;
        for (std::uint32_t i = 0; i < p.count; ++i) {
            const Vec2 a = p.points[i];
            const Vec2 b = p.points[(i + 1) % p.count];
            pieceArea += a.x * b.y - b.x * a.y;
        }
        EXPECT_LT(pieceArea, 0.0f) << k;
    }
    ASSERT_EQ(camera.m_presetCount, g_TableViewPresets.m_count);
    for (std::uint32_t i = 0; i < camera.m_presetCount; ++i) {
        EXPECT_EQ(camera.m_presetEye[i].z, g_TableViewPresets.m_presets[i].m_eye.z);
        EXPECT_EQ(camera.m_presetTarget[i].x, g_TableViewPresets.m_presets[i].m_target.x);
    }
}

// The pictures as the textured renderer reads them: the rails black inside
// the cushions and through the middle of every pocket (the rail pass cuts
// holes there and shows the dark hole of the bed below; the far rim is the
// pocket's leather back), the floor dim enough for its five-bit channels
// under the brightest light.
TEST_F(EightBallTable, Pictures_WhatTheRendererReads)
{
    const std::uint8_t* top = TexturePixels(g_TabletopTexture, 1024, 1024, 24);
    const std::uint8_t* rails = TexturePixels(g_RailsTexture, 1024, 1024, 24);
    const std::uint8_t* floor = TexturePixels(g_FloorTexture, 512, 416, 24);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(rails, nullptr);
    ASSERT_NE(floor, nullptr);
    auto texel = [](const std::uint8_t* pixels, Vec2 p) {
        const int u = static_cast<int>(std::lround(p.x * 12.0f + 512.0f));
        const int v = static_cast<int>(std::lround(p.y * 12.0f + 512.0f));
        const std::uint8_t* t = pixels + (static_cast<std::size_t>(v) * 1024 + u) * 3;
        return t[0] + t[1] + t[2];
    };
    EXPECT_EQ(texel(rails, {0.0f, 0.0f}), 0) << "the bed";
    for (int k = 0; k < g_PocketCount; ++k) {
        const Pocket& p = g_Pockets[k];
        for (float f : {0.0f, 0.4f})
            for (int a = 0; a < 8; ++a) {
                const float angle = 0.7853982f * static_cast<float>(a);
                const Vec2 q{p.m_centre.x + f * p.m_radius * std::cos(angle),
                    p.m_centre.y + f * p.m_radius * std::sin(angle)};
                EXPECT_EQ(texel(rails, q), 0) << "pocket " << k << " at " << f << ", " << a;
            }
        EXPECT_LT(texel(top, p.m_centre), 30) << "pocket " << k << ": a dark hole in the bed";
    }
    EXPECT_LE(*std::max_element(floor, floor + 512 * 416 * 3), 190);
    // The rail's outer faces take the texels along its outer edge, as the
    // bilinear taps find them: wood, on every side.
    for (int i = 0; i < g_CushionEdgeCount; ++i) {
        const Vec2 a = g_CushionEdges[i].m_corner;
        const Vec2 b = g_CushionEdges[(i + 1) % g_CushionEdgeCount].m_corner;
        const Vec2 p = Add2(a, Scale2(Sub2(b, a), 0.3f));
        const int u = FloatToInt(p.x * 12.0f + 512.0f - 0.5f);
        const int v = FloatToInt(p.y * 12.0f + 512.0f - 0.5f);
        const std::uint8_t* t = rails + (static_cast<std::size_t>(v) * 1024 + u) * 3;
        EXPECT_GT(t[0] + t[1] + t[2], 60) << "side " << i;
    }
}

TEST_F(EightBallTable, Map_ClothWhereverABallCanBeRailBehindOffBeyond)
{
    // Every point a ball's centre can reach on the bed.
    int checked = 0;
    for (float x = -kHalfLength; x <= kHalfLength; x += 0.25f) {
        for (float y = -kHalfWidth; y <= kHalfWidth; y += 0.25f) {
            if (DistanceSqToCushion(x, y) <= 1.0f)
                continue;
            ASSERT_EQ(TableMapAt(x, y), kTableMapCloth) << x << ", " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30000);
    for (int i = 0; i < g_PocketCount; ++i)
        EXPECT_EQ(TableMapAt(g_Pockets[i].m_centre.x, g_Pockets[i].m_centre.y), kTableMapCloth)
            << "pocket " << i;
    // The floor under the table: 512 texels wide, at least 416 rows.
    BallTexture floor;
    LoadTexture("floor.bmp", floor);
    EXPECT_EQ(floor.m_width, 512u);
    EXPECT_GE(floor.m_height, 416u);
    EXPECT_NE(TexturePixels(floor, 512, floor.m_height, 24), nullptr);
    // The wood between the sights, and the floor past the rail.
    EXPECT_EQ(TableMapAt(kHalfLength / 8, kHalfWidth + 3.5f), kTableMapRail);
    EXPECT_EQ(TableMapAt(-kHalfLength - 3.5f, 1.0f), kTableMapRail);
    EXPECT_EQ(TableMapAt(0.0f, kHalfWidth + 6.0f), kTableMapOff);
    EXPECT_EQ(TableMapAt(kHalfLength + 6.0f, 0.0f), kTableMapOff);
}

// A ball sent at each pocket drops into it.
struct PocketShot {
    const char* name;
    int pocket; // 1-based, as the ball records it
    Vec3 from;
    Vec3 velocity;
};

class PocketShots : public EightBallTable, public testing::WithParamInterface<PocketShot> { };

TEST_P(PocketShots, BallDropsIntoThePocket)
{
    const PocketShot& s = GetParam();
    const BallState& ball = Shoot(s.from, s.velocity);
    EXPECT_LE(testsupport::RunUntilRest(5000), 5000);
    EXPECT_EQ(ball.m_onTable, 0);
    EXPECT_EQ(ball.m_droppedOut, 1);
    EXPECT_EQ(ball.m_pocket, s.pocket);
}

constexpr float L = kHalfLength;
constexpr float W = kHalfWidth;
INSTANTIATE_TEST_SUITE_P(EveryPocket, PocketShots,
    testing::Values(PocketShot{"BottomLeftFromTheCentre", 1, {0, 0, 1}, {-0.8f, -0.4f, 0}},
        PocketShot{"BottomSideStraight", 2, {0, 0, 1}, {0, -0.7f, 0}},
        PocketShot{"BottomRightFromTheCentre", 3, {0, 0, 1}, {0.8f, -0.4f, 0}},
        PocketShot{"TopRightAlongTheLongCushion", 4, {0, W - 1.05f, 1}, {0.9f, 0, 0}},
        PocketShot{"TopSideAtAnAngle", 5, {-10, 0, 1}, {0.5f, 0.85f, 0}},
        PocketShot{"TopLeftAlongTheEndCushion", 6, {-L + 1.05f, -W / 2, 1}, {0, 0.7f, 0}},
        PocketShot{"BottomLeftHardAlongItsAxis", 1, {-L + 12, -W + 12, 1}, {-2.1f, -2.1f, 0}},
        PocketShot{"BottomRightFromAcrossTheTable", 3, {-L / 2, W / 2, 1}, {1.3f, -0.65f, 0}}),
    [](const testing::TestParamInfo<PocketShot>& info) { return std::string(info.param.name); });

TEST_F(EightBallTable, BankShot_ComesBackOffTheCushion)
{
    const BallState& ball = Shoot({0, -W / 2, 1}, {0.6f, 0, 0});
    EXPECT_LE(testsupport::RunUntilRest(5000), 5000);
    EXPECT_EQ(ball.m_onTable, 1);
    EXPECT_LT(ball.m_position.x, L - 1.0f);
    EXPECT_GT(ball.m_position.x, -L);
}

// A whole break from a fixed rack: every ball comes to rest on the table or
// in a pocket, and the result is the same bit for bit in every build.
TEST_F(EightBallTable, Break_ComesToRestWithTheSameResultEveryTime)
{
    testsupport::RackBalls(20261219);
    testsupport::StartBreak();
    const int frames = testsupport::RunUntilRest(20000);
    ASSERT_LE(frames, 20000);
    int onTable = 0;
    for (const BallState& b : g_Balls) {
        if (b.m_onTable) {
            ++onTable;
            EXPECT_LT(std::fabs(b.m_position.x), L);
            EXPECT_LT(std::fabs(b.m_position.y), W);
        } else {
            EXPECT_EQ(b.m_droppedOut, 1);
        }
    }
    EXPECT_GE(onTable, 8);
    EXPECT_EQ(frames, 700);
    EXPECT_EQ(testsupport::BallStateHash(), 0xe907a96d47aa48b4u);
}

} // namespace

// Every pocket takes a ball sent at it from ten units off its axis and up to
// 25 degrees aside at any speed a player plays; harder balls may rattle out
// but never leave the table.
TEST_F(EightBallTable, Pockets_TakeEveryPlayableShot)
{
    for (int p = 0; p < g_PocketCount; ++p) {
        const Vec2 c = g_Pockets[p].m_centre;
        const bool side = std::fabs(c.x) < 1.0f;
        const Vec2 axis = side
            ? Vec2{0, c.y > 0 ? 1.0f : -1.0f}
            : Vec2{c.x > 0 ? 0.70710677f : -0.70710677f, c.y > 0 ? 0.70710677f : -0.70710677f};
        for (float degrees : {-25.0f, -12.0f, 0.0f, 12.0f, 25.0f}) {
            for (float speed : {0.25f, 0.6f, 1.2f, 2.0f, 2.9f}) {
                const float a = degrees * 0.017453292f;
                const Vec2 d{
                    axis.x * std::cos(a) - axis.y * std::sin(a), axis.x * std::sin(a) + axis.y * std::cos(a)};
                std::memset(g_Balls, 0, sizeof g_Balls);
                const BallState& ball
                    = Shoot({c.x - d.x * 10, c.y - d.y * 10, 1}, {d.x * speed, d.y * speed, 0});
                ASSERT_LE(testsupport::RunUntilRest(5000), 5000);
                const std::string shot = "pocket " + std::to_string(p + 1) + " at " + std::to_string(degrees)
                    + " degrees, speed " + std::to_string(speed);
                if (speed <= 1.2f) {
                    EXPECT_EQ(ball.m_droppedOut, 1) << shot;
                }
                EXPECT_TRUE(ball.m_onTable || ball.m_droppedOut) << shot;
            }
        }
    }
}

// The ball pass under a camera looking straight down: which shader each
// ball's kind and speed gets, which resting balls are cached, and the order
// of drawing.
#include "game/view/ballpass.h"

#include "game/core/balls.h"
#include "game/core/logicclock.h"
#include "game/core/vecmath.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "tests/support/ball_screen.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A velocity whose squared length is exactly s.
bool VelocityOf(float s, Vec3* out)
{
    // Rounding can leave a y for which no float x gives s exactly, so up to 200 values of y are
    // tried. For s = 0.007, y from 0.084 on makes the root NaN, which never equals s, so those
    // rounds find nothing.
    for (int k = 0; k < 200; ++k) {
        const float y = 0.001f * static_cast<float>(k);
        float x = std::sqrt(s - y * y);
        for (int step = 0; step < 64; ++step) {
            const float got = LengthSq3({x, y, 0.0f});
            if (got == s) {
                *out = {x, y, 0.0f};
                return true;
            }
            // One representable float at a time, up when the square is too small and down when it
            // is too large.
            x = std::nextafter(x, got < s ? 1.0f : 0.0f);
        }
    }
    return false;
}

// Sets up the globals the ball pass reads, so that each test starts from resting, off-table,
// uncached balls and a black back buffer. Tests then bring single balls into play with PutOnTable
// and change what they need.
class BallPass : public testing::Test {
protected:
    BallPass()
    {
        InitVecMathTables();
        ClearRowSpans();
        m_camera.m_eye = {0.0f, 0.0f, 40.0f};
        // The target is a hair off the eye's own axis, so the view direction is not exactly
        // vertical and keeps a horizontal part.
        m_camera.LookAt({0.0f, 0.0001f, 0.0f});
        g_Camera = &m_camera;
        // With this on, a ball out of view is just left out; at 0 the pass may move the camera
        // back to a preset.
        g_AutoView = 1;
        // Zero velocity, spin and flash timer are what make every ball count as resting until a
        // test says otherwise.
        std::memset(g_Balls, 0, sizeof g_Balls);
        for (int i = 0; i < kBallCount; ++i) {
            BallState& b = g_Balls[i];
            // Above the eye: never on the screen.
            b.m_position = {0.0f, 0.0f, 1000.0f};
            b.m_orientation = g_Identity3;
            b.m_kind = kBallKindSolid;
            b.m_colour = g_BallColours[i];
            b.m_whiteColour = kBallWhite;
            b.m_texture = -1;
        }
        // The sprite cache is global, so a picture left by an earlier test could be drawn in place
        // of this one's.
        InvalidateBallSprites();
        m_screen.FillBack(0);
    }
    ~BallPass() override
    {
        ResetTableView();
        // The camera is a member and dies right after this body, so the global pointer must be
        // dropped here.
        g_Camera = nullptr;
        ClearLogicClock();
    }

    // Ball i on the cloth under the eye, turned so that its ring crosses
    // the columns of its disc.
    BallState& PutOnTable(int i, float x = 0.0f, float z = 1.0f)
    {
        BallState& b = g_Balls[i];
        b.m_onTable = 1;
        b.m_position = {x, 0.0f, z};
        // The square root of one half: a turn of 45 degrees about z, whose rows stay of unit
        // length (0.5 + 0.5 = 1).
        const float c = 0.70710678f;
        b.m_orientation = Mat3{{c, c, 0.0f, -c, c, 0.0f, 0.0f, 0.0f, 1.0f}};
        return b;
    }
    // The middle of the 800 by 600 buffer, which a ball at x = 0 covers.
    std::uint16_t Centre() { return m_screen.Back(400, 300); }

    testsupport::MemoryScreen m_screen{true};
    Camera m_camera;
};

using Shader = void (*)(BallState&, const Camera&, const Vec3&, std::int32_t);

// The argument goes to the shader as its last parameter: the sampling mask for the fast shaders, 0
// for the full ones.
struct SpeedCase {
    const char* name;
    std::int32_t kind;
    float speedSq;
    Shader shader;
    std::int32_t argument;
};

class BallPassSpeed : public BallPass, public testing::WithParamInterface<SpeedCase> { };

// The pass draws the ball, then the expected shader draws the same ball alone on a cleared buffer.
// Equal hashes show that the pass chose that shader and that argument.
TEST_P(BallPassSpeed, DrawsWithTheShaderOfItsKindAndSpeed)
{
    const SpeedCase& c = GetParam();
    BallState& b = PutOnTable(3);
    b.m_kind = c.kind;
    // The speed must be exact, because several cases lie right on a limit and one rounding step
    // would move them to the next shader.
    ASSERT_TRUE(VelocityOf(c.speedSq, &b.m_velocity));
    RenderBalls();
    ASSERT_EQ(b.m_visible, 1);
    EXPECT_EQ(g_BallSprites[3].m_valid, 0) << "a moving ball is not cached";
    const std::uint64_t drawn = m_screen.BackHash();
    const BallBox box = b.m_ballBox;
    m_screen.FillBack(0);
    c.shader(b, m_camera, g_TableLight.position, c.argument);
    EXPECT_EQ(m_screen.BackHash(), drawn);
    EXPECT_EQ(b.m_ballBox.x0, box.x0);
    EXPECT_EQ(b.m_ballBox.y1, box.y1);
}

// The speeds are squared and the limits belong to the slower side: a solid ball at 0.06 still gets
// mask 1, at 0.0601 mask 3. The limits differ by kind, since 0.01 is mask 1 for the cue ball but
// 0.015 is still full shading for a striped one. Kind 7 is drawn as a solid.
INSTANTIATE_TEST_SUITE_P(Cases, BallPassSpeed,
    testing::Values(SpeedCase{"SolidAt0_06_Mask1", kBallKindSolid, 0.06f, DrawSolidBallFast, 1},
        SpeedCase{"SolidAbove0_06_Mask3", kBallKindSolid, 0.0601f, DrawSolidBallFast, 3},
        SpeedCase{"SolidAt0_007_Full", kBallKindSolid, 0.007f, DrawSolidBall, 0},
        SpeedCase{"SolidKind7_Mask3", 7, 0.1f, DrawSolidBallFast, 3},
        SpeedCase{"StripedAt0_1_Mask1", kBallKindStriped, 0.1f, DrawStripedBallFast, 1},
        SpeedCase{"StripedAbove0_12_Mask3", kBallKindStriped, 0.13f, DrawStripedBallFast, 3},
        SpeedCase{"StripedAt0_015_Full", kBallKindStriped, 0.015f, DrawStripedBall, 0},
        SpeedCase{"CueAt0_01_Mask1", kBallKindCue, 0.01f, DrawCueBallFast, 1},
        SpeedCase{"CueAbove0_01_Mask3", kBallKindCue, 0.0101f, DrawCueBallFast, 3},
        SpeedCase{"CueAt0_007_Full", kBallKindCue, 0.007f, DrawCueBall, 0},
        SpeedCase{"GlowFastStillFull", kBallKindGlow, 0.2f, DrawGlowBall, 0},
        SpeedCase{"ColourChangeFastStillFull", kBallKindColourChange, 0.2f, DrawColourChangeBall, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The three ways of shading a solid ball differ, so the cases above tell
// them apart.
TEST_F(BallPass, TheSamplingShowsInThePicture)
{
    BallState& b = PutOnTable(3);
    // Run for the projection it leaves in the ball; its picture is wiped by the first round of the
    // loop.
    RenderBalls();
    std::uint64_t hashes[3];
    int k = 0;
    for (std::int32_t mask : {0, 1, 3}) {
        m_screen.FillBack(0);
        if (mask == 0)
            DrawSolidBall(b, m_camera, g_TableLight.position, 0);
        else
            DrawSolidBallFast(b, m_camera, g_TableLight.position, mask);
        hashes[k++] = m_screen.BackHash();
    }
    // All three pairs are compared, since two inequalities alone would let the first and last
    // pictures be equal.
    EXPECT_NE(hashes[0], hashes[1]);
    EXPECT_NE(hashes[1], hashes[2]);
    EXPECT_NE(hashes[0], hashes[2]);
}

TEST_F(BallPass, RestingBalls_CachedUnlessFlashingOrFading)
{
    BallState& solid = PutOnTable(3, -6.0f);
    BallState& change = PutOnTable(4, 6.0f);
    change.m_kind = kBallKindColourChange;
    // The fade is measured against this clock. The change times below give ages of 999, 1000 and
    // 1001 ms, and the ball is cached only at 1001.
    g_LogicClock.m_gameTime = 5000;
    solid.m_flashTimer = 5.0f;
    change.m_colourChangeTime = 5000 - 999;
    RenderBalls();
    EXPECT_EQ(g_BallSprites[3].m_valid, 0) << "flashing";
    EXPECT_EQ(g_BallSprites[4].m_valid, 0) << "changed 999 ms ago";

    solid.m_flashTimer = 0.0f;
    change.m_colourChangeTime = 5000 - 1000;
    RenderBalls();
    EXPECT_EQ(g_BallSprites[3].m_valid, 1);
    EXPECT_NE(g_BallSprites[3].m_data, nullptr);
    EXPECT_EQ(g_BallSprites[4].m_valid, 0) << "1000 ms is not past";

    change.m_colourChangeTime = 5000 - 1001;
    RenderBalls();
    EXPECT_EQ(g_BallSprites[4].m_valid, 1);
    EXPECT_NE(g_BallSprites[4].m_data, nullptr);

    // A spin, a ball's redraw byte, or leaving the view drop the picture.
    solid.m_spin = {0.0f, 0.0f, 0.01f};
    change.m_redraw = 1;
    RenderBalls();
    EXPECT_EQ(g_BallSprites[3].m_valid, 0);
    // The picture is dropped and made again within one pass, so the valid flag reads 1 either way;
    // the cleared byte shows that the request was taken.
    EXPECT_EQ(change.m_redraw, 0);
    EXPECT_EQ(g_BallSprites[4].m_valid, 1) << "cached again in the same pass";
}

TEST_F(BallPass, ACachedBallLooksAsShaded)
{
    BallState& b = PutOnTable(3);
    RenderBalls();
    ASSERT_EQ(g_BallSprites[3].m_valid, 1);
    int differ = 0, pixels = 0;
    std::vector<std::uint16_t> cached;
    // Read before the buffer is cleared, row by row. The second loop must walk the box in the same
    // order for i to match.
    for (int y = b.m_ballBox.y0; y < b.m_ballBox.y1; ++y)
        for (int x = b.m_ballBox.x0; x < b.m_ballBox.x1; ++x)
            cached.push_back(m_screen.Back(x, y));
    m_screen.FillBack(0);
    DrawSolidBall(b, m_camera, g_TableLight.position, 0);
    std::size_t i = 0;
    for (int y = b.m_ballBox.y0; y < b.m_ballBox.y1; ++y)
        for (int x = b.m_ballBox.x0; x < b.m_ballBox.x1; ++x, ++i) {
            std::int32_t r0, g0, b0, r1, g1, b1;
            Unpack565(cached[i], &r0, &g0, &b0);
            Unpack565(m_screen.Back(x, y), &r1, &g1, &b1);
            ++pixels;
            // The sprite keeps 5 bits a channel; the rim blends by alpha.
            differ += std::abs(r0 - r1) > 16 || std::abs(g0 - g1) > 16 || std::abs(b0 - b1) > 16;
        }
    // Without this an empty box would pass the next check. That one allows one pixel in twenty to
    // differ, so 10 of 200.
    EXPECT_GT(pixels, 100);
    EXPECT_LE(differ * 20, pixels);
}

TEST_F(BallPass, EqualDepths_TheLowerIndexFirst)
{
    // Both balls stand at the same spot, so their depths tie and the index alone decides.
    for (int i : {3, 9}) {
        PutOnTable(i).m_velocity = {0.001f, 0.0f, 0.0f}; // shaded, not cached
        g_Balls[i].m_kind = kBallKindSolid;
    }
    RenderBalls();
    const std::uint16_t both = Centre();
    m_screen.FillBack(0);
    DrawBall(g_Balls[9], m_camera, g_TableLight.position);
    const std::uint16_t nine = Centre();
    m_screen.FillBack(0);
    DrawBall(g_Balls[3], m_camera, g_TableLight.position);
    const std::uint16_t three = Centre();
    // If the two balls looked alike at the centre, the next check could not tell which was drawn
    // last.
    ASSERT_NE(nine, three);
    EXPECT_EQ(both, nine) << "drawn last, nearest";

    // Lifted toward the eye, ball 3 is nearer and drawn over ball 9.
    g_Balls[3].m_position.z = 1.5f;
    m_screen.FillBack(0);
    RenderBalls();
    m_screen.FillBack(0);
    RenderBalls();
    // Not compared with the earlier picture of ball 3, which was taken at its lower height.
    EXPECT_NE(Centre(), nine);
}

TEST_F(BallPass, OffTheTableOrBehindTheEye_NotDrawn)
{
    BallState& b = PutOnTable(3);
    b.m_onTable = 0;
    b.m_velocity = {0.001f, 0.0f, 0.0f};
    const std::uint64_t empty = m_screen.BackHash();
    RenderBalls();
    EXPECT_EQ(b.m_visible, 1) << "projected all the same";
    EXPECT_EQ(m_screen.BackHash(), empty);

    // 3.9 ahead of the eye: neither projected nor drawn.
    b.m_onTable = 1;
    b.m_position = {0.0f, 0.0f, 40.0f - 3.9f};
    // Marker values that a projection would overwrite, so finding them unchanged shows that it was
    // skipped.
    b.m_screenCentre = {-1.0f, -1.0f};
    b.m_ballBox = {0, 0, 0, 0};
    RenderBalls();
    EXPECT_EQ(b.m_visible, 0);
    // The view position is still worked out: its y is the distance ahead of the eye, 40 - 36.1 =
    // 3.9.
    EXPECT_NEAR(b.m_viewPosition.y, 3.9f, 1e-3f);
    EXPECT_EQ(b.m_screenCentre.x, -1.0f);
    EXPECT_EQ(b.m_ballBox.x1, 0);
    EXPECT_EQ(m_screen.BackHash(), empty);
}

using viewtest::BoxPresented;

TEST_F(BallPass, WhatWasDrawn_RestoredBeforeTheNextFrameAndShown)
{
    // Both span lists must exist before the pass records into them, and are freed at the end of
    // the test.
    InitDirtySpans();
    InitPresentSpans();
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            m_screen.Background(x, y) = 0x0421;
    BallState& b = PutOnTable(3);
    b.m_velocity = {0.001f, 0.0f, 0.0f};
    RenderBalls();
    // A copy, because the next pass moves the ball's own box.
    const BallBox box = b.m_ballBox;
    ASSERT_GT(box.x1, box.x0);
    EXPECT_TRUE(BoxPresented(box));
    EXPECT_NE(Centre(), 0x0421);

    // The next frame restores the ball's box from the background first.
    FreePresentSpans();
    // The present spans start afresh so that later checks see the new frame alone. The dirty spans
    // are kept, as they hold what must be restored.
    InitPresentSpans();
    RestoreDirtySpans();
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            ASSERT_EQ(m_screen.Back(x, y), 0x0421) << x << "," << y;
    // Rolled on, the ball shows again where it was and where it is.
    b.m_position.x = 3.0f;
    RenderBalls();
    EXPECT_TRUE(BoxPresented(box));
    EXPECT_TRUE(BoxPresented(b.m_ballBox));
    EXPECT_GT(b.m_ballBox.x0, box.x0);
    FreePresentSpans();
    FreeDirtySpans();
}

TEST(ReorthonormalizeBall, RepairsAWornOrientation)
{
    BallState b{};
    // Rows 0 and 1 have a dot product of 0.02 + 0.01 = 0.03, and row 2 a squared length of 0.981,
    // so both angles and lengths need repair.
    b.m_orientation = Mat3{{1.0f, 0.01f, 0.0f, 0.02f, 1.0f, 0.0f, 0.0f, 0.03f, 0.99f}};
    ReorthonormalizeBall(b);
    const Mat3& m = b.m_orientation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The dot product of rows i and j: 1 for a row with itself, 0 for two different rows.
            float d = 0.0f;
            for (int k = 0; k < 3; ++k)
                d += m.m[3 * i + k] * m.m[3 * j + k];
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
        }

    // A true rotation stays as it is; a row worn to nothing gives the
    // identity.
    const Mat3 turned{{0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    b.m_orientation = turned;
    ReorthonormalizeBall(b);
    // Exact equality is fair here, as the entries are just 0, 1 and -1 and lose nothing to
    // rounding.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(b.m_orientation.m[k], turned.m[k]);
    // A zero row has no direction to normalise. The other two rows are already the identity's, so
    // the middle one is what this checks.
    b.m_orientation = Mat3{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    ReorthonormalizeBall(b);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(b.m_orientation.m[k], g_Identity3.m[k]);
}

} // namespace

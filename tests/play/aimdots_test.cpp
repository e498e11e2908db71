// The glow dots and the dotted stem, seen by a camera looking straight down
// at the cloth from 100 units up.
#include "game/view/aimdots.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spancollector.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the aim dots and the dotted stem by drawing them into an in-memory 800 by 600 screen and
// reading the pixels back. The fixture sets up a camera above the origin, the span lists and a
// one-pixel sprite before each test, since the drawing calls share that global state. Tests choose
// a screen position, turn it into a table point with Seen, draw, then count changed pixels or look
// up the spans reported for presenting.
constexpr std::uint16_t kWhite = 0x7FFF;

class AimDots : public testing::Test {
protected:
    void SetUp() override
    {
        InitVecMathTables();
        m_camera.m_eye = {0.0f, 0.0f, 100.0f};
        m_camera.m_forward = {0.0f, 0.0f, -1.0f};
        m_camera.m_up = {0.0f, 1.0f, 0.0f};
        m_camera.m_right = {1.0f, 0.0f, 0.0f};
        InitDirtySpans();
        InitPresentSpans();
        // A one-pixel dot: every sample that shows is one pixel.
        g_SpanCollector.Reset(1);
        g_SpanCollector.AddPixel(0, 0, kWhite);
        g_SpanCollector.BuildSprite(0, 0, 1, 1);
        m_dot.TakeOver(*g_SpanCollector.m_result);
    }
    void TearDown() override
    {
        FreePresentSpans();
        FreeDirtySpans();
        // Drawing the stem leaves its own colour in this global tint, so it is put back for
        // whatever draws next.
        g_SpriteTint = {255, 255, 255};
    }

    // The table point at cloth height z seen at screen (x, y).
    Vec3 Seen(float x, float y, float z = 0.0f) const
    {
        // f is the number of pixels one unit covers at depth 100 - z, so dividing by it undoes the
        // projection. Screen y grows downwards, hence 300 - y. z must stay below 100, the height
        // of the eye.
        const float f = m_camera.m_screenScale * m_camera.m_nearDistance / (100.0f - z);
        return {(x - 400.0f) / f, (300.0f - y) / f, z};
    }
    int Changed(std::uint16_t background = 0)
    {
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                n += m_screen.Back(x, y) != background;
        return n;
    }
    // A ball resting at the middle of the screen, as the ball pass leaves it.
    BallState Ball(float z) const
    {
        BallState b{};
        b.m_onTable = 1;
        b.m_position = {0.0f, 0.0f, z};
        b.m_screenCentre = m_camera.Project(b.m_position);
        // Pixels per unit at the ball's depth, which makes this the disc of a ball of radius 1.
        b.m_screenRadius = m_camera.m_screenScale * m_camera.m_nearDistance / (100.0f - z);
        b.m_viewPosition = {0.0f, 100.0f - z, 0.0f};
        return b;
    }
    bool Reported(int x, int y) const
    {
        // Walks the linked spans of one row, with both ends of a span inclusive. y is not checked
        // and must be a screen row, 0 to 599.
        for (const PresentSpan* s = g_PresentRows[y]; s; s = s->next)
            if (s->x0 <= x && x <= s->x1)
                return true;
        return false;
    }

    testsupport::MemoryScreen m_screen{false};
    Camera m_camera;
    Sprite m_dot;
};

TEST_F(AimDots, TheStem_HidesOnlyTheDotsBehindTheBallInsideItsDisc)
{
    const BallState ball = Ball(1.0f);
    DrawAimDots(ball, m_camera, {-40.0f, 0.0f, 1.0f}, {40.0f, 0.0f, 1.0f}, m_dot);
    // The 80-unit stem in 101 samples steps 0.8 units, so those at -0.8, 0 and 0.8 fall within the
    // ball's radius of 1. Equal depth counts as hidden: 101 - 3 = 98.
    EXPECT_EQ(Changed(), 98) << "101 samples, three at the ball's depth inside its disc";
    EXPECT_EQ(g_SpriteTint.red, 240);
    EXPECT_EQ(g_SpriteTint.blue, 200);

    // The same stem in front of a ball lower down: every sample shows.
    m_screen.FillBack(0);
    DrawAimDots(Ball(0.0f), m_camera, {-40.0f, 0.0f, 1.0f}, {40.0f, 0.0f, 1.0f}, m_dot);
    EXPECT_EQ(Changed(), 101);

    // Below z -1 nothing is drawn.
    m_screen.FillBack(0);
    DrawAimDots(ball, m_camera, {-40.0f, 0.0f, -2.0f}, {40.0f, 0.0f, -1.5f}, m_dot);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(AimDots, ADot_BrightensItsDiscWithAWhiteHotCore)
{
    DrawAimDot(m_camera, Seen(400.0f, 300.0f), 6.0f, {200, 100, 50});
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    Unpack555(m_screen.Back(400, 300), &r, &g, &b);
    // A 5-bit channel moves in steps of about 8, hence the tolerance.
    EXPECT_NEAR(r, 200, 8);
    EXPECT_NEAR(g, 100, 8);
    EXPECT_NEAR(b, 50, 8);
    Unpack555(m_screen.Back(404, 300), &r, &g, &b);
    EXPECT_GT(r, 0);
    // 200 * 2/7 is about 57, just under the limit.
    EXPECT_LT(r, 60) << "the rim is at most 2/7";
    EXPECT_EQ(m_screen.Back(407, 300), 0) << "outside the disc";
    // This corner is about 8.5 pixels from the centre, outside the disc of radius 6: the whole
    // bounding square is reported, 394 to 406 across.
    EXPECT_TRUE(Reported(394, 294));
    EXPECT_TRUE(Reported(406, 306));
    EXPECT_FALSE(Reported(407, 300));
}

TEST_F(AimDots, OnWhite_NothingChanges)
{
    m_screen.FillBack(kWhite);
    DrawAimDot(m_camera, Seen(300.0f, 200.0f), 8.0f, {255, 255, 255});
    // A darker colour must not pull white down, as a plain overwrite would.
    DrawAimDot(m_camera, Seen(320.0f, 200.0f), 8.0f, {90, 20, 250});
    EXPECT_EQ(Changed(kWhite), 0);
}

TEST_F(AimDots, OffTheScreen_NothingAndAcrossItsEdge_Clipped)
{
    DrawAimDot(m_camera, Seen(-20.0f, 300.0f), 6.0f, {255, 255, 255});
    DrawAimDot(m_camera, Seen(400.0f, 610.0f), 6.0f, {255, 255, 255});
    EXPECT_EQ(Changed(), 0);
    for (int y = 0; y < 600; ++y)
        EXPECT_EQ(g_PresentRows[y], nullptr) << y;

    DrawAimDot(m_camera, Seen(2.0f, 300.0f), 6.0f, {255, 255, 255});
    DrawAimDot(m_camera, Seen(797.0f, 597.0f), 6.0f, {255, 255, 255});
    EXPECT_NE(m_screen.Back(0, 300), 0);
    EXPECT_NE(m_screen.Back(799, 599), 0);
    // In a buffer of contiguous rows this pixel sits just before (0, 300), where a run starting at
    // x = -4 would spill.
    EXPECT_EQ(m_screen.Back(799, 299), 0) << "nothing wrapped onto the row above";
    EXPECT_EQ(m_screen.Back(790, 596), 0) << "nothing wrapped from the left edge";
    EXPECT_TRUE(Reported(0, 300));
    EXPECT_TRUE(Reported(799, 599));
}

TEST_F(AimDots, TinyRadii_ShadeTheCentreAndNoRadiusDrawsNothing)
{
    DrawAimDot(m_camera, Seen(400.2f, 300.1f), 0.6f, {255, 255, 255});
    EXPECT_NE(m_screen.Back(400, 300), 0);
    // Pixel 400 is about 0.22 from the centre and 401 about 0.8, beyond the radius of 0.6, so just
    // one pixel lights.
    EXPECT_EQ(Changed(), 1);
    m_screen.FillBack(0);
    // NaN compares false with everything, so a plain test for r <= 0 would let it through.
    for (const float r :
        {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        DrawAimDot(m_camera, Seen(300.0f, 300.0f), r, {255, 255, 255});
    EXPECT_EQ(Changed(), 0);
}

} // namespace

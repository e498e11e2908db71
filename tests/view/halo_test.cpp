// The halo of a glowing ball: light added to the back buffer in the glow
// colour and fading out to 1.6 radii, its inner part left for the ball, and
// the same ring as an alpha picture.
#include "game/view/halo.h"

#include "game/core/vecmath.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "tests/support/ball_screen.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using testsupport::MemoryScreen;
using viewtest::ScreenBall;

constexpr RgbColour kGlow{200, 120, 40};

class Halo : public testing::Test {
protected:
    void SetUp() override { InitVecMathTables(); }

    // Channels of the back buffer pixel, 0..255.
    static RgbColour At(int x, int y)
    {
        RgbColour c{};
        const std::uint16_t* p = g_RenderTarget.Lock();
        g_RenderTarget.m_unpack(
            p[static_cast<std::ptrdiff_t>(y) * g_RenderPitch + x], &c.red, &c.green, &c.blue);
        g_RenderTarget.Unlock();
        return c;
    }

    Camera m_camera;
};

TEST_F(Halo, OnBlack_TheGlowColourTimesTheIntensity)
{
    MemoryScreen screen(true);
    BallState ball = ScreenBall(320.0f, 400.0f, 18.0f);
    DrawBallHalo(ball, m_camera, kGlow);

    // Along the row through the centre: distance d in ring radii (R = 28.8)
    // gives about (1 - d^2) of the glow; 5-6-5 keeps 5 bits of red and blue.
    for (int dx : {13, 16, 18, 22, 26, 28}) {
        SCOPED_TRACE(dx);
        const float d = static_cast<float>(dx) / 28.8f;
        const float intensity = 1.0f - d * d;
        const RgbColour c = At(320 + dx, 400);
        EXPECT_NEAR(c.red, kGlow.red * intensity, 8.5);
        EXPECT_NEAR(c.green, kGlow.green * intensity, 4.5);
        EXPECT_NEAR(c.blue, kGlow.blue * intensity, 8.5);
        EXPECT_GT(c.red, 0);
    }
    // Inside about 0.44 R the ball covers it: nothing is added there, even
    // where the ball's own pixels leave a gap; beyond R nothing either.
    for (int dx : {0, 5, 10, 12, -12, 29, 40}) {
        SCOPED_TRACE(dx);
        const RgbColour c = At(320 + dx, 400);
        EXPECT_EQ(c.red + c.green + c.blue, 0);
    }
    EXPECT_EQ(At(320, 400 - 12).red, 0);
    EXPECT_GT(At(320, 400 - 13).red, 0);

    EXPECT_EQ(ball.m_ballBox.x0, 302);
    EXPECT_EQ(ball.m_ballBox.y0, 382);
    EXPECT_EQ(ball.m_ballBox.x1, 339);
    EXPECT_EQ(ball.m_ballBox.y1, 419);
    EXPECT_EQ(ball.m_glowBox.x0, 291);
    EXPECT_EQ(ball.m_glowBox.y0, 371);
    EXPECT_EQ(ball.m_glowBox.x1, 350);
    EXPECT_EQ(ball.m_glowBox.y1, 430);
    EXPECT_EQ(ball.m_glowRedraw, 1) << "the area is shown once more when the glow goes off";
}

TEST_F(Halo, OnWhite_EveryChannelSaturates)
{
    MemoryScreen screen(false);
    const std::uint16_t white = Pack555(255, 255, 255);
    screen.FillBack(white);
    BallState ball = ScreenBall(400.0f, 300.0f, 30.0f);
    DrawBallHalo(ball, m_camera, {255, 255, 255});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(screen.Back(x, y), white) << x << "," << y;
    // A light grey reaches white only where the ring is bright enough.
    screen.FillBack(Pack555(200, 200, 200));
    DrawBallHalo(ball, m_camera, {255, 255, 255});
    EXPECT_EQ(screen.Back(400 + 28, 300), white);
    EXPECT_EQ(screen.Back(400, 300), Pack555(200, 200, 200));
    EXPECT_NE(screen.Back(400 + 46, 300), white);
}

// Near the right edge the ring stops at column 799: the padding of a wider
// row stays untouched, and the glow box ends one past the last column.
TEST_F(Halo, AtTheScreenEdges_ClippedToTheScreen)
{
    MemoryScreen screen(true, 0, 832);
    BallState right = ScreenBall(795.0f, 10.0f, 18.0f);
    DrawBallHalo(right, m_camera, kGlow);
    for (int y = 0; y < 600; ++y)
        for (int x = 800; x < 832; ++x)
            ASSERT_EQ(screen.Back(x, y), 0) << x << "," << y;
    EXPECT_GT(screen.Back(799, 10 + 20), 0);
    EXPECT_EQ(right.m_glowBox.x1, 800);
    EXPECT_EQ(right.m_glowBox.y0, 0);
    EXPECT_EQ(right.m_ballBox.x1, 800);

    BallState left = ScreenBall(5.0f, 590.0f, 18.0f);
    DrawBallHalo(left, m_camera, kGlow);
    EXPECT_EQ(left.m_glowBox.x0, 0);
    EXPECT_EQ(left.m_glowBox.y1, 600);
    EXPECT_EQ(left.m_ballBox.x0, 0);
    EXPECT_GT(screen.Back(0, 590 - 20), 0);
}

TEST_F(Halo, OffTheScreen_ZeroBallBoxAndTheOldGlowBox)
{
    MemoryScreen screen(true);
    const std::uint64_t empty = screen.BackHash();
    const BallBox old{1, 2, 3, 4};
    for (float cx : {799.5f + 18.0f, -18.5f}) {
        SCOPED_TRACE(cx);
        BallState ball = ScreenBall(cx, 300.0f, 18.0f);
        ball.m_ballBox = old;
        ball.m_glowBox = old;
        DrawBallHalo(ball, m_camera, kGlow);
        EXPECT_EQ(ball.m_ballBox.x1, 0);
        EXPECT_EQ(ball.m_glowBox.x1, 3);
        EXPECT_EQ(ball.m_glowRedraw, 0);
        Sprite sprite;
        RenderBallHaloSprite(ball, m_camera, sprite);
        EXPECT_EQ(sprite.m_data, nullptr);
    }
    EXPECT_EQ(screen.BackHash(), empty);
}

// A ball of no size has no ring: nothing is drawn, nor read from outside
// the root table.
TEST_F(Halo, NoSize_NothingDrawn)
{
    MemoryScreen screen(true);
    const std::uint64_t empty = screen.BackHash();
    for (float r : {0.0f, -4.0f}) {
        SCOPED_TRACE(r);
        BallState ball = ScreenBall(320.0f, 300.0f, r);
        ball.m_glowBox = {1, 2, 3, 4};
        DrawBallHalo(ball, m_camera, kGlow);
        EXPECT_EQ(ball.m_ballBox.x1, 0);
        EXPECT_EQ(ball.m_glowBox.x1, 3);
        Sprite sprite;
        RenderBallHaloSprite(ball, m_camera, sprite);
        EXPECT_EQ(sprite.m_data, nullptr);
    }
    EXPECT_EQ(screen.BackHash(), empty);
}

// A back buffer that cannot be locked gets nothing; the ball box is kept as
// every shader keeps it, the old ring's box too.
TEST_F(Halo, TargetThatCannotBeLocked_DrawsNothing)
{
    g_RenderTarget = SurfaceView{};
    BallState ball = ScreenBall(320.0f, 400.0f, 18.0f);
    ball.m_glowBox = {1, 2, 3, 4};
    DrawBallHalo(ball, m_camera, kGlow);
    EXPECT_EQ(ball.m_ballBox.x0, 302);
    EXPECT_EQ(ball.m_glowBox.x1, 3);
    EXPECT_EQ(ball.m_glowRedraw, 0);
    EXPECT_EQ(g_RenderTarget.m_locked, 0);
}

// The game screen's halo picture: radius 18 at (320, 400).
TEST_F(Halo, Sprite_About58Square_AlphaPeakingNear206)
{
    BallState ball = ScreenBall(320.0f, 400.0f, 18.0f);
    Sprite sprite;
    RenderBallHaloSprite(ball, m_camera, sprite);
    ASSERT_NE(sprite.m_data, nullptr);
    const SpriteFrameHeader h = ReadSpriteFrameHeader(sprite.GetFrame(0));
    EXPECT_EQ(h.type, kSpriteFrameTint);
    EXPECT_EQ(h.width, 58u);
    EXPECT_EQ(h.height, 58u);
    EXPECT_EQ(sprite.m_x, 291);
    EXPECT_EQ(sprite.m_y, 371);
    const viewtest::AlphaMap map = viewtest::AlphaOf(sprite);
    EXPECT_GE(map.peak, 200);
    EXPECT_LE(map.peak, 206);
    // The same ring as the direct halo, pixel for pixel: alpha I x 255
    // where the direct one adds I of the colour.
    EXPECT_EQ(map.At(320, 400), -1) << "the inner part is left out";
    EXPECT_EQ(map.At(320 + 29, 400), -1);
    MemoryScreen screen(true);
    BallState direct = ScreenBall(320.0f, 400.0f, 18.0f);
    DrawBallHalo(direct, m_camera, {255, 255, 255});
    for (int y = 371; y < 430; ++y)
        for (int x = 291; x < 350; ++x) {
            const int a = map.At(x, y);
            const RgbColour c = At(x, y);
            if (a < 0)
                ASSERT_EQ(c.green, 0) << x << "," << y;
            else
                ASSERT_NEAR(c.green, a, 4) << x << "," << y;
        }
    EXPECT_EQ(ball.m_ballBox.x0, 302);
}

} // namespace

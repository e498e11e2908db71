// The balls' shadows on the cloth: how dark, where, what they leave alone
// (the ball's own disc, rails in front), the heights and lights at which
// they are drawn, and the sprite that caches a resting ball's shadow.
#include "game/view/shadows.h"

#include "game/core/vecmath.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "tests/support/ball_screen.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using testsupport::MemoryScreen;
using viewtest::AlphaOf;
using viewtest::PlacedBall;

constexpr Vec3 kLight{0.0f, 0.0f, 42.0f};

class Shadows : public testing::Test {
protected:
    void SetUp() override
    {
        InitVecMathTables();
        InitShadowDirections();
        ClearRowSpans();
        m_camera.m_eye = {0.0f, -40.0f, 30.0f};
        m_camera.LookAt({0.0f, 0.0f, 0.0f});
    }
    void TearDown() override { ClearRowSpans(); }

    // The screen pixel under the point where the line from the light
    // through the ball's centre meets the cloth.
    void ShadowCentre(const BallState& ball, int* x, int* y) const
    {
        const Vec2 s = m_camera.Project(PointAtHeight(kLight, ball.m_position, 0.0f));
        *x = FloatToInt(s.x);
        *y = FloatToInt(s.y);
    }

    // A ball resting at (5, 3) with its own disc left out, and the pixel of
    // its shadow's centre: seen from anywhere above, a resting ball hides
    // the middle of its shadow, which shows without the disc.
    BallState BareRestingBall(int* cx, int* cy) const
    {
        BallState ball = PlacedBall(m_camera, {5.0f, 3.0f, 1.0f});
        ball.m_screenDiameter = 0.0f;
        ShadowCentre(ball, cx, cy);
        return ball;
    }

    static bool InOwnDisc(const BallState& ball, int x, int y)
    {
        const float dx = static_cast<float>(x) - ball.m_screenCentre.x;
        const float dy = static_cast<float>(y) - ball.m_screenCentre.y;
        return dx * dx + dy * dy <= 0.98f * ball.m_screenRadius * ball.m_screenRadius;
    }

    Camera m_camera;
};

const std::uint16_t kGrey200 = Pack555(200, 200, 200);

TEST_F(Shadows, RestingBall_CentreWeighs0476)
{
    MemoryScreen screen(false);
    screen.FillBack(kGrey200);
    int cx = 0, cy = 0;
    BallState ball = BareRestingBall(&cx, &cy);
    DrawBallShadow(ball, m_camera, kLight);

    // (12 x 121.9 + 200 x 134.1) / 256 = 110, kept to 5 bits a channel.
    std::int32_t r = 0, g = 0, b = 0;
    Unpack555(screen.Back(cx, cy), &r, &g, &b);
    EXPECT_NEAR(r, 110, 8);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    // Fading out toward the edge; the box holds every darkened pixel.
    const BallBox box = ball.m_shadowBox;
    int darkened = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (screen.Back(x, y) == kGrey200)
                continue;
            ++darkened;
            ASSERT_TRUE(x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) << x << "," << y;
            std::int32_t pr = 0, pg = 0, pb = 0;
            Unpack555(screen.Back(x, y), &pr, &pg, &pb);
            ASSERT_GE(pr, r) << "nothing darker than the centre";
        }
    EXPECT_GT(darkened, 50);
    EXPECT_GT(box.x1 - box.x0, 10);

    Sprite sprite;
    RenderBallShadowSprite(ball, m_camera, kLight, sprite);
    const viewtest::AlphaMap map = AlphaOf(sprite);
    EXPECT_EQ(map.At(cx, cy), 121);
    EXPECT_LE(map.peak, 122);
    EXPECT_EQ(sprite.m_x, box.x0);
    EXPECT_EQ(sprite.m_y, box.y0);
}

// The ball's own pixels are never darkened: what shows of the shadow is the
// crescent beside it.
TEST_F(Shadows, TheBallsOwnDisc_LeftAlone)
{
    MemoryScreen screen(false);
    screen.FillBack(kGrey200);
    BallState ball = PlacedBall(m_camera, {5.0f, 3.0f, 1.0f});
    DrawBallShadow(ball, m_camera, kLight);
    int darkened = 0, disc = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool dark = screen.Back(x, y) != kGrey200;
            darkened += dark;
            disc += dark && InOwnDisc(ball, x, y);
        }
    EXPECT_GT(darkened, 30);
    EXPECT_EQ(disc, 0);
    int cx = 0, cy = 0;
    ShadowCentre(ball, &cx, &cy);
    const int below = FloatToInt(ball.m_screenCentre.y + ball.m_screenRadius) + 1;
    EXPECT_NE(screen.Back(cx, below), kGrey200) << "the crescent under the ball";
}

// The sprite holds the same pixels as the direct shadow, including where
// the outline crosses column 0 and row 0: its coordinates stay relative to
// the clipped box.
TEST_F(Shadows, AtTheTopLeftCorner_ClippedAndTheSpriteAgrees)
{
    MemoryScreen screen(true);
    const std::uint16_t cloth = Pack565(40, 160, 60);
    screen.FillBack(cloth);
    Vec3 p{};
    // The shadow lies below the ball on the screen: a ball just above the
    // top edge has it across the corner.
    ASSERT_TRUE(m_camera.Unproject(-6.0f, -8.0f, &p));
    BallState ball = PlacedBall(m_camera, p);
    DrawBallShadow(ball, m_camera, kLight);
    EXPECT_EQ(ball.m_shadowBox.x0, 0);
    EXPECT_EQ(ball.m_shadowBox.y0, 0);

    Sprite sprite;
    RenderBallShadowSprite(ball, m_camera, kLight, sprite);
    ASSERT_NE(sprite.m_data, nullptr);
    EXPECT_EQ(sprite.m_x, 0);
    EXPECT_EQ(sprite.m_y, 0);
    const viewtest::AlphaMap map = AlphaOf(sprite);
    int column0 = 0, row0 = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool dark = screen.Back(x, y) != cloth;
            const int a = map.At(x, y);
            // An alpha too small to show may leave the direct pixel as it was.
            if (dark)
                ASSERT_GT(a, 0) << x << "," << y;
            else
                ASSERT_TRUE(a <= 8) << x << "," << y << " alpha " << a;
            column0 += dark && x == 0;
            row0 += dark && y == 0;
        }
    EXPECT_GT(column0, 0);
    EXPECT_GT(row0, 0);
}

TEST_F(Shadows, UnderTheRails_LeftAlone)
{
    MemoryScreen screen(false);
    screen.FillBack(kGrey200);
    int cx = 0, cy = 0;
    BallState ball = BareRestingBall(&cx, &cy);
    g_RowSpans[cy].count = 1;
    g_RowSpans[cy].spans[0] = {static_cast<float>(cx - 2), static_cast<float>(cx + 2)};
    DrawBallShadow(ball, m_camera, kLight);
    for (int x = cx - 2; x <= cx + 2; ++x)
        EXPECT_EQ(screen.Back(x, cy), kGrey200) << x;
    EXPECT_NE(screen.Back(cx - 3, cy), kGrey200);
    EXPECT_NE(screen.Back(cx + 3, cy), kGrey200);
    EXPECT_NE(screen.Back(cx, cy + 1), kGrey200);

    Sprite sprite;
    RenderBallShadowSprite(ball, m_camera, kLight, sprite);
    const viewtest::AlphaMap map = AlphaOf(sprite);
    EXPECT_EQ(map.At(cx, cy), -1);
    EXPECT_GT(map.At(cx + 3, cy), 0);
}

// A ball lifted high: its shadow fades out by 21 units; above, the box is
// recorded and nothing drawn. A light only 9 units up draws no direct
// shadow at all, while the cached picture is still made.
TEST_F(Shadows, HeightsAndLights)
{
    MemoryScreen screen(false);
    screen.FillBack(kGrey200);
    const std::uint64_t plain = screen.BackHash();

    BallState high = PlacedBall(m_camera, {5.0f, 3.0f, 21.5f});
    DrawBallShadow(high, m_camera, kLight);
    EXPECT_GT(high.m_shadowBox.x1, high.m_shadowBox.x0) << "the box is still recorded";
    EXPECT_EQ(screen.BackHash(), plain);
    Sprite untouched;
    RenderBallShadowSprite(high, m_camera, kLight, untouched);
    EXPECT_EQ(untouched.m_data, nullptr);

    BallState fading = PlacedBall(m_camera, {5.0f, 3.0f, 20.0f});
    Sprite faint;
    RenderBallShadowSprite(fading, m_camera, kLight, faint);
    const int faintPeak = AlphaOf(faint).peak;
    EXPECT_GE(faintPeak, 0);
    EXPECT_LE(faintPeak, 1);

    BallState resting = PlacedBall(m_camera, {5.0f, 3.0f, 1.0f});
    resting.m_shadowBox = {1, 2, 3, 4};
    const Vec3 lowLight{5.0f, 3.0f, 10.0f};
    DrawBallShadow(resting, m_camera, lowLight);
    EXPECT_EQ(resting.m_shadowBox.x1, 3) << "the box keeps its old value";
    EXPECT_EQ(screen.BackHash(), plain);
    Sprite sprite;
    RenderBallShadowSprite(resting, m_camera, lowLight, sprite);
    EXPECT_NE(sprite.m_data, nullptr);
    EXPECT_GT(AlphaOf(sprite).peak, 100);
}

TEST_F(Shadows, OutlineOffTheScreen_ZeroBoxAndNothingDrawn)
{
    MemoryScreen screen(false);
    const std::uint64_t plain = screen.BackHash();
    BallState ball = PlacedBall(m_camera, {300.0f, 3.0f, 1.0f});
    ball.m_shadowBox = {1, 2, 3, 4};
    DrawBallShadow(ball, m_camera, kLight);
    EXPECT_EQ(ball.m_shadowBox.x0, 0);
    EXPECT_EQ(ball.m_shadowBox.x1, 0);
    EXPECT_EQ(ball.m_shadowBox.y1, 0);
    Sprite sprite;
    RenderBallShadowSprite(ball, m_camera, kLight, sprite);
    EXPECT_EQ(sprite.m_data, nullptr);
    EXPECT_EQ(screen.BackHash(), plain);
}

TEST_F(Shadows, TargetThatCannotBeLocked_DrawsNothing)
{
    g_RenderTarget = SurfaceView{};
    BallState ball = PlacedBall(m_camera, {5.0f, 3.0f, 1.0f});
    DrawBallShadow(ball, m_camera, kLight);
    EXPECT_GT(ball.m_shadowBox.x1, ball.m_shadowBox.x0);
    EXPECT_EQ(g_RenderTarget.m_locked, 0);
}

} // namespace

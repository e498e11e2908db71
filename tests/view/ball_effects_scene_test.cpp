// A racked table as the built game draws it, with every ball's shadow and
// one glowing ball's halo over it: the shadows darken the cloth beside the
// balls, drawn straight or from their cached pictures alike, the halo
// brightens a ring around its ball in the glow colour, and the rest of the
// picture stays the table's. Set CLACKTON_RENDER_DUMP to a folder to get
// the picture (the balls painted as flat discs) as a PNG.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/blitters.h"
#include "game/view/halo.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/shadows.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "tests/support/ball_screen.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tableprobe::Colour;
using tableprobe::Frame;
using testsupport::MemoryScreen;

// The cue ball, apart from the rack, so its whole ring shows.
constexpr int kGlowingBall = kCueBall;
constexpr RgbColour kGlow{70, 128, 255};

class BallEffectsScene : public testing::Test {
protected:
    void SetUp() override
    {
        g_Prefs = Prefs{};
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        InitVecMathTables();
        InitShadowDirections();
        g_Camera = &m_camera;
        testsupport::RackBalls(7);
        for (int i = 0; i < kBallCount; ++i)
            g_Balls[i].m_colour = g_BallColours[i];
        // The view the game falls back to, from behind the rack.
        ASSERT_GE(g_TableViewPresets.m_count, 3u);
        Look(2);
    }
    void TearDown() override
    {
        g_Camera = nullptr;
        testsupport::UnloadEightBallTable();
        g_Prefs = Prefs{};
    }

    // The table from the preset in the back buffer and kept, and the balls
    // placed on the screen.
    void Look(std::uint32_t preset)
    {
        m_camera.m_eye = g_TableViewPresets.m_presets[preset].m_eye;
        m_camera.LookAt(g_TableViewPresets.m_presets[preset].m_target);
        DrawBackground();
        CopyTableBufferToBackBuffer();
        m_table = BackFrame();
        for (BallState& ball : g_Balls)
            viewtest::PlaceOnScreen(m_camera, ball);
    }

    static Frame BackFrame()
    {
        Frame f;
        const std::uint16_t* p = g_RenderTarget.Lock();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                Colour& c = f.pixels[static_cast<std::size_t>(y) * 800 + x];
                g_RenderTarget.m_unpack(
                    p[static_cast<std::ptrdiff_t>(y) * g_RenderPitch + x], &c.r, &c.g, &c.b);
            }
        g_RenderTarget.Unlock();
        return f;
    }

    static bool InBox(const BallBox& b, int x, int y)
    {
        return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
    }

    static bool InDisc(const BallState& ball, float x, float y, float scale = 1.0f)
    {
        const float dx = x - ball.m_screenCentre.x;
        const float dy = y - ball.m_screenCentre.y;
        const float r = ball.m_screenRadius * scale;
        return dx * dx + dy * dy <= r * r;
    }

    static int Sum(const Colour& c) { return c.r + c.g + c.b; }

    MemoryScreen m_screen{true};
    Camera m_camera;
    Frame m_table;
};

TEST_F(BallEffectsScene, ShadowsAndHalo_OverTheBuiltTable)
{
    for (BallState& ball : g_Balls)
        DrawBallShadow(ball, m_camera, g_TableLight.position);
    BallState& glowing = g_Balls[kGlowingBall];
    DrawBallHalo(glowing, m_camera, kGlow);
    const Frame drawn = BackFrame();

    // Just below each ball the cloth lies in its shadow, unless another
    // ball stands there (in the rack the row in front takes most of it).
    int shadowed = 0;
    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE(i);
        const BallState& ball = g_Balls[i];
        ASSERT_GT(ball.m_shadowBox.x1, ball.m_shadowBox.x0);
        const float x = std::round(ball.m_screenCentre.x);
        const float y = std::round(ball.m_screenCentre.y + ball.m_screenRadius) + 2.0f;
        bool covered = i == kGlowingBall;
        for (const BallState& other : g_Balls)
            covered = covered || InDisc(other, x, y);
        if (covered)
            continue;
        ++shadowed;
        const Colour& before = m_table.At(static_cast<int>(x), static_cast<int>(y));
        const Colour& after = drawn.At(static_cast<int>(x), static_cast<int>(y));
        EXPECT_TRUE(tableprobe::IsCloth(before));
        EXPECT_LT(Sum(after), Sum(before) * 9 / 10);
        EXPECT_LE(after.r, before.r);
        EXPECT_LE(after.g, before.g);
        EXPECT_LE(after.b, before.b);
    }
    EXPECT_GE(shadowed, 5) << "the rack's front row at least";

    // The halo: brighter all round at 1.2 radii, blue the most.
    int ring = 0;
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785398f;
        const int x = FloatToInt(glowing.m_screenCentre.x + 1.2f * glowing.m_screenRadius * std::cos(a));
        const int y = FloatToInt(glowing.m_screenCentre.y + 1.2f * glowing.m_screenRadius * std::sin(a));
        bool covered = false;
        for (const BallState& other : g_Balls)
            covered = covered || InDisc(other, static_cast<float>(x), static_cast<float>(y));
        if (covered)
            continue;
        ++ring;
        const Colour before = m_table.At(x, y);
        const Colour after = drawn.At(x, y);
        EXPECT_GE(after.b, std::min(255, before.b + 80)) << x << "," << y;
        EXPECT_GE(after.r, before.r) << x << "," << y;
        EXPECT_GE(after.g, before.g + 20) << x << "," << y;
    }
    EXPECT_EQ(ring, 8) << "the cue ball stands apart from the rack";

    // Outside the shadows' and the halo's boxes the table is untouched.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool inside = InBox(glowing.m_glowBox, x, y);
            for (const BallState& ball : g_Balls)
                inside = inside || InBox(ball.m_shadowBox, x, y);
            if (!inside) {
                ASSERT_EQ(drawn.At(x, y).r, m_table.At(x, y).r) << x << "," << y;
                ASSERT_EQ(drawn.At(x, y).g, m_table.At(x, y).g) << x << "," << y;
            }
        }

    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP")) {
        Frame picture = drawn;
        for (const BallState& ball : g_Balls)
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    if (InDisc(ball, static_cast<float>(x), static_cast<float>(y)))
                        picture.pixels[static_cast<std::size_t>(y) * 800 + x]
                            = {ball.m_colour.red, ball.m_colour.green, ball.m_colour.blue};
        tableprobe::WritePng(picture, std::string(dump) + "/ball_effects.png");
    }
}

// The resting balls' shadows cached as pictures and drawn in the shadow
// colour look like the shadows drawn straight, from every preset.
TEST_F(BallEffectsScene, CachedShadows_LookLikeTheDirectOnes)
{
    for (std::uint32_t preset = 0; preset < g_TableViewPresets.m_count; ++preset) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        Look(preset);
        for (BallState& ball : g_Balls)
            DrawBallShadow(ball, m_camera, g_TableLight.position);
        const Frame direct = BackFrame();

        CopyTableBufferToBackBuffer();
        Sprite shadows[kBallCount];
        g_SpriteTint = {12, 12, 12};
        for (int i = 0; i < kBallCount; ++i) {
            RenderBallShadowSprite(g_Balls[i], m_camera, g_TableLight.position, shadows[i]);
            ASSERT_NE(shadows[i].m_data, nullptr) << i;
            shadows[i].Draw(shadows[i].m_x, shadows[i].m_y, 1.0f, 0, kBlendNormal, 0);
        }
        const Frame cached = BackFrame();
        // The blitter mixes in fixed point, rounding down, and the direct
        // shadow rounds each channel: they may differ by one step of the
        // pixel format for every shadow over a pixel.
        int shaded = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                int over = 0;
                for (const BallState& ball : g_Balls)
                    over += InBox(ball.m_shadowBox, x, y);
                const Colour& a = direct.At(x, y);
                const Colour& b = cached.At(x, y);
                ASSERT_LE(std::abs(a.r - b.r), 8 * over) << x << "," << y;
                ASSERT_LE(std::abs(a.g - b.g), 4 * over) << x << "," << y;
                ASSERT_LE(std::abs(a.b - b.b), 8 * over) << x << "," << y;
                shaded += Sum(a) != Sum(m_table.At(x, y));
            }
        EXPECT_GT(shaded, 300);
    }
}

} // namespace

// The racked balls on the built eight-ball table, drawn by the ball pass
// from a view preset as a match shows them: every ball where the camera
// puts it, the cue ball ivory, the solids in their colours, the stripes
// with white and their band, the numbers on their discs.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "tests/support/ball_scene.h"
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

tableprobe::Frame BackFrame(testsupport::MemoryScreen& screen)
{
    tableprobe::Frame f;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            Colour& c = f.pixels[static_cast<std::size_t>(y) * 800 + x];
            g_RenderTarget.m_unpack(screen.Back(x, y), &c.r, &c.g, &c.b);
        }
    return f;
}

// The box round every visible ball, k times as large, for a look at the
// shading.
void WriteZoom(const tableprobe::Frame& f, const std::string& path, int k)
{
    int x0 = 800, y0 = 600, x1 = 0, y1 = 0;
    for (const BallState& b : g_Balls)
        if (b.m_visible) {
            x0 = std::min(x0, b.m_ballBox.x0);
            y0 = std::min(y0, b.m_ballBox.y0);
            x1 = std::max(x1, b.m_ballBox.x1);
            y1 = std::max(y1, b.m_ballBox.y1);
        }
    if (x1 <= x0 || y1 <= y0)
        return;
    writers::Image image((x1 - x0) * k, (y1 - y0) * k);
    for (int y = 0; y < (y1 - y0) * k; ++y)
        for (int x = 0; x < (x1 - x0) * k; ++x) {
            const Colour& c = f.At(x0 + x / k, y0 + y / k);
            image.At(x, y) = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        }
    writers::WritePng(path, image);
}

bool IsWhite(const Colour& c)
{
    return std::min({c.r, c.g, c.b}) > 120 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 48;
}

bool IsBlack(const Colour& c)
{
    return c.r + c.g + c.b < 150;
}

// Lit in the hue of colour: each channel in about the same share of the
// brightest.
bool HasHue(const Colour& c, const RgbColour& hue)
{
    const float m = static_cast<float>(std::max({c.r, c.g, c.b, 1}));
    const float h = static_cast<float>(std::max({hue.red, hue.green, hue.blue, 1}));
    return std::fabs(static_cast<float>(c.r) / m - static_cast<float>(hue.red) / h) < 0.3f
        && std::fabs(static_cast<float>(c.g) / m - static_cast<float>(hue.green) / h) < 0.3f
        && std::fabs(static_cast<float>(c.b) / m - static_cast<float>(hue.blue) / h) < 0.3f;
}

// What the pixels within share of a ball's radius of its centre show.
struct BallLook {
    int samples = 0, changed = 0, white = 0, dark = 0, hue = 0;
};

BallLook Look(const tableprobe::Frame& frame, const tableprobe::Frame& table, const BallState& b, float share)
{
    BallLook out;
    const float r = b.m_screenRadius * share;
    for (int y = static_cast<int>(b.m_screenCentre.y - r); y <= static_cast<int>(b.m_screenCentre.y + r); ++y)
        for (int x = static_cast<int>(b.m_screenCentre.x - r); x <= static_cast<int>(b.m_screenCentre.x + r);
             ++x) {
            const float dx = static_cast<float>(x) - b.m_screenCentre.x;
            const float dy = static_cast<float>(y) - b.m_screenCentre.y;
            if (dx * dx + dy * dy > r * r || x < 0 || y < 0 || x >= 800 || y >= 600)
                continue;
            const Colour& c = frame.At(x, y);
            const Colour& t = table.At(x, y);
            ++out.samples;
            out.changed += c.r != t.r || c.g != t.g || c.b != t.b;
            out.white += IsWhite(c);
            out.dark += IsBlack(c);
            out.hue += HasHue(c, b.m_colour);
        }
    return out;
}

class BallsRender : public testing::Test {
protected:
    void SetUp() override
    {
        g_Prefs = Prefs{};
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        testsupport::RackBalls(7);
        testsupport::DressEightBallRack();
        // A fresh rack drifts a little before it settles.
        ASSERT_LE(testsupport::RunUntilRest(2000), 2000);
        InvalidateBallSprites();
    }
    void TearDown() override
    {
        for (int i = 0; i < kBallCount; ++i) {
            g_BallSprites[i].Free();
            g_ShadowSprites[i].Free();
        }
        ClearTextureCache();
        g_Camera = nullptr;
        g_AutoView = 1;
        testsupport::UnloadEightBallTable();
        g_Prefs = Prefs{};
    }

    testsupport::MemoryScreen m_screen{true};
    Camera m_camera;
};

TEST_F(BallsRender, RackFromTheLastPreset_EveryBallInItsColours)
{
    ASSERT_GE(g_TableViewPresets.m_count, 1u);
    testsupport::ShowPreset(m_camera, g_TableViewPresets.m_count - 1);
    const tableprobe::Frame table = BackFrame(m_screen);
    RenderBalls();
    const tableprobe::Frame frame = BackFrame(m_screen);
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP")) {
        tableprobe::WritePng(frame, std::string(dump) + "/rack.png");
        WriteZoom(frame, std::string(dump) + "/rack_zoom.png", 8);
    }
    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        const BallState& b = g_Balls[i];
        ASSERT_EQ(b.m_visible, 1);
        EXPECT_GT(b.m_screenRadius, 3.0f);
        // Drawn from the picture cached this frame.
        EXPECT_EQ(g_BallSprites[i].m_valid, 1);
        EXPECT_NE(g_BallSprites[i].m_data, nullptr);
        EXPECT_GT(b.m_ballBox.x1, b.m_ballBox.x0);
        const BallLook look = Look(frame, table, b, 0.7f);
        ASSERT_GT(look.samples, 10);
        EXPECT_GE(look.changed * 10, look.samples * 9);
        if (i == 0) {
            EXPECT_GE(look.white * 10, look.samples * 8) << "ivory";
        } else if (i == 8) {
            EXPECT_GE(look.dark * 10, look.samples * 6) << "black";
        } else if (i < 8) {
            EXPECT_GE(look.hue * 10, look.samples * 5) << "in its colour";
        } else {
            EXPECT_GE(look.white * 10, look.samples * 1) << "white body";
            EXPECT_GE(look.hue * 10, look.samples * 2) << "its band";
        }
    }
}

// A ball rolling out of a free view brings the view back to the nearest
// preset in the same frame; one 3.9 ahead of the eye is neither projected
// nor drawn.
TEST_F(BallsRender, BallRollingOutOfAFreeView_TheNearestPresetReturns)
{
    const std::uint32_t last = g_TableViewPresets.m_count - 1;
    testsupport::ShowPreset(m_camera, last);
    m_camera.m_eye = Add3(m_camera.m_eye, {0.5f, 0.5f, 0.0f});
    m_camera.LookAt(g_TableViewPresets.m_presets[last].m_target);
    g_AutoView = 0;
    BallState& b = g_Balls[5];
    b.m_position = Add3(m_camera.m_eye, Scale3(m_camera.m_forward, 3.9f));
    b.m_velocity = {0.1f, 0.0f, 0.0f};
    const Vec2 centre = b.m_screenCentre;
    RenderBalls();
    EXPECT_EQ(b.m_visible, 0);
    EXPECT_EQ(b.m_screenCentre.x, centre.x);
    EXPECT_EQ(g_AutoView, 1);
    EXPECT_EQ(m_camera.m_eye.x, g_TableViewPresets.m_presets[m_camera.m_currentPreset].m_eye.x);
    EXPECT_EQ(m_camera.m_eye.y, g_TableViewPresets.m_presets[m_camera.m_currentPreset].m_eye.y);

    // On a preset the same ball is only left out.
    b.m_position = Add3(m_camera.m_eye, Scale3(m_camera.m_forward, 3.9f));
    RenderBalls();
    EXPECT_EQ(b.m_visible, 0);
    EXPECT_EQ(g_AutoView, 1);
}

TEST_F(BallsRender, CloseView_TheApexBallShowsItsNumber)
{
    testsupport::ShowPreset(m_camera, 0);
    const Vec3 apex = g_RackPositions[1];
    m_camera.m_eye = {apex.x - 14.0f, apex.y - 3.0f, 7.0f};
    m_camera.LookAt({apex.x + 3.0f, apex.y, 0.0f});
    DrawBackground();
    CopyTableBufferToBackBuffer();
    const tableprobe::Frame table = BackFrame(m_screen);
    RenderBalls();
    const tableprobe::Frame frame = BackFrame(m_screen);
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
        tableprobe::WritePng(frame, std::string(dump) + "/close.png");
    // The one ball at the apex faces the eye with its number disc: white
    // with the dark number read from its texture.
    const BallState& one = g_Balls[1];
    ASSERT_EQ(one.m_visible, 1);
    EXPECT_GT(one.m_screenRadius, 30.0f);
    const BallLook disc = Look(frame, table, one, 0.3f);
    EXPECT_GE(disc.white * 10, disc.samples * 3);
    EXPECT_GE(disc.dark * 20, disc.samples);
    const BallLook body = Look(frame, table, one, 0.95f);
    EXPECT_GE(body.hue * 10, body.samples * 3) << "yellow round the disc";
}

} // namespace

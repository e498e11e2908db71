// The racked balls on the built eight-ball table, drawn by the ball pass
// from a view preset as a match shows them: every ball where the camera
// puts it, the cue ball ivory, the solids in their colours, the stripes
// with white and their band, the numbers on their discs.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "tests/support/ball_scene.h"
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

// The shadows, the halo and the ghost ball through the ball pass, over the
// rack on the built table seen from the view of the break.
class BallEffectsThroughThePass : public BallsRender {
protected:
    void SetUp() override
    {
        BallsRender::SetUp();
        InitDirtySpans();
        InitPresentSpans();
        testsupport::ShowPreset(m_camera, g_TableViewPresets.m_count - 1);
        m_table = BackFrame(m_screen);
    }

    // One frame as the game loop draws it: what the last one drew restored
    // from the background, then the ball pass.
    tableprobe::Frame NextFrame()
    {
        FreePresentSpans();
        InitPresentSpans();
        RestoreDirtySpans();
        RenderBalls();
        return BackFrame(m_screen);
    }

    static bool InDisc(const BallState& ball, int x, int y, float scale)
    {
        const float dx = static_cast<float>(x) - ball.m_screenCentre.x;
        const float dy = static_cast<float>(y) - ball.m_screenCentre.y;
        const float r = ball.m_screenRadius * scale;
        return dx * dx + dy * dy <= r * r;
    }
    // Whether any ball but skip covers the pixel (its disc a little grown).
    static bool UnderABall(int x, int y, int skip = -1)
    {
        for (int i = 0; i < kBallCount; ++i)
            if (i != skip && InDisc(g_Balls[i], x, y, 1.1f))
                return true;
        return false;
    }
    static bool InBox(const BallBox& b, int x, int y)
    {
        return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
    }
    static int Sum(const Colour& c) { return c.r + c.g + c.b; }

    // The alpha of the cached shadows.
    static std::vector<viewtest::AlphaMap> ShadowAlphas()
    {
        std::vector<viewtest::AlphaMap> alphas;
        for (Sprite& shadow : g_ShadowSprites)
            if (shadow.m_valid && shadow.m_data)
                alphas.push_back(viewtest::AlphaOf(shadow));
        return alphas;
    }
    static bool InShadow(const std::vector<viewtest::AlphaMap>& alphas, int x, int y)
    {
        for (const viewtest::AlphaMap& m : alphas)
            if (m.At(x, y) > 0)
                return true;
        return false;
    }

    // The points at 1.2 radii round the ball that no other ball nor a
    // cached shadow covers.
    static std::vector<std::pair<int, int>> RingPoints(const BallState& ball, int self)
    {
        const std::vector<viewtest::AlphaMap> alphas = ShadowAlphas();
        std::vector<std::pair<int, int>> points;
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 0.785398f;
            const int x = FloatToInt(ball.m_screenCentre.x + 1.2f * ball.m_screenRadius * std::cos(a));
            const int y = FloatToInt(ball.m_screenCentre.y + 1.2f * ball.m_screenRadius * std::sin(a));
            if (!UnderABall(x, y, self) && !InShadow(alphas, x, y))
                points.emplace_back(x, y);
        }
        return points;
    }

    // How many pixels of the box differ from the bare table, leaving out
    // every ball's disc.
    int ChangedAround(const tableprobe::Frame& frame, const BallState& ball, float scale) const
    {
        int changed = 0;
        const float r = ball.m_screenRadius * scale;
        for (int y = std::max(0, FloatToInt(ball.m_screenCentre.y - r));
             y <= std::min(599, FloatToInt(ball.m_screenCentre.y + r)); ++y)
            for (int x = std::max(0, FloatToInt(ball.m_screenCentre.x - r));
                 x <= std::min(799, FloatToInt(ball.m_screenCentre.x + r)); ++x) {
                bool ownDisc = false;
                for (const BallState& b : g_Balls)
                    ownDisc = ownDisc || InDisc(b, x, y, 1.05f);
                if (ownDisc)
                    continue;
                const Colour& a = frame.At(x, y);
                const Colour& t = m_table.At(x, y);
                changed += a.r != t.r || a.g != t.g || a.b != t.b;
            }
        return changed;
    }

    tableprobe::Frame m_table;
};

using viewtest::BoxPresented;
using viewtest::PresentedPixels;

// The resting rack's shadows are cached in the shadow sprites and drawn
// from there in the shadow colour: the cloth beside each ball is the bare
// cloth mixed toward (12, 12, 12) by the sprite's alpha.
TEST_F(BallEffectsThroughThePass, RestingShadows_CachedAndDrawnInTheShadowColour)
{
    g_SpriteTint = {200, 0, 200};
    const tableprobe::Frame frame = NextFrame();
    EXPECT_EQ(g_SpriteTint.red, 12);
    EXPECT_EQ(g_SpriteTint.green, 12);
    EXPECT_EQ(g_SpriteTint.blue, 12);

    std::vector<viewtest::AlphaMap> alphas;
    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        ASSERT_EQ(g_ShadowSprites[i].m_valid, 1);
        ASSERT_NE(g_ShadowSprites[i].m_data, nullptr);
        EXPECT_EQ(g_ShadowSprites[i].m_x, g_Balls[i].m_shadowBox.x0);
        EXPECT_EQ(g_ShadowSprites[i].m_y, g_Balls[i].m_shadowBox.y0);
        EXPECT_TRUE(BoxPresented(g_Balls[i].m_shadowBox));
        alphas.push_back(viewtest::AlphaOf(g_ShadowSprites[i]));
        EXPECT_GT(alphas.back().peak, 90);
    }

    // Where one shadow alone lies on bare cloth, the pixel is the cloth
    // mixed toward the shadow colour by its alpha (within a step of the
    // pixel format).
    int probed = 0, dark = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            int over = 0, alpha = 0;
            for (const viewtest::AlphaMap& m : alphas)
                if (m.At(x, y) >= 0) {
                    ++over;
                    alpha = m.At(x, y);
                }
            if (over != 1 || UnderABall(x, y) || !tableprobe::IsCloth(m_table.At(x, y)))
                continue;
            const Colour& t = m_table.At(x, y);
            const Colour& c = frame.At(x, y);
            const auto mix = [alpha](int channel) { return (12 * alpha + channel * (256 - alpha)) / 256; };
            ASSERT_NEAR(c.r, mix(t.r), 9) << x << "," << y << " alpha " << alpha;
            ASSERT_NEAR(c.g, mix(t.g), 5) << x << "," << y << " alpha " << alpha;
            ASSERT_NEAR(c.b, mix(t.b), 9) << x << "," << y << " alpha " << alpha;
            ++probed;
            dark += alpha > 60 && Sum(c) < Sum(t) * 8 / 10;
        }
    EXPECT_GT(probed, 200);
    EXPECT_GT(dark, 50) << "the cloth beside the balls is darker than the bare cloth";

    // The next frame draws the same picture from the caches.
    const std::uint64_t first = m_screen.BackHash();
    NextFrame();
    EXPECT_EQ(m_screen.BackHash(), first);
}

// A rolling ball's shadow is drawn straight into the back buffer, as
// DrawBallShadow draws it, and none is cached.
TEST_F(BallEffectsThroughThePass, MovingBall_ShadowDrawnStraight)
{
    BallState& cue = g_Balls[kCueBall];
    cue.m_velocity = {0.001f, 0.0f, 0.0f};
    const tableprobe::Frame frame = NextFrame();
    EXPECT_EQ(g_ShadowSprites[kCueBall].m_valid, 0);
    const BallBox box = cue.m_shadowBox;
    ASSERT_GT(box.x1, box.x0);

    CopyTableBufferToBackBuffer();
    DrawBallShadow(cue, m_camera, g_TableLight.position);
    const tableprobe::Frame direct = BackFrame(m_screen);
    int darker = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            bool other = false;
            for (int i = 1; i < kBallCount; ++i)
                other = other || InBox(g_Balls[i].m_shadowBox, x, y) || InBox(g_Balls[i].m_ballBox, x, y);
            if (other || InDisc(cue, x, y, 1.05f))
                continue;
            ASSERT_EQ(frame.At(x, y).r, direct.At(x, y).r) << x << "," << y;
            ASSERT_EQ(frame.At(x, y).g, direct.At(x, y).g) << x << "," << y;
            ASSERT_EQ(frame.At(x, y).b, direct.At(x, y).b) << x << "," << y;
            darker += Sum(frame.At(x, y)) < Sum(m_table.At(x, y)) * 9 / 10;
        }
    EXPECT_GT(darker, 20);
}

// A glowing ball above half a unit gets its halo from the second frame
// (the first sets its glow) and its shadow; one sunk below gets neither.
TEST_F(BallEffectsThroughThePass, GlowingBall_HaloAndShadowOnlyAboveHalfAUnit)
{
    for (const float z : {1.0f, 0.45f}) {
        SCOPED_TRACE("z " + std::to_string(z));
        BallState& glow = g_Balls[kCueBall];
        glow.m_kind = kBallKindGlow;
        glow.m_position.z = z;
        glow.m_glowOn = 0;
        glow.m_glowBox = {0, 0, 0, 0};
        InvalidateBallSprites();
        CopyTableBufferToBackBuffer();
        NextFrame();
        EXPECT_EQ(glow.m_glowOn, 1) << "the shader turns the glow on";
        const tableprobe::Frame frame = NextFrame();

        const std::vector<std::pair<int, int>> ring = RingPoints(glow, kCueBall);
        ASSERT_GE(ring.size(), 6u);
        for (const auto& [x, y] : ring) {
            const Colour& t = m_table.At(x, y);
            const Colour& c = frame.At(x, y);
            if (z > 0.5f) {
                EXPECT_GE(c.b, std::min(255, t.b + 60)) << x << "," << y;
                EXPECT_GE(c.g, t.g + 15) << x << "," << y;
                EXPECT_GE(c.r, t.r) << x << "," << y;
            } else {
                EXPECT_EQ(Sum(c), Sum(t)) << x << "," << y;
            }
        }
        if (z > 0.5f) {
            EXPECT_TRUE(BoxPresented(glow.m_glowBox));
            EXPECT_GT(ChangedAround(frame, glow, 1.6f), 100);
        } else {
            EXPECT_EQ(ChangedAround(frame, glow, 2.5f), 0) << "no halo, no shadow";
        }
    }
}

// A halo switched off is restored and shown once more, so the old ring
// leaves the screen.
TEST_F(BallEffectsThroughThePass, HaloSwitchedOff_ShownOnceMore)
{
    BallState& cue = g_Balls[kCueBall];
    cue.m_glowOn = 1;
    cue.m_glowColour = {70, 128, 255};
    NextFrame();
    const BallBox halo = cue.m_glowBox;
    ASSERT_GT(halo.x1, halo.x0);
    ASSERT_GT(ChangedAround(BackFrame(m_screen), cue, 1.6f), 100);

    cue.m_glowOn = 0;
    const tableprobe::Frame frame = NextFrame();
    EXPECT_TRUE(BoxPresented(halo)) << "the ring's area is shown once more";
    const tableprobe::Frame withShadow = frame;
    // Only the shadow is left round the ball: the ring's pixels are the
    // table's again wherever no shadow lies.
    for (const auto& [x, y] : RingPoints(cue, kCueBall)) {
        if (InBox(cue.m_shadowBox, x, y))
            continue;
        EXPECT_EQ(Sum(withShadow.At(x, y)), Sum(m_table.At(x, y))) << x << "," << y;
    }

    // After that the ring's area is no longer the pass's to show.
    NextFrame();
    EXPECT_LT(PresentedPixels(halo) * 10, (halo.x1 - halo.x0) * (halo.y1 - halo.y0) * 9)
        << "only the ball's and the shadow's boxes";
}

// What a player sees while aiming at a glowing ball: the racked balls'
// shadows on the cloth, the glowing ball's halo round it and the ghost ball
// of the shot guide drawn from its sprite.
TEST_F(BallEffectsThroughThePass, GlowHaloGhostAndShadows_OverTheBuiltTable)
{
    BallState& glow = g_Balls[kCueBall];
    glow.m_kind = kBallKindGlow;
    NextFrame();
    NextFrame();

    // The guide's ghost: a copy of the cue ball half way to the apex ball.
    BallState ghost = glow;
    ghost.m_position = Scale3(Add3(glow.m_position, g_Balls[1].m_position), 0.5f);
    viewtest::PlaceOnScreen(m_camera, ghost);
    const BallBox glowBallBox = glow.m_ballBox;
    Sprite ghostSprite;
    RenderGhostBallSprite(ghost, m_camera, g_TableLight.position, 0, ghostSprite);
    ASSERT_NE(ghostSprite.m_data, nullptr);
    EXPECT_EQ(ghost.m_ballBox.x0, ghostSprite.m_x);
    EXPECT_EQ(ghost.m_ballBox.y0, ghostSprite.m_y);
    EXPECT_EQ(glow.m_ballBox.x0, glowBallBox.x0) << "the ghost's box is the guide's own";
    EXPECT_EQ(glow.m_ballBox.y0, glowBallBox.y0);
    ghostSprite.Draw(ghostSprite.m_x, ghostSprite.m_y, 1.0f, 0, kBlendNormal, 0);
    const tableprobe::Frame frame = BackFrame(m_screen);
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP")) {
        tableprobe::WritePng(frame, std::string(dump) + "/effects_pass.png");
        WriteZoom(frame, std::string(dump) + "/effects_pass_zoom.png", 4);
    }

    // The ghost's centre is its light red, lit.
    const Colour& centre = frame.At(FloatToInt(ghost.m_screenCentre.x), FloatToInt(ghost.m_screenCentre.y));
    EXPECT_GT(centre.r, centre.g + 40);
    EXPECT_GT(centre.r, centre.b + 40);
    // Its rings alternate: some pixels of the disc are white.
    int white = 0;
    for (int x = ghost.m_ballBox.x0; x < ghost.m_ballBox.x1; ++x)
        white += IsWhite(frame.At(x, FloatToInt(ghost.m_screenCentre.y)));
    EXPECT_GE(white, 2);

    // The halo brightens round the glowing ball, blue the most.
    const std::vector<std::pair<int, int>> ring = RingPoints(glow, kCueBall);
    ASSERT_GE(ring.size(), 6u);
    for (const auto& [x, y] : ring) {
        if (InBox(ghost.m_ballBox, x, y))
            continue;
        EXPECT_GE(frame.At(x, y).b, std::min(255, m_table.At(x, y).b + 60)) << x << "," << y;
    }
    // The glowing ball itself: red 70 and blue of 145 and more, lit at 140
    // at least, give a blue above its red at the centre.
    const Colour& ball = frame.At(FloatToInt(glow.m_screenCentre.x), FloatToInt(glow.m_screenCentre.y));
    EXPECT_GT(ball.b, ball.r);

    // The racked balls' shadows: with the light over the table's middle
    // they fall on the rack's far side, where the cloth is darker than
    // the bare cloth.
    int shadowed = 0;
    for (int i = 1; i < kBallCount; ++i) {
        const BallState& b = g_Balls[i];
        const viewtest::AlphaMap alpha = viewtest::AlphaOf(g_ShadowSprites[i]);
        int dark = 0;
        for (int y = b.m_shadowBox.y0; y < b.m_shadowBox.y1; ++y)
            for (int x = b.m_shadowBox.x0; x < b.m_shadowBox.x1; ++x)
                if (alpha.At(x, y) > 80 && !UnderABall(x, y)) {
                    EXPECT_LT(Sum(frame.At(x, y)), Sum(m_table.At(x, y)) * 85 / 100) << x << "," << y;
                    ++dark;
                }
        shadowed += dark > 0;
    }
    EXPECT_GE(shadowed, 3);
}

} // namespace

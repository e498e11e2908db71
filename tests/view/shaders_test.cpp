// The ball shaders: the painted surfaces as tables of the point on the
// ball, and the sphere's screen box, rim, lighting, flash, sampling and
// covered parts on screens in memory.
#include "game/view/shaders.h"

#include "game/core/balls.h"
#include "game/core/logicclock.h"
#include "game/core/vecmath.h"
#include "game/view/ballpaint.h"
#include "game/view/camera.h"
#include "game/view/sphere.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "game/view/textures.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace ballpaint;

// An exact match on all three channels, so it suits the flat parts of a surface; blended parts are
// checked with a tolerance or a range.
bool Same(const RgbColour& a, const RgbColour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

constexpr RgbColour kBody{200, 0, 0};
constexpr RgbColour kDisc{0, 0, 200};

TEST(BallSurface, SolidRingAndDisc)
{
    // The values sit on the flat parts and on the middle of the ring: body up to 0.7, edge colour
    // at 0.75, disc from 0.8. Between them the colours blend, so an exact match would not hold
    // there.
    const struct {
        float a;
        RgbColour want;
    } cases[] = {{0.0f, kBody}, {0.7f, kBody}, {0.75f, EdgeColour()}, {0.8f, kDisc}, {0.95f, kDisc}};
    for (const auto& c : cases)
        EXPECT_TRUE(Same(SolidSurface(c.a, kBody, kDisc), c.want)) << c.a;
    // Halfway up each blend.
    const RgbColour mid = SolidSurface(0.725f, kBody, kDisc);
    // 0.725 is midway between the body at 0.7 and the edge at 0.75, so red should be near (200 +
    // 12) / 2 = 106. The 2 leaves room for rounding.
    EXPECT_NEAR(mid.red, (200 + 12) / 2, 2);
}

TEST(BallSurface, StripedBandBodyRingAndDisc)
{
    // The disc colour appears on both sides of the ring, as band at 0.45 to 0.7 and as disc from
    // 0.8. The body colour shows at 0.4, nearer the middle.
    const struct {
        float a;
        RgbColour want;
    } cases[]
        = {{0.4f, kBody}, {0.45f, kDisc}, {0.7f, kDisc}, {0.75f, EdgeColour()}, {0.8f, kDisc}, {0.9f, kDisc}};
    for (const auto& c : cases)
        EXPECT_TRUE(Same(StripedSurface(c.a, kBody, kDisc), c.want)) << c.a;
}

TEST(BallSurface, CueSpotSums)
{
    // Each spot weighs its number times 1/32, so the sum tells which spots were hit: 5 + 6 + 7
    // gives 18/32 = 0.5625 and 1 + 3 + 4 gives 8/32 = 0.25. The opposite end of the first axis
    // hits none.
    const struct {
        float l[3];
        float sum;
    } cases[] = {
        // Spot 5 lies within the flat tops of spots 4 and 6 as well.
        {{1.0f, 0.0f, 0.0f}, (5 + 6 + 7) * 0.03125f},
        {{0.0f, 1.0f, 0.0f}, (1 + 3 + 4) * 0.03125f},
        {{0.0f, 0.0f, 1.0f}, 0.0f},
        {{-1.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CueSpotSum(c.l), c.sum) << c.l[0] << " " << c.l[1] << " " << c.l[2];
}

// A point of the sphere seen with the ball's frame lined up with the view:
// l = (nx, nf, nu).
SpherePoint PointAt(float nx, float nu, const Mat3& frame)
{
    // nx and nu must lie within the unit disc, or the root is not a number. The depth is negative
    // toward the eye: (0.6, 0) gives d2 = 0.36 and a depth of -0.8. The point keeps the address of
    // the frame, so the frame must outlive it.
    const float d2 = nx * nx + nu * nu;
    return {nx, nu, -std::sqrt(1.0f - d2), d2, &frame};
}

class ColourChange : public testing::Test {
protected:
    ColourChange()
    {
        InitVecMathTables();
        // With the clock fixed at 10000, a change time of 10000 - dt means the change began dt
        // ago.
        g_LogicClock.m_gameTime = 10000;
        // Colour indices are not palette numbers: the tests expect index 2 to show
        // PaletteColour(3) and index 1 to show PaletteColour(8).
        m_ball.m_colourIndex = 2;
        m_ball.m_previousColourIndex = 1;
    }
    // The clock is global; the tests that follow must not inherit the 10000.
    ~ColourChange() override { ClearLogicClock(); }

    // Whether every point off the seams shows colour.
    bool AllOf(const RgbColour& colour) const
    {
        // Built anew on each call, so it works from the change time the test has just set.
        const ColourChangePainter painter(m_ball);
        for (float nx = -0.95f; nx <= 0.95f; nx += 0.05f)
            for (float nu = -0.95f; nu <= 0.95f; nu += 0.05f) {
                // Leaves out the outermost rim and the corners of the square, where PointAt would
                // take the root of a negative number.
                if (nx * nx + nu * nu > 0.98f)
                    continue;
                const SpherePoint p = PointAt(nx, nu, g_Identity3);
                // The product is small when the point is near one of the three planes between the
                // axes, where the seams run. It is at most about 0.19, so 0.05 leaves enough of
                // the surface to test.
                if (std::fabs(p.Axis(0) * p.Axis(1) * p.Axis(2)) < 0.05f)
                    continue;
                if (!Same(painter.Paint(p).colour, colour))
                    return false;
            }
        return true;
    }

    BallState m_ball{};
};

TEST_F(ColourChange, OldColourUntil304_NewFrom696)
{
    const RgbColour& before = PaletteColour(8);
    const RgbColour& now = PaletteColour(3);
    for (std::uint32_t dt : {0u, 150u, 300u}) {
        m_ball.m_colourChangeTime = 10000 - dt;
        EXPECT_TRUE(AllOf(before)) << dt;
    }
    // Halfway through, neither colour covers all the sampled points, so both checks must fail.
    m_ball.m_colourChangeTime = 10000 - 500;
    EXPECT_FALSE(AllOf(before));
    EXPECT_FALSE(AllOf(now));
    for (std::uint32_t dt : {700u, 999u, 1000u, 5000u}) {
        m_ball.m_colourChangeTime = 10000 - dt;
        EXPECT_TRUE(AllOf(now)) << dt;
    }
    // A change time ahead of the clock is no fade.
    m_ball.m_colourChangeTime = 10000 + 1010;
    EXPECT_TRUE(AllOf(now));
}

TEST_F(ColourChange, GlowRisesAndFallsWithTheSweep)
{
    // The edges mirror each other about the middle of the fade at 500: on from 26, and on for the
    // last time at 974 = 1000 - 26.
    const struct {
        std::uint32_t dt;
        std::uint8_t on;
    } cases[] = {{25, 0}, {26, 1}, {500, 1}, {974, 1}, {975, 0}, {1000, 0}};
    for (const auto& c : cases) {
        // Neither 0 nor 1, so each case proves that UpdateGlow wrote the flag.
        m_ball.m_glowOn = 7;
        m_ball.m_colourChangeTime = 10000 - c.dt;
        ColourChangePainter(m_ball).UpdateGlow(m_ball, true);
        EXPECT_EQ(m_ball.m_glowOn, c.on) << c.dt;
    }
    m_ball.m_colourChangeTime = 10000 - 500;
    ColourChangePainter(m_ball).UpdateGlow(m_ball, true);
    EXPECT_TRUE(Same(m_ball.m_glowColour, PaletteColour(3))) << "brightest, in the new colour";

    // Ahead of the clock: off.
    m_ball.m_glowOn = 1;
    // The flag was set to 1 just above, so the 0 expected here shows that it is cleared and not
    // merely left alone.
    m_ball.m_colourChangeTime = 10000 + 5;
    ColourChangePainter(m_ball).UpdateGlow(m_ball, true);
    EXPECT_EQ(m_ball.m_glowOn, 0);

    // A change to the grey fades the surface but leaves the glow, as does
    // the sprite renderer during a fade.
    m_ball.m_colourIndex = 0;
    m_ball.m_glowOn = 1;
    // A colour no fade here would produce; finding it unchanged shows that the glow was not
    // touched, although 500 is the brightest moment for other colours.
    m_ball.m_glowColour = {1, 2, 3};
    m_ball.m_colourChangeTime = 10000 - 500;
    ColourChangePainter(m_ball).UpdateGlow(m_ball, true);
    EXPECT_EQ(m_ball.m_glowOn, 1);
    EXPECT_TRUE(Same(m_ball.m_glowColour, {1, 2, 3}));
    m_ball.m_colourIndex = 2;
    ColourChangePainter(m_ball).UpdateGlow(m_ball, false);
    EXPECT_EQ(m_ball.m_glowOn, 1);
}

// ---- the number ----

// A 64 x 64 texture whose texel (c, t) holds red 4c and green 4t, or one
// colour.
std::unique_ptr<BallTexture> CodedTexture(int grey = -1)
{
    // A negative grey asks for the coded picture, 0 to 255 for a flat one. The largest code is 4 x
    // 63 = 252, so it fits a byte, and dividing by 4 gives the texel back.
    auto t = std::make_unique<BallTexture>();
    t->m_width = t->m_height = 64;
    t->m_bitCount = 24;
    t->m_bytesPerPixel = 3;
    t->m_data.resize(64 * 64 * 3);
    for (int row = 0; row < 64; ++row)
        for (int c = 0; c < 64; ++c) {
            // Rows follow each other without padding, 192 bytes each. A texel is stored blue,
            // green, red, so the column goes into the third byte.
            std::uint8_t* p = &t->m_data[static_cast<std::size_t>(row * 64 + c) * 3];
            p[0] = grey >= 0 ? static_cast<std::uint8_t>(grey) : 0;
            p[1] = grey >= 0 ? static_cast<std::uint8_t>(grey) : static_cast<std::uint8_t>(4 * row);
            p[2] = grey >= 0 ? static_cast<std::uint8_t>(grey) : static_cast<std::uint8_t>(4 * c);
        }
    return t;
}

class Number : public testing::Test {
protected:
    Number()
    {
        InitVecMathTables();
        ClearTextureCache();
        // One entry, so that texture 0 is valid while 1 is already out of range. The images
        // themselves are left to each test.
        g_TextureCache.count = 1;
        m_ball.m_texture = 0;
        m_ball.m_screenDiameter = 60.0f;
    }
    ~Number() override { ClearTextureCache(); }

    BallState m_ball{};
};

TEST_F(Number, ReadsTheSameWayRoundOnBothDiscs)
{
    g_TextureCache.entries[0].texture = CodedTexture();
    // The blurred copy holds the same codes as the sharp one, so mixing the two cannot shift the
    // coordinates read back.
    g_TextureCache.entries[0].blurred = CodedTexture();
    const NumberTexture number(m_ball);
    // The near disc: the number axis toward the eye; the far one: the ball
    // turned half round about the screen's up.
    const Mat3 nearDisc{{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    const Mat3 farDisc{{0, -1, 0, -1, 0, 0, 0, 0, 1}};
    int sign[2] = {};
    for (int k = 0; k < 2; ++k) {
        const Mat3& frame = k == 0 ? nearDisc : farDisc;
        RgbColour t[3];
        // The middle of the disc, a step to the right and a step up; the differences from the
        // first point tell how the texture runs across the screen.
        const SpherePoint p[3]
            = {PointAt(0.0f, 0.0f, frame), PointAt(0.2f, 0.0f, frame), PointAt(0.0f, 0.2f, frame)};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(number.Texel(p[i], p[i].Axis(0), &t[i]));
            // Beyond 0.8 the surface is disc, so all three points really lie where a number is
            // drawn.
            EXPECT_GT(std::fabs(p[i].Axis(0)), 0.8f);
        }
        // Texel column and row across and up the screen.
        const int dcx = (t[1].red - t[0].red) / 4, dtx = (t[1].green - t[0].green) / 4;
        const int dcy = (t[2].red - t[0].red) / 4, dty = (t[2].green - t[0].green) / 4;
        // The sign tells which way round the texture lies. With columns growing by 3 to the right
        // and rows falling by 3 going up it is 3 x -3 = -9; mirrored columns give +9. A turn of
        // the number leaves the sign alone. Zero would tell nothing, hence the assertion.
        const int det = dcx * dty - dcy * dtx;
        ASSERT_NE(det, 0);
        sign[k] = det > 0 ? 1 : -1;
        EXPECT_EQ(t[0].red, 4 * 32) << "centre column";
    }
    EXPECT_EQ(sign[0], sign[1]) << "one disc shows the number mirrored";
}

TEST_F(Number, SmallerBallsBlur_From40TheSame)
{
    // Sharp is black and blurred is white, so the red that comes back is the share of the blurred
    // image.
    g_TextureCache.entries[0].texture = CodedTexture(0);
    g_TextureCache.entries[0].blurred = CodedTexture(255);
    const Mat3 frame{{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    const SpherePoint p = PointAt(0.3f, 0.3f, frame);
    auto blurredShare = [&](float diameter) {
        // The size is set before a new NumberTexture is built from the ball. Here 40 is the limit:
        // 39 must mix in more blur, while 40 and 80 must agree.
        m_ball.m_screenDiameter = diameter;
        RgbColour c{};
        EXPECT_TRUE(NumberTexture(m_ball).Texel(p, p.Axis(0), &c));
        return c.red;
    };
    EXPECT_GT(blurredShare(39.0f), blurredShare(40.0f));
    EXPECT_EQ(blurredShare(40.0f), blurredShare(80.0f));
}

TEST_F(Number, WithoutBothImages_TheDiscStays)
{
    const Mat3 frame{{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    const SpherePoint p = PointAt(0.0f, 0.0f, frame);
    RgbColour c{};
    g_TextureCache.entries[0].texture = CodedTexture();
    EXPECT_FALSE(NumberTexture(m_ball).Texel(p, p.Axis(0), &c)) << "no blurred copy";
    g_TextureCache.entries[0].blurred = CodedTexture();
    // No texture, one past the single entry, far past it, and far below. Both images are in place
    // by now, so only the index can be the reason for the refusal.
    for (std::int32_t index : {-1, 1, 40, -7}) {
        m_ball.m_texture = index;
        EXPECT_FALSE(NumberTexture(m_ball).Texel(p, p.Axis(0), &c)) << index;
    }
}

// ---- the sphere on a screen ----

// A ball placed on the screen by hand, lying on the cloth under a camera
// looking straight down.
class Sphere : public testing::Test {
protected:
    Sphere()
    {
        InitVecMathTables();
        // No rail may cover the ball unless a test sets row spans itself.
        ClearRowSpans();
        m_camera.m_eye = {0.0f, 0.0f, 100.0f};
        // The target is a hair off the point below the eye, so the view is not exactly parallel to
        // the vertical axis.
        m_camera.LookAt({0.0f, 0.0001f, 0.0f});
        m_ball.m_position = {0.0f, 0.0f, 1.0f};
        // The second component is the depth: the eye at height 100 less the ball's centre at 1.
        m_ball.m_viewPosition = {0.0f, 99.0f, 0.0f};
        m_ball.m_orientation = g_Identity3;
        m_ball.m_colour = {244, 244, 244};
        m_ball.m_whiteColour = kBallWhite;
        // No number texture, so plain surface colours can be expected in the middle of the ball.
        m_ball.m_texture = -1;
        m_ball.m_kind = kBallKindSolid;
        Place(400.0f, 300.0f, 10.0f);
        m_screen.FillBack(kBackground);
    }
    ~Sphere() override
    {
        ResetTableView();
        m_sprite.Free();
    }

    void Place(float cx, float cy, float r)
    {
        // Sets the projected values by hand, in pixels, and keeps the diameter at twice the
        // radius; changing one alone would give the shaders two different sizes.
        m_ball.m_screenCentre = {cx, cy};
        m_ball.m_screenRadius = r;
        m_ball.m_screenDiameter = 2.0f * r;
    }
    std::uint16_t Pixel(int x, int y) { return m_screen.Back(x, y); }
    static std::uint16_t Grey(int v) { return Pack565(v, v, v); }

    // Pure blue in 565. The balls drawn here have red and green in them, so a pixel equal to this
    // was not painted.
    static constexpr std::uint16_t kBackground = 0x001F;
    testsupport::MemoryScreen m_screen{true};
    Camera m_camera;
    BallState m_ball{};
    Sprite m_sprite;
};

TEST_F(Sphere, ScreenBox)
{
    const struct {
        float cx, cy, r;
        BallBox box;
        bool changes;
    } cases[] = {
        {-20.0f, 300.0f, 10.0f, {0, 0, 0, 0}, false}, // left of column 0
        {809.5f, 300.0f, 10.0f, {0, 0, 0, 0}, false}, // cx - r = 799.5
        // Column 799 holds only the rim, all background.
        {809.0f, 300.0f, 10.0f, {799, 290, 800, 311}, false}, {-5.0f, -5.0f, 10.0f, {0, 0, 6, 6}, true},
        {400.0f, 300.0f, 0.0f, {0, 0, 0, 0}, false}, // a ball of no size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cx);
        m_screen.FillBack(kBackground);
        const std::uint64_t before = m_screen.BackHash();
        Place(c.cx, c.cy, c.r);
        // Stale values, so that a ball off the screen must have its box written as zeros and
        // cannot pass by being skipped. The far edges are exclusive: the ball at (-5, -5) reaches
        // column 5, and its box ends at 6.
        m_ball.m_ballBox = {1, 2, 3, 4};
        DrawSolidBall(m_ball, m_camera, g_TableLight.position, 0);
        EXPECT_EQ(m_ball.m_ballBox.x0, c.box.x0);
        EXPECT_EQ(m_ball.m_ballBox.y0, c.box.y0);
        EXPECT_EQ(m_ball.m_ballBox.x1, c.box.x1);
        EXPECT_EQ(m_ball.m_ballBox.y1, c.box.y1);
        EXPECT_EQ(m_screen.BackHash() != before, c.changes);
    }
    // Off the screen a sprite keeps what it had.
    Place(400.0f, 300.0f, 10.0f);
    RenderSolidBallSprite(m_ball, m_camera, g_TableLight.position, 0, m_sprite);
    const std::uint8_t* kept = m_sprite.m_data;
    ASSERT_NE(kept, nullptr);
    Place(-20.0f, 300.0f, 10.0f);
    RenderSolidBallSprite(m_ball, m_camera, g_TableLight.position, 0, m_sprite);
    EXPECT_EQ(m_sprite.m_data, kept);
}

TEST_F(Sphere, RimPixel_AllBackgroundDirectly_Alpha0InASprite)
{
    DrawSolidBall(m_ball, m_camera, g_TableLight.position, 0);
    EXPECT_EQ(Pixel(410, 300), kBackground) << "d^2 = 1";
    EXPECT_NE(Pixel(409, 300), kBackground);
    EXPECT_NE(Pixel(400, 300), kBackground);

    RenderSolidBallSprite(m_ball, m_camera, g_TableLight.position, 0, m_sprite);
    EXPECT_EQ(m_sprite.m_x, 390);
    EXPECT_EQ(m_sprite.m_y, 290);
    EXPECT_EQ(m_sprite.m_valid, 1);
    // Stays -1 if no run covers the rim pixel, which keeps a missing pixel apart from one stored
    // with alpha 0.
    int rimAlpha = -1;
    bool centreOpaque = false;
    // The sprite starts at (390, 290), so screen pixel (410, 300) is its column 20 on row 10, and
    // the centre is column 10. Runs of section 2 hold three bytes per pixel with alpha last;
    // section 1 is opaque.
    ForEachSpriteRun(m_sprite.GetFrame(0), [&](const SpriteRun& run) {
        if (run.row != 10)
            return;
        if (run.section == 2 && run.x0 <= 20 && run.x1 >= 20)
            rimAlpha = run.pixels[(20 - run.x0) * 3 + 2];
        if (run.section == 1 && run.x0 <= 10 && run.x1 >= 10)
            centreOpaque = true;
    });
    EXPECT_EQ(rimAlpha, 0);
    EXPECT_TRUE(centreOpaque);
}

TEST_F(Sphere, TurnedFromTheLight_Level70_Flash20BlendsHalfway)
{
    // The light below the table: every pixel turned away from it.
    const Vec3 below{1000.0f, 0.0f, -1000.0f};
    DrawSolidBall(m_ball, m_camera, below, 0);
    // 244 x 70 = 17080, and shifted right by 8 that is 66. The flash of 20 then goes halfway to
    // 251: (66 + 251) / 2 = 158, rounded down.
    EXPECT_EQ(Pixel(400, 300), Grey(66)) << "(244 x 70) >> 8";
    m_ball.m_flashTimer = 20.0f;
    DrawSolidBall(m_ball, m_camera, below, 0);
    EXPECT_EQ(Pixel(400, 300), Grey(158)) << "66 halfway to 251";

    // A glowing ball is lit brighter: level 140.
    m_ball.m_flashTimer = 0.0f;
    DrawGlowBall(m_ball, m_camera, below, 0);
    // Read after the draw, because the fixture does not set this matrix itself. The painter below
    // is then given the same orientation as the pixel it is compared with.
    const Mat3 frame = m_ball.m_viewMatrix;
    const RgbColour painted = GlowPainter(m_ball, false).Paint(PointAt(0.0f, 0.0f, frame)).colour;
    EXPECT_EQ(Pixel(400, 300),
        Pack565((painted.red * 140) >> 8, (painted.green * 140) >> 8, (painted.blue * 140) >> 8));
}

// Counts where it is asked to paint: column nx, rows by nu.
struct RecordingPainter : BallLighting {
    // ShadeSphere calls this for each point it shades. With a radius of 10, ten times nx and nu
    // are whole pixel steps from the centre. The colour is fixed because only the order and choice
    // of points matter.
    SpherePaint Paint(const SpherePoint& p)
    {
        (*painted)[FloatToInt(p.nx * 10.0f)].push_back(FloatToInt(p.nu * 10.0f));
        return {{100, 100, 100}, true};
    }
    // Borrowed from the test, which must set it before shading starts.
    std::map<int, std::vector<int>>* painted;
};

TEST_F(Sphere, FastShaders_PaintTheFirstPixelOfEachColumnThenEverySecondOrFourth)
{
    for (std::int32_t mask : {0, 1, 3}) {
        SCOPED_TRACE(mask);
        std::map<int, std::vector<int>> painted;
        RecordingPainter painter;
        painter.painted = &painted;
        SphereOutput out;
        out.shadeMask = mask;
        ShadeSphere(m_ball, m_camera, g_TableLight.position, out, painter);
        // Columns -10 to 10. The outermost two hold a single pixel each and must still be painted,
        // whatever the mask.
        ASSERT_EQ(painted.size(), 21u);
        for (const auto& [column, rows] : painted) {
            // The disc's rows of this column, top (nu highest) first.
            std::vector<int> disc;
            // Built from floats like the shader's own points: steps such as (6, 8) fall right on
            // the rim, where 0.36 + 0.64 is so close to 1 that rounding decides whether the pixel
            // counts.
            const float invR = 1.0f / 10.0f;
            const float nx = static_cast<float>(column) * invR;
            for (int y = 290; y <= 310; ++y) {
                const float nu = (300.0f - static_cast<float>(y)) * invR;
                if (nx * nx + nu * nu <= 1.0f)
                    disc.push_back(FloatToInt(nu * 10.0f));
            }
            // The step is mask + 1, counted from the column's own first pixel. The middle column
            // has rows 10 down to -10, so mask 3 wants 10, 6, 2, -2, -6 and -10.
            std::vector<int> want;
            for (std::size_t k = 0; k < disc.size(); k += static_cast<std::size_t>(mask) + 1)
                want.push_back(disc[k]);
            EXPECT_EQ(rows, want) << "column " << column;
        }
    }
}

TEST_F(Sphere, RestingBallByANearCushion_LosesOnlyCoveredPixelsOfItsLowerHalf)
{
    // Rails cover columns 395..405 of every row of the box.
    for (int y = 280; y < 320; ++y) {
        g_RowSpans[y].count = 1;
        g_RowSpans[y].spans[0] = {395.0f, 405.0f};
    }
    DrawSolidBall(m_ball, m_camera, g_TableLight.position, 0);
    for (int y = 291; y <= 309; ++y)
        for (int x = 391; x <= 409; ++x) {
            // Stays clear of the outer rim, where blending with the background could leave a pixel
            // unchanged and be taken for covered.
            if ((x - 400) * (x - 400) + (y - 300) * (y - 300) >= 90)
                continue;
            // Both ends of the rail span are covered. Row 300, through the centre, still belongs
            // to the upper half and is drawn.
            const bool covered = y > 300 && x >= 395 && x <= 405;
            EXPECT_EQ(Pixel(x, y) == kBackground, covered) << x << "," << y;
        }
}

TEST_F(Sphere, SunkBall_OnlyInsideThePocketMouthBand)
{
    m_ball.m_position.z = -12.0f;
    // The band is column 0 alone, far from the ball's columns 390 to 410.
    g_PocketMouthClip.first = 0;
    g_PocketMouthClip.last = 0;
    DrawSolidBall(m_ball, m_camera, g_TableLight.position, 1);
    // The box is recorded even though no pixel is painted. This shows that the ball was on the
    // screen and was held back by the clipping, not dropped for its position.
    EXPECT_GT(m_ball.m_ballBox.x1, 0);
    // No pocket hole lies under it and the band misses it: nothing.
    for (int y = 290; y <= 310; ++y)
        for (int x = 390; x <= 410; ++x)
            ASSERT_EQ(Pixel(x, y), kBackground) << x << "," << y;
}

// ---- the glowing and the ghost ball ----

TEST(GlowBall, ColoursAtRestAndBoosted)
{
    InitVecMathTables();
    BallState ball{};
    const Mat3 frame = g_Identity3;
    // The colours move with the clock, so the test checks ranges at widely spaced times and not
    // one fixed picture.
    for (std::uint32_t t : {0u, 1234u, 56789u, 400000u}) {
        SCOPED_TRACE(t);
        g_LogicClock.m_gameTime = t;
        ball.m_driveFlag = 0;
        // With true, painting also writes the ball's glow, which is read back just below; the flag
        // starts at 0 in each round, so the 1 must come from here.
        const SpherePaint still = GlowPainter(ball, true).Paint(PointAt(0.1f, 0.2f, frame));
        EXPECT_EQ(still.colour.red, 70);
        EXPECT_GE(still.colour.blue, 145);
        EXPECT_LE(still.colour.blue, 255);
        EXPECT_EQ(ball.m_glowOn, 1);
        EXPECT_EQ(ball.m_glowColour.red, 70);
        EXPECT_GE(ball.m_glowColour.blue, 145);
        EXPECT_LE(ball.m_glowColour.green, 128);

        ball.m_driveFlag = 1;
        ball.m_glowOn = 0;
        const SpherePaint boosted = GlowPainter(ball, true).Paint(PointAt(0.1f, 0.2f, frame));
        EXPECT_EQ(boosted.colour.red, 70) << "its own pixels keep the real speed";
        // The drive flag lifts the glow to the red of a fast ball, 230, while the ball itself
        // stands still and is painted with 70.
        EXPECT_EQ(ball.m_glowColour.red, 230);
        EXPECT_GE(ball.m_glowColour.blue, 45);
        EXPECT_LE(ball.m_glowColour.blue, 155);
        EXPECT_GE(boosted.colour.green, still.colour.green) << "g instead of g squared";

        // The sprite form leaves the glow alone.
        ball.m_glowOn = 0;
        GlowPainter(ball, false).Paint(PointAt(0.1f, 0.2f, frame));
        EXPECT_EQ(ball.m_glowOn, 0);
    }
    // At full speed red and blue stop changing.
    ball.m_driveFlag = 0;
    // Both speeds are past the point where the colour stops changing, so 0.5 and 2.0 must match.
    // The clock stands still between the two paints and cannot cause a difference.
    ball.m_velocity = {0.5f, 0.0f, 0.0f};
    const SpherePaint fast = GlowPainter(ball, false).Paint(PointAt(0.1f, 0.2f, frame));
    ball.m_velocity = {2.0f, 0.0f, 0.0f};
    const SpherePaint faster = GlowPainter(ball, false).Paint(PointAt(0.1f, 0.2f, frame));
    EXPECT_EQ(fast.colour.red, 230);
    EXPECT_TRUE(Same(fast.colour, faster.colour));
    ClearLogicClock();
}

TEST(GhostBall, TargetRings)
{
    const Mat3 frame = g_Identity3;
    const GhostPainter ghost;
    auto at = [&](float d2) {
        // A point straight to the right of the centre. The rho of the checks below is 9 times the
        // root of d2: 1/16 gives 9 x 0.25 = 2.25 and 1/4 gives 4.5, one full ring from tint
        // through white and back.
        SpherePoint p{std::sqrt(d2), 0.0f, -std::sqrt(1.0f - d2), d2, &frame};
        return ghost.Paint(p).colour;
    };
    const RgbColour& tint = PaletteColour(8);
    EXPECT_TRUE(Same(at(0.0f), tint)) << "the centre";
    EXPECT_TRUE(Same(at(1.0f / 16.0f), White())) << "rho 2.25";
    EXPECT_TRUE(Same(at(1.0f / 4.0f), tint)) << "rho 4.5";
    const RgbColour ramp = at(1.0f / 64.0f); // rho 1.125, on the way to white
    // Strictly between the two colours, which rules out a hard edge between tint and white.
    EXPECT_GT(ramp.green, tint.green);
    EXPECT_LT(ramp.green, White().green);
}

TEST_F(Sphere, GhostBall_ItsBoxGoesToTheGuidesRecord)
{
    BallState guide = m_ball;
    guide.m_ballBox = {0, 0, 0, 0};
    // A copy, not a reference, so that a change to the cue ball's record would show in the
    // comparison.
    const BallBox cueBox = g_Balls[0].m_ballBox;
    RenderGhostBallSprite(guide, m_camera, g_TableLight.position, 0, m_sprite);
    // 400 - 10 = 390, and the exclusive end is 400 + 10 + 1 = 411. The box was zeroed above, so
    // these values come from this call.
    EXPECT_EQ(guide.m_ballBox.x0, 390);
    EXPECT_EQ(guide.m_ballBox.x1, 411);
    EXPECT_EQ(g_Balls[0].m_ballBox.x0, cueBox.x0);
    EXPECT_NE(m_sprite.m_data, nullptr);
}

} // namespace

#pragma once
// The ray-cast sphere that every ball shader draws: for each pixel of the
// ball's projected disc the point of the sphere it sees, painted by the
// shader's painter in the ball's own turning frame, then lit by the table's
// light (diffuse, white flash, white highlight), softened at the rim and
// hidden where the near rails or the pocket rim cover it. The pixels go
// straight into the back buffer (the rim blended with what is there) or to
// the span collector (the rim as alpha) for a cached sprite.
//
// A painter is a type with
//   static constexpr std::int32_t kAmbient; // light level turned from the light
//   static constexpr float kGain;           // level added per unit of light
//   static constexpr bool kFlash;           // whether the white flash shows
//   SpherePaint Paint(const SpherePoint& p); // the painted colour at p
// Painting comes before the covered-part tests, so a painter sees every
// pixel of the disc that it is asked to paint.

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/core/vecmath.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// One pixel of the disc: the sphere's normal in view space (right, forward,
// up; forward is the depth, negative toward the eye) and the ball's view
// matrix.
struct SpherePoint {
    float nx;
    float nu;
    float nf;
    float d2; // nx^2 + nu^2
    const Mat3* viewMatrix;

    // Component i of the normal in the ball's own frame: 0 its number axis.
    float Axis(int i) const
    {
        const float* m = &viewMatrix->m[3 * i];
        return nx * m[0] + nf * m[1] + nu * m[2];
    }
};

struct SpherePaint {
    RgbColour colour;
    bool highlight; // the white highlight may show here
};

// How a shader delivers: the pocket-mouth clip, the fast shaders' sample
// mask (3 or 1: paint one pixel in 4 or 2 of a column; 0 paints every one)
// and the sprite that takes the picture (null: straight into the back
// buffer).
struct SphereOutput {
    std::int32_t inPocket = 0;
    std::int32_t shadeMask = 0;
    Sprite* sprite = nullptr;
};

// Mixes a toward b by weight / 256, each channel rounded to nearest.
inline std::int32_t BlendChannel(std::int32_t a, std::int32_t b, float weight)
{
    return FloatToInt(
        (static_cast<float>(a) * (256.0f - weight) + static_cast<float>(b) * weight) * (1.0f / 256.0f));
}

inline RgbColour BlendColour(const RgbColour& a, const RgbColour& b, float weight)
{
    return {BlendChannel(a.red, b.red, weight), BlendChannel(a.green, b.green, weight),
        BlendChannel(a.blue, b.blue, weight)};
}

// Pixels lit by the ball shaders since the start (the ball benchmark's
// measure).
extern std::uint64_t g_SpherePixelsShaded;

namespace sphere {

// 0.5 to the power 1/8: the highlight starts where s^8 = 0.5.
inline constexpr float kHighlightStart = 0.917004049f;
inline constexpr float kLightReach = 48.0f;
inline constexpr float kRimStart = -0.25f;

// A ball's disc on the screen: its centre and radius, its first column and
// row, and its last ones (unrounded), kept to the screen.
struct Disc {
    float cx, cy, r;
    std::int32_t x0, y0;
    float xEnd, yEnd;
};

// The disc and the ball box that every ball shader (and the halo) records
// from it; false, with the ball box all zeros, when nothing of the disc is
// on the screen or it has no size.
bool PlaceDisc(BallState& ball, Disc* disc);

// A ball's box on the screen and its view of the light, worked out once
// per call.
struct Setup : Disc {
    float railCut, pocketCut;
    float lightReach;
    Vec3 light; // unit, in view space
    Vec3 half; // unit half vector of eye and light, in view space
};

inline Vec3 ToView(const Camera& camera, Vec3 v)
{
    return {Dot3(v, camera.m_right), Dot3(v, camera.m_forward), Dot3(v, camera.m_up)};
}

// The row below which a covering test applies, from how far up the box
// (0..2) the covering reaches: below the box from 2, above it below 0.
inline float CutRow(float reach, float y0, float yEnd)
{
    if (reach >= 2.0f)
        return yEnd + 1.0f;
    if (reach < 0.0f)
        return y0 - 1.0f;
    return y0 + (yEnd - y0) * reach * 0.5f;
}

// The ball box (all zeros off the screen) and the set-up; false when
// nothing of the ball is on the screen.
bool Prepare(BallState& ball, const Camera& camera, const Vec3& light, Setup* s);

template <bool kSprite, class Painter>
void Scan(BallState& ball, const Setup& s, const SphereOutput& out, Painter& painter, std::uint16_t* pixels)
{
    const RgbColour white = PaletteColour(5);
    const float invR = 1.0f / s.r;
    const std::int32_t mask = out.shadeMask;
    const PocketMouthClip& clip = g_PocketMouthClip;
    SpherePoint p{0.0f, 0.0f, 0.0f, 0.0f, &ball.m_viewMatrix};
    SpherePaint paint{};
    std::uint64_t lit = 0;
    for (std::int32_t x = s.x0; static_cast<float>(x) <= s.xEnd; ++x) {
        p.nx = (static_cast<float>(x) - s.cx) * invR;
        const float nx2 = p.nx * p.nx;
        if (nx2 > 1.0f)
            continue;
        float lastRow = s.yEnd;
        if (out.inPocket) {
            const auto column = static_cast<std::uint32_t>(x);
            if (column < clip.first || column > clip.last)
                continue;
            lastRow = std::min(lastRow, clip.rows[x]);
        }
        std::int32_t counter = mask;
        for (std::int32_t y = s.y0; static_cast<float>(y) <= lastRow; ++y) {
            const float fy = static_cast<float>(y);
            p.nu = (s.cy - fy) * invR;
            p.d2 = nx2 + p.nu * p.nu;
            if (p.d2 > 1.0f)
                continue;
            p.nf = -g_SqrtTable[FloatToInt((1.0f - p.d2) * 4096.0f + 0.5f)];
            bool repaint = true;
            if (mask != 0) {
                ++counter;
                repaint = (counter & mask) == 0;
            }
            if (repaint)
                paint = painter.Paint(p);
            if (fy > s.railCut && IsRailCovered(x, y))
                continue;
            if (fy > s.pocketCut && !IsInPocketHole(x, y))
                continue;

            const float diffuse = (s.light.x * p.nx + s.light.y * p.nf + s.light.z * p.nu) * s.lightReach;
            const std::int32_t level = diffuse < 0.0f
                ? Painter::kAmbient
                : std::min(255, Painter::kAmbient + FloatToInt(Painter::kGain * diffuse));
            RgbColour c{(paint.colour.red * level) >> 8, (paint.colour.green * level) >> 8,
                (paint.colour.blue * level) >> 8};
            if (Painter::kFlash && ball.m_flashTimer > 0.0f)
                c = BlendColour(c, white, ball.m_flashTimer * 0.025f * 256.0f);
            const float h = s.half.x * p.nx + s.half.y * p.nf + s.half.z * p.nu;
            if (paint.highlight && h > kHighlightStart) {
                const float h2 = h * h;
                const float h4 = h2 * h2;
                c = BlendColour(c, white, (2.0f * h4 * h4 - 1.0f) * 204.8f);
            }
            ++lit;
            if constexpr (kSprite) {
                const auto colour = static_cast<std::uint16_t>(
                    ((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | (c.blue >> 3));
                const auto column = static_cast<std::uint16_t>(x - s.x0);
                const auto row = static_cast<std::uint16_t>(y - s.y0);
                if (p.nf > kRimStart)
                    g_SpanCollector.AddAlphaPixel(
                        column, row, static_cast<std::uint8_t>(FloatToInt(-1020.0f * p.nf)), colour);
                else
                    g_SpanCollector.AddPixel(column, row, colour);
            } else {
                std::uint16_t* at = pixels + static_cast<std::ptrdiff_t>(y) * g_RenderPitch + x;
                if (p.nf > kRimStart) {
                    RgbColour bg{};
                    g_RenderTarget.m_unpack(*at, &bg.red, &bg.green, &bg.blue);
                    c = BlendColour(bg, c, -1024.0f * p.nf);
                }
                *at = g_RenderTarget.m_pack(c.red, c.green, c.blue);
            }
        }
    }
    g_SpherePixelsShaded += lit;
}

} // namespace sphere

// Shades the ball with the painter: writes its ball box and view matrix,
// and draws into the back buffer or builds the output's sprite (placed at
// the box's corner). A ball off the screen draws nothing and leaves the
// sprite as it was; a back buffer that cannot be locked is left alone.
template <class Painter>
void ShadeSphere(
    BallState& ball, const Camera& camera, const Vec3& light, const SphereOutput& out, Painter& painter)
{
    sphere::Setup s{};
    if (!sphere::Prepare(ball, camera, light, &s))
        return;
    if (out.sprite) {
        out.sprite->m_x = s.x0;
        out.sprite->m_y = s.y0;
        g_SpanCollector.Reset(static_cast<std::uint32_t>(FloatToInt(s.yEnd - static_cast<float>(s.y0)) + 1));
        sphere::Scan<true>(ball, s, out, painter, nullptr);
        g_SpanCollector.BuildSprite(s.x0, s.y0, FloatToInt(s.xEnd - static_cast<float>(s.x0)),
            FloatToInt(s.yEnd - static_cast<float>(s.y0)));
        if (g_SpanCollector.m_result && g_SpanCollector.m_result->m_data)
            out.sprite->TakeOver(*g_SpanCollector.m_result);
        return;
    }
    std::uint16_t* pixels = g_RenderTarget.Lock();
    if (!pixels) {
        g_RenderTarget.m_locked = 0;
        return;
    }
    sphere::Scan<false>(ball, s, out, painter, pixels);
    g_RenderTarget.Unlock();
}

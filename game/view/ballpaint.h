#pragma once
// The painters of the ball shaders: the colour each kind of ball shows at a
// point of its surface, before the sphere lights it (game/view/sphere.h).

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/vecmath.h"
#include "game/view/sphere.h"
#include "game/view/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ballpaint {

// Turned from the light a ball keeps this level of its colour; facing it
// squarely at the light's reach it gains this much more.
constexpr std::int32_t kBallAmbient = 70;
constexpr float kBallGain = 185.0f;

// How the sphere lights a ball's painted colour (game/view/sphere.h).
struct BallLighting {
    static constexpr std::int32_t kAmbient = kBallAmbient;
    static constexpr float kGain = kBallGain;
    static constexpr bool kFlash = true;
};

inline const RgbColour& EdgeColour()
{
    return PaletteColour(4);
}

inline const RgbColour& White()
{
    return PaletteColour(5);
}

// ---- the cue ball ----

constexpr int kCueSpots = 7;
// The spots' directions in the ball's own frame: one cluster round the
// second axis, one round the first.
constexpr Vec3 kCueSpotDirections[kCueSpots] = {
    {0.0f, 1.0f, 0.0f},
    {0.25f, 0.97f, 0.0f},
    {0.0f, 0.99f, 0.14f},
    {0.0f, 0.995f, 0.1f},
    {0.99f, 0.14f, 0.0f},
    {1.0f, 0.0f, 0.0f},
    {0.99f, -0.14f, 0.0f},
};
// A spot's reach and its flat top, in squared distance on the unit sphere.
constexpr float kSpotReach = 0.0625f;
constexpr float kSpotTop = 0.03125f;

// The spots' weight at a point l of the ball's own frame: each spot within
// reach adds its factor (i + 1) times its flat top, or less toward its
// edge; 0 off every spot.
inline float CueSpotSum(const float (&l)[3])
{
    float sum = 0.0f;
    for (int i = 0; i < kCueSpots; ++i) {
        const float s[3] = {kCueSpotDirections[i].x, kCueSpotDirections[i].y, kCueSpotDirections[i].z};
        float d2 = 0.0f;
        int axis = 0;
        for (; axis < 3; ++axis) {
            const float d = s[axis] - l[axis];
            d2 += d * d;
            if (d2 > kSpotReach)
                break;
        }
        if (axis < 3)
            continue;
        sum += static_cast<float>(i + 1) * (d2 <= kSpotTop ? kSpotTop : kSpotReach - d2);
    }
    return sum;
}

struct CuePainter : BallLighting {
    explicit CuePainter(const BallState& ball)
        : colour(ball.m_colour)
    {
    }

    SpherePaint Paint(const SpherePoint& p) const
    {
        const float l[3] = {p.Axis(0), p.Axis(1), p.Axis(2)};
        const float sum = CueSpotSum(l);
        if (sum == 0.0f)
            return {colour, true};
        // The spots are matt.
        return {BlendColour(colour, PaletteColour(9), sum * 256.0f), sum < 0.1f};
    }

    RgbColour colour;
};

// ---- the colour-change ball ----

constexpr std::uint32_t kColourFadeMs = 1000;
constexpr RgbColour kColourChangeGrey{92, 92, 92};

// The ball's five colours; an index out of range takes the first.
inline const RgbColour& ColourChangeSet(std::int32_t index)
{
    switch (index) {
    case 1:
        return PaletteColour(8);
    case 2:
        return PaletteColour(3);
    case 3:
        return PaletteColour(2);
    case 4:
        return PaletteColour(1);
    default:
        return kColourChangeGrey;
    }
}

struct ColourChangePainter : BallLighting {
    explicit ColourChangePainter(const BallState& ball)
        : now(ColourChangeSet(ball.m_colourIndex))
        , before(ColourChangeSet(ball.m_previousColourIndex))
        , elapsed(g_LogicClock.m_gameTime - ball.m_colourChangeTime)
    {
    }

    bool Fading() const { return elapsed < kColourFadeMs; }

    // The glow goes off once the fade is over. While it runs the direct
    // shader's halo rises and falls with the sweep, in the new colour; a
    // change to the grey leaves the glow as it was.
    void UpdateGlow(BallState& ball, bool direct) const
    {
        if (!Fading()) {
            ball.m_glowOn = 0;
        } else if (direct && ball.m_colourIndex != 0) {
            const float g
                = 1.0f - static_cast<float>(std::abs(500 - static_cast<std::int32_t>(elapsed))) * 0.002f;
            ball.m_glowColour = BlendColour(EdgeColour(), now, 256.0f * g);
            ball.m_glowOn = g > 0.05f ? 1 : 0;
        }
    }

    SpherePaint Paint(const SpherePoint& p) const
    {
        const float l0 = p.Axis(0);
        const float l1 = p.Axis(1);
        const float l2 = p.Axis(2);
        RgbColour base = now;
        if (Fading()) {
            // The new colour sweeps over the old in a pattern that turns
            // with the ball.
            const float s = (FastSin(l0 * l1 * l2) + static_cast<float>(elapsed) * 0.002f) * 0.5f;
            if (s <= 0.4f)
                base = before;
            else if (s < 0.6f)
                base = BlendColour(before, now, (s - 0.4f) * 5.0f * 256.0f);
        }
        // Dark seams along the three great circles of the ball's frame.
        const float seam = l0 * l0 * (l1 * l1) * (l2 * l2);
        if (seam < 0.0016f)
            base = BlendColour(EdgeColour(), base, seam * 160000.0f);
        return {base, true};
    }

    RgbColour now;
    RgbColour before;
    std::uint32_t elapsed;
};

// ---- solid and striped balls ----

// The number disc: the texel of the number at the point, sharp facing the
// eye on a large ball, blurred toward the rim and on small balls. False
// (the disc colour stays) outside the number's square or without both
// images.
struct NumberTexture {
    explicit NumberTexture(const BallState& ball)
    {
        if (const TextureCacheEntry* e = CachedTexture(ball.m_texture); e && e->blurred) {
            sharp = TexturePixels(*e->texture, kBallTextureSide, kBallTextureSide, kBallTextureBits);
            blurred = TexturePixels(*e->blurred, kBallTextureSide, kBallTextureSide, kBallTextureBits);
        }
        if (!sharp || !blurred)
            sharp = blurred = nullptr;
        diameter = ball.m_screenDiameter;
        blur = 102.4f * diameter;
    }

    bool Texel(const SpherePoint& p, float u0, RgbColour* out) const
    {
        if (!sharp)
            return false;
        const float u1 = p.Axis(1);
        const float u2 = p.Axis(2);
        if (!(u1 >= -0.5f && u1 < 0.5f && u2 >= -0.5f && u2 < 0.5f))
            return false;
        const std::int32_t i = FloatToInt(u1 * -64.0f);
        std::int32_t j = FloatToInt(u2 * 64.0f);
        // Both discs take the same coordinates; the far one would read
        // mirrored.
        if (u0 > 0.0f)
            j = -j;
        const std::int32_t column = (32 - i) & 63;
        const std::int32_t row = 63 - ((j + 32) & 63);
        const std::size_t at = (static_cast<std::size_t>(row) * kBallTextureSide + column) * 3;
        const float depth = std::fabs(p.nf);
        std::int32_t n = FloatToInt(diameter >= 40.0f ? 4096.0f * depth : blur * depth);
        n = std::clamp(n, 0, kSqrtTableSize - 1);
        const float weight = 256.0f * g_SqrtTable[n];
        const RgbColour b{blurred[at + 2], blurred[at + 1], blurred[at]};
        const RgbColour s{sharp[at + 2], sharp[at + 1], sharp[at]};
        *out = BlendColour(b, s, weight);
        return true;
    }

    const std::uint8_t* sharp = nullptr;
    const std::uint8_t* blurred = nullptr;
    float diameter = 0.0f;
    float blur = 0.0f;
};

// The solid ball by the number axis component a = |u0|: the body, the dark
// ring round the number disc (centred on a = 0.75) and the disc.
inline RgbColour SolidSurface(float a, const RgbColour& body, const RgbColour& disc)
{
    if (a <= 0.7f)
        return body;
    if (a <= 0.75f)
        return BlendColour(EdgeColour(), body, (0.75f - a) * 5120.0f);
    if (a <= 0.8f)
        return BlendColour(disc, EdgeColour(), (0.8f - a) * 5120.0f);
    return disc;
}

// The striped ball: the band of the ball's colour within about 23.6
// degrees of the equator, the white body, then the ring and the disc as on
// a solid ball but white on both sides.
inline RgbColour StripedSurface(float a, const RgbColour& band, const RgbColour& disc)
{
    if (a <= 0.4f)
        return band;
    if (a <= 0.45f)
        return BlendColour(band, disc, (a - 0.4f) * 5120.0f);
    if (a <= 0.7f)
        return disc;
    if (a <= 0.8f)
        return BlendColour(EdgeColour(), disc, std::fabs(0.75f - a) * 20.0f * 256.0f);
    return disc;
}

using Surface = RgbColour (*)(float a, const RgbColour& body, const RgbColour& disc);

// A numbered ball: its surface, and the number over the discs.
template <Surface kSurface> struct NumberedPainter : BallLighting {
    explicit NumberedPainter(const BallState& ball)
        : body(ball.m_colour)
        , disc(ball.m_whiteColour)
        , number(ball)
    {
    }

    SpherePaint Paint(const SpherePoint& p) const
    {
        const float u0 = p.Axis(0);
        const float a = std::fabs(u0);
        RgbColour c = kSurface(a, body, disc);
        if (a > 0.8f)
            number.Texel(p, u0, &c);
        return {c, true};
    }

    RgbColour body;
    RgbColour disc;
    NumberTexture number;
};

using SolidPainter = NumberedPainter<SolidSurface>;
using StripedPainter = NumberedPainter<StripedSurface>;

// ---- the glowing ball ----

constexpr float kGlowTopSpeed = 0.4f;

struct GlowPainter {
    static constexpr std::int32_t kAmbient = 140;
    static constexpr float kGain = 115.0f;
    static constexpr bool kFlash = true;

    GlowPainter(BallState& ball, bool setsGlow)
        : ball(ball)
        , setsGlow(setsGlow)
    {
        const std::uint32_t now = g_LogicClock.m_gameTime;
        const auto t = static_cast<float>(now);
        phase[0] = FastSin(t * (1.0f / 910.0f)) * 5.1f;
        weight[0] = FastSin(t * (1.0f / 316.0f));
        phase[1] = FastSin(t * (1.0f / 810.0f)) * 5.2f;
        weight[1] = FastSin(t * (1.0f / 225.0f));
        phase[2] = FastSin(t * (1.0f / 710.0f)) * 5.3f;
        weight[2] = FastSin(t * (1.0f / 134.0f));
        speed = std::min(FastSqrt(LengthSq3(ball.m_velocity)), kGlowTopSpeed);
        boosted = ball.m_driveFlag != 0;
        red = FloatToInt(70.0f + 400.0f * speed);
        // The blue flickers every 50 ms and the halo's every 100 ms.
        blue = FloatToInt(55.0f * FastSin(static_cast<float>(now / 50)) + 200.0f - 250.0f * speed);
        const float haloSpeed = speed < kGlowTopSpeed && boosted ? kGlowTopSpeed : speed;
        haloRed = FloatToInt(70.0f + 400.0f * haloSpeed);
        haloBlue = FloatToInt(55.0f * FastSin(static_cast<float>(now / 100)) + 200.0f - 250.0f * haloSpeed);
    }

    SpherePaint Paint(const SpherePoint& p) const
    {
        static constexpr double kWaves[3] = {7.1, 7.2, 7.3};
        float g = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const auto wave = static_cast<float>(kWaves[i] * static_cast<double>(p.Axis(i)));
            g += FastSin(wave + phase[i]) * weight[i];
        }
        g = g * (1.0f / 6.0f) + 0.5f;
        const std::int32_t green = FloatToInt(boosted ? 255.0f * g : 255.0f * g * g);
        if (setsGlow) {
            ball.m_glowOn = 1;
            ball.m_glowColour = {haloRed, FloatToInt(128.0f * g), haloBlue};
        }
        return {{red, green, blue}, true};
    }

    BallState& ball;
    bool setsGlow;
    float phase[3] = {};
    float weight[3] = {};
    float speed = 0.0f;
    bool boosted = false;
    std::int32_t red = 0, blue = 0, haloRed = 0, haloBlue = 0;
};

// ---- the ghost ball ----

// Nine ring units from the centre to the rim: tint, ramp, white, ramp and
// so on, not turning with the ball.
struct GhostPainter : BallLighting {
    static constexpr bool kFlash = false;

    SpherePaint Paint(const SpherePoint& p) const
    {
        const RgbColour& tint = PaletteColour(8);
        const float rho = FastSqrt(p.d2) * 9.0f;
        const auto ring = static_cast<std::int32_t>(std::floor(static_cast<double>(rho)));
        const float f = 256.0f * FastSqrt(rho - static_cast<float>(ring));
        switch (ring & 3) {
        case 0:
            return {tint, true};
        case 1:
            return {BlendColour(tint, White(), f), true};
        case 2:
            return {White(), true};
        default:
            return {BlendColour(White(), tint, f), true};
        }
    }
};

} // namespace ballpaint

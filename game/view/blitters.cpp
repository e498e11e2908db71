/*
 * Draws sprite frames into the 16-bit back buffer one run at a time. Both entry points end in one
 * frame drawer, which checks the frame header, limits the opacity to 0..1, picks four run routines
 * by blend mode and pixel format, locks the target, clips and hands on each run, then unlocks. A
 * routine splits a pixel into channels, blends each with a small operation and joins them again,
 * with shortcuts where full opacity makes blending needless. The tint, the highlight colour and
 * the chosen routines are globals, so the colours must be set before the blit.
 */
#include "game/view/blitters.h"

#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "rigkit/byteorder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Both colours start white and stay in force until set again. The tint is read once for a frame,
// the highlight while the runs are being blended, so neither should change during a draw.
RgbColour g_SpriteTint = {255, 255, 255};
RgbColour g_SpriteHighlight = {255, 255, 255};

// These starting values only keep the pointers from being null. Drawing a frame overwrites all
// four before its first run.
RunRoutine g_RunOpaque = OpaqueRunNormal<false>;
RunRoutine g_RunColourAlpha = AlphaRunNormal<false>;
TintRunRoutine g_RunTint = TintRunNormal<false>;
TintRunRoutine g_RunTintAlpha = TintAlphaRunNormal<false>;

namespace {

// 0.9 in 16.16: additive blends keep a little headroom below white.
constexpr std::int32_t kAdditiveScale = 58982;
// 65536 / 255 in single precision: alpha 255 at full opacity weighs 65535.
constexpr float kAlphaScale = 257.00394f;

// The channels of a pixel in the back buffer's own precision: 5 bits for
// red and blue, 6 for green on 5-6-5, 5 on 5-5-5.
template <bool k565> struct Format {
    static constexpr int kRedShift = k565 ? 11 : 10;
    // Each value is all ones in binary, so it serves both as the mask that isolates a channel and
    // as the cap of an additive sum.
    static constexpr std::int32_t kMax[3] = {31, k565 ? 63 : 31, 31};
    // Shift from the channel's width up to 8 bits, and back.
    static constexpr int kDown[3] = {3, k565 ? 2 : 3, 3};

    // On 5-5-5 the unused top bit is dropped here, and Join leaves it 0.
    static void Split(std::uint16_t p, std::int32_t c[3])
    {
        c[0] = (p >> kRedShift) & 31;
        c[1] = (p >> 5) & kMax[1];
        c[2] = p & 31;
    }
    // A sprite's 5-5-5 pixel; on 5-6-5 its green counts double.
    static void SplitSource(std::uint16_t s, std::int32_t c[3])
    {
        c[0] = (s >> 10) & 31;
        // Full green 31 becomes 62 on 5-6-5, not 63, since the low bit has no source.
        c[1] = ((s >> 5) & 31) << (k565 ? 1 : 0);
        c[2] = s & 31;
    }
    // Nothing is masked here, so every channel must already fit its width: a green of 64 would
    // land in the lowest red bit on 5-6-5.
    static std::uint16_t Join(const std::int32_t c[3])
    {
        return static_cast<std::uint16_t>((c[0] << kRedShift) | (c[1] << 5) | c[2]);
    }
    // Takes 8-bit channels, where Join takes channels already in the buffer's width.
    static std::uint16_t Pack(const std::int32_t c8[3])
    {
        return k565 ? Pack565(c8[0], c8[1], c8[2]) : Pack555(c8[0], c8[1], c8[2]);
    }
};

// Rounds to nearest where a plain cast would cut off the fraction: an opacity of 0.5 times 65536
// gives 32768, and 0.5 times kAlphaScale gives 129.
std::int32_t Fixed(float v)
{
    return static_cast<std::int32_t>(std::lrintf(v));
}

// Moves d towards t by f / 65536; both must be in the same width. The shift rounds down, so at the
// alpha weight 65535 a channel going from 0 to 31 stops at 30, while one going from 31 to 0
// arrives. A weight of 65536 lands on t exactly.
std::int32_t Mix(std::int32_t d, std::int32_t t, std::int32_t f)
{
    return d + (((t - d) * f) >> 16);
}

// Pixels with an alpha byte lie three bytes apart, so every second one has an odd offset. That is
// why the source stays a byte pointer and is not read as an array of 16-bit values.
std::uint16_t SourcePixel(const std::uint8_t* p)
{
    return RKLoadU16(p);
}

// The pitch counts pixels, not bytes, as base points to 16-bit pixels. There is no range test: the
// run must already be clipped to the screen.
std::uint16_t* Destination(std::uint16_t* base, std::int32_t column, std::int32_t row)
{
    return base + static_cast<std::ptrdiff_t>(row) * g_RenderPitch + column;
}

// A run of sprite pixels over the back buffer: op(destination channel,
// source channel, weight, channel index) per channel of each pixel, the
// weight from the pixel's alpha (stride 3) or 0 (stride 2, opaque).
template <bool k565, int kStride, class Op>
void BlendSourceRun(
    const std::uint8_t* source, std::uint16_t* d, std::int32_t count, std::int32_t kAlpha, Op op)
{
    std::int32_t c[3];
    std::int32_t s[3];
    for (std::int32_t i = 0; i < count; ++i, source += kStride) {
        Format<k565>::Split(d[i], c);
        Format<k565>::SplitSource(SourcePixel(source), s);
        // A pixel with alpha is two colour bytes and then the alpha byte. At opacity 1 kAlpha is
        // 257, so alpha 128 weighs 32896, about half; at opacity 0.5 it is 129, and alpha 255
        // weighs 32895.
        const std::int32_t w = kStride == 3 ? source[2] * kAlpha : 0;
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = op(c[ch], s[ch], w, ch);
        d[i] = Format<k565>::Join(c);
    }
}

// A run of the tint over the back buffer: op(destination channel, weight,
// channel index), the weight from the run's alpha bytes, or 0 without.
template <bool k565, class Op>
void BlendTintRun(const std::uint8_t* alpha, std::uint16_t* d, std::int32_t count, std::int32_t kAlpha, Op op)
{
    std::int32_t c[3];
    for (std::int32_t i = 0; i < count; ++i) {
        Format<k565>::Split(d[i], c);
        // Alpha runs of a tint frame carry one byte per pixel and no colour. Solid runs pass null,
        // and their operation ignores the weight.
        const std::int32_t w = alpha ? alpha[i] * kAlpha : 0;
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = op(c[ch], w, ch);
        d[i] = Format<k565>::Join(c);
    }
}

// A solid run of one 8-bit colour: at opacity 1 the colour packed into
// every pixel, else op(destination channel, colour channel, k, channel).
template <bool k565, class Op>
void SolidRun(std::uint16_t* d, std::int32_t count, float opacity, const std::int32_t t8[3], Op op)
{
    // The exact comparison works because the frame drawer caps the opacity at 1.0. The shortcut
    // writes without reading the back buffer.
    if (opacity == 1.0f) {
        std::fill(d, d + count, Format<k565>::Pack(t8));
        return;
    }
    const std::int32_t k = Fixed(opacity * 65536.0f);
    // The null alpha makes this a plain loop over the pixels; the opacity reaches op through k
    // instead of through the weight.
    BlendTintRun<k565>(
        nullptr, d, count, 0, [&](std::int32_t dc, std::int32_t, int ch) { return op(dc, t8[ch], k, ch); });
}

// A channel moved from d towards t8 (8 bits) by the weight f, back in the
// channel's width.
template <bool k565> std::int32_t Toward8(std::int32_t dc, std::int32_t t8, std::int32_t f, int ch)
{
    // Working in 8 bits keeps the target's low bits until the last shift. With 5 bits, dc 10 is
    // 80; towards 200 at f 32768 it becomes 140, which is 17 again. For t8 in 0..255 and f in
    // 0..65536 the result stays within the channel, so no cap is needed.
    const int down = Format<k565>::kDown[ch];
    const std::int32_t d8 = dc << down;
    return (d8 + (((t8 - d8) * f) >> 16)) >> down;
}

// 0.9 of a channel and an 8-bit amount added to it, held at full.
template <bool k565> std::int32_t Add8(std::int32_t dc, std::int32_t added8, int ch)
{
    // For blue, dc 20 is 160; adding 100 gives 260, and 0.9 of that shifted back down is 29. The
    // scale covers the background too, so adding 0 still takes 20 down to 17.
    const int down = Format<k565>::kDown[ch];
    return std::min(Format<k565>::kMax[ch], ((added8 + (dc << down)) * kAdditiveScale) >> (16 + down));
}

// 0.9 of the sum of two channels of the same width, held at full.
template <bool k565> std::int32_t Add(std::int32_t dc, std::int32_t sc, int ch)
{
    // Two full 5-bit channels sum to 62, which scales to 55 and is held at 31. Without the cap the
    // excess would spill into the next channel in Join.
    return std::min(Format<k565>::kMax[ch], ((sc + dc) * kAdditiveScale) >> 16);
}

// The highlight colour and t's channels, halfway between, in 8 bits.
void HalfwayToHighlight(const std::int32_t t8[3], std::int32_t out[3])
{
    const std::int32_t h[3] = {g_SpriteHighlight.red, g_SpriteHighlight.green, g_SpriteHighlight.blue};
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = (t8[ch] + h[ch]) / 2;
}

// The picture's form of the same halfway step. The channel comes in the buffer's width and leaves
// in 8 bits: 31 becomes 248, and with a highlight of 255 the result is 251.
template <bool k565> std::int32_t HalfwayToHighlight(std::int32_t sc, int ch)
{
    const std::int32_t h[3] = {g_SpriteHighlight.red, g_SpriteHighlight.green, g_SpriteHighlight.blue};
    return ((sc << Format<k565>::kDown[ch]) + h[ch]) / 2;
}

} // namespace

// ---- normal ----

template <bool k565>
void OpaqueRunNormal(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity)
{
    std::uint16_t* d = Destination(base, column, row);
    // At full opacity the background does not matter, so pixels are copied without being split
    // into channels.
    if (opacity == 1.0f) {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint16_t p = SourcePixel(source + 2 * i);
            // For 5-6-5, red and green move up one bit together and blue stays, which leaves the
            // lowest green bit 0: 0x7FFF becomes 0xFFDF. A 5-5-5 buffer takes the pixel as it is.
            d[i] = k565 ? static_cast<std::uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F)) : p;
        }
        return;
    }
    const std::int32_t k = Fixed(opacity * 65536.0f);
    BlendSourceRun<k565, 2>(source, d, count, 0,
        [k](std::int32_t dc, std::int32_t sc, std::int32_t, int) { return Mix(dc, sc, k); });
}

template <bool k565>
void AlphaRunNormal(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity)
{
    // There is no shortcut for opacity 1, because the alpha byte still varies from pixel to pixel.
    BlendSourceRun<k565, 3>(source, Destination(base, column, row), count, Fixed(opacity * kAlphaScale),
        [](std::int32_t dc, std::int32_t sc, std::int32_t w, int) { return Mix(dc, sc, w); });
}

template <bool k565>
void TintRunNormal(const std::uint8_t*, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    const std::int32_t t8[3] = {red, green, blue};
    SolidRun<k565>(Destination(base, column, row), count, opacity, t8,
        [](std::int32_t dc, std::int32_t t, std::int32_t k, int ch) {
            // The tint is cut to the channel's width before mixing, unlike in the highlight
            // routines, which mix in 8 bits.
            return Mix(dc, t >> Format<k565>::kDown[ch], k);
        });
}

template <bool k565>
void TintAlphaRunNormal(const std::uint8_t* source, std::uint16_t* base, std::int32_t column,
    std::int32_t row, std::int32_t count, float opacity, std::int32_t red, std::int32_t green,
    std::int32_t blue)
{
    const std::int32_t t8[3] = {red, green, blue};
    // The source here is the alpha bytes alone; the colour is the same for the whole run.
    BlendTintRun<k565>(source, Destination(base, column, row), count, Fixed(opacity * kAlphaScale),
        [&](std::int32_t dc, std::int32_t w, int ch) {
            return Mix(dc, t8[ch] >> Format<k565>::kDown[ch], w);
        });
}

// ---- additive ----

namespace {

// Add<k565> at opacity 1 over a whole run, in 16-bit lanes so the compiler
// can turn it into vector code: the sums stay below 128, so the 16.16 scale
// is the high half of a 16 x 16 product, and the results are Add's exactly.
template <bool k565> void AddWholeRun(const std::uint8_t* source, std::uint16_t* d, std::int32_t count)
{
    constexpr int kRedShift = Format<k565>::kRedShift;
    constexpr auto kGreenMax = static_cast<std::uint16_t>(Format<k565>::kMax[1]);
    // The largest sum, 126 for green on 5-6-5, scales to 113, so the product fits 32 bits and the
    // scaled value 16. A change to Add or kAdditiveScale has to hold here too, or the picture
    // would shift in brightness as the opacity reaches 1.
    auto add = [](std::uint32_t a, std::uint32_t b, std::uint16_t max) {
        const auto scaled = static_cast<std::uint16_t>(
            (static_cast<std::uint16_t>(a + b) * static_cast<std::uint32_t>(kAdditiveScale)) >> 16);
        return std::min(scaled, max);
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t s = SourcePixel(source + 2 * i);
        const std::uint16_t p = d[i];
        const std::uint16_t r = add((p >> kRedShift) & 31u, (s >> 10) & 31u, 31);
        // Source green is doubled on 5-6-5, as in SplitSource, so that both terms have the same
        // width.
        const std::uint16_t g = add((p >> 5) & kGreenMax, ((s >> 5) & 31u) << (k565 ? 1 : 0), kGreenMax);
        const std::uint16_t b = add(p & 31u, s & 31u, 31);
        d[i] = static_cast<std::uint16_t>((r << kRedShift) | (g << 5) | b);
    }
}

} // namespace

template <bool k565>
void OpaqueRunAdditive(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity)
{
    if (opacity == 1.0f) {
        AddWholeRun<k565>(source, Destination(base, column, row), count);
        return;
    }
    const std::int32_t k = Fixed(opacity * 65536.0f);
    BlendSourceRun<k565, 2>(source, Destination(base, column, row), count, 0,
        [=](std::int32_t dc, std::int32_t sc, std::int32_t, int ch) {
            // Opacity scales only the sprite's part. With both channels 20 and k 32768 the sprite
            // adds 10, and 0.9 of 30 gives 26.
            return Add<k565>(dc, (sc * k) >> 16, ch);
        });
}

template <bool k565>
void AlphaRunAdditive(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity)
{
    BlendSourceRun<k565, 3>(source, Destination(base, column, row), count, Fixed(opacity * kAlphaScale),
        [](std::int32_t dc, std::int32_t sc, std::int32_t w, int ch) {
            // A pixel with alpha 0 adds nothing, yet the background under it is still scaled to
            // 0.9.
            return Add<k565>(dc, (sc * w) >> 16, ch);
        });
}

template <bool k565>
void TintRunAdditive(const std::uint8_t*, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    std::int32_t t8[3] = {red, green, blue};
    // The opacity is folded into the tint once, ahead of the loop, as it is the same for the whole
    // run.
    if (opacity != 1.0f)
        for (std::int32_t& t : t8)
            t = Fixed(static_cast<float>(t) * opacity);
    BlendTintRun<k565>(nullptr, Destination(base, column, row), count, 0,
        [&](std::int32_t dc, std::int32_t, int ch) { return Add8<k565>(dc, t8[ch], ch); });
}

template <bool k565>
void TintAlphaRunAdditive(const std::uint8_t* source, std::uint16_t* base, std::int32_t column,
    std::int32_t row, std::int32_t count, float opacity, std::int32_t red, std::int32_t green,
    std::int32_t blue)
{
    // The tint's weight per channel; the alpha byte scales it per pixel.
    std::int32_t tw[3] = {red, green, blue};
    // Folding opacity and scale into the tint leaves one multiplication per channel. At opacity 1
    // a tint of 100 becomes 25700, and alpha 128 then adds 50.
    for (std::int32_t& t : tw)
        t = Fixed(static_cast<float>(t) * opacity * kAlphaScale);
    // A kAlpha of 1 passes the raw alpha byte through as the weight, since tw already holds the
    // scale.
    BlendTintRun<k565>(source, Destination(base, column, row), count, 1,
        [&](std::int32_t dc, std::int32_t a, int ch) { return Add8<k565>(dc, (tw[ch] * a) >> 16, ch); });
}

// ---- highlight: the picture halfway to the highlight colour ----

template <bool k565>
void OpaqueRunHighlight(const std::uint8_t* source, std::uint16_t* base, std::int32_t column,
    std::int32_t row, std::int32_t count, float opacity)
{
    // At full opacity the blend would land on t8 anyway, so skipping it changes no pixel and only
    // saves the work.
    const bool whole = opacity == 1.0f;
    const std::int32_t k = Fixed(opacity * 65536.0f);
    BlendSourceRun<k565, 2>(source, Destination(base, column, row), count, 0,
        [=](std::int32_t dc, std::int32_t sc, std::int32_t, int ch) {
            const std::int32_t t8 = HalfwayToHighlight<k565>(sc, ch);
            return whole ? t8 >> Format<k565>::kDown[ch] : Toward8<k565>(dc, t8, k, ch);
        });
}

template <bool k565>
void AlphaRunHighlight(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity)
{
    BlendSourceRun<k565, 3>(source, Destination(base, column, row), count, Fixed(opacity * kAlphaScale),
        [](std::int32_t dc, std::int32_t sc, std::int32_t w, int ch) {
            // The highlight is mixed in before the alpha is applied, so soft edges fade from the
            // brightened picture into the background.
            return Toward8<k565>(dc, HalfwayToHighlight<k565>(sc, ch), w, ch);
        });
}

template <bool k565>
void TintRunHighlight(const std::uint8_t*, std::uint16_t* base, std::int32_t column, std::int32_t row,
    std::int32_t count, float opacity, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    const std::int32_t tint[3] = {red, green, blue};
    std::int32_t t8[3];
    // The tint is constant over the run, so its halfway colour is worked out once and not per
    // pixel.
    HalfwayToHighlight(tint, t8);
    // Toward8 takes its arguments in the order SolidRun passes them, so it serves as the operation
    // directly.
    SolidRun<k565>(Destination(base, column, row), count, opacity, t8, Toward8<k565>);
}

template <bool k565>
void TintAlphaRunHighlight(const std::uint8_t* source, std::uint16_t* base, std::int32_t column,
    std::int32_t row, std::int32_t count, float opacity, std::int32_t red, std::int32_t green,
    std::int32_t blue)
{
    const std::int32_t tint[3] = {red, green, blue};
    std::int32_t t8[3];
    HalfwayToHighlight(tint, t8);
    BlendTintRun<k565>(source, Destination(base, column, row), count, Fixed(opacity * kAlphaScale),
        [&](std::int32_t dc, std::int32_t w, int ch) { return Toward8<k565>(dc, t8[ch], w, ch); });
}

// The header only declares these templates, so other source files can link only to the forms
// instantiated here. A new run routine needs its own entry in this list.
#define CLACKTON_RUN_ROUTINES(k565)                                                                          \
    template void OpaqueRunNormal<k565>(                                                                     \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void AlphaRunNormal<k565>(                                                                      \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void TintRunNormal<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t,       \
        std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);                                      \
    template void TintAlphaRunNormal<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t,  \
        std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);                                      \
    template void OpaqueRunAdditive<k565>(                                                                   \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void AlphaRunAdditive<k565>(                                                                    \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void TintRunAdditive<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t,     \
        std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);                                      \
    template void TintAlphaRunAdditive<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t,              \
        std::int32_t, std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);                        \
    template void OpaqueRunHighlight<k565>(                                                                  \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void AlphaRunHighlight<k565>(                                                                   \
        const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);               \
    template void TintRunHighlight<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t,    \
        std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);                                      \
    template void TintAlphaRunHighlight<k565>(const std::uint8_t*, std::uint16_t*, std::int32_t,             \
        std::int32_t, std::int32_t, float, std::int32_t, std::int32_t, std::int32_t);

CLACKTON_RUN_ROUTINES(false)
CLACKTON_RUN_ROUTINES(true)
#undef CLACKTON_RUN_ROUTINES

namespace {

// One blend mode's routines for one pixel format. RoutinesOf fills the fields by position, so
// their order must match its lists.
struct RunRoutines {
    RunRoutine opaque;
    RunRoutine colourAlpha;
    TintRunRoutine tint;
    TintRunRoutine tintAlpha;
};

// The switch has a default, so the four pointers are set for whatever mode value comes in.
template <bool k565> RunRoutines RoutinesOf(std::uint8_t mode)
{
    switch (mode) {
    case kBlendAdditive:
        return {OpaqueRunAdditive<k565>, AlphaRunAdditive<k565>, TintRunAdditive<k565>,
            TintAlphaRunAdditive<k565>};
    case kBlendHighlight:
        return {OpaqueRunHighlight<k565>, AlphaRunHighlight<k565>, TintRunHighlight<k565>,
            TintAlphaRunHighlight<k565>};
    default:
        return {OpaqueRunNormal<k565>, AlphaRunNormal<k565>, TintRunNormal<k565>, TintAlphaRunNormal<k565>};
    }
}

// Run routines shift and pack the tint without masking. A red of 300 would give 37 in a 5-bit
// field and spill over, so the tint is limited first.
std::int32_t Channel8(std::int32_t v)
{
    return std::clamp(v, 0, 255);
}

// Draws the frame's runs inside clip; whole skips the per-run tests for a
// box known to lie on the screen.
void DrawFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame, float opacity, std::uint8_t mode,
    const ClipRect& clip, bool whole)
{
    if (!frame)
        return;
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    // The run routines understand only 16-bit colour and tint frames; anything else is left
    // undrawn before the target is locked.
    if (h.bitsPerPixel != 16 || (h.type != kSpriteFrameColour && h.type != kSpriteFrameTint))
        return;
    // Weights are 16.16 fractions of one: anything outside 0..1 (or not a
    // number) would overflow them.
    if (!(opacity > 0.0f))
        opacity = 0.0f;
    // A frame at opacity 0 is still drawn: normal and highlight blends leave the pixels as they
    // were, while additive still scales them to 0.9. Values above 1 become exactly 1.0, which the
    // full-opacity shortcuts test for.
    opacity = std::min(opacity, 1.0f);

    // Chosen afresh for each frame, since both the blend mode and the target's pixel format may
    // differ from the last one.
    const RunRoutines r = g_RenderTarget.Is555() ? RoutinesOf<false>(mode) : RoutinesOf<true>(mode);
    g_RunOpaque = r.opaque;
    g_RunColourAlpha = r.colourAlpha;
    g_RunTint = r.tint;
    g_RunTintAlpha = r.tintAlpha;

    std::uint16_t* base = g_RenderTarget.Lock();
    // Unlock is called after a failed lock as well, so each Lock here is paired with one Unlock.
    if (!base) {
        g_RenderTarget.Unlock();
        return;
    }
    const bool tint = h.type == kSpriteFrameTint;
    const std::int32_t red = Channel8(g_SpriteTint.red);
    const std::int32_t green = Channel8(g_SpriteTint.green);
    const std::int32_t blue = Channel8(g_SpriteTint.blue);
    ForEachSpriteRun(frame, [&](const SpriteRun& run) {
        // Sums with the position are done in 64 bits, so a frame placed far off the screen cannot
        // wrap round and appear on it.
        const std::int64_t row = static_cast<std::int64_t>(y) + run.row;
        std::int64_t first = run.x0;
        std::int64_t last = run.x1;
        if (!whole) {
            if (row < clip.top || row > clip.bottom)
                return;
            // The clip is brought into the picture's columns. Its right edge is exclusive and a
            // run's last column inclusive, hence the 1: with right 800 and x 790, the last column
            // drawn is 9.
            last = std::min<std::int64_t>(last, static_cast<std::int64_t>(clip.right) - x - 1);
            // With left 0 and x -5, drawing starts at picture column 5.
            first = std::max<std::int64_t>(first, static_cast<std::int64_t>(clip.left) - x);
            // This return skips only the current run; the walk goes on with the next.
            if (first > last)
                return;
        }
        // Steps over the pixels clipped off the left, whose size depends on the frame type and
        // section. A run starting at column 2 and clipped to 5 skips three pixels.
        const std::uint8_t* source = run.pixels + (first - run.x0) * SpriteRunPixelBytes(h.type, run.section);
        const auto column = static_cast<std::int32_t>(x + first);
        const auto count = static_cast<std::int32_t>(last - first + 1);
        const auto screenRow = static_cast<std::int32_t>(row);
        // Section 1 holds the opaque or solid runs; any other section goes to the alpha routine.
        if (!tint)
            (run.section == 1 ? g_RunOpaque : g_RunColourAlpha)(
                source, base, column, screenRow, count, opacity);
        else
            (run.section == 1 ? g_RunTint : g_RunTintAlpha)(
                source, base, column, screenRow, count, opacity, red, green, blue);
    });
    g_RenderTarget.Unlock();
}

} // namespace

void BlitFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame, float opacity, std::uint8_t mode)
{
    // The header is read below, so null has to be turned away here and not left to DrawFrame.
    if (!frame)
        return;
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    // Only a box wholly on the screen may skip clipping, as the run routines test nothing. The
    // comparison is strict, so a box with x + width of exactly 800 takes the clipped path and is
    // drawn the same.
    const bool whole = x >= 0 && y >= 0 && static_cast<std::int64_t>(x) + h.width < plat::kDisplayWidth
        && static_cast<std::int64_t>(y) + h.height < plat::kDisplayHeight;
    DrawFrame(
        x, y, frame, opacity, mode, ClipRect{0, 0, plat::kDisplayWidth, plat::kDisplayHeight - 1}, whole);
}

void BlitFrameClipped(std::int32_t x, std::int32_t y, const ClipRect& clip, const std::uint8_t* frame,
    float opacity, std::uint8_t mode)
{
    // The rectangle is the caller's, but the picture ends at the screen.
    const ClipRect onScreen{std::max(clip.left, 0), std::max(clip.top, 0),
        std::min(clip.right, plat::kDisplayWidth), std::min(clip.bottom, plat::kDisplayHeight - 1)};
    // If the rectangle lies off the screen, the intersection is empty and every run fails the clip
    // tests, so nothing is drawn.
    DrawFrame(x, y, frame, opacity, mode, onScreen, false);
}

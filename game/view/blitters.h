#pragma once
// The sprite run blitters: draw one sprite frame into the back buffer
// (g_RenderTarget), run by run, through four run routines picked by the
// blend mode. Sprite pixels are 5-5-5; the back buffer is 5-6-5 or 5-5-5 by
// its view's pixel format, so every routine comes in both forms.

#include "game/core/balls.h"

#include <cstdint>

// Blend modes; any other value draws as kBlendNormal.
inline constexpr std::uint8_t kBlendNormal = 0;
inline constexpr std::uint8_t kBlendAdditive = 1;
inline constexpr std::uint8_t kBlendHighlight = 2;

// The colour of tint frames (text, shadows, glows), read when they draw.
extern RgbColour g_SpriteTint;
// The colour the highlight blend mixes in.
extern RgbColour g_SpriteHighlight;

// Columns left..right - 1 and rows top..bottom.
struct ClipRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Draws a frame with its box's top-left corner at (x, y), clipped to the
// 800 x 600 screen; opacity 1.0 is opaque. A null frame draws nothing.
void BlitFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame, float opacity, std::uint8_t mode);
// The same, every run clipped to the rectangle (itself kept on the screen).
void BlitFrameClipped(std::int32_t x, std::int32_t y, const ClipRect& clip, const std::uint8_t* frame,
    float opacity, std::uint8_t mode);

// A run routine draws count pixels of screen row `row` from `column`, the
// source at the first pixel drawn (unused by solid tint runs), into the
// locked back buffer at base, rows g_RenderPitch pixels apart.
using RunRoutine = void (*)(const std::uint8_t* source, std::uint16_t* base, std::int32_t column,
    std::int32_t row, std::int32_t count, float opacity);
using TintRunRoutine
    = void (*)(const std::uint8_t* source, std::uint16_t* base, std::int32_t column, std::int32_t row,
        std::int32_t count, float opacity, std::int32_t red, std::int32_t green, std::int32_t blue);

// The routines of the frame being drawn, set by the frame drawer: section 1
// and 2 of colour frames, section 1 and 2 of tint frames.
extern RunRoutine g_RunOpaque;
extern RunRoutine g_RunColourAlpha;
extern TintRunRoutine g_RunTint;
extern TintRunRoutine g_RunTintAlpha;

// The twelve run routines, each for a 5-6-5 (true) or 5-5-5 back buffer.
template <bool k565>
void OpaqueRunNormal(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void AlphaRunNormal(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void TintRunNormal(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float,
    std::int32_t, std::int32_t, std::int32_t);
template <bool k565>
void TintAlphaRunNormal(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float,
    std::int32_t, std::int32_t, std::int32_t);
template <bool k565>
void OpaqueRunAdditive(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void AlphaRunAdditive(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void TintRunAdditive(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float,
    std::int32_t, std::int32_t, std::int32_t);
template <bool k565>
void TintAlphaRunAdditive(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t,
    float, std::int32_t, std::int32_t, std::int32_t);
template <bool k565>
void OpaqueRunHighlight(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void AlphaRunHighlight(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float);
template <bool k565>
void TintRunHighlight(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, float,
    std::int32_t, std::int32_t, std::int32_t);
template <bool k565>
void TintAlphaRunHighlight(const std::uint8_t*, std::uint16_t*, std::int32_t, std::int32_t, std::int32_t,
    float, std::int32_t, std::int32_t, std::int32_t);

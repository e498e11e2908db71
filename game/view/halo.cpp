#include "game/view/halo.h"

#include "game/core/vecmath.h"
#include "game/view/camera.h"
#include "game/view/spancollector.h"
#include "game/view/sphere.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr float kLastColumn = plat::kDisplayWidth - 1.0f;
constexpr float kLastRow = plat::kDisplayHeight - 1.0f;
// The ring reaches r + 0.6 r.
constexpr float kRingGrowth = 0.6f;
// Pixels whose root is at least this stay for the ball to cover.
constexpr float kInnerRoot = 0.9f;

// The ring's box on the screen, unrounded and rounded.
struct RingBox {
    float x0, y0, x1, y1;
    std::int32_t left, top, right, bottom;
};

// The ball's own box and view matrix, as every ball shader leaves them, and
// the ring's box; false (ball box zero) when the ball lies off the screen.
bool SetUpRing(BallState& ball, const Camera& camera, RingBox* ring)
{
    sphere::Disc disc{};
    if (!sphere::PlaceDisc(ball, &disc))
        return false;
    BallViewMatrix(camera, ball);
    const float cx = disc.cx;
    const float cy = disc.cy;
    const float r = disc.r;

    const float big = r * kRingGrowth + r;
    ring->x0 = cx - big > 0.0f ? cx - big : 0.0f;
    ring->x1 = cx + big < kLastColumn ? cx + big : kLastColumn;
    ring->y0 = cy - big > 0.0f ? cy - big : 0.0f;
    ring->y1 = cy + big < kLastRow ? cy + big : kLastRow;
    ring->left = FloatToInt(ring->x0);
    ring->top = FloatToInt(ring->y0);
    ring->right = FloatToInt(ring->x1);
    ring->bottom = FloatToInt(ring->y1);
    return true;
}

// Calls put(x, y, intensity) for every pixel of the ring, column by column.
template <class Put> void WalkRing(const BallState& ball, const RingBox& ring, Put&& put)
{
    const float cx = ball.m_screenCentre.x;
    const float cy = ball.m_screenCentre.y;
    const float big = ball.m_screenRadius * kRingGrowth + ball.m_screenRadius;
    for (std::int32_t x = ring.left; x <= ring.right; ++x) {
        const float u = (static_cast<float>(x) - cx) / big;
        if (u * u > 1.0f)
            continue;
        for (std::int32_t y = ring.top; y <= ring.bottom; ++y) {
            const float v = (cy - static_cast<float>(y)) / big;
            const float w = u * u + v * v;
            if (w > 1.0f)
                continue;
            const float q = g_SqrtTable[FloatToInt((1.0f - w) * 4096.0f + 0.5f)];
            if (q >= kInnerRoot)
                continue;
            put(x, y, q * q);
        }
    }
}

} // namespace

void DrawBallHalo(BallState& ball, const Camera& camera, const RgbColour& colour)
{
    RingBox ring{};
    if (!SetUpRing(ball, camera, &ring))
        return;
    std::uint16_t* base = g_RenderTarget.Lock();
    if (!base) {
        g_RenderTarget.Unlock();
        return;
    }
    const SurfaceView& target = g_RenderTarget;
    WalkRing(ball, ring, [&](std::int32_t x, std::int32_t y, float intensity) {
        std::uint16_t* p = base + static_cast<std::ptrdiff_t>(y) * g_RenderPitch + x;
        std::int32_t c[3];
        target.m_unpack(*p, &c[0], &c[1], &c[2]);
        const std::int32_t add[3] = {colour.red, colour.green, colour.blue};
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = std::min(
                255, FloatToInt(static_cast<float>(add[ch]) * intensity + static_cast<float>(c[ch])));
        *p = target.m_pack(c[0], c[1], c[2]);
    });
    g_RenderTarget.Unlock();
    ball.m_glowBox = {ring.left, ring.top, FloatToInt(ring.x1 + 1.0f), FloatToInt(ring.y1 + 1.0f)};
    // The ball pass shows the ring's area once more after the glow goes off,
    // so the old ring does not stay on the screen.
    ball.m_glowRedraw = 1;
}

void RenderBallHaloSprite(BallState& ball, const Camera& camera, Sprite& sprite)
{
    RingBox ring{};
    if (!SetUpRing(ball, camera, &ring))
        return;
    sprite.m_x = ring.left;
    sprite.m_y = ring.top;
    g_SpanCollector.Reset(static_cast<std::uint32_t>(FloatToInt((ring.y1 - ring.y0) + 1.0f)));
    WalkRing(ball, ring, [&](std::int32_t x, std::int32_t y, float intensity) {
        g_SpanCollector.AddAlphaPixel(static_cast<std::uint16_t>(FloatToInt(static_cast<float>(x) - ring.x0)),
            static_cast<std::uint16_t>(FloatToInt(static_cast<float>(y) - ring.y0)),
            static_cast<std::uint8_t>(FloatToInt(intensity * 255.0f)), 0);
    });
    g_SpanCollector.BuildSprite(
        ring.left, ring.top, FloatToInt(ring.x1 - ring.x0), FloatToInt(ring.y1 - ring.y0));
    if (g_SpanCollector.m_result && g_SpanCollector.m_result->m_data)
        sprite.TakeOver(*g_SpanCollector.m_result);
}

/*
 * Draws aiming marks over the finished table view, projecting table points with the camera and
 * keeping their depth. The dotted line goes through the sprite code and tests each dot against one
 * ball's stored screen disc and depth, so that ball must already have been projected with the same
 * camera. The single dot bypasses sprites: it locks the render target, adds light pixel by pixel,
 * unlocks, then records the touched box.
 */
#include "game/view/aimdots.h"

#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr RgbColour kDotColour{240, 240, 200};

struct Projected {
    float x;
    float y;
    float depth;
};

// Depth is the distance along the camera's forward axis, the same measure as a ball's
// m_viewPosition.y, so the two compare directly. A point on the line of sight lands at (400, 300).
// Nothing here guards against a depth of 0.
Projected ProjectWithDepth(const Camera& camera, Vec3 point)
{
    const Vec3 d = Sub3(point, camera.m_eye);
    const float depth = Dot3(d, camera.m_forward);
    const float f = camera.m_screenScale * camera.m_nearDistance / depth;
    return {400.0f + f * Dot3(d, camera.m_right), 300.0f - f * Dot3(d, camera.m_up), depth};
}

} // namespace

void DrawAimDots(const BallState& ball, const Camera& camera, Vec3 a, Vec3 b, Sprite& dot)
{
    const Vec3 along = Sub3(a, b);
    const float radius = ball.m_screenRadius;
    // t runs in single precision, as the samples must: its last value lies
    // just below 1.
    for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
        const Vec3 q = Add3(b, Scale3(along, t));
        const Projected s = ProjectWithDepth(camera, q);
        const float u = (s.x - ball.m_screenCentre.x) / radius;
        const float v = (ball.m_screenCentre.y - s.y) / radius;
        // Equal depth counts as hidden: with the ball at depth 50, a dot inside its disc shows at
        // 49 but not at 50.
        const bool hidden = u * u <= 1.0f && u * u + v * v <= 1.0f && !(s.depth < ball.m_viewPosition.y);
        if (q.z < -1.0f || hidden)
            continue;
        // Set only for a dot that is drawn, so a line skipped entirely leaves the tint alone.
        g_SpriteTint = kDotColour;
        dot.Draw(FloatToInt(s.x - 1.0f), FloatToInt(s.y - 1.0f), 1.0f, 0, kBlendNormal, 1);
    }
}

void DrawAimDot(const Camera& camera, Vec3 point, float radius, RgbColour colour)
{
    // The negated test also turns away a NaN radius.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return;
    const Projected s = ProjectWithDepth(camera, point);
    // Catches the division by a depth of 0.
    if (!std::isfinite(s.x) || !std::isfinite(s.y))
        return;
    const float x0 = s.x - radius;
    const float x1 = s.x + radius;
    const float y0 = s.y - radius;
    const float y1 = s.y + radius;
    // Past this test, the clamps below keep all four bounds on the screen, and so the pixel index
    // too.
    if (x0 > plat::kDisplayWidth - 1.0f || x1 < 0.0f || y0 > plat::kDisplayHeight - 1.0f || y1 < 0.0f)
        return;
    const std::int32_t x0i = FloatToInt(x0 > 0.0f ? x0 : 0.0f);
    const std::int32_t x1i = FloatToInt(std::min(x1, plat::kDisplayWidth - 1.0f));
    const std::int32_t y0i = FloatToInt(y0 > 0.0f ? y0 : 0.0f);
    const std::int32_t y1i = FloatToInt(std::min(y1, plat::kDisplayHeight - 1.0f));
    std::uint16_t* base = g_RenderTarget.Lock();
    // Without a pixel address there is nothing to brighten or report.
    if (!base)
        return;
    const float channels[3]
        = {static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue)};
    for (std::int32_t x = x0i; x <= x1i; ++x) {
        const float u = (static_cast<float>(x) - s.x) / radius;
        if (u * u > 1.0f)
            continue;
        for (std::int32_t y = y0i; y <= y1i; ++y) {
            const float v = (s.y - static_cast<float>(y)) / radius;
            const float w = u * u + v * v;
            if (w > 1.0f)
                continue;
            // The centre, w = 0, gives 4096, which the clamp holds inside the table.
            const std::int32_t index
                = std::clamp(FloatToInt((1.0f - w) * 4096.0f + 0.5f), 0, kSqrtTableSize - 1);
            const float q = g_SqrtTable[index];
            // Taking q as sqrt(1 - w), full strength ends near w = 0.06; at w = 0.5 the factor is
            // about 0.14, so a channel of 240 adds about 34.
            const float intensity = q > 0.97f ? 1.0f : q * q * 2.0f / 7.0f;
            std::uint16_t& pixel = base[static_cast<std::ptrdiff_t>(y) * g_RenderPitch + x];
            std::int32_t rgb[3];
            g_RenderTarget.m_unpack(pixel, &rgb[0], &rgb[1], &rgb[2]);
            // Saturates each channel: 200 plus 100 stays at 255.
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::min(255, FloatToInt(channels[c] * intensity + static_cast<float>(rgb[c])));
            pixel = g_RenderTarget.m_pack(rgb[0], rgb[1], rgb[2]);
        }
    }
    g_RenderTarget.Unlock();
    AddPresentRect(x0i, y0i, x1i, y1i + 1);
    AddDirtySpan(1, x0i, y0i, x1i, y1i + 1);
}

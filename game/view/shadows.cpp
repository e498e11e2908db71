#include "game/view/shadows.h"

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/view/camera.h"
#include "game/view/edgetable.h"
#include "game/view/shaders.h"
#include "game/view/spancollector.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

float g_ShadowDirCos[kShadowDirections];
float g_ShadowDirNegSin[kShadowDirections];

namespace {

constexpr std::int32_t kLastColumn = plat::kDisplayWidth - 1;
constexpr std::int32_t kLastRow = plat::kDisplayHeight - 1;
constexpr float kDirectionStep = 1.0471976f; // 60 degrees
// The outline's radius around the ball, across the light's direction; its
// inscribed circle lies just inside the unit shadow circle.
constexpr float kOutlineRadius = 1.15f;
// The direct shadow needs the light this far above the ball.
constexpr float kDirectLightHeight = 10.0f;
// Above this height a ball throws no shadow; the darkness falls to 0 there.
constexpr float kHighestShadow = 21.0f;
constexpr float kDarknessAtOne = 0.5f;
constexpr float kDarknessFade = 0.023809524f; // 0.5 / 21
// The ball's own pixels: within this share of its squared screen radius.
constexpr float kOwnDisc = 0.98f;
constexpr std::int32_t kShadowPaletteEntry = 4;

// A ball at or below the cloth (or not a number) would darken without
// bound, and above kHighestShadow the shadow has faded out: neither throws
// one.
bool ThrowsShadow(float z)
{
    return z > 0.0f && z <= kHighestShadow;
}

// The outline and the shadow box; false (box zero) when the outline covers
// fewer than two columns or rows of the screen.
bool ScanOutline(BallState& ball, const Camera& camera)
{
    const Vec3 p = ball.m_position;
    const Vec3 l = g_TableLight.position;
    const Vec3 d = Sub3(p, l);
    const Vec3 w{0.0f, d.z, -d.y};
    const Vec3 r1 = FastSetLength3(Cross3(w, d), kOutlineRadius);
    const Vec3 r2 = FastSetLength3(w, kOutlineRadius);

    ScreenPolygon ring;
    ring.count = kShadowDirections;
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < kShadowDirections; ++k) {
        const Vec3 q = Add3(Add3(p, Scale3(r1, g_ShadowDirCos[k])), Scale3(r2, g_ShadowDirNegSin[k]));
        const Vec2 s = camera.Project(PointAtHeight(l, q, 0.0f));
        ring.points[k] = s;
        if (k == 0) {
            minX = maxX = FloatToInt(s.x);
            minY = maxY = FloatToInt(s.y);
            continue;
        }
        if (s.x < static_cast<float>(minX))
            minX = FloatToInt(s.x);
        if (s.x > static_cast<float>(maxX))
            maxX = FloatToInt(s.x);
        if (s.y < static_cast<float>(minY)) {
            minY = FloatToInt(s.y);
            ring.top = k;
        }
        if (s.y > static_cast<float>(maxY)) {
            maxY = FloatToInt(s.y);
            ring.bottom = k;
        }
    }
    minX = std::max(minX, 0);
    maxX = std::min(maxX, kLastColumn);
    minY = std::max(minY, 0);
    maxY = std::min(maxY, kLastRow);
    ball.m_shadowBox = {minX, minY, maxX + 1, maxY + 1};
    if (maxX <= minX || maxY <= minY) {
        ball.m_shadowBox = {0, 0, 0, 0};
        return false;
    }
    g_EdgeTable.ScanPolygon(ring);
    return true;
}

// Calls row(r) before the pixels of each scanned row (false stops the walk)
// and put(x, r, weight) for every shadow pixel of the edge table's rows.
template <class Row, class Put>
void WalkShadow(const BallState& ball, const Camera& camera, const Vec3& light, Row&& row, Put&& put)
{
    const Vec3 p = ball.m_position;
    const float len = ApproxSqrt(LengthSq3(Sub3(p, light)));
    const Vec3 toBall = Sub3(p, light);
    const Vec3 n{toBall.x / len, toBall.y / len, toBall.z / len};
    const float z = p.z;
    if (!ThrowsShadow(z))
        return;
    const float k = kDarknessAtOne / z - kDarknessFade;
    const float half = ball.m_screenDiameter * 0.5f;
    const float rr = half * half * kOwnDisc;
    const float cx = ball.m_screenCentre.x;
    const float cy = ball.m_screenCentre.y;
    const float s = camera.m_pixelStep;
    const Vec3 eyeToLight = Sub3(camera.m_eye, light);
    const Vec3 lightToBall = Sub3(light, p);

    for (std::int32_t r = g_EdgeTable.firstRow; r <= g_EdgeTable.lastRow; ++r) {
        if (r < 0)
            continue;
        if (r > kLastRow)
            break;
        const std::int32_t xl = FloatToInt(std::floor(g_EdgeTable.left[r]));
        if (xl < 0)
            continue;
        const std::int32_t xr = FloatToInt(std::ceil(g_EdgeTable.right[r]));
        if (xr < 0)
            continue;
        if (!row(r))
            return;
        const float fr = static_cast<float>(r);
        const Vec3 rowRay = Add3(camera.m_forward, Scale3(camera.m_up, (300.0f - (fr + 0.5f)) * s));
        const Vec3 ray = Add3(rowRay, Scale3(camera.m_right, s * ((static_cast<float>(xl) + 0.5f) - 400.0f)));
        const float t0 = -camera.m_eye.z / ray.z;
        // A view without roll has a horizontal right vector, so the cloth
        // point moves by one constant step along the row.
        Vec3 g = Add3(eyeToLight, Scale3(ray, t0));
        const Vec3 step = Scale3(camera.m_right, s * t0);
        const float dy = fr - cy;
        const float rd = rr - dy * dy;
        for (std::int32_t x = xl; x < xr; ++x, g = Add3(g, step)) {
            const float dx = static_cast<float>(x) - cx;
            if (dx * dx <= rd)
                continue;
            const float t = len / Dot3(g, n);
            const Vec3 y = Add3(Scale3(g, t), lightToBall);
            const float s2 = LengthSq3(y);
            if (!(s2 < 1.0f) || IsRailCovered(x, r))
                continue;
            // Kept to 0..1: just below half a unit up, and right at the
            // highest shadow, the darkness would pass its ends.
            put(x, r, std::clamp((1.0f - s2 * s2 * s2) * k, 0.0f, 1.0f));
        }
    }
}

} // namespace

void InitShadowDirections()
{
    for (int k = 0; k < kShadowDirections; ++k) {
        const float a = static_cast<float>(k) * kDirectionStep;
        g_ShadowDirCos[k] = std::cos(a);
        g_ShadowDirNegSin[k] = -std::sin(a);
    }
}

void DrawBallShadow(BallState& ball, const Camera& camera, const Vec3& light)
{
    if (light.z - ball.m_position.z < kDirectLightHeight)
        return;
    if (!ScanOutline(ball, camera))
        return;
    const RgbColour& shade = PaletteColour(kShadowPaletteEntry);
    const std::int32_t tint[3] = {shade.red, shade.green, shade.blue};
    std::uint16_t* rowPixels = nullptr;
    WalkShadow(
        ball, camera, light,
        [&](std::int32_t r) {
            // Each row is locked on its own, so a display that loses its
            // surface mid-shadow stops there.
            g_RenderTarget.Unlock();
            std::uint16_t* base = g_RenderTarget.Lock();
            rowPixels = base ? base + static_cast<std::ptrdiff_t>(r) * g_RenderPitch : nullptr;
            return rowPixels != nullptr;
        },
        [&](std::int32_t x, std::int32_t, float weight) {
            const float a = weight * 256.0f;
            std::uint16_t* px = rowPixels + x;
            std::int32_t c[3];
            g_RenderTarget.m_unpack(*px, &c[0], &c[1], &c[2]);
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = FloatToInt(
                    (static_cast<float>(tint[ch]) * a + static_cast<float>(c[ch]) * (256.0f - a)) / 256.0f);
            *px = g_RenderTarget.m_pack(c[0], c[1], c[2]);
        });
    g_RenderTarget.Unlock();
}

void RenderBallShadowSprite(BallState& ball, const Camera& camera, const Vec3& light, Sprite& sprite)
{
    if (!ScanOutline(ball, camera))
        return;
    if (!ThrowsShadow(ball.m_position.z))
        return;
    const BallBox box = ball.m_shadowBox;
    const std::int32_t minX = box.x0;
    const std::int32_t minY = box.y0;
    const std::int32_t maxX = box.x1 - 1;
    const std::int32_t maxY = box.y1 - 1;
    sprite.m_x = minX;
    sprite.m_y = minY;
    g_SpanCollector.Reset(static_cast<std::uint32_t>(maxY - minY + 2));
    WalkShadow(
        ball, camera, light, [](std::int32_t) { return true; },
        [&](std::int32_t x, std::int32_t r, float weight) {
            g_SpanCollector.AddAlphaPixel(static_cast<std::uint16_t>(x - minX),
                static_cast<std::uint16_t>(r - minY), static_cast<std::uint8_t>(FloatToInt(weight * 255.0f)),
                0);
        });
    g_SpanCollector.BuildSprite(minX, minY, maxX - minX + 1, maxY - minY + 1);
    if (g_SpanCollector.m_result && g_SpanCollector.m_result->m_data)
        sprite.TakeOver(*g_SpanCollector.m_result);
}

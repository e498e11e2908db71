/*
 * Fills the rows of a scanned polygon from a 24-bit picture and builds the cue stick's sprite with
 * the same filler. BuildCueSprite lays a camera-facing quad along the cue, projects and scans it,
 * and sends the rows through DrawTexturedSpans into the span collector, whose result becomes
 * g_CueSprite. The filler divides by W only at the ends of short runs and steps linearly in
 * between. Without a sprite target it draws shaded pixels straight into the locked table buffer.
 */
#include "game/view/texspans.h"

#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/view/camera.h"
#include "game/view/tableobjects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kRunLength = 16;
constexpr float kMinShade = 0.6f;
constexpr std::uint32_t kCueWidth = 32;
constexpr std::uint32_t kCueHeight = 512;

CueSpritePlayScreen s_playScreen;

void TexCoords(float U, float V, float W, float* u, float* v)
{
    if (W == 0.0f) {
        *u = 0.0f;
        *v = 0.0f;
    } else {
        *u = U / W;
        *v = V / W;
    }
}

} // namespace

float BendCueV(float u, float v, float bend)
{
    // From v 1 to 511 the centre line moves from 15.5 to 16.5, the half-width shrinks from 8.5 to
    // 1.5 and the strength falls from 1 to 0.25. These follow the uv corners in BuildCueSprite, so
    // change both together. The cubed distance keeps the shift nearly flat in the middle and 0 at
    // the outline: with bend 17, (15.5, 1) gives v 18.
    const float t = (v - 1.0f) / 510.0f;
    const float a = 1.0f - 0.75f * t;
    const float c = 15.5f + t;
    const float h = 8.5f - 7.0f * t;
    const float q = std::min(1.0f, std::fabs(u - c) / h);
    return std::clamp(v + bend * a * (1.0f - q * q * q), 0.0f, 510.0f);
}

float CueBend(Vec3 butt, Vec3 tip)
{
    if (!g_Camera)
        return 0.0f;
    // The cosine is 1 when the butt lies straight behind the tip as seen from the eye, and 0 for a
    // cue across the view. Both branches start from 0 at their threshold, so the bend sets in
    // without a jump; its extremes are 17 and -8.5.
    const float cosine = Dot3(Normalize3(Sub3(tip, g_Camera->m_eye)), Normalize3(Sub3(butt, tip)));
    // Stronger toward the far side than toward the near one.
    if (cosine > 0.15f)
        return 20.0f * (cosine - 0.15f);
    if (cosine < -0.15f)
        return 10.0f * (cosine + 0.15f);
    return 0.0f;
}

void DrawTexturedSpans(const ScanTable& scan, const TextureMap& texture, float bend, bool toSprite)
{
    if (!texture.pixels || scan.rows <= 0)
        return;
    std::uint16_t* pixels = nullptr;
    if (!toSprite) {
        pixels = g_TableBuffer.Lock();
        if (!pixels) {
            g_TableBuffer.Unlock();
            return;
        }
    }
    for (std::int32_t r = 0; r < scan.rows; ++r) {
        const std::int32_t y = scan.firstRow + r;
        if (y < 0 || y >= kScanRows)
            continue;
        const ScanEdge& L = scan.left[r];
        const ScanEdge& R = scan.right[r];
        const std::int32_t xl = FloatToInt(L.x);
        const std::int32_t xr = FloatToInt(R.x);
        // Crossed edges give a width below 1 and skip the row, which also keeps n from being zero
        // in the divisions below.
        const float n = R.x - L.x + 1.0f;
        if (n < 1.0f)
            continue;
        std::uint16_t* row = pixels ? pixels + static_cast<std::ptrdiff_t>(y) * g_TablePitch : nullptr;
        float shade = L.shade;
        const float dShade = (R.shade - L.shade) / n;
        float U = L.U, V = L.V, W = L.W;
        float u = 0.0f, v = 0.0f;
        TexCoords(U, V, W, &u, &v);
        // U, V and W are linear across the screen but u and v are not, so the quotient is renewed
        // at each run's end: a 40-pixel row goes in runs of 16, 16 and 8.
        const float stepU = (R.U - L.U) * kRunLength / n;
        const float stepV = (R.V - L.V) * kRunLength / n;
        const float stepW = (R.W - L.W) * kRunLength / n;
        std::int32_t remaining = xr - xl + 1;
        std::int32_t x = xl;
        bool rowEnded = false;
        while (remaining > 0 && !rowEnded) {
            const std::int32_t length = std::min(remaining, kRunLength);
            remaining -= length;
            if (remaining > 0) {
                U += stepU;
                V += stepV;
                W += stepW;
            } else {
                // The last run may be shorter than a full step, so it takes the right edge's own
                // terms instead of stepping past them.
                U = R.U;
                V = R.V;
                W = R.W;
            }
            float ue = 0.0f, ve = 0.0f;
            TexCoords(U, V, W, &ue, &ve);
            const float du = (ue - u) / static_cast<float>(length);
            const float dv = (ve - v) / static_cast<float>(length);
            // The terms belong to the edge's exact column, the pixels to
            // its rounded one.
            u -= (L.x - static_cast<float>(xl)) * du;
            v -= (L.x - static_cast<float>(xl)) * dv;
            for (std::int32_t i = 0; i < length; ++i, ++x) {
                if (x >= kScanColumns) {
                    rowEnded = true;
                    break;
                }
                // Columns left of the screen draw nothing but still advance u, v and shade, so the
                // first visible pixel gets its proper texel.
                if (x >= 0) {
                    const float sv = bend != 0.0f ? BendCueV(u, v, bend) : v;
                    const float dither = toSprite ? g_BayerDiv24[(x & 3) + 4 * (y & 3)] : 0.0f;
                    std::int32_t bgr[3];
                    SampleBilinear(texture, u, sv, dither, bgr);
                    const float cov = EdgeCoverage(x, xl, xr, L, R);
                    if (toSprite) {
                        // Packed as 5-5-5 with red on top: blue 255, green 128, red 64 gives
                        // 0x221F.
                        const auto colour = static_cast<std::uint16_t>(
                            ((bgr[2] & 0xF8) << 7) | ((bgr[1] & 0xF8) << 2) | (bgr[0] >> 3));
                        const auto col = static_cast<std::uint16_t>(x);
                        const auto sprRow = static_cast<std::uint16_t>(r);
                        if (cov < 1.0f)
                            g_SpanCollector.AddAlphaPixel(col, sprRow,
                                static_cast<std::uint8_t>(std::clamp(FloatToInt(cov * 255.0f), 0, 255)),
                                colour);
                        else
                            g_SpanCollector.AddPixel(col, sprRow, colour);
                    } else {
                        const float s = std::max(shade, kMinShade);
                        const std::int32_t b = std::min(FloatToInt(static_cast<float>(bgr[0]) * s), 255);
                        const std::int32_t g = std::min(FloatToInt(static_cast<float>(bgr[1]) * s), 255);
                        const std::int32_t red = std::min(FloatToInt(static_cast<float>(bgr[2]) * s), 255);
                        // Black texels are transparent.
                        if (b != 0 || g != 0 || red != 0)
                            row[x] = CoverPixel(row[x], red, g, b, cov);
                    }
                }
                u += du;
                v += dv;
                shade += dShade;
            }
            // Restart from the divided coordinates; the stepped ones still carry the column shift.
            u = ue;
            v = ve;
        }
    }
    if (!toSprite)
        g_TableBuffer.Unlock();
}

void SetCueSpritePlayScreen(const CueSpritePlayScreen& playScreen)
{
    s_playScreen = playScreen;
}

void BuildCueSprite(Vec3 butt, Vec3 tip)
{
    // Cleared first, so that every early return below leaves the sprite marked invalid.
    g_CueSprite.m_valid = 0;
    const BallTexture* picture = s_playScreen.cuePicture();
    if (!g_Camera || !picture)
        return;
    const TextureMap cue{TexturePixels(*picture, kCueWidth, kCueHeight, 24),
        static_cast<std::int32_t>(kCueWidth), static_cast<std::int32_t>(kCueHeight)};
    if (!cue.pixels)
        return;
    const Vec3 d = Sub3(butt, tip);
    const Vec3 e = Sub3(tip, g_Camera->m_eye);
    // Perpendicular to both the cue and the line of sight, which turns the quad's flat side to the
    // camera.
    const Vec3 w = Normalize3(Cross3(e, d));
    const float bend = CueBend(butt, tip);
    const Vec3 corners[4] = {
        Sub3(butt, Scale3(w, 0.9f)),
        Add3(butt, Scale3(w, 0.9f)),
        Add3(tip, Scale3(w, 0.25f)),
        Sub3(tip, Scale3(w, 0.25f)),
    };
    const Vec2 uv[4] = {{7.0f, 1.0f}, {24.0f, 1.0f}, {18.0f, 511.0f}, {15.0f, 511.0f}};
    PolyVertex v[kMaxClipVertices] = {};
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i].x, corners[i].y, corners[i].z, uv[i].x, uv[i].y, 0.0f, 1.0f, 1};
    const std::int32_t n = ProjectClipPolygon(v, 4, true);
    std::int32_t width = 0;
    // The sprite starts at screen column 0, so its width reaches from there to the rightmost
    // vertex plus a margin of 5.
    for (std::int32_t i = 0; i < n; ++i)
        width = std::max(width, FloatToInt(v[i].x) + 5);
    ScanTable scan;
    ScanConvertPolygon(n, v, &scan, true, false);
    if (scan.rows <= 0)
        return;
    // Pixels are filed by scan row, so the collector needs room for exactly these rows before the
    // filler runs.
    g_SpanCollector.Reset(static_cast<std::uint32_t>(scan.rows));
    DrawTexturedSpans(scan, cue, bend, true);
    g_SpanCollector.BuildSprite(0, scan.firstRow, width, scan.rows);
    if (!g_SpanCollector.m_result || !g_SpanCollector.m_result->m_data)
        return;
    g_CueSprite.TakeOver(*g_SpanCollector.m_result);
    g_CueSprite.m_valid = 1;
    // Reported only after the sprite is in place and valid; a failed build sends no word.
    s_playScreen.cueBuilt();
}

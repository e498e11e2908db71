/*
 * Gives the blitters a screen in memory and a repeatable scene to draw on it. MemoryScreen points
 * the global render target and table buffer at its own pixels, so it must exist while anything is
 * drawn. SpriteScene makes its sprites once, through the shared span collector or as KLA files
 * written to a temporary folder and loaded back, and lists where each is drawn. DrawFrame replays
 * that list with offsets that depend on the frame number alone, so equal frames can be compared by
 * BackHash.
 */
#include "tests/support/sprite_scene.h"

#include "game/view/blitters.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "tools/lib/draw2d.h"
#include "tools/lib/kla_writer.h"

#include <cmath>

namespace testsupport {

// The pitch counts 16-bit pixels, not bytes, and must be at least kScreenWidth; a larger one
// leaves unseen columns at the end of each row.
MemoryScreen::MemoryScreen(bool is565, std::uint16_t background, std::int32_t pitch)
    : m_pitch(pitch)
    , m_back(static_cast<std::size_t>(pitch) * kScreenHeight, 0)
    , m_background(static_cast<std::size_t>(pitch) * kScreenHeight, background)
{
    g_RenderTarget = SurfaceView{};
    g_RenderTarget.m_kind = kViewMemory;
    g_RenderTarget.AttachMemory(m_back.data(), pitch, 16);
    g_TableBuffer = SurfaceView{};
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(m_background.data(), pitch, 16);
    if (is565) {
        // A memory view is 5-5-5 by itself; the back buffer of a 5-6-5
        // display is what the blitters must also serve.
        g_RenderTarget.m_pack = Pack565;
        g_RenderTarget.m_unpack = Unpack565;
        g_TableBuffer.m_pack = Pack565;
        g_TableBuffer.m_unpack = Unpack565;
    }
    g_RenderPitch = pitch;
    g_TablePitch = pitch;
}

MemoryScreen::~MemoryScreen()
{
    // The views point into this object's vectors, so they are unbound before the vectors are
    // freed.
    UnbindSurfaceViews();
    g_RenderPitch = kScreenWidth;
    g_TablePitch = kScreenWidth;
}

void MemoryScreen::FillBack(std::uint16_t pixel)
{
    // Fills whole rows, including the columns beyond the visible width.
    m_back.assign(m_back.size(), pixel);
}

std::uint64_t MemoryScreen::BackHash() const
{
    // Takes the low byte of each pixel, then the high one, over the visible columns only, so the
    // same picture hashes alike at different pitches. The unsigned product wraps by design of the
    // type.
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint16_t p = m_back[Index(x, y)];
            h = (h ^ (p & 0xFF)) * 1099511628211ull;
            h = (h ^ (p >> 8)) * 1099511628211ull;
        }
    }
    return h;
}

void PaintBackground(MemoryScreen& screen)
{
    // Columns 7 pixels wide step the low five bits, bands 5 rows high step the next five, and
    // 0x2000 keeps each pixel nonzero. At (14, 10) that is 2 + 64 + 8192 = 0x2042.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            screen.Background(x, y)
                = static_cast<std::uint16_t>(((x / 7) & 31) | (((y / 5) & 31) << 5) | 0x2000);
    CopyTableBufferToBackBuffer();
}

void LoadKlaBytes(Sprite& sprite, const TempDir& dir, const std::string& name,
    const std::vector<std::uint8_t>& bytes, bool stream)
{
    // Sprite::Load takes a path, so the bytes must be on disk before it is called.
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    sprite.Load(plat::ToDosPath(dir.File(name)).c_str(), stream ? 1 : 0);
}

namespace {

using writers::Rgb;
using writers::Vec2f;

std::uint16_t Colour555(int r, int g, int b)
{
    // Drops the low three bits of each part: (200, 100, 50) becomes 25, 12, 6, packed as 0x6586.
    // Parts must lie in 0..255, or they spill into their neighbours.
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A ball as the ball pass caches it: a shaded disc, its rim blended.
void BuildBall(Sprite& sprite, Rgb colour)
{
    constexpr int kSize = 24;
    // The collector is shared by the builders, so each one resets it for its own number of rows
    // and takes the result over before the next begins.
    g_SpanCollector.Reset(kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - kSize / 2.0f;
            const float dy = y + 0.5f - kSize / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Light falls from the upper left: 1.0 where dx + dy is -12, 0.75 at the middle, 0.5
            // from +12 on.
            const float light = 1.0f - 0.5f * writers::Clamp01((dx + dy + 12.0f) / 24.0f);
            const std::uint16_t c = Colour555(static_cast<int>(colour.r * light),
                static_cast<int>(colour.g * light), static_cast<int>(colour.b * light));
            // Solid up to 10.5 pixels from the centre, then fading over one pixel: a distance of
            // 11 gives alpha 127. Further out nothing is added, which leaves those pixels
            // transparent.
            if (d < 10.5f)
                g_SpanCollector.AddPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), c);
            else if (d < 11.5f)
                g_SpanCollector.AddAlphaPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                    static_cast<std::uint8_t>((11.5f - d) * 255.0f), c);
        }
    }
    g_SpanCollector.BuildSprite(0, 0, kSize, kSize);
    sprite.TakeOver(*g_SpanCollector.m_result);
}

// A soft shadow: alpha only, drawn in the tint.
void BuildShadow(Sprite& sprite)
{
    constexpr int kWidth = 30;
    constexpr int kHeight = 18;
    g_SpanCollector.Reset(kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float dx = (x + 0.5f - kWidth / 2.0f) / (kWidth / 2.0f);
            const float dy = (y + 0.5f - kHeight / 2.0f) / (kHeight / 2.0f);
            // Opacity falls from nearly 180 at the middle to 0 on the ellipse that touches the
            // frame's sides. Values below 1 would round down to alpha 0, so they are skipped.
            const float a = writers::Clamp01(1.0f - (dx * dx + dy * dy)) * 180.0f;
            if (a >= 1.0f)
                g_SpanCollector.AddAlphaPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                    static_cast<std::uint8_t>(a), 0);
        }
    }
    g_SpanCollector.BuildSprite(0, 0, kWidth, kHeight);
    sprite.TakeOver(*g_SpanCollector.m_result);
}

// A line of text as the font renderer makes it: alpha strokes.
void BuildTextLine(Sprite& sprite, int seed)
{
    constexpr int kWidth = 220;
    constexpr int kHeight = 14;
    g_SpanCollector.Reset(kHeight);
    for (int y = 2; y < kHeight - 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Each block of 3 by 4 pixels shares one hash, and the seed makes the lines differ.
            // Every ninth column stays empty as a letter gap, as do blocks whose low two bits are
            // 0. The top four bits set an alpha from 255 down to 135.
            const std::uint32_t h = writers::Hash2(x / 3, y / 4, static_cast<std::uint32_t>(seed));
            if (x % 9 == 8 || (h & 3) == 0)
                continue;
            g_SpanCollector.AddAlphaPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                static_cast<std::uint8_t>(255 - (h >> 28) * 8), 0);
        }
    }
    g_SpanCollector.BuildSprite(0, 0, kWidth, kHeight);
    sprite.TakeOver(*g_SpanCollector.m_result);
}

// A rounded box of a colour fading down, with soft edges.
writers::SpriteFrameImage Box(int width, int height, Rgb top, Rgb bottom, float opacity, float radius)
{
    writers::SpriteFrameImage f = writers::BlankSpriteFrame(width, height);
    const Vec2f centre{width / 2.0f, height / 2.0f};
    // One pixel smaller on each side than the frame, which leaves room for the soft edge.
    const Vec2f half{width / 2.0f - 1.0f, height / 2.0f - 1.0f};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f.colour.At(x, y) = writers::Mix(top, bottom, static_cast<float>(y) / static_cast<float>(height));
            f.alpha[static_cast<std::size_t>(y) * width + x]
                = opacity * writers::Coverage(writers::SdBox({x + 0.5f, y + 0.5f}, centre, half, radius));
        }
    }
    return f;
}

writers::SpriteFrameImage Arrow()
{
    writers::SpriteFrameImage f = writers::BlankSpriteFrame(80, 80);
    const std::vector<Vec2f> arrow{{26, 15}, {26, 40}, {32, 34}, {37, 45}, {41, 43}, {36, 33}, {44, 33}};
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            // The distance is negative inside the outline. White starts one pixel inside it, and
            // the coverage is pushed one pixel outwards, so a dark rim about two pixels wide
            // surrounds the white.
            const float d = writers::SdPolygon({x + 0.5f, y + 0.5f}, arrow);
            f.colour.At(x, y) = d < -1.0f ? Rgb{250, 250, 250} : Rgb{10, 10, 10};
            f.alpha[static_cast<std::size_t>(y) * 80 + x] = writers::Coverage(d - 1.0f);
        }
    }
    return f;
}

} // namespace

SpriteScene::SpriteScene()
{
    InitDirtySpans();
    // The draw list keeps plain pointers to the sprites. Each sprite has its own allocation, so
    // those pointers hold while the container grows.
    auto add = [this]() -> Sprite& { return *m_sprites.emplace_back(std::make_unique<Sprite>()); };
    auto load
        = [&](const std::string& name, const std::vector<writers::SpriteFrameImage>& frames) -> Sprite& {
        Sprite& s = add();
        LoadKlaBytes(s, m_dir, name, writers::EncodeKla(frames));
        return s;
    };

    // Sixteen balls and their shadows, moving.
    for (int i = 0; i < 16; ++i) {
        Sprite& shadow = add();
        BuildShadow(shadow);
        Sprite& ball = add();
        // The remainders spread the colours and keep them below 250: ball 4 gets 82, 228, 154.
        const Rgb colour{static_cast<float>(60 + (i * 53) % 190), static_cast<float>(40 + (i * 97) % 200),
            static_cast<float>(30 + (i * 31) % 210)};
        BuildBall(ball, colour);
        // Six to a row: ball 7 starts at x 215, y 230.
        const int x = 120 + (i % 6) * 95;
        const int y = 110 + (i / 6) * 120;
        // List order is drawing order, so the shadow goes in before its ball and lies beneath it.
        // The last two numbers are the movement in pixels per step, here -1, 0 or 1 across and 1
        // down.
        m_draws.push_back({&shadow, x + 4, y + 10, 0, 1.0f, kBlendNormal, {12, 12, 12}, i % 3 - 1, 1});
        m_draws.push_back({&ball, x, y, 0, 1.0f, kBlendNormal, {255, 255, 255}, i % 3 - 1, 1});
    }
    // The panel along the bottom, cut by the screen's edge.
    Sprite& panel = load("panel.kla", {Box(800, 64, {40, 60, 90}, {10, 20, 40}, 0.85f, 10.0f)});
    m_draws.push_back({&panel, 0, 548, 0, 1.0f, kBlendNormal, {255, 255, 255}, 0, 0});
    // A highlighted button on it.
    Sprite& button = load("button.kla", {Box(120, 36, {200, 170, 60}, {150, 110, 30}, 1.0f, 8.0f)});
    m_draws.push_back({&button, 640, 556, 0, 1.0f, kBlendHighlight, {255, 255, 255}, 0, 0});
    // Text lines in white and a chat line in yellow.
    for (int i = 0; i < 4; ++i) {
        Sprite& line = add();
        BuildTextLine(line, i);
        m_draws.push_back({&line, 20, 20 + i * 18, 0, 1.0f, kBlendNormal,
            {i == 3 ? 250 : 251, 251, i == 3 ? 80 : 251}, 0, 0});
    }
    // A flash banner growing in, partly off the left edge, added to the
    // picture.
    Sprite& flash = load("flash.kla",
        {Box(240, 60, {255, 120, 40}, {200, 40, 10}, 1.0f, 20.0f),
            Box(320, 80, {255, 140, 50}, {220, 50, 10}, 1.0f, 24.0f)});
    // Uses the second, larger frame and moves 3 pixels a step, from x -40 to 5 at step 15, so the
    // cut at the left edge changes from frame to frame.
    m_draws.push_back({&flash, -40, 250, 1, 0.8f, kBlendAdditive, {255, 255, 255}, 3, 0});
    // The cursor, half see-through, over the bottom-right corner.
    Sprite& cursor = load("cursor.kla", {Arrow()});
    m_draws.push_back({&cursor, 760, 560, 0, 0.6f, kBlendNormal, {255, 255, 255}, 1, 1});
}

SpriteScene::~SpriteScene()
{
    FreeDirtySpans();
    g_SpriteTint = {255, 255, 255};
}

void SpriteScene::DrawFrame(int n)
{
    // Must come before the draws: it puts back what the previous frame covered, and run later it
    // would damage the new picture.
    RestoreDirtySpans();
    // The movement starts again every 16 frames. Frame 19 is step 3, which draws ball 0 at (117,
    // 113) instead of (120, 110).
    const int step = n % 16;
    for (const Draw& d : m_draws) {
        // The tint is a global that Draw does not take as an argument, so it is set for each entry
        // and returned to white after the last.
        g_SpriteTint = {d.tint[0], d.tint[1], d.tint[2]};
        d.sprite->Draw(d.x + d.dx * step, d.y + d.dy * step, d.opacity, d.frame, d.mode, 1);
    }
    g_SpriteTint = {255, 255, 255};
}

} // namespace testsupport

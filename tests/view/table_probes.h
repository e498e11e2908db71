#pragma once
// Probes of a drawn table picture, as a player would judge it: points of
// the bed show cloth, points of the rail tops show wood, pocket centres show
// a dark hole, and screen corners whose rays pass by the whole table show
// the floor. The points come from the loaded geometry and are projected by
// the camera, so every view is probed where it shows the table.
#include "game/core/balltexture.h"
#include "game/core/geometry.h"
#include "game/view/camera.h"
#include "game/view/rails.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "tools/lib/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tableprobe {

// A 24-bit picture of one colour, held as the loader holds it (blue, green,
// red bytes).
inline BallTexture SolidPicture(
    std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    BallTexture t;
    t.m_width = width;
    t.m_height = height;
    t.m_bitCount = 24;
    t.m_bytesPerPixel = 3;
    t.m_data.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < t.m_data.size(); i += 3) {
        t.m_data[i] = b;
        t.m_data[i + 1] = g;
        t.m_data[i + 2] = r;
    }
    return t;
}

struct Colour {
    int r = 0, g = 0, b = 0;
};

struct Frame {
    std::vector<Colour> pixels = std::vector<Colour>(800 * 600);
    const Colour& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 800 + x]; }
};

// The background picture, unpacked by its format.
inline Frame FromTableBuffer(const std::vector<std::uint16_t>& buffer)
{
    Frame f;
    for (std::size_t i = 0; i < f.pixels.size() && i < buffer.size(); ++i)
        g_TableBuffer.m_unpack(buffer[i], &f.pixels[i].r, &f.pixels[i].g, &f.pixels[i].b);
    return f;
}

// A presented frame, 0x00RRGGBB per pixel.
inline Frame FromPresented(const std::vector<std::uint32_t>& shown)
{
    Frame f;
    for (std::size_t i = 0; i < f.pixels.size() && i < shown.size(); ++i)
        f.pixels[i] = {static_cast<int>(shown[i] >> 16 & 0xFF), static_cast<int>(shown[i] >> 8 & 0xFF),
            static_cast<int>(shown[i] & 0xFF)};
    return f;
}

inline bool WritePng(const Frame& f, const std::string& path)
{
    writers::Image image(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const Colour& c = f.At(x, y);
            image.At(x, y) = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        }
    return writers::WritePng(path, image);
}

inline bool IsCloth(const Colour& c)
{
    return c.g > c.r + 16 && c.g > c.b + 8 && c.g > 60;
}

inline bool IsWood(const Colour& c)
{
    return c.r > c.g && c.g >= c.b && c.r > 50;
}

inline bool IsDark(const Colour& c)
{
    return c.r + c.g + c.b < 90;
}

// The floor: neither cloth nor wood, and not the black of an empty picture.
inline bool IsFloor(const Colour& c)
{
    return !IsCloth(c) && c.r + c.g + c.b > 20;
}

struct Findings {
    int clothProbes = 0, clothFound = 0, clothCovered = 0;
    int railProbes = 0, railFound = 0, railsCovered = 0;
    int holeProbes = 0, holeFound = 0, holesMasked = 0;
    int floorProbes = 0, floorFound = 0;
};

// The screen pixel of a world point well inside the screen, false when it
// is behind the near plane or near an edge.
inline bool ScreenPixel(const Camera& camera, Vec3 p, int* x, int* y)
{
    if (Dot3(Sub3(p, camera.m_eye), camera.m_forward) < 5.0f)
        return false;
    const Vec2 s = camera.Project(p);
    if (!(s.x >= 8.0f && s.x <= 791.0f && s.y >= 8.0f && s.y <= 591.0f))
        return false;
    *x = static_cast<int>(std::lround(s.x));
    *y = static_cast<int>(std::lround(s.y));
    return true;
}

// The table's outer rectangle, from the cushion corners.
inline void OuterBox(float* maxX, float* maxY)
{
    *maxX = 0.0f;
    *maxY = 0.0f;
    for (int i = 0; i < g_CushionEdgeCount; ++i) {
        *maxX = std::max(*maxX, std::fabs(g_CushionEdges[i].m_corner.x));
        *maxY = std::max(*maxY, std::fabs(g_CushionEdges[i].m_corner.y));
    }
}

inline Findings Probe(const Frame& f, const Camera& camera)
{
    Findings out;
    int x = 0, y = 0;
    // Cloth, away from the spots and lines on the bed's long axis.
    for (float px : {-24.0f, -8.0f, 8.0f, 24.0f})
        for (float py : {-9.0f, 9.0f})
            if (ScreenPixel(camera, {px, py, 0.0f}, &x, &y)) {
                ++out.clothProbes;
                out.clothFound += IsCloth(f.At(x, y));
                out.clothCovered += IsRailCovered(x, y);
            }
    // Rail tops between each edge's corner and inner point, at 0.3 and 0.7
    // of each side (clear of the pockets at the corners and the middle).
    const int n = g_CushionEdgeCount;
    for (int i = 0; i < n; ++i) {
        const CushionEdge& a = g_CushionEdges[i];
        const CushionEdge& b = g_CushionEdges[(i + 1) % n];
        const Vec2 ma = Scale2(Add2(a.m_corner, a.m_inner), 0.5f);
        const Vec2 mb = Scale2(Add2(b.m_corner, b.m_inner), 0.5f);
        for (float t : {0.3f, 0.7f}) {
            const Vec2 p = Add2(ma, Scale2(Sub2(mb, ma), t));
            if (ScreenPixel(camera, {p.x, p.y, 1.0f}, &x, &y)) {
                ++out.railProbes;
                out.railFound += IsWood(f.At(x, y));
                out.railsCovered += IsRailCovered(x, y);
            }
        }
    }
    // The rail's outer faces that look toward the eye, halfway down.
    float boxX = 0.0f, boxY = 0.0f;
    OuterBox(&boxX, &boxY);
    const struct {
        Vec3 point;
        Vec3 normal;
    } faces[] = {{{boxX, 0.3f * boxY, -1.0f}, {1, 0, 0}}, {{-boxX, -0.3f * boxY, -1.0f}, {-1, 0, 0}},
        {{0.3f * boxX, boxY, -1.0f}, {0, 1, 0}}, {{-0.3f * boxX, -boxY, -1.0f}, {0, -1, 0}}};
    for (const auto& face : faces)
        if (Dot3(Sub3(face.point, camera.m_eye), face.normal) < -1.0f
            && ScreenPixel(camera, face.point, &x, &y)) {
            ++out.railProbes;
            out.railFound += IsWood(f.At(x, y));
            out.railsCovered += IsRailCovered(x, y);
        }
    // Pocket holes half a radius beyond their centres, away from the eye:
    // the near half of a hole can lie behind the cushion's nose, and a side
    // pocket seen along the table has its centre on the dithered lip.
    for (int k = 0; k < g_PocketCount; ++k) {
        const Pocket& p = g_Pockets[k];
        const Vec2 away
            = SetLength2(Sub2(p.m_centre, Vec2{camera.m_eye.x, camera.m_eye.y}), 0.5f * p.m_radius);
        const Vec2 hole = Add2(p.m_centre, away);
        if (ScreenPixel(camera, {hole.x, hole.y, 0.0f}, &x, &y)) {
            ++out.holeProbes;
            out.holeFound += IsDark(f.At(x, y));
            out.holesMasked += IsInPocketHole(x, y);
        }
    }
    // The floor where a corner's ray passes the table box (z -3..1) by.
    const float maxX = boxX, maxY = boxY;
    // Rows far up the screen may see floor too far from the light to be lit.
    for (int sy : {300, 593})
        for (int sx : {6, 793}) {
            const float a = (static_cast<float>(sx) - 400.0f) * camera.m_pixelStep;
            const float b = (300.0f - static_cast<float>(sy)) * camera.m_pixelStep;
            const Vec3 r = Add3(Add3(camera.m_forward, Scale3(camera.m_right, a)), Scale3(camera.m_up, b));
            if (r.z >= 0.0f)
                continue;
            bool clear = true;
            for (float h : {1.0f, -3.0f}) {
                const Vec3 p = Add3(camera.m_eye, Scale3(r, (h - camera.m_eye.z) / r.z));
                clear = clear && (std::fabs(p.x) > maxX + 2.0f || std::fabs(p.y) > maxY + 2.0f);
            }
            if (!clear)
                continue;
            ++out.floorProbes;
            out.floorFound += IsFloor(f.At(sx, sy));
        }
    return out;
}

} // namespace tableprobe

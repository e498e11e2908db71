#include "tools/lib/table_art.h"

#include "tools/lib/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace writers {

namespace {

constexpr int kMapSize = 1024;
constexpr double kPixelsPerUnit = 12.0;

const Rgb kCloth{34, 118, 66};
const Rgb kPocketDeep{5, 5, 6};
const Rgb kPocketRim{16, 15, 14};
const Rgb kFeather{22, 15, 10};
const Rgb kWoodDark{66, 27, 14};
const Rgb kWoodLight{132, 60, 30};
const Rgb kLeather{34, 24, 18};
const Rgb kPearl{236, 231, 216};
const Rgb kSpot{214, 222, 206};

// Width of the cloth-covered cushion top seen on the rail, and of the
// strip between it and the wood.
constexpr double kCushionTop = 1.3;
constexpr double kFeatherStrip = 0.14;

double Sq(double v)
{
    return v * v;
}

// The table point at a pixel's centre.
double PixelX(int column)
{
    return (column + 0.5 - 512.0) / kPixelsPerUnit;
}
double PixelY(int row)
{
    return (511.5 - row) / kPixelsPerUnit;
}

// Distance from p to segment a-b.
double SegmentDistance(TablePoint p, TablePoint a, TablePoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::sqrt(Sq(p.x - (a.x + t * dx)) + Sq(p.y - (a.y + t * dy)));
}

// What every pixel's colour depends on, worked out once for both pictures.
struct Field {
    double outline = 0; // signed distance to the cushion outline, negative inside
    TableModel::Segment kind = TableModel::Segment::Bank; // of the nearest segment
    double outer = 0; // distance inside the rail's outer edge (negative outside)
};

std::vector<Field> MeasureField(const TableModel& m)
{
    const auto& pts = m.outlineUnits;
    const std::size_t n = pts.size();
    const double outerX = m.description.halfLength + m.description.railWidth;
    const double outerY = m.description.halfWidth + m.description.railWidth;
    std::vector<Field> field(static_cast<std::size_t>(kMapSize) * kMapSize);
    for (int row = 0; row < kMapSize; ++row) {
        const double y = PixelY(row);
        for (int col = 0; col < kMapSize; ++col) {
            const double x = PixelX(col);
            Field& f = field[static_cast<std::size_t>(row) * kMapSize + col];
            f.outer = std::min(outerX - std::fabs(x), outerY - std::fabs(y));
            if (f.outer < -1.0) {
                f.outline = 1e9;
                continue;
            }
            double best = std::numeric_limits<double>::max();
            bool inside = false;
            for (std::size_t i = 0; i < n; ++i) {
                const TablePoint a = pts[i];
                const TablePoint b = pts[(i + 1) % n];
                const double d = SegmentDistance({x, y}, a, b);
                if (d < best) {
                    best = d;
                    f.kind = m.segmentKinds[i];
                }
                if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
                    inside = !inside;
            }
            f.outline = inside ? -best : best;
        }
    }
    return field;
}

// Coverage of a shape from a distance in table units, positive inside.
float Cover(double signedUnits)
{
    return Coverage(static_cast<float>(-signedUnits * kPixelsPerUnit));
}

Rgb Clamped(Rgb c, float least)
{
    return {std::max(c.r, least), std::max(c.g, least), std::max(c.b, least)};
}

// The cloth's own texture: a faint weave and slow variation of the dye.
Rgb ClothAt(int col, int row, double x, double y)
{
    const float slow = Fbm(static_cast<float>(x * 0.35), static_cast<float>(y * 0.35), 4, 11);
    const float fine = ValueNoise(col * 0.8f, row * 0.8f, 12);
    const float weave = ((col + row) & 1) ? 1.0f : -1.0f;
    const float k = 1.0f + (slow - 0.5f) * 0.08f + (fine - 0.5f) * 0.05f + weave * 0.012f;
    return Scale(kCloth, k);
}

// The light over the table falls off toward the rails.
float TableLight(const TableModel& m, double x, double y)
{
    const double u = x / (m.description.halfLength + m.description.railWidth);
    const double v = y / (m.description.halfWidth + m.description.railWidth);
    return static_cast<float>(1.06 - 0.16 * (u * u + v * v) * 0.5);
}

struct PocketPixel {
    int index = -1;
    double distance = 0; // from the hole's centre
    bool behindMouth = false;
};

// The pocket whose back circle holds the point, if any.
PocketPixel NearestPocket(const TableModel& m, double x, double y)
{
    PocketPixel out;
    for (std::size_t i = 0; i < m.pocketUnits.size(); ++i) {
        const auto& p = m.pocketUnits[i];
        const double d = std::sqrt(Sq(x - p.centre.x) + Sq(y - p.centre.y));
        if (d < p.back + 1.2 && (out.index < 0 || d < out.distance)) {
            out.index = static_cast<int>(i);
            out.distance = d;
        }
    }
    if (out.index >= 0) {
        // Past the cushion noses, toward the pocket.
        out.behindMouth = std::fabs(x) > m.description.halfLength || std::fabs(y) > m.description.halfWidth
            || (std::fabs(x) - m.description.halfLength) + (std::fabs(y) - m.description.halfWidth)
                > -m.description.cornerPocket.mouth;
    }
    return out;
}

// A sight on the rail: a small pearl diamond, long across the rail's length.
float DiamondCover(double along, double across)
{
    const double a = 0.5;
    const double b = 0.3;
    const double d = (1.0 - (std::fabs(along) / a + std::fabs(across) / b)) * b * 0.9;
    return Cover(d);
}

float SightsCover(const TableModel& m, double x, double y, double* shade)
{
    const double L = m.description.halfLength;
    const double W = m.description.halfWidth;
    const double mid
        = kCushionTop + kFeatherStrip + (m.description.railWidth - kCushionTop - kFeatherStrip) * 0.5;
    float best = 0;
    auto consider = [&](double cx, double cy, bool alongX) {
        const double dx = x - cx;
        const double dy = y - cy;
        const float c = alongX ? DiamondCover(dx, dy) : DiamondCover(dy, dx);
        if (c > best) {
            best = c;
            *shade = alongX ? dy : dx;
        }
    };
    for (int k = -3; k <= 3; ++k) {
        if (k == 0)
            continue;
        consider(k * L / 4, W + mid, true);
        consider(k * L / 4, -(W + mid), true);
    }
    for (int k = -1; k <= 1; ++k) {
        consider(L + mid, k * W / 2, false);
        consider(-(L + mid), k * W / 2, false);
    }
    return best;
}

Rgb WoodAt(const TableModel& m, double x, double y)
{
    const double L = m.description.halfLength;
    const double W = m.description.halfWidth;
    // Long rails have their grain along x, end rails along y; they meet in
    // mitres from the cushion corners to the outer corners.
    const double intoLong = std::fabs(y) - W;
    const double intoEnd = std::fabs(x) - L;
    const bool longRail = intoLong > intoEnd;
    const double along = longRail ? x : y;
    const double across = longRail ? y : x;
    const std::uint32_t seed = longRail ? (y > 0 ? 21u : 22u) : (x > 0 ? 23u : 24u);
    const float warp = Fbm(static_cast<float>(along * 0.08), static_cast<float>(across * 0.6), 3, seed);
    const float rings = 0.5f + 0.5f * std::sin(static_cast<float>(across * 7.0) + warp * 9.0f);
    const float streak = Fbm(static_cast<float>(along * 0.6), static_cast<float>(across * 9.0), 3, seed + 10);
    float t = 0.35f + 0.35f * rings * rings + 0.4f * (streak - 0.5f);
    Rgb wood = Mix(kWoodDark, kWoodLight, Clamp01(t));
    if (std::fabs(intoLong - intoEnd) < 0.05 && intoLong > kCushionTop)
        wood = Scale(wood, 0.55f);
    return wood;
}

} // namespace

namespace {

Image DrawTabletop(const TableModel& m, const std::vector<Field>& field)
{
    Image image(kMapSize, kMapSize);
    const TablePoint spots[2] = {{m.description.footSpot, 0}, {m.description.headString, 0}};
    for (int row = 0; row < kMapSize; ++row) {
        for (int col = 0; col < kMapSize; ++col) {
            const Field& f = field[static_cast<std::size_t>(row) * kMapSize + col];
            const double x = PixelX(col);
            const double y = PixelY(row);
            const float onTable = Cover(f.outer);
            if (onTable <= 0.0f)
                continue;
            Rgb c = ClothAt(col, row, x, y);
            float light = TableLight(m, x, y);
            // Cushions shade the cloth at their foot.
            if (f.outline < 0)
                light *= static_cast<float>(1.0 - 0.28 * std::exp(-(-f.outline) / 0.7));
            c = Scale(c, light);
            for (const TablePoint& s : spots) {
                const double d = std::sqrt(Sq(x - s.x) + Sq(y - s.y));
                c = Mix(c, kSpot, 0.8f * Cover(0.26 - d));
            }
            const PocketPixel p = NearestPocket(m, x, y);
            if (p.index >= 0) {
                const auto& pu = m.pocketUnits[static_cast<std::size_t>(p.index)];
                if (p.behindMouth && p.distance > pu.hole) {
                    // The cloth turns down over the pocket's lip.
                    const float t = Clamp01(static_cast<float>((pu.back - p.distance) / (pu.back - pu.hole)));
                    c = Scale(c, 1.0f - 0.7f * t * t);
                }
                const float inHole = Cover(pu.hole - p.distance);
                const float depth = Smoothstep(static_cast<float>(pu.hole),
                    static_cast<float>(pu.hole * 0.35), static_cast<float>(p.distance));
                c = Mix(c, Mix(kPocketRim, kPocketDeep, depth), inHole);
            }
            // Where a ball may be the map must not read as black.
            image.At(col, row) = Scale(Clamped(c, 4.0f), onTable);
        }
    }
    return image;
}

// The rail's outer faces are textured from the texels along the rail's
// outer edge, and the bilinear taps there must find wood: the picture
// reaches this far past the edge.
constexpr double kOuterFaceTexels = 2.5;

Image DrawRails(const TableModel& m, const std::vector<Field>& field)
{
    Image image(kMapSize, kMapSize);
    for (int row = 0; row < kMapSize; ++row) {
        for (int col = 0; col < kMapSize; ++col) {
            const Field& f = field[static_cast<std::size_t>(row) * kMapSize + col];
            const float onRail
                = std::min(Cover(f.outer + kOuterFaceTexels / kPixelsPerUnit), Cover(f.outline));
            if (onRail <= 0.0f)
                continue;
            const double x = PixelX(col);
            const double y = PixelY(row);
            const double dn = std::max(0.0, f.outline);
            Rgb c;
            const PocketPixel p = NearestPocket(m, x, y);
            const bool cup
                = p.index >= 0 && p.distance < m.pocketUnits[static_cast<std::size_t>(p.index)].back + 1.0;
            if (dn < kCushionTop && f.kind != TableModel::Segment::Back) {
                // The cushion's cloth-covered top: rounded, so it catches
                // the light a little inside its nose.
                const double hump = std::exp(-Sq((dn - 0.45) / 0.4));
                c = Scale(
                    ClothAt(col, row, x, y), static_cast<float>(0.78 + 0.3 * hump - 0.2 * dn / kCushionTop));
            } else if (cup) {
                // Leather pocket cups with a polished rim.
                const double rim = m.pocketUnits[static_cast<std::size_t>(p.index)].back + 1.0 - p.distance;
                const double gloss = std::exp(-Sq((rim - 0.35) / 0.22));
                const float n = Fbm(static_cast<float>(x * 2.0), static_cast<float>(y * 2.0), 3, 31);
                c = Scale(kLeather, static_cast<float>(0.8 + 0.9 * gloss + 0.25 * (n - 0.5)));
                c = Mix(c, WoodAt(m, x, y), Cover(-rim));
            } else if (dn < kCushionTop + kFeatherStrip) {
                c = kFeather;
            } else {
                c = WoodAt(m, x, y);
                // The rail's rounded outer edge, and a shadow where the wood
                // meets the cushion.
                const double e = f.outer;
                const double edge = 0.72 + 0.28 * Smoothstep(0.0f, 0.9f, static_cast<float>(e))
                    + 0.14 * std::exp(-Sq((e - 0.45) / 0.2));
                const double foot = 1.0 - 0.25 * std::exp(-(dn - kCushionTop - kFeatherStrip) / 0.3);
                c = Scale(c, static_cast<float>(edge * foot));
                double shade = 0;
                const float sight = SightsCover(m, x, y, &shade);
                if (sight > 0.0f)
                    c = Mix(c, Scale(kPearl, static_cast<float>(1.0 - 0.25 * std::fabs(shade))), sight);
            }
            // Never black on the rail: black is where a ball may be.
            image.At(col, row) = Scale(Clamped(c, 4.0f), onRail);
        }
    }
    return image;
}

} // namespace

TablePictures DrawTablePictures(const TableModel& model)
{
    const std::vector<Field> field = MeasureField(model);
    return {DrawTabletop(model, field), DrawRails(model, field)};
}

Image DrawFloor()
{
    // Oak boards along x: 16 rows of 26 texels, 4 boards of 128 to a row,
    // every row staggered, so the picture tiles both ways.
    constexpr int kWidth = 512;
    constexpr int kHeight = 416;
    constexpr int kBoardHeight = 26;
    constexpr int kBoardLength = 128;
    const Rgb oakLight{158, 112, 68};
    const Rgb oakDark{104, 66, 38};
    Image image(kWidth, kHeight);
    auto hash = [](std::uint32_t a, std::uint32_t b) {
        std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h;
    };
    for (int row = 0; row < kHeight; ++row) {
        const int board = row / kBoardHeight;
        const int inRow = row % kBoardHeight;
        const int offset = static_cast<int>(hash(static_cast<std::uint32_t>(board), 1) % kBoardLength);
        for (int col = 0; col < kWidth; ++col) {
            const int shifted = (col + offset) % kWidth;
            const int plank = shifted / kBoardLength;
            const int inPlank = shifted % kBoardLength;
            const std::uint32_t id
                = hash(static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(plank) + 7);
            const float tone = 0.85f + 0.3f * static_cast<float>(id % 1000) / 1000.0f;
            const float px = static_cast<float>(inPlank);
            const float py = static_cast<float>(inRow);
            const float warp = Fbm(px * 0.02f, py * 0.15f, 3, id);
            const float grain = 0.5f + 0.5f * std::sin(py * 0.9f + warp * 7.0f);
            const float fleck = ValueNoise(px * 0.7f, py * 0.7f, id + 3);
            Rgb c = Scale(Mix(oakDark, oakLight, Clamp01(0.3f + 0.5f * grain + 0.3f * (fleck - 0.5f))), tone);
            if (inRow == 0 || inPlank == 0)
                c = Scale(c, 0.35f);
            else if (inRow == 1 || inPlank == 1)
                c = Scale(c, 0.8f);
            image.At(col, row) = c;
        }
    }
    return image;
}

} // namespace writers

/*
 * Draws antialiased shapes, noise, gradients and blur on an Image in floating-point colour. Shapes
 * are described by a signed distance in pixels, negative inside; Coverage turns the distance at a
 * pixel's centre into an amount, and Mix blends the colour in by that amount times the opacity.
 * PaintRegion does this for circles, segments, boxes and distances supplied by the caller, while
 * FillPolygon has its own faster loop, which has to agree with SdPolygon. Fbm layers ValueNoise,
 * which blends hashed lattice values, so the same coordinates and seed give the same noise.
 */
#include "tools/lib/draw2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace writers {

namespace {

constexpr int kMaxBlurRadius = 1 << 16;

float Dot(Vec2f a, Vec2f b)
{
    return a.x * b.x + a.y * b.y;
}

Vec2f Sub(Vec2f a, Vec2f b)
{
    return {a.x - b.x, a.y - b.y};
}

float Length(Vec2f a)
{
    return std::sqrt(Dot(a, a));
}

std::uint32_t Rotl(std::uint32_t v, int by)
{
    // by must be 1 to 31; at 0 the right shift would be by 32, which is undefined.
    return (v << by) | (v >> (32 - by));
}

// Lattice coordinates far beyond any picture are folded back, so the cast
// to an integer is always defined.
std::int32_t LatticeFloor(float v, float& frac)
{
    const float f = std::floor(v);
    frac = v - f;
    // The negated test also catches NaN, which fails both comparisons. frac is cleared too,
    // because infinity minus itself is NaN.
    if (!(f > -1073741824.0f && f < 1073741824.0f)) {
        frac = 0;
        return 0;
    }
    return static_cast<std::int32_t>(f);
}

float Quintic(float t)
{
    // Slope and curvature are zero at 0 and 1, so neighbouring lattice cells join without a
    // crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float LatticeValue(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // The top 24 bits fit a float exactly; the factor scales them to 0 to 1.
    return static_cast<float>(Hash2(x, y, seed) >> 8) * (1.0f / 16777215.0f);
}

// Paints over the pixels whose centres lie in the box grown by a pixel, by
// the coverage of the signed distance sd answers for a pixel centre.
// The pixels whose centres lie in the box grown by a pixel, clipped to the
// image; false when none.
bool PixelRange(const Image& image, Vec2f lo, Vec2f hi, int& x0, int& x1, int& y0, int& y1)
{
    // The negated tests turn away NaN corners as well as an empty box.
    if (!(lo.x <= hi.x) || !(lo.y <= hi.y))
        return false;
    const float w = static_cast<float>(image.Width());
    const float h = static_cast<float>(image.Height());
    // Clamping comes before the cast, so a huge coordinate cannot overflow the int. The upper ends
    // are exclusive: a box from 2.3 to 5.6 gives x0 = 1 and x1 = 7, wide enough for partly covered
    // edges.
    x0 = static_cast<int>(std::clamp(std::floor(lo.x) - 1.0f, 0.0f, w));
    x1 = static_cast<int>(std::clamp(std::ceil(hi.x) + 1.0f, 0.0f, w));
    y0 = static_cast<int>(std::clamp(std::floor(lo.y) - 1.0f, 0.0f, h));
    y1 = static_cast<int>(std::clamp(std::ceil(hi.y) + 1.0f, 0.0f, h));
    return x0 < x1 && y0 < y1;
}

// Paints the box by the coverage of the signed distance sd answers for a
// pixel centre.
template <typename Sd>
void PaintRegion(Image& image, Vec2f lo, Vec2f hi, const Sd& sd, Rgb colour, float opacity)
{
    opacity = Clamp01(opacity);
    int x0, x1, y0, y1;
    if (opacity <= 0.0f || !PixelRange(image, lo, hi, x0, x1, y0, y1))
        return;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float a = Coverage(sd(Vec2f{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}));
            if (a > 0.0f) {
                Rgb& p = image.At(x, y);
                p = Mix(p, colour, a * opacity);
            }
        }
    }
}

// Squared distance from p to the edge vi–vj.
float EdgeDistance2(Vec2f p, Vec2f vi, Vec2f vj)
{
    const Vec2f e = Sub(vj, vi);
    const Vec2f w = Sub(p, vi);
    const float len2 = Dot(e, e);
    // The nearest point's place along the edge, held between its ends. An edge of no length uses
    // vi instead of dividing by zero.
    const float t = len2 > 0.0f ? std::clamp(Dot(w, e) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec2f q{w.x - e.x * t, w.y - e.y * t};
    return Dot(q, q);
}

// Whether the edge vi–vj crosses the ray from p towards +x: it spans p.y
// half-open, and p lies on the side of it the edge's direction says.
bool EdgeToggles(Vec2f p, Vec2f vi, Vec2f vj)
{
    const Vec2f e = Sub(vj, vi);
    const Vec2f w = Sub(p, vi);
    // An edge includes its end with the smaller y and excludes the other, so a corner where the
    // outline passes through the row counts once, and a horizontal edge never toggles.
    const bool up = p.y >= vi.y;
    const bool down = p.y < vj.y;
    // Tells the side without a division: for the edge (4, 0) to (4, 10) and p (1, 5) it compares 0
    // > -30, so the edge lies to the right; for p (6, 5) it compares 0 > 20.
    const bool left = e.x * w.y > e.y * w.x;
    return (up && down && left) || (!up && !down && !left);
}

// Doubles, because BoxLine keeps adding to and subtracting from one sum along the line, and float
// rounding would build up towards its end.
struct Sum3 {
    double r = 0, g = 0, b = 0;
    void Add(const Rgb& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
    }
    void Sub(const Rgb& c)
    {
        r -= c.r;
        g -= c.g;
        b -= c.b;
    }
};

// One box pass over a line with its ends extended.
void BoxLine(const std::vector<Rgb>& src, std::vector<Rgb>& dst, int radius)
{
    const int n = static_cast<int>(src.size());
    const auto at
        = [&](int i) -> const Rgb& { return src[static_cast<std::size_t>(std::clamp(i, 0, n - 1))]; };
    const double inv = 1.0 / (2.0 * radius + 1.0);
    Sum3 sum;
    // The first window is centred on pixel 0, and places before the line read its first colour.
    // For radius 1 and values 3, 6, 9 the sum is 3 + 3 + 6 = 12, a mean of 4.
    for (int k = -radius; k <= radius; ++k)
        sum.Add(at(k));
    for (int i = 0; i < n; ++i) {
        dst[static_cast<std::size_t>(i)] = Rgb{static_cast<float>(sum.r * inv),
            static_cast<float>(sum.g * inv), static_cast<float>(sum.b * inv)};
        // Slides the window on by one: the entering colour is added and the leaving one taken
        // away, so the cost per pixel does not grow with the radius. In the example 12 + 9 - 3 =
        // 18, a mean of 6.
        sum.Add(at(i + radius + 1));
        sum.Sub(at(i - radius));
    }
}

void BlurLine(std::vector<Rgb>& line, std::vector<Rgb>& scratch, int radius)
{
    // Three box passes come close to a Gaussian. They alternate between the buffers, because
    // BoxLine still reads source pixels behind the one it writes; the third ends in scratch, hence
    // the swap. Both buffers must have the same length.
    BoxLine(line, scratch, radius);
    BoxLine(scratch, line, radius);
    BoxLine(line, scratch, radius);
    line.swap(scratch);
}

} // namespace

Rgb Mix(Rgb a, Rgb b, float t)
{
    // t is used as given, and outside 0 to 1 the result runs past a or b; BlendPixel and the fills
    // therefore clamp their amounts first.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

float Clamp01(float x)
{
    // NaN falls to 0.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

float Smoothstep(float e0, float e1, float x)
{
    // Equal edges would divide by zero, so they make a hard step. With e0 above e1 the curve falls
    // instead of rising.
    if (e0 == e1)
        return x < e0 ? 0.0f : 1.0f;
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

std::uint32_t Hash2(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // All steps are unsigned 32-bit, so overflow wraps by definition. x and y enter at different
    // stages, so the hash does not treat them alike, and the closing shifts and multiplies spread
    // changes towards the bits LatticeValue keeps.
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = Rotl(h, 13) * 0xC2B2AE35u;
    h ^= static_cast<std::uint32_t>(y) * 0x27D4EB2Fu;
    h = Rotl(h, 15) * 0x165667B1u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

float ValueNoise(float x, float y, std::uint32_t seed)
{
    float fx, fy;
    const std::int32_t ix = LatticeFloor(x, fx);
    const std::int32_t iy = LatticeFloor(y, fy);
    // Unsigned steps so the lattice wraps instead of overflowing at its edge.
    const auto ix1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix) + 1u);
    const auto iy1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(iy) + 1u);
    const float u = Quintic(fx);
    const float v = Quintic(fy);
    // The cell's four corners are blended along x, then along y. Neighbouring cells share corners,
    // so the noise has no seams.
    const float a = LatticeValue(ix, iy, seed);
    const float b = LatticeValue(ix1, iy, seed);
    const float c = LatticeValue(ix, iy1, seed);
    const float d = LatticeValue(ix1, iy1, seed);
    const float top = a + (b - a) * u;
    const float bottom = c + (d - c) * u;
    return Clamp01(top + (bottom - top) * v);
}

float Fbm(float x, float y, int octaves, std::uint32_t seed)
{
    octaves = std::max(octaves, 1);
    float sum = 0.0f;
    float weight = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        // A seed per octave keeps the lattices from lining up at the origin.
        sum += amplitude
            * ValueNoise(x * frequency, y * frequency, seed + 0x632BE5ABu * static_cast<std::uint32_t>(i));
        // Dividing by the summed weights keeps the result within 0 to 1 for any number of octaves:
        // three weigh 1 + 0.5 + 0.25 = 1.75.
        weight += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return Clamp01(sum / weight);
}

float SdCircle(Vec2f p, Vec2f centre, float radius)
{
    return Length(Sub(p, centre)) - radius;
}

float SdSegment(Vec2f p, Vec2f a, Vec2f b)
{
    const Vec2f pa = Sub(p, a);
    const Vec2f ba = Sub(b, a);
    const float len2 = Dot(ba, ba);
    const float t = len2 > 0.0f ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    // Never negative, as a bare segment has no inside; StrokeSegment subtracts half its width,
    // which also rounds the ends.
    return Length(Vec2f{pa.x - ba.x * t, pa.y - ba.y * t});
}

float SdPolygon(Vec2f p, const std::vector<Vec2f>& polygon)
{
    const std::size_t n = polygon.size();
    // Fewer than three corners enclose no area: none is infinitely far, one is a point and two are
    // a segment.
    if (n == 0)
        return std::numeric_limits<float>::infinity();
    if (n == 1)
        return Length(Sub(p, polygon[0]));
    if (n == 2)
        return SdSegment(p, polygon[0], polygon[1]);
    float best = std::numeric_limits<float>::infinity();
    bool inside = false;
    // j trails i and starts at the last corner, so the closing edge is included. An odd number of
    // toggles means inside, so areas an outline covers twice are left out.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        best = std::min(best, EdgeDistance2(p, polygon[i], polygon[j]));
        if (EdgeToggles(p, polygon[i], polygon[j]))
            inside = !inside;
    }
    const float d = std::sqrt(best);
    return inside ? -d : d;
}

float SdBox(Vec2f p, Vec2f centre, Vec2f halfSize, float cornerRadius)
{
    // The distance is taken to a box shrunk by r, then reduced by r to round the corners. With
    // half sides 4 and 2 and r = 1, a point 6 to the right of the centre has qx = 3 and qy = -1,
    // so the answer is 3 + 0 - 1 = 2.
    const float r = std::clamp(cornerRadius, 0.0f, std::max(0.0f, std::min(halfSize.x, halfSize.y)));
    const float qx = std::fabs(p.x - centre.x) - halfSize.x + r;
    const float qy = std::fabs(p.y - centre.y) - halfSize.y + r;
    const float outside = Length(Vec2f{std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Coverage(float signedDistancePixels)
{
    // A ramp one pixel wide: a centre on the edge gives 0.5, half a pixel inside gives 1, half a
    // pixel outside gives 0.
    return Clamp01(0.5f - signedDistancePixels);
}

void BlendPixel(Image& image, int x, int y, Rgb colour, float alpha)
{
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return;
    Rgb& p = image.At(x, y);
    p = Mix(p, colour, Clamp01(alpha));
}

void FillPolygon(Image& image, const std::vector<Vec2f>& polygon, Rgb colour, float opacity)
{
    const std::size_t n = polygon.size();
    opacity = Clamp01(opacity);
    if (n < 3 || opacity <= 0.0f)
        return;
    Vec2f lo = polygon[0];
    Vec2f hi = polygon[0];
    for (const Vec2f& v : polygon) {
        // One corner that is not finite drops the whole shape, since no box or crossing could be
        // worked out from it.
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    int x0, x1, y0, y1;
    if (!PixelRange(image, lo, hi, x0, x1, y0, y1))
        return;

    // The same coverage as painting SdPolygon pixel by pixel, without
    // visiting every edge at every pixel: only edges whose box reaches
    // within half a pixel can make a partial pixel; elsewhere the crossings
    // of the row's centre line decide inside or out.
    constexpr float kReach = 0.5f + 1.0f / 64.0f;
    std::vector<std::size_t> nearEdges;
    std::vector<float> crossings;
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        nearEdges.clear();
        crossings.clear();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec2f vi = polygon[i];
            const Vec2f vj = polygon[j];
            // kReach is a little over half a pixel so that rounding cannot lose an edge that
            // matters; one too many costs only time, as the exact distance decides later.
            if (py >= std::min(vi.y, vj.y) - kReach && py <= std::max(vi.y, vj.y) + kReach)
                nearEdges.push_back(i);
            // The same half-open rule as EdgeToggles, which also keeps horizontal edges out of the
            // division. The triangle (0, 0), (8, 0), (0, 8) crosses the row at py = 2.5 at x = 0
            // and x = 5.5.
            if ((py >= vi.y) == (py < vj.y))
                crossings.push_back(vi.x + (vj.x - vi.x) * ((py - vi.y) / (vj.y - vi.y)));
        }
        std::sort(crossings.begin(), crossings.end());
        std::size_t passed = 0; // crossings at or left of the pixel centre
        for (int x = x0; x < x1; ++x) {
            const Vec2f p{static_cast<float>(x) + 0.5f, py};
            // The crossings are sorted and the centres move right, so passed never has to go back.
            while (passed < crossings.size() && crossings[passed] <= p.x)
                ++passed;
            float best = std::numeric_limits<float>::infinity();
            for (std::size_t i : nearEdges) {
                const Vec2f vi = polygon[i];
                const Vec2f vj = polygon[i == 0 ? n - 1 : i - 1];
                if (p.x >= std::min(vi.x, vj.x) - kReach && p.x <= std::max(vi.x, vj.x) + kReach)
                    best = std::min(best, EdgeDistance2(p, vi, vj));
            }
            float a;
            // best is squared, so 0.25 stands for half a pixel; from there on coverage is 0 or 1
            // and only the side counts.
            if (best < 0.25f) {
                // A partial pixel: the exact answer, sign and all.
                bool inside = false;
                for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                    if (EdgeToggles(p, polygon[i], polygon[j]))
                        inside = !inside;
                }
                const float d = std::sqrt(best);
                a = Coverage(inside ? -d : d);
            } else {
                // An odd number of crossings still to the right means inside: in the triangle
                // above, centre 3.5 has one left and is painted fully, while 6.5 has none.
                a = ((crossings.size() - passed) % 2 == 1) ? 1.0f : 0.0f;
            }
            if (a > 0.0f) {
                Rgb& px = image.At(x, y);
                px = Mix(px, colour, a * opacity);
            }
        }
    }
}

void FillCircle(Image& image, Vec2f centre, float radius, Rgb colour, float opacity)
{
    // Negated so that a NaN radius is turned away with zero and negative ones; StrokeSegment and
    // FillBox test their sizes the same way.
    if (!(radius > 0.0f))
        return;
    PaintRegion(
        image, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius},
        [&](Vec2f p) { return SdCircle(p, centre, radius); }, colour, opacity);
}

void StrokeSegment(Image& image, Vec2f a, Vec2f b, float width, Rgb colour, float opacity)
{
    if (!(width > 0.0f))
        return;
    const float half = width * 0.5f;
    PaintRegion(
        image, {std::min(a.x, b.x) - half, std::min(a.y, b.y) - half},
        {std::max(a.x, b.x) + half, std::max(a.y, b.y) + half},
        [&](Vec2f p) { return SdSegment(p, a, b) - half; }, colour, opacity);
}

void FillBox(Image& image, Vec2f centre, Vec2f halfSize, float cornerRadius, Rgb colour, float opacity)
{
    if (!(halfSize.x > 0.0f) || !(halfSize.y > 0.0f))
        return;
    PaintRegion(
        image, {centre.x - halfSize.x, centre.y - halfSize.y}, {centre.x + halfSize.x, centre.y + halfSize.y},
        [&](Vec2f p) { return SdBox(p, centre, halfSize, cornerRadius); }, colour, opacity);
}

void FillSigned(Image& image, Vec2f minCorner, Vec2f maxCorner,
    const std::function<float(Vec2f p)>& signedDistance, Rgb colour, float opacity)
{
    if (!signedDistance)
        return;
    // The corners limit the painting: apart from PixelRange's margin, nothing outside them is
    // drawn even where the distance is negative.
    PaintRegion(image, minCorner, maxCorner, signedDistance, colour, opacity);
}

Rgb GradientAt(const std::vector<GradientStop>& stops, float t)
{
    if (stops.empty())
        return {};
    if (t <= stops.front().t)
        return stops.front().colour;
    // Stops must ascend in t, as the first one beyond t ends the search. t is then at or past the
    // stop before it, so the divisor is above zero even if two stops share a place, which makes a
    // hard change of colour.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t < stops[i].t) {
            const GradientStop& s0 = stops[i - 1];
            const GradientStop& s1 = stops[i];
            return Mix(s0.colour, s1.colour, (t - s0.t) / (s1.t - s0.t));
        }
    }
    return stops.back().colour;
}

void BlurImage(Image& image, int radius)
{
    if (radius < 1 || image.Width() <= 0 || image.Height() <= 0)
        return;
    // Far wider than any picture already gives a flat mean; the cap keeps
    // the window arithmetic in range.
    radius = std::min(radius, kMaxBlurRadius);
    const int w = image.Width();
    const int h = image.Height();
    std::vector<Rgb> line(static_cast<std::size_t>(w));
    std::vector<Rgb> scratch(line.size());
    // Rows first, then columns over the blurred rows; this equals a two-dimensional blur without
    // visiting a square window at each pixel.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            line[static_cast<std::size_t>(x)] = image.At(x, y);
        BlurLine(line, scratch, radius);
        for (int x = 0; x < w; ++x)
            image.At(x, y) = line[static_cast<std::size_t>(x)];
    }
    line.assign(static_cast<std::size_t>(h), Rgb{});
    scratch.assign(line.size(), Rgb{});
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[static_cast<std::size_t>(y)] = image.At(x, y);
        BlurLine(line, scratch, radius);
        for (int y = 0; y < h; ++y)
            image.At(x, y) = line[static_cast<std::size_t>(y)];
    }
}

void Shade(Image& image, int supersample, const std::function<Rgb(float x, float y)>& fn)
{
    if (!fn)
        return;
    const int n = std::max(supersample, 1);
    const float step = 1.0f / static_cast<float>(n);
    const float norm = 1.0f / static_cast<float>(n * n);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            Rgb sum;
            for (int sy = 0; sy < n; ++sy) {
                // Samples sit at the centres of an n × n grid inside the pixel, for n = 3 at 1/6,
                // 1/2 and 5/6. fn gets positions in pixels, and the mean replaces the old colour
                // instead of blending with it.
                const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * step;
                for (int sx = 0; sx < n; ++sx) {
                    const Rgb c = fn(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * step, py);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            image.At(x, y) = Scale(sum, norm);
        }
    }
}

} // namespace writers

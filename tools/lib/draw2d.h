#pragma once
// A small 2-D drawing kit for the art recipes: colour arithmetic, noise,
// signed distances and anti-aliased painting on an Image. Everything is
// deterministic (fixed integer hashes, no global state), so the same recipe
// draws the same bytes on every machine.

#include "tools/lib/image.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace writers {

struct Vec2f {
    float x = 0;
    float y = 0;
};

// a + (b - a) t, per channel; t is not clamped.
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb c, float k);
// 0 below e0, 1 above e1, the cubic 3t² - 2t³ between.
float Smoothstep(float e0, float e1, float x);
float Clamp01(float x);

// A fixed 32-bit hash of a lattice point, for noise and for per-item
// variation in recipes.
std::uint32_t Hash2(std::int32_t x, std::int32_t y, std::uint32_t seed);
// Smooth value noise in [0, 1] on the integer lattice, quintic fade.
float ValueNoise(float x, float y, std::uint32_t seed);
// Octaves of ValueNoise (lacunarity 2, gain 0.5), normalised to [0, 1].
// Fewer than one octave counts as one.
float Fbm(float x, float y, int octaves, std::uint32_t seed);

// Signed distances (negative inside) in the caller's units.
float SdCircle(Vec2f p, Vec2f centre, float radius);
// Unsigned distance to the segment a–b.
float SdSegment(Vec2f p, Vec2f a, Vec2f b);
// Exact distance to a simple polygon of either winding, sign by the even-odd
// rule. Fewer than three points: distance to the point or segment, unsigned;
// no points at all is infinitely far.
float SdPolygon(Vec2f p, const std::vector<Vec2f>& polygon);
// A box with rounded corners; the radius is held to 0..min(halfSize).
float SdBox(Vec2f p, Vec2f centre, Vec2f halfSize, float cornerRadius);

// Anti-aliased coverage from a signed distance in pixels: 0.5 at the edge,
// linear over one pixel.
float Coverage(float signedDistancePixels);

// Blends one pixel towards colour by alpha (clamped to 0..1); pixels outside
// the image are ignored.
void BlendPixel(Image& image, int x, int y, Rgb colour, float alpha);

// Painting in pixel units (pixel (x, y) covers [x, x+1) × [y, y+1), its
// centre at +0.5), anti-aliased by coverage of the signed distance and
// alpha-blended with opacity 0..1. Each visits only the shape's bounding box.
void FillPolygon(Image& image, const std::vector<Vec2f>& polygon, Rgb colour, float opacity = 1.0f);
void FillCircle(Image& image, Vec2f centre, float radius, Rgb colour, float opacity = 1.0f);
// A stroke of the given full width with round caps.
void StrokeSegment(Image& image, Vec2f a, Vec2f b, float width, Rgb colour, float opacity = 1.0f);
void FillBox(
    Image& image, Vec2f centre, Vec2f halfSize, float cornerRadius, Rgb colour, float opacity = 1.0f);
// Any shape given by its signed distance in pixels, painted over the box
// [minCorner, maxCorner] (the shape must lie inside it).
void FillSigned(Image& image, Vec2f minCorner, Vec2f maxCorner,
    const std::function<float(Vec2f p)>& signedDistance, Rgb colour, float opacity = 1.0f);

// Colour at t through stops in ascending t; held at the end colours outside
// them. No stops give black.
struct GradientStop {
    float t;
    Rgb colour;
};
Rgb GradientAt(const std::vector<GradientStop>& stops, float t);

// A box blur of the radius run three times in each direction (close to a
// gaussian of sigma ≈ radius), edges extended. Radius below 1 does nothing;
// radii beyond 65536 count as 65536.
void BlurImage(Image& image, int radius);

// Sets every pixel to the mean of fn over n×n subsample centres, for recipes
// easiest written as a function of the point (pixel units).
void Shade(Image& image, int supersample, const std::function<Rgb(float x, float y)>& fn);

} // namespace writers

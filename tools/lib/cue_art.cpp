#include "tools/lib/cue_art.h"

#include "tools/lib/draw2d.h"

#include <algorithm>
#include <cmath>

namespace writers {

namespace {

// Texels along the cue from the butt (0) to the tip (512).
struct Band {
    float from;
    float to;
};
constexpr Band kBumper{0, 6};
constexpr Band kButtRing{6, 12};
constexpr Band kSleeve{12, 92};
constexpr Band kWrapRingLow{92, 96};
constexpr Band kWrap{96, 166};
constexpr Band kWrapRingHigh{166, 170};
constexpr Band kForearm{170, 250};
constexpr Band kJoint{250, 258};
constexpr Band kShaft{258, 496};
constexpr Band kFerrule{496, 505};

const Rgb kBumperBlack{22, 21, 23};
const Rgb kIvory{232, 226, 208};
const Rgb kSilver{178, 182, 190};
const Rgb kRosewoodDark{62, 24, 14};
const Rgb kRosewoodLight{118, 50, 26};
const Rgb kWrapDark{24, 26, 38};
const Rgb kWrapLight{58, 62, 84};
const Rgb kMapleDark{196, 150, 92};
const Rgb kMapleLight{232, 196, 138};
const Rgb kShaftDark{214, 184, 134};
const Rgb kShaftLight{242, 222, 178};
const Rgb kFerruleWhite{246, 244, 236};
const Rgb kTipBlue{52, 86, 150};

constexpr float kCentre = 16.5f; // column 16's centre
constexpr float kHalfAtButt = 10.1f;
constexpr float kHalfAtTip = 2.4f;

bool In(const Band& b, float v)
{
    return v >= b.from && v < b.to;
}

// Long, fine grain along the cue, a little wavy across.
float Grain(float across, float v, std::uint32_t seed, float fineness)
{
    const float wave = Fbm(across * 0.15f, v * 0.02f, 2, seed + 7) * 3.0f;
    return Fbm((across + wave) * fineness, v * 0.035f, 4, seed);
}

Rgb Wood(Rgb dark, Rgb light, float across, float v, std::uint32_t seed, float fineness)
{
    const float g = Grain(across, v, seed, fineness);
    return Mix(dark, light, Smoothstep(0.25f, 0.75f, g));
}

// A ring with a thin dark line at each edge.
Rgb Ring(const Band& b, float v, Rgb body)
{
    const float edge = std::min(v - b.from, b.to - v);
    return edge < 0.8f ? Scale(body, 0.55f) : body;
}

// The cue's own colour at a point of its surface: across is the offset
// from the centre line in texels, v the distance from the butt.
Rgb SurfaceColour(float across, float v, float s)
{
    if (In(kBumper, v))
        return kBumperBlack;
    if (In(kButtRing, v))
        return Ring(kButtRing, v, kIvory);
    if (In(kSleeve, v))
        return Wood(kRosewoodDark, kRosewoodLight, across, v, 11, 0.9f);
    if (In(kWrapRingLow, v))
        return Ring(kWrapRingLow, v, kSilver);
    if (In(kWrap, v)) {
        // A linen wrap: a fine diagonal weave.
        const float weave
            = 0.5f + 0.5f * std::sin((across * 2.2f + v) * 1.7f) * std::sin((v - across * 2.2f) * 1.7f);
        return Mix(kWrapDark, kWrapLight, 0.25f + 0.5f * weave * Fbm(across, v * 0.5f, 2, 23));
    }
    if (In(kWrapRingHigh, v))
        return Ring(kWrapRingHigh, v, kSilver);
    if (In(kForearm, v)) {
        // Rosewood points set into the maple, narrowing toward the joint.
        const float t = (v - kForearm.from) / (kForearm.to - kForearm.from);
        const float point = 0.85f * (1.0f - t / 0.82f);
        const Rgb maple = Wood(kMapleDark, kMapleLight, across, v, 31, 0.6f);
        if (point <= 0.0f)
            return maple;
        const float inside = Clamp01((point - s) * 12.0f);
        const Rgb rose = Wood(kRosewoodDark, kRosewoodLight, across, v, 37, 0.9f);
        // An ivory veneer line around each point.
        const float veneer = Clamp01(1.0f - std::fabs(point - s) * 18.0f);
        return Mix(Mix(maple, rose, inside), kIvory, veneer * 0.8f);
    }
    if (In(kJoint, v)) {
        const float mid = (kJoint.from + kJoint.to) * 0.5f;
        return std::fabs(v - mid) < 1.0f ? kSilver : Ring(kJoint, v, kIvory);
    }
    if (In(kShaft, v)) {
        // Lighter toward the tip, where the chalk and the hand polish it.
        const float t = (v - kShaft.from) / (kShaft.to - kShaft.from);
        const Rgb wood = Wood(kShaftDark, kShaftLight, across, v, 41, 0.5f);
        return Mix(wood, kShaftLight, 0.35f * t);
    }
    if (In(kFerrule, v))
        return Ring(kFerrule, v, kFerruleWhite);
    const float chalk = Fbm(across * 0.8f, v * 0.8f, 2, 53);
    return Mix(kTipBlue, Scale(kTipBlue, 1.25f), chalk);
}

} // namespace

Image DrawCuePicture(int)
{
    Image image(kCuePictureWidth, kCuePictureHeight);
    Shade(image, 3, [](float x, float y) {
        // The picture's top row is the tip.
        const float v = static_cast<float>(kCuePictureHeight) - y;
        const float half = kHalfAtTip + (kHalfAtButt - kHalfAtTip) * (1.0f - v / kCuePictureHeight);
        const float across = x - kCentre;
        // Beyond the edge the edge's own colour goes on.
        const float s = std::min(std::fabs(across) / half, 1.0f);
        const float nz = std::sqrt(std::max(0.0f, 1.0f - s * s));
        // A round cue lit from above: bright down the middle with a soft
        // highlight, falling off to the edges.
        const float light = 0.42f + 0.58f * std::pow(nz, 0.8f);
        const float highlight = 0.2f * std::exp(-(s * s) / 0.05f);
        const Rgb c = Scale(SurfaceColour(across * (10.0f / half), v, s), light);
        return Mix(c, Rgb{255, 255, 250}, highlight);
    });
    return image;
}

} // namespace writers

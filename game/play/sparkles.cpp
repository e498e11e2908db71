// Sparkles: a dotted stem sticks out of a ball and turns with it; from its
// tip glowing dots in cycling rainbow colours spring up, fall back onto the
// cloth and roll to rest.
#include "game/core/logicclock.h"
#include "game/play/effects.h"
#include "game/view/aimdots.h"
#include "game/view/camera.h"
#include "game/view/spancollector.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"

#include <cmath>

namespace {

// Game time in ms that must be exceeded between two dots of one stem.
constexpr std::int32_t kEmitInterval = 10;
constexpr std::uint32_t kSparkleDuration = 5000;
constexpr float kStemLength = 1.5f;
constexpr float kMinimumStart = 10000.0f;

// The play screen's colour ramp, rows 0..27: a rainbow there and back.
constexpr RgbColour kRainbow[28] = {{155, 235, 255}, {155, 230, 245}, {7, 188, 245}, {12, 190, 212},
    {38, 200, 164}, {58, 207, 136}, {80, 216, 107}, {115, 224, 76}, {171, 234, 41}, {205, 216, 18},
    {246, 181, 0}, {246, 151, 0}, {246, 109, 0}, {245, 89, 1}, {245, 21, 1}, {245, 89, 1}, {246, 109, 0},
    {246, 151, 0}, {246, 181, 0}, {205, 216, 18}, {171, 234, 41}, {115, 224, 76}, {80, 216, 107},
    {58, 207, 136}, {38, 200, 164}, {12, 190, 212}, {7, 188, 245}, {155, 230, 245}};

// The 3 x 3 dot of the stem, drawn in the text colour.
constexpr std::uint8_t kDotAlpha[3][3] = {{21, 73, 21}, {73, 185, 73}, {21, 73, 21}};

// Runs from 0 to 0.5 over the slot's duration, for example 0.25 after 2500 of 5000 ms. Subtracted
// from kStemLength, it shrinks the stem from 1.5 to 1.0, the length at which DrawSparkles puts its
// foot, so the stem ends with no length left.
float Progress(const SparkleSlot& slot, std::uint32_t now)
{
    return static_cast<float>(now - slot.start) / static_cast<float>(slot.duration) * 0.5f;
}

// The axis is subtracted, so the stem points opposite to StemAxis. Length is measured from the
// ball's centre.
Vec3 AlongStem(const BallState& ball, float length)
{
    return Sub3(ball.m_position, SetLength3(StemAxis(ball), length));
}

} // namespace

Vec3 StemAxis(const BallState& ball)
{
    return Vec3{ball.m_orientation.m[3], ball.m_orientation.m[4], ball.m_orientation.m[5]};
}

RgbColour SparkleColour(std::uint32_t now)
{
    // A new pair of rows every 128 ms, the whole cycle taking 27 * 128 = 3456 ms. The remainder
    // stops at 26 so that row i + 1 stays inside the 28 rows.
    const std::uint32_t i = (now >> 7) % 27;
    const float m = static_cast<float>(now & 127u);
    // The weight of row i falls from 256 towards 0 within the 128 ms. At now = 192, i is 1 and w
    // is 128, so rows 1 and 2 mix evenly to (81, 209, 245).
    const float w = (1.0f - m / 128.0f) * 256.0f;
    const RgbColour& a = kRainbow[i];
    const RgbColour& b = kRainbow[i + 1];
    auto mix = [w](std::int32_t x, std::int32_t y) {
        return FloatToInt((static_cast<float>(x) * w + static_cast<float>(y) * (256.0f - w)) / 256.0f);
    };
    return RgbColour{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// Gives each ball number one slot and its own block of kParticleBlock particles, then builds the
// stem's dot as a sprite. The kind is set last, when the arrays exist, and the other sparkle
// methods do nothing under a different kind.
void ParticleFx::InitSparkles()
{
    Release();
    m_sparkles = std::make_unique<SparkleSlot[]>(kParticleBlocks);
    m_particleCount = kParticleBlock * kParticleBlocks;
    m_particles = std::make_unique<Particle[]>(static_cast<std::size_t>(m_particleCount));
    m_spriteCount = 2;
    m_sprites = std::make_unique<Sprite[]>(2);
    g_SpanCollector.Reset(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            g_SpanCollector.AddAlphaPixel(x, y, kDotAlpha[y][x], 0);
    g_SpanCollector.BuildSprite(0, 0, 3, 3);
    if (g_SpanCollector.m_result)
        m_sprites[0].TakeOver(*g_SpanCollector.m_result);
    m_kind = ParticleKind::Sparkles;
}

void ParticleFx::StartSparkle(std::int32_t ball)
{
    // Ball 0 never gets a stem. Starting a ball that already sparkles begins its time again.
    if (m_kind != ParticleKind::Sparkles || ball < 1 || ball >= kParticleBlocks)
        return;
    SparkleSlot& slot = m_sparkles[ball];
    const std::uint32_t now = g_LogicClock.m_gameTime;
    slot.active = 1;
    slot.emitter = AlongStem(g_Balls[ball], kStemLength);
    slot.interval = kEmitInterval;
    slot.lastEmit = now;
    slot.start = now;
    slot.duration = kSparkleDuration;
}

void ParticleFx::UpdateSparkles()
{
    if (m_kind != ParticleKind::Sparkles)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (int b = 0; b < kParticleBlocks; ++b) {
        SparkleSlot& slot = m_sparkles[b];
        if (!slot.active)
            continue;
        const BallState& ball = g_Balls[b];
        // A ball that leaves the table loses its stem at once, but its flying dots live on, as the
        // second loop does not look at the slots.
        if (!ball.m_onTable) {
            slot.active = 0;
            continue;
        }
        slot.emitter = AlongStem(ball, kStemLength - Progress(slot, now));
        // At most one dot per update, so a long gap between updates is not made up for.
        if (now - slot.lastEmit > static_cast<std::uint32_t>(slot.interval)) {
            SpawnSparkle(ball, slot.emitter, SparkleColour(now));
            slot.lastEmit = now;
        }
        if (now - slot.start > slot.duration)
            slot.active = 0;
    }
    for (int i = 0; i < m_particleCount; ++i) {
        Particle& p = m_particles[i];
        if (p.alive)
            MoveParticle(p, kSparkleRest);
    }
}

void ParticleFx::SpawnSparkle(const BallState& ball, Vec3 point, RgbColour colour)
{
    if (m_kind != ParticleKind::Sparkles || ball.m_number < 0 || ball.m_number >= kParticleBlocks)
        return;
    Particle* block = &m_particles[static_cast<std::size_t>(ball.m_number) * kParticleBlock];
    Particle* chosen = nullptr;
    for (int i = 0; i < kParticleBlock && !chosen; ++i)
        if (!block[i].alive)
            chosen = &block[i];
    // With the block full, a living dot is reused. A candidate must be smaller in all three
    // coordinates than the best so far: after (5, 5, 1), (3, 8, 0) is passed over but (3, 4, 0) is
    // taken.
    if (!chosen) {
        Vec3 lowest{kMinimumStart, kMinimumStart, kMinimumStart};
        for (int i = 0; i < kParticleBlock; ++i) {
            const Vec3& q = block[i].position;
            if (q.x < lowest.x && q.y < lowest.y && q.z < lowest.z) {
                chosen = &block[i];
                lowest = q;
            }
        }
        // When the rule names none, the spawn is dropped.
        if (!chosen)
            return;
    }
    Particle& p = *chosen;
    p.alive = 1;
    p.pushRadius = 2.0f;
    p.colour = colour;
    p.position = point;
    const float r1 = static_cast<float>(EffectRandom() & 127);
    const float r2 = static_cast<float>(EffectRandom() & 127);
    const float r3 = static_cast<float>(EffectRandom() & 127);
    // x and y range from 0.05 down to about -0.049, nearly even to both sides; z ranges from 0.07
    // to about -0.029, so dots tend to rise first.
    p.velocity = Vec3{(0.5f - r1 / 128.0f) * 0.1f, (0.5f - r2 / 128.0f) * 0.1f, (0.7f - r3 / 128.0f) * 0.1f};
}

void ParticleFx::DrawSparkles(Camera* camera)
{
    if (m_kind != ParticleKind::Sparkles || !camera)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (int b = 0; b < kParticleBlocks; ++b) {
        const SparkleSlot& slot = m_sparkles[b];
        if (!slot.active)
            continue;
        BallState& ball = g_Balls[b];
        const Vec3 foot = AlongStem(ball, 1.0f);
        // Worked out afresh instead of read from slot.emitter, so the stem fits the ball's
        // position and the time of drawing.
        const Vec3 tip = AlongStem(ball, kStemLength - Progress(slot, now));
        DrawAimDots(ball, *camera, foot, tip, m_sprites[0]);
    }
    // Drawn whether or not a slot is active, so dots outlast their stem. Their size follows the
    // view's scale at their own position.
    for (int i = 0; i < m_particleCount; ++i) {
        const Particle& p = m_particles[i];
        if (!p.alive)
            continue;
        DrawAimDot(*camera, p.position, ViewParticle(*camera, p.position).unitPixels / 3.0f, p.colour);
    }
}

// Coin bursts: a pocket spits a coin every 100 ms for a second; the coins
// bounce, knock into each other and the balls, roll to rest and fade.
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/play/effects.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"

#include <cmath>

namespace {

// Shared by the bursts of all pockets; when no slot is free, SpawnCoin adds nothing.
constexpr int kCoinPool = 64;
constexpr std::int32_t kFirstCoinKind = 5; // the host's kinds 5..8 name the four coins
constexpr int kCoinKinds = 4;
constexpr const char* kCoinFiles[kCoinKinds] = {"coin_m.kla", "coin_y.kla", "coin_o.kla", "coin_g.kla"};
constexpr std::int32_t kEmitInterval = 100;
constexpr std::uint32_t kBurstDuration = 1000;
// The centres may be up to about 1.41 units apart.
constexpr float kTouch = 2.0f; // squared centre distance of two touching coins

bool Touch(Vec3 q)
{
    const float x2 = q.x * q.x;
    const float xy2 = x2 + q.y * q.y;
    return x2 <= kTouch && xy2 <= kTouch && xy2 + q.z * q.z <= kTouch;
}

} // namespace

void ParticleFx::InitCoins()
{
    Release();
    m_particleCount = kCoinPool;
    m_particles = std::make_unique<Particle[]>(kCoinPool);
    m_spriteCount = kCoinKinds;
    m_sprites = std::make_unique<Sprite[]>(kCoinKinds);
    for (int k = 0; k < kCoinKinds; ++k)
        m_sprites[k].Load(kCoinFiles[k]);
    // One burst slot per pocket. Without pockets the array is not allocated, and StartCoins
    // returns before using it.
    m_burstCount = g_PocketCount > 0 ? g_PocketCount : 0;
    if (m_burstCount > 0)
        m_bursts = std::make_unique<CoinBurst[]>(static_cast<std::size_t>(m_burstCount));
    m_kind = ParticleKind::Coins;
}

void ParticleFx::StartCoins(std::int32_t pocket, std::int32_t kind)
{
    if (m_kind != ParticleKind::Coins || m_burstCount == 0 || kind < kFirstCoinKind
        || kind >= kFirstCoinKind + kCoinKinds)
        return;
    // Wraps any index into the slots, negative ones too: with 6 slots, -1 becomes 5 and 7 becomes
    // 1.
    const std::int32_t p = ((pocket % m_burstCount) + m_burstCount) % m_burstCount;
    // The slots were counted in InitCoins; this guards against a pocket count that has become
    // smaller since.
    if (p >= g_PocketCount)
        return;
    // Starting a pocket that is still spitting restarts its burst with the new coin kind. As
    // lastEmit is now, the first coin waits a full interval.
    CoinBurst& burst = m_bursts[p];
    const std::uint32_t now = g_LogicClock.m_gameTime;
    burst.active = 1;
    burst.position = Vec3{g_Pockets[p].m_centre.x, g_Pockets[p].m_centre.y, 1.0f};
    burst.interval = kEmitInterval;
    burst.lastEmit = now;
    burst.start = now;
    burst.duration = kBurstDuration;
    burst.coinKind = kind - kFirstCoinKind;
}

void ParticleFx::UpdateCoins()
{
    if (m_kind != ParticleKind::Coins)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (int b = 0; b < m_burstCount; ++b) {
        CoinBurst& burst = m_bursts[b];
        if (!burst.active)
            continue;
        // The test is strict and counts from the last coin, so the gap is rounded up to whole
        // updates. Updates every 16 ms give coins at 112, 224 and so on to 1008 ms, nine in all;
        // the last one still appears because the burst's end is tested afterwards.
        if (now - burst.lastEmit > static_cast<std::uint32_t>(burst.interval)) {
            SpawnCoin(burst.position, burst.coinKind);
            burst.lastEmit = now;
        }
        if (now - burst.start > burst.duration)
            burst.active = 0;
    }
    for (int i = 0; i < m_particleCount; ++i) {
        Particle& p = m_particles[i];
        if (p.alive) {
            if (MoveParticle(p, kCoinRest)) {
                // Starts the fade clock; the branch below runs once the coin is no longer alive.
                p.life = 1.0f;
                p.landingTime = now;
            }
        } else if (p.life != 0.0f) {
            // Fades over 500 ms: 0.5 is left after 250 ms. The clamp to exactly 0 matters, because
            // SpawnCoin reuses a slot only when life equals 0.
            const float fade = 1.0f - static_cast<float>(now - p.landingTime) * 0.002f;
            p.life = fade < 0.0f ? 0.0f : fade;
        }
    }
    for (int i = 0; i < m_particleCount; ++i) {
        if (!m_particles[i].alive)
            continue;
        // Starting at i + 1 handles each pair once. Coins that are fading take no part.
        for (int j = i + 1; j < m_particleCount; ++j)
            if (m_particles[j].alive)
                CollideCoins(i, j);
    }
}

void ParticleFx::SpawnCoin(Vec3 position, std::int32_t coinKind)
{
    if (m_kind != ParticleKind::Coins)
        return;
    for (int i = 0; i < m_particleCount; ++i) {
        Particle& p = m_particles[i];
        // A slot is free only when its coin is neither moving nor still fading.
        if (p.alive || p.life != 0.0f)
            continue;
        p.alive = 1;
        p.colour = RgbColour{251, 251, 251};
        p.position = position;
        p.spinTime = g_LogicClock.m_gameTime;
        p.pushRadius = 2.0f;
        p.coinKind = coinKind;
        p.life = 0.0f;
        // Aims from the pocket towards the origin, so the coin flies back over the table.
        const Vec3 dir = FastNormalize3(Scale3(position, -1.0f));
        p.velocity = Vec3{dir.x * 0.05f, dir.y * 0.05f, dir.z * 0.1f};
        // The random part is 0 to 127/128, so the sideways scatter stays within 0.00625. The
        // upward part runs from 0.35 down to about -0.15, so most coins jump up and a few start
        // downwards.
        p.velocity.x += (0.5f - static_cast<float>(EffectRandom() & 127) / 128.0f) * 0.0125f;
        p.velocity.y += (0.5f - static_cast<float>(EffectRandom() & 127) / 128.0f) * 0.0125f;
        p.velocity.z += (0.7f - static_cast<float>(EffectRandom() & 127) / 128.0f) * 0.5f;
        return;
    }
}

// Handles two coins that overlap now by going back along their velocities to find the direction of
// the impact, then exchanging speed along it.
void ParticleFx::CollideCoins(int i, int j)
{
    Particle& a = m_particles[i];
    Particle& b = m_particles[j];
    const Vec3 d = Sub3(a.position, b.position);
    const float dx2 = d.x * d.x;
    // A cheap first test; height is checked on its own, so some pairs that pass are not really
    // touching.
    if (dx2 > kTouch || dx2 + d.y * d.y > kTouch || d.z * d.z > kTouch)
        return;
    Vec3 n{};
    bool found = false;
    for (int k = 0; k < 10 && !found; ++k) {
        // Goes from a full step back towards the present, so the first hit is the earliest contact
        // tried. A further tenth back places the coins just before it, and n then points from a to
        // b.
        const float t = static_cast<float>(10 - k) / 10.0f;
        const Vec3 q = Sub3(Sub3(a.position, Scale3(a.velocity, t)), Sub3(b.position, Scale3(b.velocity, t)));
        if (Touch(q)) {
            const float before = t + 0.1f;
            const Vec3 qi = Sub3(a.position, Scale3(a.velocity, before));
            const Vec3 qj = Sub3(b.position, Scale3(b.velocity, before));
            n = FastNormalize3(Sub3(qj, qi));
            found = true;
        }
    }
    if (!found)
        n = FastNormalize3(d);
    const float r = Dot3(Sub3(a.velocity, b.velocity), n);
    // A zero or negative r leaves both velocities alone, and the negated test turns away NaN as
    // well.
    if (!(r > 0.0f))
        return;
    // Both coins count as equally heavy. If a runs at 0.3 straight along n into a still b, b
    // leaves with 0.3 and a stops.
    const Vec3 impulse = SetLength3(n, r);
    b.velocity = Add3(b.velocity, impulse);
    a.velocity = Sub3(a.velocity, impulse);
}

void ParticleFx::DrawCoins(Camera* camera)
{
    if (m_kind != ParticleKind::Coins || !camera)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (int i = 0; i < m_particleCount; ++i) {
        Particle& p = m_particles[i];
        if (!p.alive && !(p.life > 0.0f))
            continue;
        const ParticleView view = ViewParticle(*camera, p.position);
        const Vec2 s = view.screen;
        // The cap at 15 keeps step below from going negative.
        const float size = std::fmin(view.unitPixels, 15.0f);
        // The spin advances every 20 ms through 0 to 9, then restarts from the current time.
        // Fading coins go on spinning.
        std::uint32_t spin = (now - p.spinTime) / 20;
        if (spin > 9) {
            spin = 9;
            p.spinTime = now;
        }
        const float step = std::fmin(15.0f - size, 8.0f);
        // Smaller coins use later frames, ten further on for each whole pixel of size. Size 12
        // with spin 4 gives 3 * 10 + 4 = 34, and the limit of 8 steps makes 89 the highest frame.
        const std::int32_t frame = FloatToInt(step * 10.0f + static_cast<float>(spin));
        const std::int32_t kind = p.coinKind >= 0 && p.coinKind < m_spriteCount ? p.coinKind : 0;
        m_sprites[kind].Draw(FloatToInt(s.x - 15.0f), FloatToInt(s.y - 15.0f), p.alive ? 1.0f : p.life, frame,
            kBlendNormal, 1);
    }
}

// The particle effect object, its selection by game, the motion coins and
// sparkles share, and the flame trails.
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/play/effects.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"

#include <cmath>

ParticleFx* g_ParticleFx = nullptr;

namespace {

// The run-time generator's sequence, kept apart from the match's.
std::uint32_t s_effectSeed = 1;

constexpr float kGravity = 0.004f;
constexpr float kRollingFriction = 0.00016666666f;
constexpr float kFlameSizeCap = 39.0f;

} // namespace

// Advances the sequence with wrapping 32-bit arithmetic and returns bits 16 to 30, a value from 0
// to 32767. From seed 1 the state becomes 2745024 and the result is 41.
std::int32_t EffectRandom()
{
    s_effectSeed = s_effectSeed * 214013u + 2531011u;
    return static_cast<std::int32_t>((s_effectSeed >> 16) & 0x7FFFu);
}

void SeedEffectRandom(std::uint32_t seed)
{
    s_effectSeed = seed;
}

ParticleKind ParticleKindForGame(std::int32_t gameId)
{
    switch (gameId) {
    case 8:
    case 16:
        return ParticleKind::Flames;
    case 5:
    case 13:
        return ParticleKind::Coins;
    case 12:
    case 20:
        return ParticleKind::Sparkles;
    default:
        return ParticleKind::None;
    }
}

ParticleFx::ParticleFx() = default;

ParticleFx::~ParticleFx()
{
    Release();
}

void ParticleFx::SelectForGame(std::int32_t gameId)
{
    switch (ParticleKindForGame(gameId)) {
    case ParticleKind::Flames:
        InitFlames();
        break;
    case ParticleKind::Coins:
        InitCoins();
        break;
    case ParticleKind::Sparkles:
        InitSparkles();
        break;
    case ParticleKind::None:
        break;
    }
}

// Can be called repeatedly, and the flame setup starts with it. Setting the kind to None makes the
// flame methods return before they touch the freed arrays.
void ParticleFx::Release()
{
    m_particles.reset();
    m_particleCount = 0;
    m_sprites.reset(); // each frees its picture
    m_spriteCount = 0;
    m_bursts.reset();
    m_burstCount = 0;
    m_sparkles.reset();
    m_kind = ParticleKind::None;
}

// Lets the balls on the table nudge a particle: a fixed push close by, and a drag from balls that
// move. Only the velocity changes; MoveParticle applies it afterwards.
void ParticleFx::PushByBalls(Particle& p)
{
    for (const BallState& ball : g_Balls) {
        if (!ball.m_onTable)
            continue;
        const Vec3 d = Sub3(p.position, ball.m_position);
        const float d2 = LengthSq3(d);
        // pushRadius is compared with a squared distance, so a value of 4 reaches 2 units.
        if (!(d2 < p.pushRadius))
            continue;
        if (d2 > 1.0f && d2 < 1.5f)
            p.velocity = Add3(p.velocity, FastSetLength3(d, 0.1f));
        const float s = LengthSq3(ball.m_velocity);
        if (s != 0.0f) {
            // The large constant outweighs d2 at short range, so m depends almost wholly on the
            // ball's speed: at speed 2 it is about 0.0063. A particle ahead of the ball is pushed
            // away and one behind is pulled after it, so both are carried the way the ball
            // travels.
            const float m = FastSqrt(s / (d2 + 100000.0f));
            if (Dot3(d, ball.m_velocity) > 0.0f)
                p.velocity = Add3(p.velocity, Scale3(d, m));
            else
                p.velocity = Sub3(p.velocity, Scale3(d, m));
        }
    }
}

// Moves the particle by one step and returns true only on the step where it comes to rest,
// clearing alive. restThreshold is compared with the squared horizontal speed.
bool ParticleFx::MoveParticle(Particle& p, float restThreshold)
{
    PushByBalls(p);
    const float h = static_cast<float>(TableMapAt(p.position.x, p.position.y));
    const bool onSurface = h > p.position.z;
    if (onSurface) {
        // A particle that sank below the surface is lifted back onto it and bounces with half its
        // vertical speed: -0.02 becomes 0.01.
        p.position.z = h;
        p.velocity.x *= 0.8f;
        p.velocity.y *= 0.8f;
        p.velocity.z *= -0.5f;
    }
    p.position = Add3(p.position, p.velocity);
    p.velocity.z -= kGravity;
    Vec3& v = p.velocity;
    const float s = v.x * v.x + v.y * v.y;
    if (s <= restThreshold) {
        v.x = 0.0f;
        v.y = 0.0f;
        // Only on the surface: the top of a bounce also has next to no
        // vertical speed, and a particle must not stop in mid-air there.
        if (onSurface && std::fabs(v.z) < 0.01f) {
            v.z = 0.0f;
            p.alive = 0;
            return true;
        }
        return false;
    }
    // The slow case has returned above, so there is a direction to normalise as long as
    // restThreshold is not negative. The friction takes a fixed amount off the horizontal speed,
    // in the air as well.
    const Vec3 along = FastNormalize3(Vec3{v.x, v.y, 0.0f});
    v.x -= along.x * kRollingFriction;
    v.y -= along.y * kRollingFriction;
    return false;
}

void ParticleFx::InitFlames()
{
    Release();
    // One block of particles per ball index, so a ball's trail cannot use up another's slots.
    m_particleCount = kParticleBlock * kParticleBlocks;
    m_particles = std::make_unique<Particle[]>(static_cast<std::size_t>(m_particleCount));
    m_spriteCount = 1;
    m_sprites = std::make_unique<Sprite[]>(1);
    m_sprites[0].Load("flame.kla");
    m_kind = ParticleKind::Flames;
}

void ParticleFx::UpdateFlames()
{
    if (m_kind != ParticleKind::Flames)
        return;
    // Index 0 is left out. New flames are made before the ageing loop, so a flame loses its first
    // unit of life in the call that made it.
    for (std::int32_t b = 1; b < kBallCount; ++b) {
        const BallState& ball = g_Balls[b];
        if (ball.m_onTable && ball.m_kind == 3 && ball.m_driveFlag != 0 && LengthSq3(ball.m_velocity) > 0.0f)
            SpawnFlame(b);
    }
    for (int i = 0; i < m_particleCount; ++i) {
        Particle& p = m_particles[i];
        if (!p.alive)
            continue;
        p.life -= 1.0f;
        // The exact test works because life falls in steps of 1, so kFlameLife has to be a
        // positive whole number; otherwise life would step past zero and the slot would stay
        // taken.
        if (p.life == 0.0f)
            p.alive = 0;
    }
}

void ParticleFx::SpawnFlame(std::int32_t ball)
{
    if (m_kind != ParticleKind::Flames || ball < 0 || ball >= kParticleBlocks)
        return;
    Particle* block = &m_particles[static_cast<std::size_t>(ball) * kParticleBlock];
    // Uses the first dead slot of the ball's block; when all are alive no flame is added.
    for (int i = 0; i < kParticleBlock; ++i) {
        Particle& p = block[i];
        if (p.alive)
            continue;
        const BallState& b = g_Balls[ball];
        p.alive = 1;
        p.life = kFlameLife;
        p.velocity = Vec3{0.0f, 0.0f, 0.0f};
        // Places the flame about one unit behind the ball, against its travel. UpdateFlames calls
        // this for moving balls only, so the direction exists.
        p.position = Sub3(b.m_position, FastNormalize3(b.m_velocity));
        return;
    }
}

// Finds the scale at this point by projecting it a second time, moved by the camera's up vector,
// and taking the vertical gap on the screen.
ParticleView ViewParticle(const Camera& camera, Vec3 position)
{
    const Vec2 s = camera.Project(position);
    const Vec2 s2 = camera.Project(Add3(position, camera.m_up));
    return {s, std::fabs(s2.y - s.y)};
}

// At size 39 and ageStep 0 the bracket is 24 * 0.25 - 6 = 0 and the frame is r. At size 31 it is
// -2, giving r + 16: smaller or older flames use later frames. Sizes above 39 could give a
// negative frame, which is not caught here; the cap in DrawFlames prevents that. The last frame is
// the upper limit.
std::int32_t FlameFrame(float size, float ageStep, std::int32_t r, std::uint32_t frameCount)
{
    std::int32_t frame = r - 8 * FloatToInt((size - ageStep - 15.0f) * 0.25f - 6.0f);
    if (frameCount > 0 && frame >= static_cast<std::int32_t>(frameCount))
        frame = static_cast<std::int32_t>(frameCount) - 1;
    return frame;
}

void ParticleFx::DrawFlames(Camera* camera)
{
    if (m_kind != ParticleKind::Flames || !camera)
        return;
    Sprite& sprite = m_sprites[0];
    for (int i = 0; i < m_particleCount; ++i) {
        const Particle& p = m_particles[i];
        if (!p.alive)
            continue;
        const ParticleView view = ViewParticle(*camera, p.position);
        const Vec2 s = view.screen;
        const float size = std::fmin(2.0f * view.unitPixels, kFlameSizeCap);
        // The age stays 0 until more than 15 units of life are gone, so a young flame's frame
        // changes with its size and the random pick alone.
        float age = kFlameLife - (p.life + 15.0f);
        if (!(age > 0.0f))
            age = 0.0f;
        // A new pick from 0 to 7 on each draw makes the flame flicker, and uses the effects' own
        // sequence.
        const std::int32_t frame = FlameFrame(size, age, EffectRandom() % 8, sprite.m_frameCount);
        // The strength falls evenly with the life left, so the flame fades out instead of
        // vanishing at once.
        sprite.Draw(
            FloatToInt(s.x - 20.0f), FloatToInt(s.y - 20.0f), p.life / kFlameLife, frame, kBlendAdditive, 1);
    }
}

#pragma once
// The on-table markers (arrows over a called pocket or a ball to aim at, a
// flare over the pocket or ball under the mouse) and the particle effect of
// the games that have one: flame trails, coin bursts out of pockets, and
// sparkles rising from balls.

#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/vecmath.h"

#include <cstdint>
#include <memory>

class Camera;
class Sprite;

inline constexpr int kEffectSlotCount = 16;

struct EffectSlot {
    std::int32_t kind = 0; // 0 in a free slot
    std::int32_t active = 0;
    std::uint32_t startTime = 0; // game time (ms) of the start or the cycle's restart
    std::int32_t frame = 0; // arrows: the player's picture; flare: the frame shown last
    std::uint32_t duration = 0; // arrows only, ms; 0 until cleared
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    float position[3] = {0.0f, 0.0f, 0.0f}; // z always 2.0, a ball above the cloth
    Sprite* sprite = nullptr;
};

extern EffectSlot g_EffectSlots[kEffectSlotCount];
// The picture every arrow slot shares; null until the first arrows start.
extern Sprite* g_ArrowsSprite;

// Takes the first free slot; nothing when all 16 are in use.
void StartEffect(std::int32_t kind, std::int32_t frame, float x, float y, float z, std::uint32_t duration);
// Arrows in the player's picture; duration 0 bounces until cleared.
void StartArrowEffect(std::int32_t player, std::uint32_t duration, float x, float y, float z);
// At the pocket numbered from 1; any other number starts nothing.
void StartEffectAtPocket(std::int32_t kind, std::int32_t pocket);
void StartEffectAtBall(std::int32_t kind, const BallState& ball);
// The first active slot of that kind, or null.
EffectSlot* FindEffect(std::int32_t kind);
void ClearFlareEffects();
void ClearArrowEffects();
// Ends every marker; the shared arrows picture stays loaded.
void ClearEffects();
// Once per drawn frame; nothing shows while the left button is held.
void DrawEffects();
// When the game screen goes.
void FreeArrowsSprite();

// The effects' own random numbers, 0..32767: the match's generator, whose
// seed the peers share, is never touched by drawing.
std::int32_t EffectRandom();
void SeedEffectRandom(std::uint32_t seed);

// Which particle effect a game has.
enum class ParticleKind : std::uint8_t { None, Flames, Coins, Sparkles };
ParticleKind ParticleKindForGame(std::int32_t gameId);

inline constexpr int kParticleBlock = 64;
inline constexpr int kParticleBlocks = 16;
inline constexpr float kFlameLife = 30.0f;
inline constexpr float kCoinRest = 8.1e-5f;
inline constexpr float kSparkleRest = 2.5e-5f;

struct Particle {
    Vec3 position{};
    Vec3 velocity{}; // per update
    std::uint8_t alive = 0;
    RgbColour colour{};
    float life = 0.0f; // flames: updates left; coins: fade of a resting coin
    float pushRadius = 0.0f; // squared distance within which balls push it
    std::uint32_t spinTime = 0; // coins
    std::int32_t coinKind = 0; // coins, 0..3
    std::uint32_t landingTime = 0; // coins
};

struct CoinBurst {
    std::uint8_t active = 0;
    Vec3 position{};
    std::int32_t interval = 0;
    std::uint32_t lastEmit = 0;
    std::uint32_t start = 0;
    std::uint32_t duration = 0;
    std::int32_t coinKind = 0;
};

struct SparkleSlot {
    std::uint8_t active = 0;
    Vec3 emitter{}; // the stem's tip
    std::int32_t interval = 0;
    std::uint32_t lastEmit = 0;
    std::uint32_t start = 0;
    std::uint32_t duration = 0;
};

// The game screen owns one in the particle games. Every command finds
// nothing to do unless the game selected its effect.
class ParticleFx {
public:
    ParticleFx();
    ~ParticleFx();
    ParticleFx(const ParticleFx&) = delete;
    ParticleFx& operator=(const ParticleFx&) = delete;

    // Drops everything and builds the game's effect; other games get none.
    void SelectForGame(std::int32_t gameId);
    void Release();

    void InitFlames();
    void UpdateFlames();
    void SpawnFlame(std::int32_t ball);
    void DrawFlames(Camera* camera);

    void InitCoins();
    void StartCoins(std::int32_t pocket, std::int32_t kind);
    void UpdateCoins();
    void SpawnCoin(Vec3 position, std::int32_t coinKind);
    void CollideCoins(int i, int j);
    void DrawCoins(Camera* camera);

    void InitSparkles();
    void StartSparkle(std::int32_t ball);
    void UpdateSparkles();
    void SpawnSparkle(const BallState& ball, Vec3 point, RgbColour colour);
    void DrawSparkles(Camera* camera);

    // The balls' push, the surface, the move and the rest of one particle;
    // true when it came to rest this step (only ever on the surface).
    static void PushByBalls(Particle& p);
    static bool MoveParticle(Particle& p, float restThreshold);

    ParticleKind Kind() const { return m_kind; }
    Particle* Particles() { return m_particles.get(); }
    int ParticleCount() const { return m_particleCount; }
    CoinBurst* Bursts() { return m_bursts.get(); }
    int BurstCount() const { return m_burstCount; }
    SparkleSlot* SparkleSlots() { return m_sparkles.get(); }
    Sprite* Sprites() { return m_sprites.get(); }

private:
    std::unique_ptr<Particle[]> m_particles;
    int m_particleCount = 0;
    std::unique_ptr<Sprite[]> m_sprites;
    int m_spriteCount = 0;
    std::unique_ptr<CoinBurst[]> m_bursts;
    int m_burstCount = 0;
    std::unique_ptr<SparkleSlot[]> m_sparkles;
    ParticleKind m_kind = ParticleKind::None;
};

// Null outside a match and in games without particles.
extern ParticleFx* g_ParticleFx;

// A particle's place on the screen and how many pixels a world unit there
// measures upwards.
struct ParticleView {
    Vec2 screen;
    float unitPixels;
};
ParticleView ViewParticle(const Camera& camera, Vec3 position);
// The flame picture for a flame of that size (pixels) and age step, r the
// variant 0..7; past the picture's last frame, the last.
std::int32_t FlameFrame(float size, float ageStep, std::int32_t r, std::uint32_t frameCount);
// The sparkles' colour at game time now: a rainbow round every 3456 ms.
RgbColour SparkleColour(std::uint32_t now);
// A sparkle ball's stem axis (its second orientation axis).
Vec3 StemAxis(const BallState& ball);

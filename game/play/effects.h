#pragma once
// The on-table effects (arrows and flares) and the particle effect of the
// match. Stand-in until the play screen lands: the slots stay free, nothing
// starts and nothing is drawn.

#include "game/core/frontend.h"

#include <cstdint>

class Camera;
class Sprite;

inline constexpr int kEffectSlotCount = 16;

struct EffectSlot {
    std::int32_t kind = 0; // 0 in a free slot
    std::int32_t active = 0;
    std::uint32_t startTime = 0;
    std::int32_t frame = 0;
    std::uint32_t duration = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    Sprite* sprite = nullptr;
};

extern EffectSlot g_EffectSlots[kEffectSlotCount];

// Starts an arrow effect at a table position (frame: the player's index).
void StartArrowEffect(std::int32_t player, std::uint32_t value, float x, float y, float z);
// End every arrow effect; every flare effect.
void ClearArrowEffects();
void ClearFlareEffects();
// Starts an effect of that kind at the pocket's table position (pockets
// count from 1).
void StartEffectAtPocket(std::int32_t kind, std::int32_t pocket);
// The first active slot of that kind, or null.
EffectSlot* FindEffect(std::int32_t kind);
// Ends every effect and frees each slot's picture.
void ClearEffects();

// The particle effect of the games that have one.
class ParticleFx {
public:
    void UpdateFlames();
    void DrawFlames(Camera* camera);
    void StartCoins(std::int32_t pocket, std::int32_t value);
    void UpdateCoins();
    void DrawCoins(Camera* camera);
    void StartSparkle(std::int32_t slotValue);
    void UpdateSparkles();
    void DrawSparkles(Camera* camera);
};

// Null outside a match and in games without particles.
extern ParticleFx* g_ParticleFx;

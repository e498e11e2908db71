#include "game/play/effects.h"

EffectSlot g_EffectSlots[kEffectSlotCount];
ParticleFx* g_ParticleFx = nullptr;

// There are no effect pictures yet: nothing starts, so every slot stays free
// and the clears have nothing to end.
void StartArrowEffect(std::int32_t, std::uint32_t, float, float, float)
{
}

void ClearArrowEffects()
{
}

void ClearFlareEffects()
{
}

void StartEffectAtPocket(std::int32_t, std::int32_t)
{
}

EffectSlot* FindEffect(std::int32_t kind)
{
    for (EffectSlot& slot : g_EffectSlots) {
        if (slot.active && slot.kind == kind)
            return &slot;
    }
    return nullptr;
}

void ClearEffects()
{
}

void ParticleFx::UpdateFlames()
{
}

void ParticleFx::DrawFlames(Camera*)
{
}

void ParticleFx::StartCoins(std::int32_t, std::int32_t)
{
}

void ParticleFx::UpdateCoins()
{
}

void ParticleFx::DrawCoins(Camera*)
{
}

void ParticleFx::StartSparkle(std::int32_t)
{
}

void ParticleFx::UpdateSparkles()
{
}

void ParticleFx::DrawSparkles(Camera*)
{
}

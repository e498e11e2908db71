/*
 * Keeps a fixed table of on-table markers, times them by game time and draws them at their
 * projected screen positions. Starting a marker claims a free slot and stamps its start time; the
 * drawing pass works out hop, fade or picture from the time elapsed since, and also retires
 * markers whose duration has run out. Arrow slots share one picture, loaded on first use, while a
 * flare slot owns its own, so active slots must be released through the clearing functions.
 */
#include "game/play/effects.h"

#include "game/core/geometry.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"

#include <cmath>

EffectSlot g_EffectSlots[kEffectSlotCount];
Sprite* g_ArrowsSprite = nullptr;

namespace {

constexpr float kMarkerHeight = 2.0f;
constexpr std::uint32_t kArrowCycle = 750;
constexpr std::uint32_t kFlareFrameMs = 50;

// Deletes the picture only when the slot owns it, since other slots may still show the shared
// arrows. The nulled pointer lets the next StartEffect overwrite it without a leak.
void ClearSlot(EffectSlot& slot)
{
    if (slot.sprite && slot.sprite != g_ArrowsSprite)
        delete slot.sprite; // its destructor frees the picture
    slot.sprite = nullptr;
    slot.active = 0;
    slot.kind = 0;
}

// Kind 0 matches every active slot, whatever its kind.
void ClearKind(std::int32_t kind)
{
    for (EffectSlot& slot : g_EffectSlots)
        if (slot.active && (kind == 0 || slot.kind == kind))
            ClearSlot(slot);
}

void DrawArrows(EffectSlot& slot, std::uint32_t now, std::uint32_t elapsed, float sx, float sy)
{
    // An endless marker restarts after 750 ms. The hop, 10 sin²(t / 120), repeats about every 377
    // ms, so the restart falls almost exactly after two hops and shows no jump.
    if (slot.duration == 0) {
        if (elapsed >= kArrowCycle)
            slot.startTime = now;
    } else if (elapsed > slot.duration) {
        ClearSlot(slot);
        return;
    }
    // A timed marker fades over its second half: with duration 2000, h is 1000, and at 1500 ms the
    // opacity is 1 - 500 / 1000 = 0.5.
    const std::uint32_t half = slot.duration / 2;
    const float h = half == 0 ? 750.0f : static_cast<float>(half);
    const float t = elapsed == 0 ? 750.0f : static_cast<float>(elapsed);
    const float hop = std::sin(t / 120.0f);
    const std::int32_t y = FloatToInt(sy - 10.0f * hop * hop);
    const float opacity = t < h ? 1.0f : 1.0f - (t - h) / h;
    slot.sprite->Draw(FloatToInt(sx), y, opacity, slot.frame, kBlendNormal, 1);
}

} // namespace

void StartEffect(std::int32_t kind, std::int32_t frame, float x, float y, float, std::uint32_t duration)
{
    EffectSlot* slot = nullptr;
    for (EffectSlot& s : g_EffectSlots) {
        if (!s.active) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return;
    slot->kind = kind;
    slot->active = 1;
    slot->startTime = g_LogicClock.m_gameTime;
    slot->frame = frame;
    slot->duration = duration;
    slot->position[0] = x;
    slot->position[1] = y;
    // The height passed in is unused, so a marker started at a ball ignores the ball's own z.
    slot->position[2] = kMarkerHeight;
    if (kind == kEffectArrows) {
        if (!g_ArrowsSprite) {
            g_ArrowsSprite = new Sprite;
            g_ArrowsSprite->Load("arrows.kla");
        }
        slot->sprite = g_ArrowsSprite;
        slot->offsetX = -15;
        slot->offsetY = -15;
    } else if (kind == kEffectFlare) {
        slot->sprite = new Sprite;
        slot->sprite->Load("flare.kla");
        slot->offsetX = -20;
        slot->offsetY = -20;
    } else {
        // No picture for it: the slot stays free.
        slot->active = 0;
        slot->kind = 0;
    }
}

void StartArrowEffect(std::int32_t player, std::uint32_t duration, float x, float y, float z)
{
    StartEffect(kEffectArrows, player, x, y, z, duration);
}

void StartEffectAtPocket(std::int32_t kind, std::int32_t pocket)
{
    if (pocket < 1 || pocket > g_PocketCount)
        return;
    const Pocket& p = g_Pockets[pocket - 1];
    StartEffect(kind, 0, p.m_centre.x, p.m_centre.y, 0.0f, 0);
}

void StartEffectAtBall(std::int32_t kind, const BallState& ball)
{
    StartEffect(kind, 0, ball.m_position.x, ball.m_position.y, ball.m_position.z, 0);
}

EffectSlot* FindEffect(std::int32_t kind)
{
    for (EffectSlot& slot : g_EffectSlots) {
        if (slot.active && slot.kind == kind)
            return &slot;
    }
    return nullptr;
}

void ClearFlareEffects()
{
    ClearKind(kEffectFlare);
}

void ClearArrowEffects()
{
    ClearKind(kEffectArrows);
}

void ClearEffects()
{
    ClearKind(0);
}

void DrawEffects()
{
    // Returning here also skips the expiry below: a marker that runs out while the button is held
    // keeps its slot until a later draw.
    if (g_MouseLeftDown || !g_Camera)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (EffectSlot& slot : g_EffectSlots) {
        if (!slot.active || !slot.sprite)
            continue;
        const std::uint32_t elapsed = now - slot.startTime;
        const Vec2 s = g_Camera->Project(Vec3{slot.position[0], slot.position[1], slot.position[2]});
        const float sx = s.x + static_cast<float>(slot.offsetX);
        const float sy = s.y + static_cast<float>(slot.offsetY);
        if (slot.kind == kEffectFlare) {
            // One picture per 50 ms: 120 ms after the start gives frame 2.
            slot.frame = static_cast<std::int32_t>(elapsed / kFlareFrameMs);
            slot.sprite->Draw(FloatToInt(sx), FloatToInt(sy), 1.0f, slot.frame, kBlendNormal, 1);
            if (slot.duration != 0 && elapsed > slot.duration)
                ClearSlot(slot);
        } else if (slot.kind == kEffectArrows) {
            DrawArrows(slot, now, elapsed, sx, sy);
        }
    }
}

void FreeArrowsSprite()
{
    // A slot still pointing at it would free it a second time.
    for (EffectSlot& slot : g_EffectSlots)
        if (slot.sprite == g_ArrowsSprite)
            slot.sprite = nullptr;
    delete g_ArrowsSprite;
    // Null makes the next arrow start load the picture again; until cleared, slots left without a
    // picture are skipped by DrawEffects.
    g_ArrowsSprite = nullptr;
}

#include "game/play/cue.h"

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/core/soundmgr.h"

#include <cmath>

CueStick* g_CueStick = nullptr;

namespace {

GameKeyRecord s_keys;

// A tip further out than this (1.85 (x^2 + y^2) > 1) is a miscue.
constexpr float kTipScale = 1.85f;
constexpr float kSpinRegionEnd = 0.75f;
constexpr float kSpinPerSpeed = 4.0f;
constexpr float kHopPerSpeed = -0.4f;
constexpr std::int32_t kMiscueColour = 2; // (0, 0, 250)
constexpr std::int32_t kHardHit = 3008;
constexpr std::int32_t kMediumHit = 3009;
constexpr std::int32_t kSoftHit = 3010;
constexpr float kHardHitSq = 3.0f;
constexpr float kMediumHitSq = 0.4f;

} // namespace

CueStick::~CueStick()
{
    FreeBitmap();
}

// No cue pictures exist yet; the cue stays without one, as when the file is
// missing.
void CueStick::LoadBitmap()
{
}

void CueStick::FreeBitmap()
{
    m_picture = nullptr;
}

void HandleCueInput()
{
}

void ShootCueBall(CueStick* cue, BallState* ball, const Vec3& stroke, float tipX, float tipY)
{
    if (!ball)
        return;
    float k = kTipScale * (tipX * tipX + tipY * tipY);
    ball->m_spin = g_ZeroVector;
    if (k > 1.0f) {
        k = 1.0f;
        g_Balls[kCueBall].m_colour = PaletteColour(kMiscueColour);
    }
    const float f = std::sqrt(1.0f - k);
    ball->m_velocity.z = 0.0f;
    if (tipX != 0.0f || tipY != 0.0f) {
        const float speed = std::sqrt(LengthSq3(stroke));
        const Vec3 n = speed > 0.0f ? Scale3(stroke, 1.0f / speed) : g_ZeroVector;
        const Vec3 w{n.x * f - n.y * tipX, n.y * f + n.z * tipY + n.x * tipX, -tipY};
        // Spin grows with the offset, then falls off towards the miscue.
        const float g = k <= kSpinRegionEnd ? k : 3.0f * (1.0f - k);
        const Vec3 axis = Cross3(stroke, w);
        ball->m_spin = LengthSq3(axis) > 0.0f ? SetLength3(axis, kSpinPerSpeed * g * speed) : g_ZeroVector;
        ball->m_velocity.z = kHopPerSpeed * k * tipY * speed;
    }
    ball->m_velocity.x = stroke.x * f;
    ball->m_velocity.y = stroke.y * f;
    if (cue)
        cue->m_strokeState = kStrokeShot;

    const float v2 = LengthSq3(ball->m_velocity);
    const std::int32_t sound = v2 > kHardHitSq ? kHardHit : v2 > kMediumHitSq ? kMediumHit : kSoftHit;
    if (g_SoundManager)
        g_SoundManager->PlaySfx(sound, -1);
}

void HandleGameKeyDown(std::uint32_t key)
{
    ++s_keys.downCalls;
    s_keys.lastDown = key;
}

void HandleGameKeyUp(std::uint32_t key)
{
    ++s_keys.upCalls;
    s_keys.lastUp = key;
}

const GameKeyRecord& GameKeysForTest()
{
    return s_keys;
}

void ResetGameKeysForTest()
{
    s_keys = {};
}

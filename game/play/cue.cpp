#include "game/play/cue.h"

CueStick* g_CueStick = nullptr;

namespace {

GameKeyRecord s_keys;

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

// No shot is made: the ball record and its sounds belong to code that has
// not landed.
void ShootCueBall(CueStick*, BallState*, const Vec3&, float, float)
{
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

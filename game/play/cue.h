#pragma once
// The local cue stick and the play screen's keys. Stand-in until the play
// screen lands: the cue record is kept and ShootCueBall strikes the ball,
// but no cue picture is loaded, no input is read and the keys do nothing.

#include "game/core/vecmath.h"

#include <cstdint>

struct BallState;
struct BallTexture;

// Stroke states.
inline constexpr std::int32_t kStrokeIdle = 0;
inline constexpr std::int32_t kStrokeCueBuilt = 1; // a cue picture was built
inline constexpr std::int32_t kStrokeShot = 2; // the cue ball was shot

class CueStick {
public:
    // Every field 0.
    CueStick() = default;
    ~CueStick();
    CueStick(const CueStick&) = delete;
    CueStick& operator=(const CueStick&) = delete;

    // Loads "cue%d.bmp" (the preference CueStick, else the game's cue) into
    // a picture the cue owns.
    void LoadBitmap();
    // Frees that picture; nothing when there is none.
    void FreeBitmap();

    // Kept first: the shot code and the cue drawing share it.
    std::int32_t m_strokeState = kStrokeIdle;
    // The point the cue aims at.
    Vec3 m_aimPoint = {0.0f, 0.0f, 0.0f};
    // Where the cue meets the cue ball for the shot being played.
    Vec2 m_tipOffset = {0.0f, 0.0f};
    // The cue picture, 32 x 512; null until loaded.
    BallTexture* m_picture = nullptr;
};

// The local cue record; null outside a match.
extern CueStick* g_CueStick;

// Once per drawn frame: the local player's aiming and stroke.
void HandleCueInput();

// Strikes the ball with the stroke and the tip offsets: its velocity, spin
// and hop, the miscue colour, the stroke state and the hit sound. (The
// network's cue-shot packet is not built: network play is a stand-in.)
void ShootCueBall(CueStick* cue, BallState* ball, const Vec3& stroke, float tipX, float tipY);

// The play screen's keys (virtual-key codes).
void HandleGameKeyDown(std::uint32_t key);
void HandleGameKeyUp(std::uint32_t key);

// Test seam while the play screen is a stand-in: the latest keys that
// reached the handlers (0 before any), and how many did.
struct GameKeyRecord {
    int downCalls = 0;
    int upCalls = 0;
    std::uint32_t lastDown = 0;
    std::uint32_t lastUp = 0;
};
const GameKeyRecord& GameKeysForTest();
void ResetGameKeysForTest();

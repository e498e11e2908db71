#pragma once
// The flash animations the rules ask for, the rules message and hint lines,
// and the explosions: played once per drawn frame, with the sprites and
// lines of the front end (with none, a flash plays nothing and ends).

#include "game/core/balls.h"
#include "game/core/vecmath.h"

#include <cstdint>

class Sprite;

// The flash animation now playing, null when none. A flash has 1 to
// kMaxFlashFrames frames; one with none or more shows nothing and ends.
inline constexpr std::uint32_t kMaxFlashFrames = 500;
extern Sprite* g_FlashSprite;
// Frees the flash now playing; nothing when none.
void FreeFlashSprite();

// One explosion per ball; a null sprite is an idle slot.
struct ExplosionSlot {
    Sprite* m_sprite;
    std::uint32_t m_start; // game time
    Vec3 m_position;
};
extern ExplosionSlot g_ExplosionSlots[kBallCount];
// Frees every explosion's sprite.
void ClearExplosions();

// The program's own flashes, ids 1..9 of ShowFlash.
inline constexpr std::int32_t kScratchFlash = 1;
inline constexpr std::int32_t kFoulFlash = 2;
inline constexpr std::int32_t kWonFlash = 3;
inline constexpr std::int32_t kNextPlayerFlash = 4;
inline constexpr std::int32_t kShootAgainFlash = 5;
inline constexpr std::int32_t kChoosePocketFlash = 6;
inline constexpr std::int32_t kTieFlash = 7;
inline constexpr std::int32_t kFouledOutFlash = 8;
inline constexpr std::int32_t kLastOwnFlash = 9;

// Starts flash id (1..9 the program's, others named by the rules); while
// another plays it is queued in state 0 (state 14) and dropped otherwise.
void ShowFlash(std::int32_t id);
// The rules message line (host command 6): the first of a shot only; text
// id kRulesTextBase or more (b < 0 adds the foul flash), or 1 for the
// scratch message with its flash.
void ShowGameMessage(std::int32_t id, std::int32_t b);
// Once per drawn frame: plays the flash, shows the hint line, plays the
// explosions.
void UpdateFlashMessage();
// Pushes every other ball away from ball a and starts a's explosion.
void Explosion(std::int32_t a);

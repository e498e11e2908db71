#pragma once
// The score panel (a name plate per player along the top edge, 172 pixels
// apart, with a strike-through for a player who is out and the score as
// counting digits or a picture) and the ball tray (small pictures of the
// balls that left the table, two columns of eight at the left edge).

#include "game/core/balls.h"

#include <cstdint>

class Sprite;

class Camera;

// The counting scores, per player: the number on show, the game time of
// its last step and its hundreds, tens and units.
extern std::int32_t g_ShownScore[4];
extern std::uint32_t g_ScoreStepTime[4];
extern std::uint8_t g_ScoreDigits[4][3];
// A new rack counts from 0 again.
void ResetCountingScores();

// The score panel's sounds: a step while more than 10 away, a step within
// 10, the step that reaches the score.
inline constexpr std::int32_t kSoundScoreStepFast = 3045;
inline constexpr std::int32_t kSoundScoreStepSlow = 3044;
inline constexpr std::int32_t kSoundScoreReached = 3046;

// Where the tray's picture n sits.
inline constexpr int kTrayPictures = 16;
inline constexpr std::int32_t TrayX(int n)
{
    return 10 + 30 * (n / 8);
}
inline constexpr std::int32_t TrayY(int n)
{
    return 83 + 30 * (n % 8);
}

// Player i's name plate, built again from the name when it was let go of
// (null for a missing text).
Sprite* NamePlate(std::int32_t i);

// Whether a name (with room for a score) fits a plate of width pixels in
// font 1; a name beginning with a rules code ("']", "'c", "'e") never does.
bool TextFitsWidth(const char* text, std::int32_t width);

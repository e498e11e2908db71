#pragma once
// How a computer player plays its turn: it places the cue ball, thinks one
// ball per second loop iteration (so the frame rate holds), scores every shot
// at every legal ball into every pocket by the cosine of its cut, keeps the
// best, waits its delays and strikes with an aim error that grows with its
// lack of skill and the length of the shot. Without a good enough shot it
// hits a legal ball plainly, or off a cushion, or aims straight at one.

#include "game/core/tablelimits.h"
#include "game/core/vecmath.h"

#include <cstdint>

struct BotConfig;

// One shot the search found.
struct BotCandidate {
    std::int32_t m_used;
    Vec3 m_aimPoint; // the ghost ball: where the cue is aimed
    Vec3 m_cuePlace; // where the cue ball stands, or goes when in hand anywhere
    std::int32_t m_ball;
    std::int32_t m_pocket; // 1-based
    float m_score; // 0..1
    float m_travel; // squared distances of the shot: the basis of its power
    std::uint8_t m_combination;
};
inline constexpr int kBotCandidates = 32;
extern BotCandidate g_BotCandidates[kBotCandidates];

// Per pocket the point a computer player sends the object ball to.
extern Vec3 g_PocketAims[kMaxPockets];
// Mirrors the preference "ThinkingBots": the ball being thought about is
// shown as the target.
extern std::uint8_t g_BotThinkingShown;

// Once per loop iteration of a match, for the current player.
void UpdateBots(std::int32_t player);
// One step of placing, thinking and striking.
void ThinkShot(BotConfig& config);
// One slice of the search: the shots at one ball (shown as the target when
// thinking is shown), its combinations when the direct ones fall short.
void ThinkBall(const BotConfig& config, std::int32_t ball);
// Plays the stroke at the cue's aim point.
void Shoot(float power, float aimError, float travel, float score);

// The quality of sending ball o to target (in: the point, out: where the
// striker must be at contact) by hitting it with ball s standing at cuePlace
// (out: where the cue ball is to be put when in hand anywhere); 0 for none.
float ScoreShot(std::int32_t s, std::int32_t o, Vec3& target, Vec3& cuePlace);
// Add the best direct shot, or combination, at ball o as a candidate when
// it scores above the aim error; its score (0 for none).
float ScoreDirect(std::int32_t o, float aimError);
float ScoreCombos(std::int32_t o, float aimError);

// At match set-up: the aim points of the pockets.
void ComputePocketAims();

// The fallback aims at ball b; false when they find none.
bool FallbackHit(std::int32_t b);
bool BankShot(std::int32_t b);
// The side of the cue ball's rebound line off point p of a cushion with
// normal n on which target lies.
bool BankSide(Vec3 p, Vec3 n, Vec3 target);

// For the popups: whether the question just put goes to a computer player
// (always during the attract demo). Reads and clears the asked player.
bool IsBotTurn();

// Clocks by kind: 0 game time, 1 pending frames, 2 frames accounted,
// 3 timeGetTime, any other frames accounted - pending frames.
std::uint32_t GetClock(std::int32_t kind);

// The thinking state back to a fresh turn (no search; a pending strike is
// kept in the configurations). The bots of a match are freed through it, so
// the next match never strikes a shot chosen in this one.
void ResetBotThinking();

#pragma once
// The eight-ball rules plug-in: racking, ball looks, turns, shot start and
// the answers to the program's queries. Everything it does to the program
// goes through the match record's host services; its own state is the
// record's address, the legal-target answer and the balls to respot.

#include "game/core/poolmatch.h"

#include <cstdint>

namespace stripesolid {

inline constexpr int kLegalTargetSize = 16;

// The program's record, stored by ConfigureLogic.
extern PoolMatch* g_HostMatch;
// The answer of query 'B': ball numbers, then a 0.
extern std::int32_t g_LegalTargets[kLegalTargetSize];
// Balls that left the table during the shot (bit n: ball n).
extern std::uint32_t g_PendingRespots;

// Rule slots of this Part's side.
void RackBalls();
std::int32_t AdvanceToNextPlayer();
void OnShotStart();
std::intptr_t QueryRules(std::int32_t code, std::intptr_t a, std::intptr_t b);
void SetupBallLooks();

// Small helpers over the record's services, shared with the shot rules.
// The ball of that number, null outside 0..15.
BallState* Ball(int n);
std::intptr_t Command(std::int32_t code, std::intptr_t a = 0, std::intptr_t b = 0);
// A rules message (host command 6 with b = -1) and a sound (command 7).
void Message(std::int32_t textId);
void Sound(std::int32_t soundId);
bool TestFlags(std::uint32_t bits);
void SetFlags(std::uint32_t bits);
void ClearFlags(std::uint32_t bits);
// The shooter's group; 0 for an open table.
std::int32_t ShooterGroup();
// Player 1 for shooter 0, else player 0.
std::int32_t OtherPlayer();
// Balls 1..15 but the eight-ball on the table whose kind is group.
int CountOnTable(std::int32_t group);
// Groups belong to players 0 and 1 only.
void SetGroup(std::int32_t player, std::int32_t group);
// 1 << n for a ball number 0..15, else 0.
std::uint32_t BallBit(std::int32_t n);

} // namespace stripesolid

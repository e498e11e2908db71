#pragma once
// The match state machine: racks again, shows the end-of-rack questions,
// plays queued flashes and turns the mouse and the Tab key into a called
// pocket; FinishTurn closes a judged shot.
// Last, every frame, the computer players take their step.

#include "game/core/poolmatch.h"

#include <cstdint>

// States of the record's state field besides 0 (play).
inline constexpr std::int32_t kStateRackWon = 1;
inline constexpr std::int32_t kStateRackOver = 2;
inline constexpr std::int32_t kStateNewRack = 13;
inline constexpr std::int32_t kStateQueuedFlash = 14;

// Once per loop iteration of a match, before the physics.
void UpdateMatch(PoolMatch& match);

// Closes a shot the rules judged: keeps or passes the turn (with its flash
// when showFlash), respots, puts back a cue ball that left the table and
// clears the shot's flags. In state 13 it only clears the flags.
void FinishTurn(PoolMatch& match, bool showFlash);

// Whether the pocket choice is the local human's: outside network play or
// on the local player's turn, and the current player is no computer player.
bool IsLocalHumanOnTurn(const PoolMatch& match);

// Test seam: the calls that reached UpdateMatch since the last reset.
int UpdateMatchCallsForTest();
void ResetUpdateMatchCallsForTest();

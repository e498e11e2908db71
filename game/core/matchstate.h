#pragma once
// The match state machine. Stand-in until the state machine lands:
// UpdateMatch does nothing.

#include "game/core/poolmatch.h"

// Once per loop iteration of a match, before the physics.
void UpdateMatch(PoolMatch& match);

// Test seam: the calls that reached UpdateMatch since the last reset.
int UpdateMatchCallsForTest();
void ResetUpdateMatchCallsForTest();

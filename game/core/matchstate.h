#pragma once
// The match state machine. Stand-in until the match record and its state
// machine land: the record is empty and UpdateMatch does nothing.

// The match record of the current match.
struct PoolMatch { };

extern PoolMatch g_Match;

// Once per loop iteration of a match, before the physics.
void UpdateMatch(PoolMatch& match);

// Test seam: the calls that reached UpdateMatch since the last reset.
int UpdateMatchCallsForTest();
void ResetUpdateMatchCallsForTest();

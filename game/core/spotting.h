#pragma once
// Putting balls back on the table: spotting a ball, and where the cue ball
// in hand may go.

#include "game/core/vecmath.h"

#include <cstdint>

// Puts ball n back on the table at the first free place stepped along x
// from P, dropping from 30 units above; answers the place (z as given).
Vec3 SpotBall(std::int32_t n, Vec3 p);
// Moves p to where the cue ball in hand may go; 1 when it may go there, 0
// when not (p is then the cue ball's own position) or no ball is in hand.
std::int32_t ConstrainCueBallPlacement(Vec3& p);

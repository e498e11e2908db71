#pragma once
// The eight-ball shot rules: what the physics reports while the balls roll
// is kept in the shot's flags and the pocketed mask, and the shot is judged
// once every ball has stopped.

#include "game/core/poolmatch.h"

#include <cstdint>

namespace stripesolid {

std::int32_t OnBallContact(BallState* a, BallState* b);
void OnBallPocketed(BallState* ball);
void OnCushionHit(BallState* ball);
void OnShotEnd();

} // namespace stripesolid

#pragma once
// Geometric questions the aiming, placing and computer players ask about
// the table: pockets near a point, the first ball on a shot line, cushions in
// the way, the ball under the mouse, and whether a screen rectangle meets
// spans that other owners put in the present lists.

#include "game/core/vecmath.h"

#include <cstdint>

struct BallState;

// 1-based index of the first pocket whose circle of 1.25 times its mouth
// radius holds table point (x, y), edge included; 0 for none.
std::int32_t PocketNear(float x, float y);

// The first ball (1..15, on the table, not ignored) that a ball rolling from
// `from` toward `to` would meet, and in end where the rolling ball's centre
// is then; the path stops in front of the first cushion. With a limit other
// than 0, a path longer than it is cut to it and no ball is reported. Only
// x and y of end are worked out; its z is that of `to`.
BallState* FirstBallOnPath(int ignored, Vec3 from, Vec3 to, float limit, Vec3& end);

// Whether a ball rolling from `from` toward `to` would touch a cushion first;
// end is where it would stop in front of it, else `to` (z that of `to`).
bool CushionBetween(Vec3 from, Vec3 to, Vec3& end);

// Index of the nearest ball on the table whose screen circle holds the
// mouse, or -1.
std::int32_t BallAtScreenPoint();

// Whether a present span of an owner other than null, ownerA and ownerB
// overlaps columns x0..x1 in rows y0 up to min(y1 + 1, 599), exclusive.
bool SpanRowsOverlap(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, const void* ownerA,
    const void* ownerB);

// Test seam: the cushion trace the path tests use (the physics'
// TraceToCushion); null restores it.
using CushionTraceRoutine = Vec3 (*)(Vec3 from, Vec3 to);
void SetCushionTraceForTest(CushionTraceRoutine trace);

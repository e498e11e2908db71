#pragma once
// Ball physics. Stand-in until the physics lands: StepPhysics counts the
// clock's pending frames down without moving a ball, and no ball ever moves.

#include <cstdint>

// Runs every pending logic frame of the logic clock, one at a time, until
// none is left.
void StepPhysics();
// Whether the shot is still under way.
bool AnyBallMoving();

// Test seams: the logic frames StepPhysics ran since the last reset, and
// the answer AnyBallMoving gives (false by default).
std::uint32_t PhysicsFramesRunForTest();
void ResetPhysicsFramesRunForTest();
void SetAnyBallMovingForTest(bool moving);

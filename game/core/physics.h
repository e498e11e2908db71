#pragma once
// Ball physics: a fixed-step simulation in logic frames. Gravity pulls every
// ball into the cloth each frame and one contact routine pushes it back from
// cloth, cushions and pocket rims, trading spin against velocity, so rolling,
// spin, jumps and falls come out of the same few rules.

#include "game/core/vecmath.h"

#include <cstdint>

struct BallState;

// Where the cushion sweep found a ball touching a cushion.
struct CushionContact {
    std::uint8_t m_hit;
    Vec3 m_offset; // from the touched point of the cushion to the centre
    float m_factor; // of the touched segment's first point
    std::int32_t m_segment;
};

// Runs every pending logic frame of the logic clock, one at a time, until
// none is left.
void StepPhysics();
// One frame of ball i.
void MoveBall(int i);
// One frame's contact test and response for balls a < b.
void CollideBalls(int a, int b);
// Whether the shot is still under way.
bool AnyBallMoving();
// Where a ball rolling from p toward q first touches a cushion, or q.
Vec3 TraceToCushion(Vec3 p, Vec3 q);

// The pieces MoveBall is made of, open for the aiming code and tests.
// Pushes the ball off a surface with unit normal n (surface to ball).
void Bounce(int ball, Vec3 n, float restitution, float grip, float spinToVelocity);
// The same for a ball record of one's own (a copy that looks ahead).
void Bounce(BallState& ball, Vec3 n, float restitution, float grip, float spinToVelocity);
// Sweeps the ball from p along v against the cushion outline.
CushionContact SweepToCushion(Vec3 p, Vec3 v);
// Smallest squared distance from (x, y) to the cushion outline.
float DistanceSqToCushion(float x, float y);

// Test seams: the logic frames StepPhysics ran since the last reset; an
// answer AnyBallMoving gives instead of looking at the balls, until cleared.
std::uint32_t PhysicsFramesRunForTest();
void ResetPhysicsFramesRunForTest();
void SetAnyBallMovingForTest(bool moving);
void ClearAnyBallMovingForTest();

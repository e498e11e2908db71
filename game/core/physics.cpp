#include "game/core/physics.h"

#include "game/core/logicclock.h"

namespace {

std::uint32_t s_framesRun = 0;
bool s_ballsMoving = false;

} // namespace

void StepPhysics()
{
    LogicClock& clock = g_LogicClock;
    while (clock.m_pendingFrames > 0) {
        // The frame being run is m_framesAccounted - m_pendingFrames; with
        // no balls yet there is nothing to move in it.
        clock.m_pendingFrames--;
        s_framesRun++;
    }
}

bool AnyBallMoving()
{
    return s_ballsMoving;
}

std::uint32_t PhysicsFramesRunForTest()
{
    return s_framesRun;
}

void ResetPhysicsFramesRunForTest()
{
    s_framesRun = 0;
}

void SetAnyBallMovingForTest(bool moving)
{
    s_ballsMoving = moving;
}

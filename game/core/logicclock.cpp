#include "game/core/logicclock.h"

#include "game/core/physics.h"
#include "game/core/prefs.h"
#include "platform/time.h"

#include <algorithm>

LogicClock g_LogicClock;

namespace {

constexpr std::uint32_t kFastForwardFactor = 4;

} // namespace

void ClearLogicClock()
{
    g_LogicClock = LogicClock{};
}

void ResetLogicClock()
{
    ClearLogicClock();
    LogicClock& clock = g_LogicClock;
    clock.m_lastTick = plat::timeGetTime();
    clock.MaxLogicFrames = ReadPrefInt("MaxLogicFrames", kDefaultMaxLogicFrames);
}

void UpdateLogicClock()
{
    LogicClock& clock = g_LogicClock;
    const std::uint32_t now = plat::timeGetTime();
    const std::uint32_t elapsed = now - clock.m_lastTick;
    // Never leave out more than actually passed, or the game time would jump
    // back by almost 2^32 ms.
    const std::uint32_t allowance = std::min(clock.m_pauseAllowance, elapsed);
    clock.m_gameTime += elapsed - allowance;
    clock.m_lastTick = now;
    clock.m_pauseAllowance = 0;

    const std::uint32_t frame = clock.m_gameTime >> kLogicFrameShift;
    clock.m_pendingFrames = frame - clock.m_framesAccounted;
    if (clock.m_fastForward) {
        // Game time is not scaled: fast-forward runs more frames per tick.
        if (AnyBallMoving()) {
            clock.m_pendingFrames *= kFastForwardFactor;
        } else {
            clock.m_fastForward = 0;
        }
    }
    clock.m_framesShown = clock.m_pendingFrames;
    clock.m_framesAccounted = frame;

    // After a stall, drop the backlog instead of running it, so the
    // simulation does not spiral; fast-forward never drops.
    if (!clock.m_fastForward
        && static_cast<std::int64_t>(clock.m_pendingFrames)
            > static_cast<std::int64_t>(clock.MaxLogicFrames)) {
        clock.m_pendingFrames = 0;
        clock.m_lastTick = plat::timeGetTime();
    }
}

void ResyncLogicClock()
{
    LogicClock& clock = g_LogicClock;
    clock.m_pendingFrames = 0;
    clock.m_framesAccounted = clock.m_gameTime >> kLogicFrameShift;
    clock.m_lastTick = plat::timeGetTime();
}

#pragma once
// The logic clock: turns wall-clock time into fixed 8 ms logic frames for
// the physics, and gives the match its game time in milliseconds.

#include <cstdint>

// One logic frame lasts 8 ms of game time (125 frames a second).
inline constexpr std::uint32_t kLogicFrameShift = 3;
inline constexpr int kDefaultMaxLogicFrames = 1000;

struct LogicClock {
    // Milliseconds of match time since the last reset.
    std::uint32_t m_gameTime = 0;
    // timeGetTime at the previous update.
    std::uint32_t m_lastTick = 0;
    // 1 while the balls are asked to run four times as fast.
    std::uint8_t m_fastForward = 0;
    // Logic frames still to run; the physics runs them down to 0.
    std::uint32_t m_pendingFrames = 0;
    // Frame number (game time / 8) reached at the last update; the frame
    // being run is m_framesAccounted - m_pendingFrames.
    std::uint32_t m_framesAccounted = 0;
    // Milliseconds to leave out of the game time at the next update (time
    // spent rendering a new view).
    std::uint32_t m_pauseAllowance = 0;
    // The pending count of the last update, for the frame-rate display.
    std::uint32_t m_framesShown = 0;
    // Largest backlog that is run rather than dropped.
    std::int32_t MaxLogicFrames = kDefaultMaxLogicFrames;
};

extern LogicClock g_LogicClock;

// Back to the clock the program starts with: no time, no tick, the default
// backlog limit.
void ClearLogicClock();
// Restarts at game time 0 from now and rereads the preference
// "MaxLogicFrames".
void ResetLogicClock();
// Once per loop iteration: advances the game time and computes the pending
// frames.
void UpdateLogicClock();
// Drops the backlog and takes now as the last tick, keeping the game time;
// for coming back from inactivity and for modal loops.
void ResyncLogicClock();

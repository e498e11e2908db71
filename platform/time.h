#pragma once
// Multimedia-timer style time services: a millisecond clock, periodic
// callbacks on a thread of their own, and Sleep. Tests can replace the clock.

#include <cstdint>
#include <functional>

namespace plat {

// Milliseconds since the layer started, monotonic, wrapping at 2^32 and
// never 0 (0 is the "not yet" value of many callers).
std::uint32_t timeGetTime();

// Asks for a timer resolution; kept for callers, nothing to do on Linux.
// Answers 0 (no error) for 1..1000 ms, else 97 (no such resolution).
std::uint32_t timeBeginPeriod(std::uint32_t ms);
std::uint32_t timeEndPeriod(std::uint32_t ms);

// A periodic callback every delayMs on the timer thread (not the main
// thread: callers lock what they share). Answers the timer id, 0 on failure.
using TimerCallback = void (*)(std::uint32_t id, std::uintptr_t user);
std::uint32_t timeSetEvent(
    std::uint32_t delayMs, std::uint32_t resolutionMs, TimerCallback cb, std::uintptr_t user);
// Stops a timer; when it returns, the callback is not running and never
// runs again (unless called from inside that callback). 0 on success, 97 for
// an unknown id.
std::uint32_t timeKillEvent(std::uint32_t id);
// Stops a timer without waiting for a callback in progress, for a caller
// that holds a lock the callback takes. The call in progress may still end
// afterwards; a later timeKillEvent of the same id waits for it and answers 0.
std::uint32_t timeKillEventNoWait(std::uint32_t id);

void Sleep(std::uint32_t ms);

// Test seam: while set, timeGetTime answers this function's value (the
// layer still never answers 0) and Sleep advances nothing by itself. With
// onWait as well, the layer's waits (Sleep, the message queue's wait) do not
// wait: they call onWait with the time they would have waited, so a clock
// that moves there by that much makes waits and deadlines exact.
using ClockSource = std::function<std::uint32_t()>;
using ClockWait = std::function<void(std::uint32_t ms)>;
void SetClockSourceForTest(ClockSource source, ClockWait onWait = {});

// Test seam: timers made while manual never tick on the timer thread; each
// RunTimersForTest calls every such timer's callback once on the caller's
// thread.
void SetTimersManualForTest(bool manual);
void RunTimersForTest();

// For the layer's own waits: true when a test clock took this wait (onWait
// was called), so the caller must not block.
bool WaitOnTestClock(std::uint32_t ms);

} // namespace plat

/*
 * Provides a millisecond clock, sleeping and repeating timers. One thread, started with the first
 * timer, waits for the earliest due time and runs callbacks with its mutex released, so a callback
 * may set or stop timers itself. Timers made in manual mode are skipped by that thread and run
 * only when a test asks, on the test's own thread. A test clock replaces the time read and the
 * sleeping, while the timer thread goes on following the steady clock.
 */
#include "platform/time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t kTimerNoError = 0;
constexpr std::uint32_t kTimerNoCanDo = 97;
constexpr std::uint32_t kMinPeriodMs = 1;
constexpr std::uint32_t kMaxPeriodMs = 1000;
constexpr std::uint32_t kMaxDelayMs = 1000000;

// The origin is fixed by the first call, so the clock counts from its first use and not from
// system start.
SteadyClock::time_point ClockOrigin()
{
    static const SteadyClock::time_point origin = SteadyClock::now();
    return origin;
}

std::mutex g_clockMutex;
ClockSource g_clockSource;
ClockWait g_clockWait;
// Read without the mutex on every call; the mutex only guards the function.
std::atomic<bool> g_hasClockSource{false};

// All multimedia timers share one thread, as the old system's did; callbacks
// run there one at a time.
class TimerThread {
public:
    std::uint32_t Add(std::uint32_t delayMs, TimerCallback cb, std::uintptr_t user)
    {
        std::lock_guard lock(m_mutex);
        // The new thread blocks on m_mutex until this call lets go, so it finds the timer already
        // listed.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        std::uint32_t id = NextId();
        auto period = std::chrono::milliseconds(delayMs);
        // The manual mode is stored with the timer, so switching it later affects only timers made
        // afterwards.
        m_timers.push_back(Timer{id, period, SteadyClock::now() + period, cb, user, m_manual});
        // The new timer may be due before the one the thread is waiting for.
        m_wake.notify_all();
        return id;
    }

    // Takes the timer off the list first, so no new call can start, and then, if asked, waits for
    // a call in progress. Without waiting, the id is remembered so that a later waiting stop can
    // still catch that last call.
    bool Remove(std::uint32_t id, bool wait)
    {
        std::unique_lock lock(m_mutex);
        auto detached = std::find(m_detached.begin(), m_detached.end(), id);
        if (detached != m_detached.end()) {
            if (!wait)
                return false;
            // Stopped earlier without waiting: now wait for that last call.
            m_detached.erase(detached);
            WaitNotRunning(lock, id);
            return true;
        }
        bool found = false;
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->id == id) {
                m_timers.erase(it);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        m_wake.notify_all();
        if (wait)
            WaitNotRunning(lock, id);
        else
            m_detached.push_back(id);
        return true;
    }

    void SetManual(bool manual)
    {
        std::lock_guard lock(m_mutex);
        m_manual = manual;
    }

    void RunManual()
    {
        std::unique_lock lock(m_mutex);
        // Works from copies, since a callback may change the list. Timers added meanwhile wait for
        // the next run, and each one is looked up again so that one stopped by an earlier callback
        // is not called.
        std::vector<Timer> due;
        for (const Timer& t : m_timers) {
            if (t.manual)
                due.push_back(t);
        }
        for (const Timer& t : due) {
            bool alive
                = std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& x) { return x.id == t.id; });
            if (!alive)
                continue;
            // Set while the mutex is still held, so a Remove on another thread sees the call it
            // has to wait for.
            m_manualRunning = t.id;
            m_manualThread = std::this_thread::get_id();
            lock.unlock();
            t.cb(t.id, t.user);
            lock.lock();
            m_manualRunning = 0;
            m_done.notify_all();
        }
    }

private:
    struct Timer {
        std::uint32_t id;
        SteadyClock::duration period;
        SteadyClock::time_point due;
        TimerCallback cb;
        std::uintptr_t user;
        // Ticks only when a test runs the manual timers.
        bool manual;
    };

    void WaitNotRunning(std::unique_lock<std::mutex>& lock, std::uint32_t id)
    {
        // A callback that stops its own timer must not wait for itself.
        std::thread::id self = std::this_thread::get_id();
        m_done.wait(lock, [&] {
            return (m_running != id || self == m_thread.get_id())
                && (m_manualRunning != id || self == m_manualThread);
        });
    }

    std::uint32_t NextId()
    {
        for (;;) {
            // The counter may wrap. 0 is skipped because it means failure to callers, and ids in
            // m_detached stay reserved so that a late stop cannot hit a newer timer.
            std::uint32_t id = m_nextId++;
            if (id == 0)
                continue;
            bool used = false;
            for (const Timer& t : m_timers)
                used = used || t.id == id;
            used = used || std::find(m_detached.begin(), m_detached.end(), id) != m_detached.end();
            if (!used)
                return id;
        }
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Timer* next = nullptr;
            for (Timer& t : m_timers) {
                if (!t.manual && (next == nullptr || t.due < next->due))
                    next = &t;
            }
            if (next == nullptr) {
                // With no timer of its own to run, the thread sleeps until Add or Remove wakes it.
                m_wake.wait(lock);
                continue;
            }
            auto now = SteadyClock::now();
            if (next->due > now) {
                // A copy: the list may change while we wait.
                SteadyClock::time_point due = next->due;
                // After any wake the search starts over, as the list may have changed and the old
                // pointer may no longer hold.
                m_wake.wait_until(lock, due);
                continue;
            }
            // A late tick is not made up in a burst: the next one is a whole
            // period away, like a timer that slipped.
            next->due += next->period;
            // With a period of 10 and a tick due at 100, running at 103 sets the next to 110;
            // running at 125 finds 110 already past and sets 135.
            if (next->due <= now)
                next->due = now + next->period;
            // A copy again, because the callback runs unlocked and the list may move or lose the
            // entry.
            Timer fire = *next;
            m_running = fire.id;
            lock.unlock();
            fire.cb(fire.id, fire.user);
            lock.lock();
            m_running = 0;
            // Wakes any Remove waiting for this call to end.
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<Timer> m_timers;
    std::uint32_t m_nextId = 1;
    std::uint32_t m_running = 0;
    std::uint32_t m_manualRunning = 0;
    std::thread::id m_manualThread;
    // Timers stopped without waiting, whose last call may still run.
    std::vector<std::uint32_t> m_detached;
    bool m_manual = false;
    std::thread m_thread;
};

TimerThread& Timers()
{
    // Never destroyed: timers may be stopped from other objects' destructors
    // at exit, and the thread ends with the process.
    static TimerThread* timers = new TimerThread;
    return *timers;
}

} // namespace

std::uint32_t timeGetTime()
{
    std::uint32_t value;
    if (g_hasClockSource.load(std::memory_order_acquire)) {
        // The source is copied and called outside the mutex, so it may use the clock functions
        // itself.
        ClockSource source;
        {
            std::lock_guard lock(g_clockMutex);
            source = g_clockSource;
        }
        value = source ? source() : 0;
    } else {
        auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - ClockOrigin());
        // Keeps the low 32 bits, so the count starts over after about 49.7 days; compare times by
        // unsigned difference.
        value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed.count()));
    }
    // 0 is never answered; it is reported as 1.
    return value == 0 ? 1 : value;
}

std::uint32_t timeBeginPeriod(std::uint32_t ms)
{
    // Only the range 1 to 1000 is checked; no timer setting changes.
    return ms >= kMinPeriodMs && ms <= kMaxPeriodMs ? kTimerNoError : kTimerNoCanDo;
}

std::uint32_t timeEndPeriod(std::uint32_t ms)
{
    return ms >= kMinPeriodMs && ms <= kMaxPeriodMs ? kTimerNoError : kTimerNoCanDo;
}

std::uint32_t timeSetEvent(
    std::uint32_t delayMs, std::uint32_t resolutionMs, TimerCallback cb, std::uintptr_t user)
{
    // The resolution is a hint the host scheduler cannot honour anyway.
    (void)resolutionMs;
    if (cb == nullptr || delayMs == 0 || delayMs > kMaxDelayMs)
        return 0;
    return Timers().Add(delayMs, cb, user);
}

std::uint32_t timeKillEvent(std::uint32_t id)
{
    if (id == 0)
        return kTimerNoCanDo;
    // Waits for a running callback, so the caller must not hold a lock that callback needs. From
    // within the callback itself it returns at once.
    return Timers().Remove(id, true) ? kTimerNoError : kTimerNoCanDo;
}

std::uint32_t timeKillEventNoWait(std::uint32_t id)
{
    if (id == 0)
        return kTimerNoCanDo;
    // The callback may still be running on return, so what it uses must stay alive. A later
    // timeKillEvent with the same id waits for it and succeeds.
    return Timers().Remove(id, false) ? kTimerNoError : kTimerNoCanDo;
}

void SetTimersManualForTest(bool manual)
{
    Timers().SetManual(manual);
}

void RunTimersForTest()
{
    Timers().RunManual();
}

void Sleep(std::uint32_t ms)
{
    if (g_hasClockSource.load(std::memory_order_acquire)) {
        // Under a test clock time moves only when the test moves it.
        if (!WaitOnTestClock(ms))
            std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetClockSourceForTest(ClockSource source, ClockWait onWait)
{
    // Fixes the real clock's origin before the test clock takes over.
    ClockOrigin();
    std::lock_guard lock(g_clockMutex);
    g_clockSource = std::move(source);
    // An empty source brings back the real clock and drops the wait function with it.
    g_clockWait = g_clockSource ? std::move(onWait) : ClockWait{};
    // Stored last, so a reader that sees the flag set finds the functions in place.
    g_hasClockSource.store(static_cast<bool>(g_clockSource), std::memory_order_release);
}

bool WaitOnTestClock(std::uint32_t ms)
{
    if (!g_hasClockSource.load(std::memory_order_acquire))
        return false;
    ClockWait wait;
    {
        std::lock_guard lock(g_clockMutex);
        wait = g_clockWait;
    }
    if (!wait)
        return false;
    // Called without the mutex, so the wait function may move the clock or install another.
    wait(ms);
    return true;
}

} // namespace plat

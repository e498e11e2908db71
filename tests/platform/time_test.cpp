/*
 * Tests the millisecond clock, sleeping, and the periodic timers with their ways of being stopped.
 * Timer tests pass the address of a probe as the user value; the callback records what it saw
 * under the probe's mutex and signals a condition variable on which the test thread waits. Most
 * waits are for an event with a long limit, and short fixed sleeps serve to show that nothing more
 * happens. Each probe is a local of its test, so its timer has to be killed before the test
 * returns.
 */
#include "platform/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Generous: only a broken timer ever waits this long.
constexpr auto kPatience = 5s;

// An injected clock stays in force until it is cleared, so TearDown goes back to the real one
// before the next test reads the time.
class TimeTest : public ::testing::Test {
protected:
    void TearDown() override { plat::SetClockSourceForTest(nullptr); }
};

// What one timer's callbacks saw, shared with the test thread.
struct TimerProbe {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    std::uint32_t lastId = 0;
    std::uintptr_t lastUser = 0;
    std::thread::id thread;
    // Kill-from-inside and slow-callback cases.
    bool killInside = false;
    // Starts as neither 0 nor 97, so a 0 found here can only come from the kill made inside the
    // callback.
    std::uint32_t killResult = 12345;
    bool slow = false;
    bool inside = false;
    bool finished = false;

    // Waits for a total since the probe was made, not for n further calls, and returns false when
    // the patience runs out.
    bool WaitFor(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return calls >= n; });
    }
    int Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Records its entry and its exit in two separate locked blocks and holds no lock in between. The
// kill and the slow sleep therefore run with the mutex free, and the test thread can look at the
// probe while the callback is still inside.
void ProbeCallback(std::uint32_t id, std::uintptr_t user)
{
    auto* probe = reinterpret_cast<TimerProbe*>(user);
    bool killInside;
    bool slow;
    {
        std::lock_guard lock(probe->mutex);
        ++probe->calls;
        probe->lastId = id;
        probe->lastUser = user;
        probe->thread = std::this_thread::get_id();
        probe->inside = true;
        probe->finished = false;
        killInside = probe->killInside;
        slow = probe->slow;
    }
    probe->changed.notify_all();
    std::uint32_t result = 0;
    if (killInside)
        result = plat::timeKillEvent(id);
    if (slow)
        std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(probe->mutex);
        // Stored in the same locked block that sets finished, so a test that waits for finished
        // also sees the result.
        if (killInside)
            probe->killResult = result;
        probe->inside = false;
        probe->finished = true;
    }
    probe->changed.notify_all();
}

TEST_F(TimeTest, RealClock_IsMonotonicAndFollowsSleep)
{
    EXPECT_NE(plat::timeGetTime(), 0u);
    // Past the first millisecond, whose 0 reads as 1.
    plat::Sleep(2);
    std::uint32_t first = plat::timeGetTime();
    std::uint32_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t now = plat::timeGetTime();
        // Unsigned difference, as callers compare: a step back would be huge.
        EXPECT_LT(now - previous, 1000u);
        previous = now;
    }
    plat::Sleep(20);
    EXPECT_GE(plat::timeGetTime() - first, 20u);
}

TEST_F(TimeTest, InjectedClock_AnswersItsValueButNeverZero)
{
    std::atomic<std::uint32_t> fake{0};
    plat::SetClockSourceForTest([&] { return fake.load(); });
    // A source value of 0 is reported as 1, while the largest value passes through unchanged.
    EXPECT_EQ(plat::timeGetTime(), 1u);
    fake = 0xFFFFFFFFu;
    EXPECT_EQ(plat::timeGetTime(), 0xFFFFFFFFu);
    fake = 5;
    EXPECT_EQ(plat::timeGetTime(), 5u);

    // Sleep neither blocks nor moves the injected clock.
    auto before = std::chrono::steady_clock::now();
    plat::Sleep(3000);
    // A real sleep would take at least the full 3000 ms and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3000ms);
    EXPECT_EQ(plat::timeGetTime(), 5u);
}

TEST_F(TimeTest, Period_AcceptsOneToThousandMilliseconds)
{
    // 0 means accepted and 97 refused, and the limits 1 and 1000 are themselves accepted.
    EXPECT_EQ(plat::timeBeginPeriod(0), 97u);
    EXPECT_EQ(plat::timeBeginPeriod(1), 0u);
    EXPECT_EQ(plat::timeBeginPeriod(50), 0u);
    EXPECT_EQ(plat::timeBeginPeriod(1000), 0u);
    EXPECT_EQ(plat::timeBeginPeriod(1001), 97u);
    EXPECT_EQ(plat::timeEndPeriod(50), 0u);
    EXPECT_EQ(plat::timeEndPeriod(0), 97u);
}

TEST_F(TimeTest, SetEvent_RefusesNoCallbackOrNoDelay)
{
    TimerProbe probe;
    EXPECT_EQ(plat::timeSetEvent(10, 1, nullptr, 0), 0u);
    EXPECT_EQ(plat::timeSetEvent(0, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&probe)), 0u);
    // 0 is what a failed timeSetEvent returns, so it is never a timer that can be killed.
    EXPECT_EQ(plat::timeKillEvent(0), 97u);
}

TEST_F(TimeTest, PeriodicTimer_FiresOnItsOwnThreadUntilKilled)
{
    TimerProbe probe;
    auto user = reinterpret_cast<std::uintptr_t>(&probe);
    std::uint32_t id = plat::timeSetEvent(5, 1, ProbeCallback, user);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(probe.WaitFor(3));
    EXPECT_EQ(plat::timeKillEvent(id), 0u);
    // Read after the kill has returned. No callback is running any more, so this count is final.
    int calls = probe.Calls();
    {
        std::lock_guard lock(probe.mutex);
        EXPECT_EQ(probe.lastId, id);
        EXPECT_EQ(probe.lastUser, user);
        EXPECT_NE(probe.thread, std::this_thread::get_id());
        EXPECT_FALSE(probe.inside);
    }
    // Six periods of 5 ms, long enough for a timer that is still alive to show itself.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(probe.Calls(), calls);
    EXPECT_EQ(plat::timeKillEvent(id), 97u);
}

TEST_F(TimeTest, TwoTimers_KillingOneLeavesTheOther)
{
    TimerProbe a;
    TimerProbe b;
    std::uint32_t idA = plat::timeSetEvent(5, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&a));
    std::uint32_t idB = plat::timeSetEvent(7, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&b));
    ASSERT_NE(idA, 0u);
    ASSERT_NE(idB, 0u);
    EXPECT_NE(idA, idB);
    ASSERT_TRUE(a.WaitFor(1));
    EXPECT_EQ(plat::timeKillEvent(idA), 0u);
    int aCalls = a.Calls();
    int bCalls = b.Calls();
    // The count was taken after the first timer was killed, so two more calls prove that the
    // second one still ticks.
    EXPECT_TRUE(b.WaitFor(bCalls + 2));
    EXPECT_EQ(a.Calls(), aCalls);
    EXPECT_EQ(plat::timeKillEvent(idB), 0u);
}

TEST_F(TimeTest, KillFromAnotherThread_WaitsForTheRunningCallback)
{
    TimerProbe probe;
    probe.slow = true;
    std::uint32_t id = plat::timeSetEvent(5, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&probe));
    ASSERT_NE(id, 0u);
    {
        std::unique_lock lock(probe.mutex);
        // Waits until the callback is known to be inside. It then sleeps for 50 ms, so the kill
        // below normally arrives while it runs.
        ASSERT_TRUE(probe.changed.wait_for(lock, kPatience, [&] { return probe.inside; }));
    }
    EXPECT_EQ(plat::timeKillEvent(id), 0u);
    std::lock_guard lock(probe.mutex);
    // Holds only because the kill waited: finished is set after the sleep, in the callback's last
    // locked block.
    EXPECT_TRUE(probe.finished);
    EXPECT_FALSE(probe.inside);
}

TEST_F(TimeTest, KillFromInsideItsCallback_StopsWithoutDeadlock)
{
    TimerProbe probe;
    probe.killInside = true;
    std::uint32_t id = plat::timeSetEvent(5, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&probe));
    ASSERT_NE(id, 0u);
    {
        std::unique_lock lock(probe.mutex);
        ASSERT_TRUE(probe.changed.wait_for(lock, kPatience, [&] { return probe.finished; }));
        EXPECT_EQ(probe.killResult, 0u);
    }
    std::this_thread::sleep_for(30ms);
    // The timer is periodic, so a single call after six more periods means that the kill from
    // inside took effect.
    EXPECT_EQ(probe.Calls(), 1);
    EXPECT_EQ(plat::timeKillEvent(id), 97u);
}

} // namespace

namespace {

// A callback that holds up until the test opens its gate, like a stream
// refill waiting for the sound lock the stopping thread holds.
struct GateProbe {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;
    bool finished = false;
};

// The wait gives up the mutex while the gate is shut, so the test can lock the probe and open it.
// The early return lets a later tick pass through at once after the first has finished.
void GateCallback(std::uint32_t, std::uintptr_t user)
{
    auto* probe = reinterpret_cast<GateProbe*>(user);
    std::unique_lock lock(probe->mutex);
    if (probe->finished)
        return;
    probe->inside = true;
    probe->changed.notify_all();
    probe->changed.wait(lock, [&] { return probe->open; });
    probe->finished = true;
    probe->changed.notify_all();
}

} // namespace

TEST_F(TimeTest, KillNoWait_ReturnsWhileTheCallbackRunsAndALaterKillWaits)
{
    GateProbe probe;
    std::uint32_t id = plat::timeSetEvent(5, 1, GateCallback, reinterpret_cast<std::uintptr_t>(&probe));
    ASSERT_NE(id, 0u);
    {
        std::unique_lock lock(probe.mutex);
        ASSERT_TRUE(probe.changed.wait_for(lock, kPatience, [&] { return probe.inside; }));
    }
    // The callback is held inside: a waiting stop would hang here.
    EXPECT_EQ(plat::timeKillEventNoWait(id), 0u);
    // The first call has already stopped the timer, so a second one without waiting is refused,
    // although the callback is still inside.
    EXPECT_EQ(plat::timeKillEventNoWait(id), 97u);
    // Opens the gate only after 20 ms, giving the kill below time to start waiting on the held
    // callback. It needs its own thread because the test thread is blocked in that kill.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(probe.mutex);
        probe.open = true;
        probe.changed.notify_all();
    });
    // Still accepted after the stop without waiting, and returns once the callback is through.
    // After that the id is gone and the last kill gets 97.
    EXPECT_EQ(plat::timeKillEvent(id), 0u);
    {
        std::lock_guard lock(probe.mutex);
        EXPECT_TRUE(probe.finished);
    }
    opener.join();
    EXPECT_EQ(plat::timeKillEvent(id), 97u);
}

TEST_F(TimeTest, ManualTimers_TickOnlyWhenRunOnTheCallersThread)
{
    plat::SetTimersManualForTest(true);
    TimerProbe probe;
    std::uint32_t id = plat::timeSetEvent(1, 1, ProbeCallback, reinterpret_cast<std::uintptr_t>(&probe));
    // The timer stays manual although the mode is switched off right after its creation, so the
    // mode counts when a timer is made.
    plat::SetTimersManualForTest(false);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.Calls(), 0);
    plat::RunTimersForTest();
    plat::RunTimersForTest();
    // Each run ticks the timer once, and the 20 ms that passed before add nothing.
    EXPECT_EQ(probe.Calls(), 2);
    // Read without the mutex, as the callbacks ran on this very thread.
    EXPECT_EQ(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(plat::timeKillEvent(id), 0u);
    plat::RunTimersForTest();
    EXPECT_EQ(probe.Calls(), 2);
}

#pragma once
// One copy of the program at a time: a lock file stands for the old named
// mutex and a Unix socket named after the main window's class lets a second
// copy find the first and ask it to come to the front.

#include <cstdint>

namespace plat::instance {

// Takes the named lock, waiting at most timeoutMs; false on time-out. The
// lock file stays open for the life of the process. When the lock file cannot
// be made (a per-user folder we cannot write), it warns once and answers
// true: the program runs without the check.
bool AcquireLock(const char* name, std::uint32_t timeoutMs);
void ReleaseLock(const char* name);

// Looks for a running copy whose main window has this class name and asks it
// to raise itself; true when one answered.
bool RaiseRunningCopy(const char* className);

// Makes this process answer RaiseRunningCopy for className. Called when the
// main window is created; a later call replaces the earlier name.
bool Listen(const char* className);
void StopListening();

// Polled by the message pump on the main thread: true once for each raise
// request that arrived since the last poll. Costs no system call: a thread of
// the listener's own serves the socket when a peer knocks, and wakes a
// blocked message wait when a request came.
bool PollRaiseRequest();

// Test seam: the accept and receive calls the listener has made so far.
std::uint64_t SocketCallsForTest();

} // namespace plat::instance

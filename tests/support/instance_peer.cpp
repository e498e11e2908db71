// A second copy of the program for the single-instance tests:
//   instance_peer <className> [lockName]
// takes the lock when named, listens for className, prints "ready", and
// exits 7 when asked to raise itself, 3 when nobody asked within 10 s.

#include "platform/instance.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kExitRaised = 7;
constexpr int kExitTimedOut = 3;
constexpr int kExitUsage = 2;
constexpr int kExitNoLock = 4;
constexpr int kExitNoListen = 5;
constexpr auto kLifetime = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return kExitUsage;
    if (argc >= 3 && !plat::instance::AcquireLock(argv[2], 0))
        return kExitNoLock;
    if (!plat::instance::Listen(argv[1]))
        return kExitNoListen;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    auto end = std::chrono::steady_clock::now() + kLifetime;
    while (std::chrono::steady_clock::now() < end) {
        if (plat::instance::PollRaiseRequest()) {
            plat::instance::StopListening();
            return kExitRaised;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    plat::instance::StopListening();
    return kExitTimedOut;
}

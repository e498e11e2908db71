#include "platform/shell.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace plat {

namespace {

constexpr const char* kOpener = "xdg-open";
constexpr const char* kNullDevice = "/dev/null";
// How long the opener has to report that it found nothing, and how often
// we look.
constexpr auto kVerdictWait = std::chrono::milliseconds(1500);
constexpr auto kVerdictPoll = std::chrono::milliseconds(10);

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

bool OpenWithDesktop(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath.find('\0') != std::string::npos || !HasDisplay())
        return false;
    // A name that starts with '-' would be read as an option of the opener.
    const std::string argument = hostPath[0] == '-' ? "./" + hostPath : hostPath;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, kNullDevice, O_RDONLY, 0) == 0
        && posix_spawn_file_actions_addopen(&actions, 1, kNullDevice, O_WRONLY, 0) == 0
        && posix_spawn_file_actions_addopen(&actions, 2, kNullDevice, O_WRONLY, 0) == 0;
    pid_t pid = -1;
    int rc = -1;
    if (ready) {
        char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(argument.c_str()), nullptr};
        rc = posix_spawnp(&pid, kOpener, &actions, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // An opener that finds no program for the document says so by ending
    // at once with a failure; one that keeps running has started it (and
    // may run as long as that program does).
    const auto deadline = std::chrono::steady_clock::now() + kVerdictWait;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kVerdictPoll);
    }
    // Reap it aside so the game waits no longer and no zombie is left.
    try {
        std::thread([pid]() {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the opener still runs, only unreaped.
    }
    return true;
}

} // namespace plat

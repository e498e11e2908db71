#include "platform/shell.h"

#include <cerrno>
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
    // The opener may run as long as the program it starts; reap it aside so
    // the game never waits and no zombie is left.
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

/*
 * Runs one child process at a time per object, with its stdout on a pipe. SpawnProcess sets m_pid
 * and m_out, ReadLine collects bytes in m_pending and cuts lines from them, and WaitExit or Kill
 * reaps the child and puts m_pid back to -1, which is what permits the next spawn. Output and exit
 * are tracked apart: lines can still be read after the child is reaped, until the next spawn or
 * the destructor drops them.
 */
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxLine = 4096;
constexpr int kSignalExitBase = 128;

// Stops at 0 because poll takes a negative timeout as no limit; past the deadline it then looks
// once and returns.
int RemainingMs(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ChildProcess::~ChildProcess()
{
    Kill();
    CloseOutput();
}

void ChildProcess::CloseOutput()
{
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    m_pending.clear();
}

bool ChildProcess::SpawnProcess(const std::string& program, const std::vector<std::string>& args)
{
    // A child not yet reaped blocks the next spawn, or its pid would be lost and it could not be
    // waited for.
    if (m_pid > 0)
        return false;
    CloseOutput();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only stdout reaches the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end open, read could not report the end of the child's
    // output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    m_pid = pid;
    m_out = fds[0];
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t end = m_pending.find('\n');
        // A run of 4096 bytes or more without a line end is handed out as it is; what follows
        // arrives as the next line.
        if (end != std::string::npos || m_pending.size() >= kMaxLine) {
            std::size_t take = end != std::string::npos ? end : m_pending.size();
            std::string line = m_pending.substr(0, take);
            m_pending.erase(0, end != std::string::npos ? end + 1 : take);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (m_out < 0)
            return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        int ready = poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a timeout the partial line stays in m_pending, and the next call goes on from there.
        if (ready <= 0)
            return std::nullopt;
        char buf[512];
        ssize_t n = read(m_out, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // End of output: a last line without its line end still counts.
            close(m_out);
            m_out = -1;
            if (m_pending.empty())
                return std::nullopt;
            std::string line = std::move(m_pending);
            m_pending.clear();
            return line;
        }
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<int> ChildProcess::WaitExit(std::uint32_t timeoutMs)
{
    if (m_pid <= 0)
        return std::nullopt;
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            m_pid = -1;
            return std::nullopt;
        }
        if (r == m_pid) {
            m_pid = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            // A child killed by SIGKILL (9) gives 137.
            if (WIFSIGNALED(status))
                return kSignalExitBase + WTERMSIG(status);
            return std::nullopt;
        }
        if (SteadyClock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::Terminate()
{
    // Sends the signal without reaping: m_pid stays set until WaitExit or Kill collects the child.
    return m_pid > 0 && kill(m_pid, SIGTERM) == 0;
}

void ChildProcess::Kill()
{
    if (m_pid <= 0)
        return;
    // SIGKILL can't be caught or ignored, so the wait below may block without a timeout.
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}

} // namespace plat

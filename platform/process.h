#pragma once
// Child processes for the program's own helpers and the tests: start a
// program directly (no shell), read lines from its output, wait for its end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a host path) with args (argv[1..]) and this process's
    // environment; its stdout is a pipe read by ReadLine. False on failure.
    bool SpawnProcess(const std::string& program, const std::vector<std::string>& args);
    // The next line of the child's stdout without its line end; nullopt at
    // end of output or when none came within timeoutMs.
    std::optional<std::string> ReadLine(std::uint32_t timeoutMs);
    // The exit code (128 + signal for a child killed by a signal); nullopt
    // when it is still running after timeoutMs.
    std::optional<int> WaitExit(std::uint32_t timeoutMs);
    // Asks the child to end (SIGTERM), as closing its session would.
    bool Terminate();
    // Ends the child at once (SIGKILL) and reaps it.
    void Kill();
    bool Running() const { return m_pid > 0; }

private:
    void CloseOutput();

    int m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

} // namespace plat

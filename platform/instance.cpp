#include "platform/instance.h"

#include "platform/host.h"
#include "platform/hostfs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat::instance {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Names become file names in the per-user folder.
constexpr std::size_t kMaxNameLength = 64;
constexpr int kLockPollMs = 10;
constexpr int kAckWaitMs = 1000;
// A connection that never finishes its request is dropped after this long.
constexpr auto kPendingLimit = std::chrono::seconds(2);
constexpr std::size_t kMaxPending = 8;
constexpr int kBacklog = 8;

constexpr std::string_view kRequest = "RAISE\n";
constexpr std::string_view kAck = "RAISED\n";

bool ValidName(const char* name)
{
    if (name == nullptr)
        return false;
    std::size_t len = std::strlen(name);
    if (len == 0 || len > kMaxNameLength)
        return false;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// ---- the lock ------------------------------------------------------------

struct HeldLock {
    int fd = -1;
    int count = 0;
};

std::mutex g_lockMutex;
std::map<std::string, HeldLock> g_locks;

// ---- the socket ----------------------------------------------------------

std::uint64_t Fnv1a(std::string_view text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

struct SocketName {
    sockaddr_un addr{};
    socklen_t length = 0;
    std::string file; // empty for an abstract name
};

SocketName MakeSocketName(const char* className)
{
    SocketName name;
    name.addr.sun_family = AF_UNIX;
    std::string dir = UserConfigDir();
    std::string path = dir + "/" + className + ".sock";
    if (path.size() < sizeof name.addr.sun_path) {
        std::memcpy(name.addr.sun_path, path.c_str(), path.size() + 1);
        name.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        name.file = path;
        return name;
    }
    // Too long for a socket file: an abstract name unique to the folder and
    // the class name instead.
    char abstractName[64];
    int n = std::snprintf(
        abstractName, sizeof abstractName, "clackton-%016llx", static_cast<unsigned long long>(Fnv1a(path)));
    std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
    name.addr.sun_path[0] = '\0';
    std::memcpy(name.addr.sun_path + 1, abstractName, len);
    name.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
    return name;
}

int ConnectTo(const SocketName& name)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&name.addr), name.length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A listener with a full backlog answers EAGAIN: as good as nobody.
        close(fd);
        return -1;
    }
    return fd;
}

struct Pending {
    int fd = -1;
    std::size_t received = 0;
    SteadyClock::time_point since;
};

// A thread of its own waits on the socket, so the message pump never calls
// accept or recv for nothing: it only reads the count of raise requests, and
// the watcher wakes a blocked wait when one came.
struct Listener {
    int fd = -1;
    int stopRead = -1;
    int stopWrite = -1;
    std::string file;
    dev_t dev = 0;
    ino_t ino = 0;
    std::thread watcher;
};

// Serialises Listen and StopListening; the watcher never takes it.
std::mutex g_listenMutex;
std::atomic<unsigned> g_raises{0};
std::atomic<std::uint64_t> g_socketCalls{0};

Listener& TheListener()
{
    // Never destroyed: a watcher still running at exit must not meet a
    // destroyed thread object.
    static Listener* listener = new Listener;
    return *listener;
}

void StopListeningLocked()
{
    Listener& l = TheListener();
    if (l.watcher.joinable()) {
        char stop = 0;
        while (write(l.stopWrite, &stop, 1) < 0 && errno == EINTR) { }
        l.watcher.join();
    }
    CloseFd(l.stopRead);
    CloseFd(l.stopWrite);
    CloseFd(l.fd);
    // Remove the socket file only while it is still ours: a later copy may
    // have taken the name over.
    struct stat st { };
    if (!l.file.empty() && stat(l.file.c_str(), &st) == 0 && st.st_dev == l.dev && st.st_ino == l.ino)
        unlink(l.file.c_str());
    l.file.clear();
    g_raises = 0;
}

// Reads what a pending connection sent; true when it is finished with (a
// request answered, or a broken or wrong one).
bool ServePending(Pending& p, bool& raised)
{
    char buf[16];
    for (;;) {
        ++g_socketCalls;
        ssize_t n = recv(p.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return SteadyClock::now() - p.since > kPendingLimit;
        if (n <= 0)
            return true;
        std::size_t len = static_cast<std::size_t>(n);
        if (p.received + len > kRequest.size() || std::memcmp(buf, kRequest.data() + p.received, len) != 0)
            return true;
        p.received += len;
        if (p.received == kRequest.size()) {
            send(p.fd, kAck.data(), kAck.size(), MSG_NOSIGNAL);
            ++g_raises;
            raised = true;
            return true;
        }
    }
}

void AcceptWaiting(int listenFd, std::vector<Pending>& pending)
{
    while (pending.size() < kMaxPending) {
        ++g_socketCalls;
        int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Only our own user may ask us to come forward: an abstract socket
        // name has no file permissions to keep others out.
        struct ucred cred { };
        socklen_t len = sizeof cred;
        if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            CloseFd(c);
            continue;
        }
        pending.push_back(Pending{c, 0, SteadyClock::now()});
    }
}

// Milliseconds until the oldest pending connection is overdue; -1 (wait for
// ever) when there is none.
int PendingTimeoutMs(const std::vector<Pending>& pending)
{
    if (pending.empty())
        return -1;
    auto oldest = pending.front().since;
    for (const Pending& p : pending)
        oldest = std::min(oldest, p.since);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(oldest + kPendingLimit - SteadyClock::now());
    // One more millisecond, so the connection is past its limit when we look.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)) + 1;
}

void Watch(int listenFd, int stopFd)
{
    std::vector<Pending> pending;
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back(pollfd{stopFd, POLLIN, 0});
        // With the list full, further peers wait in the backlog.
        fds.push_back(pollfd{pending.size() < kMaxPending ? listenFd : -1, POLLIN, 0});
        for (const Pending& p : pending)
            fds.push_back(pollfd{p.fd, POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), PendingTimeoutMs(pending));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[0].revents != 0)
            break;
        bool raised = false;
        for (std::size_t i = 0, slot = 2; i < pending.size(); ++slot) {
            bool done = fds[slot].revents != 0 ? ServePending(pending[i], raised)
                                               : SteadyClock::now() - pending[i].since > kPendingLimit;
            if (done) {
                CloseFd(pending[i].fd);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (fds[1].revents != 0)
            AcceptWaiting(listenFd, pending);
        if (raised)
            host::Wake();
    }
    for (Pending& p : pending)
        CloseFd(p.fd);
}

} // namespace

bool AcquireLock(const char* name, std::uint32_t timeoutMs)
{
    if (!ValidName(name))
        return false;
    // Keyed by path: the per-user folder can change between calls (tests).
    const std::string dir = UserConfigDir();
    std::string path = dir + "/" + name + ".lock";
    std::lock_guard lock(g_lockMutex);
    HeldLock& held = g_locks[path];
    // A second wait in the same process succeeds at once, as the old mutex
    // did for its owner.
    if (held.count > 0) {
        ++held.count;
        return true;
    }
    if (held.fd < 0) {
        held.fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (held.fd < 0) {
            // A folder we cannot write must not stop the program: it runs
            // without the check (the lock counts as held, with no file).
            WarnUserConfigDirUnwritable(dir, errno);
            held.count = 1;
            return true;
        }
    }
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (flock(held.fd, LOCK_EX | LOCK_NB) == 0) {
            held.count = 1;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        auto now = SteadyClock::now();
        if (now >= deadline)
            return false;
        auto step = std::min<SteadyClock::duration>(deadline - now, std::chrono::milliseconds(kLockPollMs));
        std::this_thread::sleep_for(step);
    }
}

void ReleaseLock(const char* name)
{
    if (!ValidName(name))
        return;
    std::string path = UserConfigDir() + "/" + name + ".lock";
    std::lock_guard lock(g_lockMutex);
    auto it = g_locks.find(path);
    if (it == g_locks.end() || it->second.count == 0)
        return;
    if (--it->second.count == 0 && it->second.fd >= 0)
        flock(it->second.fd, LOCK_UN);
}

bool RaiseRunningCopy(const char* className)
{
    if (!ValidName(className))
        return false;
    int fd = ConnectTo(MakeSocketName(className));
    if (fd < 0)
        return false;
    bool raised = false;
    if (send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kRequest.size())) {
        auto deadline = SteadyClock::now() + std::chrono::milliseconds(kAckWaitMs);
        std::string reply;
        while (reply.size() < kAck.size()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buf[16];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            reply.append(buf, static_cast<std::size_t>(n));
        }
        raised = reply == kAck;
    }
    close(fd);
    return raised;
}

bool Listen(const char* className)
{
    std::lock_guard lock(g_listenMutex);
    StopListeningLocked();
    if (!ValidName(className))
        return false;
    SocketName name = MakeSocketName(className);
    if (!name.file.empty()) {
        struct stat st { };
        if (lstat(name.file.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            // A copy that answers keeps its name; the file of one that died
            // is ours to take over.
            int probe = ConnectTo(name);
            if (probe >= 0) {
                close(probe);
                return false;
            }
            unlink(name.file.c_str());
        }
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&name.addr), name.length) != 0
        || listen(fd, kBacklog) != 0) {
        close(fd);
        return false;
    }
    int stop[2];
    if (pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        if (!name.file.empty())
            unlink(name.file.c_str());
        return false;
    }
    Listener& l = TheListener();
    l.fd = fd;
    l.stopRead = stop[0];
    l.stopWrite = stop[1];
    l.file = name.file;
    l.dev = 0;
    l.ino = 0;
    struct stat st { };
    if (!name.file.empty() && stat(name.file.c_str(), &st) == 0) {
        l.dev = st.st_dev;
        l.ino = st.st_ino;
    }
    l.watcher = std::thread(Watch, fd, stop[0]);
    return true;
}

void StopListening()
{
    std::lock_guard lock(g_listenMutex);
    StopListeningLocked();
}

bool PollRaiseRequest()
{
    unsigned n = g_raises.load();
    while (n > 0 && !g_raises.compare_exchange_weak(n, n - 1)) { }
    return n > 0;
}

std::uint64_t SocketCallsForTest()
{
    return g_socketCalls.load();
}

} // namespace plat::instance

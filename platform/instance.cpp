#include "platform/instance.h"

#include "platform/hostfs.h"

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

struct Listener {
    int fd = -1;
    std::string file;
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<Pending> pending;
    unsigned raises = 0;
};

std::mutex g_listenMutex;
Listener g_listener;

void StopListeningLocked()
{
    for (Pending& p : g_listener.pending)
        CloseFd(p.fd);
    g_listener.pending.clear();
    CloseFd(g_listener.fd);
    // Remove the socket file only while it is still ours: a later copy may
    // have taken the name over.
    struct stat st { };
    if (!g_listener.file.empty() && stat(g_listener.file.c_str(), &st) == 0 && st.st_dev == g_listener.dev
        && st.st_ino == g_listener.ino)
        unlink(g_listener.file.c_str());
    g_listener.file.clear();
    g_listener.raises = 0;
}

// Reads what a pending connection sent; true when it is finished with (a
// request answered, or a broken or wrong one).
bool ServePending(Pending& p)
{
    char buf[16];
    for (;;) {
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
            ++g_listener.raises;
            return true;
        }
    }
}

} // namespace

bool AcquireLock(const char* name, std::uint32_t timeoutMs)
{
    if (!ValidName(name))
        return false;
    // Keyed by path: the per-user folder can change between calls (tests).
    std::string path = UserConfigDir() + "/" + name + ".lock";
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
        if (held.fd < 0)
            return false;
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
    if (--it->second.count == 0)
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
    g_listener.fd = fd;
    g_listener.file = name.file;
    struct stat st { };
    if (!name.file.empty() && stat(name.file.c_str(), &st) == 0) {
        g_listener.dev = st.st_dev;
        g_listener.ino = st.st_ino;
    }
    return true;
}

void StopListening()
{
    std::lock_guard lock(g_listenMutex);
    StopListeningLocked();
}

bool PollRaiseRequest()
{
    std::lock_guard lock(g_listenMutex);
    if (g_listener.fd >= 0) {
        while (g_listener.pending.size() < kMaxPending) {
            int c = accept4(g_listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                break;
            }
            // Only our own user may ask us to come forward: an abstract
            // socket name has no file permissions to keep others out.
            struct ucred cred { };
            socklen_t len = sizeof cred;
            if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
                CloseFd(c);
                continue;
            }
            g_listener.pending.push_back(Pending{c, 0, SteadyClock::now()});
        }
        auto& pending = g_listener.pending;
        for (std::size_t i = 0; i < pending.size();) {
            if (ServePending(pending[i])) {
                CloseFd(pending[i].fd);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (g_listener.raises == 0)
        return false;
    --g_listener.raises;
    return true;
}

} // namespace plat::instance

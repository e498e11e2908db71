/*
 * Picks and creates the per-user settings folder, and reads and writes whole files by host path.
 * UserConfigDir takes the first variable that is set and not empty, then has MakeDirs build the
 * path. The file helpers keep no state; the one thing calls share is the set of folders already
 * warned about, which a mutex guards.
 */
#include "platform/hostfs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Cuts the path at each slash after the first character and at its end, so "/a/b" makes "/a", then
// "/a/b". EEXIST also comes back for a plain file, which is why the final stat must confirm a
// folder.
bool MakeDirs(const std::string& dir)
{
    if (dir.empty())
        return false;
    std::string part;
    for (std::size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st { };
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string UserConfigDir()
{
    std::string dir;
    if (const char* c = std::getenv("CLACKTON_CONFIG_DIR"); c && *c)
        dir = c;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        dir = std::string(x) + "/clackton";
    else if (const char* h = std::getenv("HOME"); h && *h)
        dir = std::string(h) + "/.config/clackton";
    else
        dir = "/tmp/clackton-" + std::to_string(getuid());
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // The result is dropped: the path is returned even if the folder could not be made.
    MakeDirs(dir);
    return dir;
}

void WarnUserConfigDirUnwritable(const std::string& dir, int errorNumber)
{
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (!warned.insert(dir).second)
        return;
    std::fprintf(stderr,
        "clackton: warning: cannot write in the settings folder %s (%s): settings will not be saved, and "
        "the check for a running copy is off\n",
        dir.c_str(), std::strerror(errorNumber));
}

bool IsUnwritableFolderError(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return true;
    default:
        return false;
    }
}

// An empty file gives an empty string, and nullopt means the open or a read failed.
std::optional<std::string> ReadWholeFile(const std::string& hostPath)
{
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return out;
}

bool WriteFileAtomic(const std::string& hostPath, std::string_view data)
{
    // Beside the target, the temporary file is in the same file system, which rename needs.
    std::string tmp = hostPath + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    const char* p = data.data();
    std::size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the final name does not come to point at data still unwritten.
    if (ok && fsync(fd) != 0)
        ok = false;
    // Keep the target's permissions for files that already exist.
    struct stat st { };
    // mkstemp creates the file as 0600, so a new file needs its mode widened too.
    if (ok && stat(hostPath.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else if (ok)
        fchmod(fd, 0644);
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(tmp.c_str(), hostPath.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

} // namespace plat

/*
 * Gives buffered files, folder calls and a directory search over POSIX and C streams. Paths first
 * go through ToHostPath, and an empty result counts as failure. File::Open opens a descriptor,
 * checks what it got and only then wraps it in the stream that the other File methods use; those
 * track the last operation so that reads and writes can be mixed. FindFiles splits its pattern
 * into folder and name, filters the entries with MatchesPattern and sorts what is left.
 */
#include "platform/file.h"

#include "platform/charset.h"
#include "platform/path.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// One mode in two forms, the flags for open and the string for fdopen, which have to agree on
// reading and writing.
struct OpenMode {
    int flags = 0;
    const char* stdioMode = nullptr;
};

bool ParseMode(std::string_view mode, OpenMode& out)
{
    if (mode.empty())
        return false;
    bool plus = false;
    bool binary = false;
    // "+" and "b" are each accepted once, in either order, so "r++" and "rt" are refused. The b is
    // remembered only to catch a second one.
    for (std::size_t i = 1; i < mode.size(); ++i) {
        if (mode[i] == '+' && !plus)
            plus = true;
        else if (mode[i] == 'b' && !binary)
            binary = true;
        else
            return false;
    }
    switch (mode[0]) {
    case 'r':
        out.flags = plus ? O_RDWR : O_RDONLY;
        out.stdioMode = plus ? "r+" : "r";
        return true;
    case 'w':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        // The descriptor is truncated already; "r+" does not truncate again.
        out.stdioMode = plus ? "r+" : "w";
        return true;
    case 'a':
        // O_APPEND makes the system place each write at the end, whatever position the stream has.
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        out.stdioMode = plus ? "a+" : "a";
        return true;
    default:
        return false;
    }
}

// Something that exists but is neither a folder nor a regular file, such as a device, has both
// flags false.
struct HostStat {
    bool exists = false;
    bool isFolder = false;
    bool isFile = false;
    std::uint64_t size = 0;
};

HostStat StatHost(const std::string& host)
{
    HostStat out;
    struct stat st { };
    // stat follows links, so a link is judged by its target, and one that leads nowhere counts as
    // not existing.
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return out;
    out.exists = true;
    out.isFolder = S_ISDIR(st.st_mode);
    out.isFile = S_ISREG(st.st_mode);
    out.size = out.isFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    return out;
}

// Case-insensitive with '*' and '?', backtracking to the last star only, so
// a hostile pattern costs at most name × pattern steps.
bool MatchPlain(std::string_view name, std::string_view pat)
{
    std::size_t n = 0;
    std::size_t p = 0;
    // The last star seen, and the place in the name where the text after that star is currently
    // being tried.
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            // A star first matches nothing; the retry below lengthens its run as needed.
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == '?' || LowerAscii(pat[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star swallows one more byte and matching resumes behind it.
            // For "aab" against "*ab", the b fails at the second a, the star takes the first a,
            // and "ab" then fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over when the name is used up match the empty rest.
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

bool LessNoCase(const FindEntry& a, const FindEntry& b)
{
    std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII on every platform.
        auto ca = static_cast<unsigned char>(LowerAscii(a.name[i]));
        auto cb = static_cast<unsigned char>(LowerAscii(b.name[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one name is the start of the other, the shorter comes first: "ab" before "abc".
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

} // namespace

std::unique_ptr<File> File::Open(std::string_view path, std::string_view mode)
{
    OpenMode m;
    if (!ParseMode(mode, m))
        return nullptr;
    std::string host = ToHostPath(path);
    if (host.empty())
        return nullptr;
    // Non-blocking so that a FIFO under a data name cannot hang the open; it
    // is refused below with everything else that is not a regular file.
    int fd = open(host.c_str(), m.flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st { };
    // The test is made on the open descriptor and not on the path, so what was checked is what
    // will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int fl = fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted only for the open; the stream reads and writes in the normal
    // way.
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    // Once this succeeds the stream owns the descriptor. Until then each failure has to close it
    // by hand.
    std::FILE* stream = fdopen(fd, m.stdioMode);
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<File>(new File(stream));
}

File::~File()
{
    // Close sets the pointer to null, so a file closed earlier is not closed twice.
    if (m_stream != nullptr)
        std::fclose(m_stream);
}

// The C stream needs a seek or flush between reading and writing; callers of
// the old runtime often forgot it, so the switch is made here.
void File::SwitchTo(LastOp op)
{
    // A seek of zero bytes meets the C rule without moving the position. The first operation, and
    // the first after a Seek, need none.
    if (m_last != LastOp::kNone && m_last != op)
        fseeko(m_stream, 0, SEEK_CUR);
    m_last = op;
}

std::size_t File::Read(void* buffer, std::size_t count)
{
    if (m_stream == nullptr || buffer == nullptr || count == 0)
        return 0;
    SwitchTo(LastOp::kRead);
    return std::fread(buffer, 1, count, m_stream);
}

std::size_t File::Write(const void* buffer, std::size_t count)
{
    if (m_stream == nullptr || buffer == nullptr || count == 0)
        return 0;
    SwitchTo(LastOp::kWrite);
    return std::fwrite(buffer, 1, count, m_stream);
}

std::int64_t File::Seek(std::int64_t offset, int origin)
{
    if (m_stream == nullptr)
        return -1;
    int whence;
    switch (origin) {
    case kSeekSet:
        whence = SEEK_SET;
        break;
    case kSeekCur:
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    if (fseeko(m_stream, static_cast<off_t>(offset), whence) != 0)
        return -1;
    // The seek itself allows either a read or a write next, so no extra one is needed. A failed
    // seek leaves the record as it was.
    m_last = LastOp::kNone;
    return static_cast<std::int64_t>(ftello(m_stream));
}

std::int64_t File::Tell()
{
    if (m_stream == nullptr)
        return -1;
    return static_cast<std::int64_t>(ftello(m_stream));
}

std::int64_t File::Size()
{
    if (m_stream == nullptr)
        return -1;
    // fstat sees only what has left the stream's buffer: 20 bytes just appended to a file of 100
    // would still report 100 without the flush.
    if (m_last == LastOp::kWrite)
        std::fflush(m_stream);
    struct stat st { };
    if (fstat(fileno(m_stream), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool File::Flush()
{
    return m_stream != nullptr && std::fflush(m_stream) == 0;
}

bool File::AtEnd() const
{
    return m_stream != nullptr && std::feof(m_stream) != 0;
}

int File::Close()
{
    if (m_stream == nullptr)
        return -1;
    int rc = std::fclose(m_stream);
    // Cleared even when fclose fails, because the stream may not be used again after that call.
    m_stream = nullptr;
    return rc == 0 ? 0 : -1;
}

bool FileExists(std::string_view path)
{
    return StatHost(ToHostPath(path)).isFile;
}

bool FolderExists(std::string_view path)
{
    return StatHost(ToHostPath(path)).isFolder;
}

bool CreateFolder(std::string_view path)
{
    std::string host = ToHostPath(path);
    return !host.empty() && mkdir(host.c_str(), 0755) == 0;
}

bool DeleteFile(std::string_view path)
{
    std::string host = ToHostPath(path);
    struct stat st { };
    // lstat looks at a link itself, so a link to a folder is not refused, and unlink removes the
    // link and leaves its target.
    if (host.empty() || lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(host.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to)
{
    std::string src = ToHostPath(from);
    std::string dst = ToHostPath(to);
    if (src.empty() || dst.empty())
        return false;
    struct stat st { };
    if (lstat(src.c_str(), &st) != 0)
        return false;
    // Both names led to the same host path, so this is either a change of case or no change at
    // all.
    if (dst == src) {
        // The target found the source without regard to case: rename to
        // the last component as the caller wrote it.
        std::size_t cut = std::string_view(to).find_last_of("\\/:");
        std::string_view last = cut == std::string_view::npos ? to : to.substr(cut + 1);
        std::size_t slash = src.rfind('/');
        if (last.empty() || last == "." || last == ".." || slash == std::string::npos)
            return false;
        // The source's folder is kept and only the last part replaced: "/g/save.dat" renamed to
        // "SAVE.DAT" becomes "/g/SAVE.DAT". If the result equals the source, there is nothing to
        // do and the call succeeds.
        dst = src.substr(0, slash + 1) + std::string(last);
        if (dst == src)
            return true;
    }
    // Not atomic against another process creating the target meanwhile;
    // nothing else writes into the game's folders.
    if (lstat(dst.c_str(), &st) == 0)
        return false;
    return rename(src.c_str(), dst.c_str()) == 0;
}

// For "readme" against "read*.*" the plain match fails for want of a dot. The name has none, so
// the pattern is tried again as "read*" and matches.
bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    if (MatchPlain(name, pattern))
        return true;
    // The old search matched "x.*" against "x" too: no extension is an
    // empty one.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return name.find('.') == std::string_view::npos
            && MatchPlain(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

std::vector<FindEntry> FindFiles(std::string_view pattern)
{
    std::vector<FindEntry> out;
    std::size_t cut = pattern.find_last_of("\\/");
    // A drive with no separator is cut at its colon: "C:*.txt" searches "C:" for "*.txt".
    if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':')
        cut = 1;
    std::string_view folder
        = cut == std::string_view::npos ? std::string_view(".") : pattern.substr(0, cut + 1);
    std::string_view last = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    // A pattern that ends in a separator names no files, so the list is empty.
    if (last.empty())
        return out;
    std::string host = ToHostPath(folder);
    if (host.empty())
        return out;
    DIR* dir = opendir(host.c_str());
    if (dir == nullptr)
        return out;
    if (host.back() != '/')
        host += '/';
    while (dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        // Names are filtered before StatHost, so only matching entries cost a stat call.
        if (name == "." || name == ".." || !MatchesPattern(name, last))
            continue;
        HostStat st = StatHost(host + std::string(name));
        if (!st.exists) // a dangling link
            continue;
        out.push_back(FindEntry{std::string(name), st.isFolder, st.size});
    }
    closedir(dir);
    // readdir returns entries in no set order; sorting makes the listing repeatable.
    std::sort(out.begin(), out.end(), LessNoCase);
    return out;
}

} // namespace plat

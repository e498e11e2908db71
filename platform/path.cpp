#include "platform/path.h"

#include "platform/charset.h"

#include <dirent.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// Longer paths are refused outright rather than cut, so a name can never be
// silently turned into another one.
constexpr std::size_t kMaxPath = 4096;
constexpr char kSystemDrive = 'C';
const char* const kModuleName = "Clackton.exe";

struct PathState {
    std::mutex lock;
    std::string programHostDir; // empty: the executable's folder
    char cdLetter = 'D';
    std::string cdHostFolder; // empty: unmapped
    bool haveCurrent = false;
    char currentDrive = kSystemDrive;
    std::vector<std::string> currentParts; // on-disk names below the drive root
};

PathState& State()
{
    static PathState s;
    return s;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Splits on either separator and folds "." and ".." into parts; ".." at the
// root stays at the root, as the old system did.
void AppendParts(std::string_view text, std::vector<std::string>& parts)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && !IsSeparator(text[j]))
            ++j;
        std::string_view part = text.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
}

std::string HostCwd()
{
    std::vector<char> buf(kMaxPath + 1);
    if (getcwd(buf.data(), buf.size()) == nullptr)
        return "/";
    return std::string(buf.data());
}

// Caller holds the lock.
void EnsureCurrent(PathState& s)
{
    if (s.haveCurrent)
        return;
    s.haveCurrent = true;
    s.currentDrive = kSystemDrive;
    s.currentParts.clear();
    AppendParts(HostCwd(), s.currentParts);
}

std::string DosForm(char drive, const std::vector<std::string>& parts)
{
    std::string out;
    out += drive;
    out += ':';
    if (parts.empty())
        return out + "\\";
    for (const std::string& p : parts) {
        out += '\\';
        out += p;
    }
    return out;
}

struct Parsed {
    char drive = kSystemDrive;
    std::vector<std::string> parts;
};

// The lexical step: drive, current directory and dot folding, no disk access.
std::optional<Parsed> Parse(std::string_view path)
{
    if (path.empty() || path.size() > kMaxPath || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    PathState& s = State();
    char curDrive;
    std::vector<std::string> curParts;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        EnsureCurrent(s);
        curDrive = s.currentDrive;
        curParts = s.currentParts;
    }
    Parsed out;
    std::string_view rest = path;
    bool hasDrive = path.size() >= 2 && path[1] == ':' && IsLetter(path[0]);
    if (hasDrive) {
        out.drive = UpperAscii(path[0]);
        rest = path.substr(2);
    } else {
        out.drive = curDrive;
    }
    bool absolute = !rest.empty() && IsSeparator(rest[0]);
    // Only one current directory is kept, so "X:name" on another drive starts
    // at that drive's root.
    if (!absolute && out.drive == curDrive)
        out.parts = curParts;
    AppendParts(rest, out.parts);
    return out;
}

struct Resolved {
    char drive = kSystemDrive;
    std::string host;
    std::vector<std::string> parts; // as found on disk
};

std::optional<Resolved> Resolve(std::string_view path)
{
    std::optional<Parsed> parsed = Parse(path);
    if (!parsed)
        return std::nullopt;
    std::string root;
    if (parsed->drive == kSystemDrive) {
        root = "/";
    } else {
        PathState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (parsed->drive != s.cdLetter || s.cdHostFolder.empty())
            return std::nullopt;
        root = s.cdHostFolder;
    }

    Resolved out;
    out.drive = parsed->drive;
    out.host = root;
    bool missing = false; // below a missing folder nothing can be found
    for (std::string& part : parsed->parts) {
        std::string base = out.host;
        if (base.back() != '/')
            base += '/';
        if (!missing) {
            struct stat st { };
            std::string exact = base + part;
            if (lstat(exact.c_str(), &st) != 0) {
                std::string best;
                if (DIR* dir = opendir(out.host.c_str())) {
                    while (dirent* e = readdir(dir)) {
                        std::string_view name(e->d_name);
                        if (name == "." || name == "..")
                            continue;
                        // The first name bytewise, so the answer does not
                        // depend on the order the folder lists its entries.
                        if (EqualNoCase(name, part) && (best.empty() || name < best))
                            best = name;
                    }
                    closedir(dir);
                }
                if (best.empty())
                    missing = true;
                else
                    part = best;
            }
        }
        out.host = base + part;
        out.parts.push_back(part);
    }
    if (out.host.size() > kMaxPath)
        return std::nullopt;
    return out;
}

} // namespace

std::string ProgramDir()
{
    PathState& s = State();
    std::string host;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        host = s.programHostDir;
    }
    if (host.empty()) {
        std::vector<char> buf(kMaxPath + 1);
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0)
            return "C:\\";
        host.assign(buf.data(), static_cast<std::size_t>(n));
        std::size_t slash = host.rfind('/');
        host = (slash == std::string::npos || slash == 0) ? "/" : host.substr(0, slash);
    }
    std::string dos = ToDosPath(host);
    // The drive root keeps its backslash; any other folder has none at the end.
    return dos.empty() ? "C:\\" : dos;
}

std::string ModuleFileName()
{
    std::string dir = ProgramDir();
    if (dir.back() != '\\')
        dir += '\\';
    return dir + kModuleName;
}

void SetProgramHostDir(const std::string& hostDir)
{
    std::string dir = hostDir;
    if (!dir.empty() && dir[0] != '/')
        dir = HostCwd() + "/" + dir;
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.programHostDir = dir;
}

void SetCdDrive(char letter, const std::string& hostFolder)
{
    // C: is always the host root; it cannot stand for the CD.
    if (!IsLetter(letter) || UpperAscii(letter) == kSystemDrive)
        return;
    std::string folder = hostFolder;
    if (!folder.empty() && folder[0] != '/')
        folder = HostCwd() + "/" + folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cdLetter = UpperAscii(letter);
    s.cdHostFolder = folder;
}

char CdDriveLetter()
{
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.cdLetter;
}

std::string GetCurrentDir()
{
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureCurrent(s);
    return DosForm(s.currentDrive, s.currentParts);
}

std::string GetDriveCurrentDir(char letter)
{
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureCurrent(s);
    if (letter != 0 && UpperAscii(letter) != s.currentDrive)
        return "";
    return DosForm(s.currentDrive, s.currentParts);
}

bool SetCurrentDir(std::string_view path)
{
    std::optional<Resolved> resolved = Resolve(path);
    if (!resolved)
        return false;
    struct stat st { };
    if (stat(resolved->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The process follows, so host paths relative to it agree with ours.
    if (chdir(resolved->host.c_str()) != 0)
        return false;
    PathState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.haveCurrent = true;
    s.currentDrive = resolved->drive;
    s.currentParts = resolved->parts;
    return true;
}

std::string ToHostPath(std::string_view path)
{
    std::optional<Resolved> resolved = Resolve(path);
    return resolved ? resolved->host : std::string();
}

std::string FullPath(std::string_view path)
{
    std::optional<Parsed> parsed = Parse(path);
    if (!parsed)
        return "";
    std::string out = DosForm(parsed->drive, parsed->parts);
    return out.size() > kMaxPath ? std::string() : out;
}

std::string ToDosPath(std::string_view hostPath)
{
    if (hostPath.empty() || hostPath.size() > kMaxPath || hostPath.find('\0') != std::string_view::npos)
        return "";
    std::string full(hostPath);
    if (full[0] != '/')
        full = HostCwd() + "/" + full;
    // A backslash is an ordinary byte in a host name but a separator in ours;
    // such a name has no old form.
    if (full.find('\\') != std::string::npos)
        return "";
    std::vector<std::string> parts;
    AppendParts(full, parts);
    return DosForm(kSystemDrive, parts);
}

} // namespace plat

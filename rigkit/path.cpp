#include "rigkit/path.h"

#include "platform/path.h"
#include "rigkit/memory.h"
#include "rigkit/rkstring.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The words live in one block: the pointer array with its closing null, then
// the texts, each with its zero.
struct ArgList {
    char** block = nullptr;
    int count = 0;
    ~ArgList() { RKFree(block); }
};

ArgList g_args;
const char* const kNoArgs[] = {nullptr};

// Walks the words of line once. With words == nullptr it only measures: the
// word count and the bytes of text with their zeros.
int SplitWords(const char* line, char** words, char* text, std::size_t* textBytes)
{
    int count = 0;
    std::size_t bytes = 0;
    const char* p = line;
    for (;;) {
        while (*p == ' ') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        if (words != nullptr) {
            words[count] = text + bytes;
        }
        bool quoted = false;
        for (; *p != '\0' && (quoted || *p != ' '); ++p) {
            if (*p == '"') {
                quoted = !quoted;
            } else {
                if (text != nullptr) {
                    text[bytes] = *p;
                }
                ++bytes;
            }
        }
        if (text != nullptr) {
            text[bytes] = '\0';
        }
        ++bytes;
        ++count;
    }
    if (textBytes != nullptr) {
        *textBytes = bytes;
    }
    return count;
}

// Folders of RKMakeRelativePath and the buffer of RKGetDirectory.
constexpr std::size_t kRelativeInputMax = 300;

bool IsPathSeparator(char c)
{
    return c == '\\' || c == ':';
}

// The last component of a dir argument names a file when it holds a '.',
// except for the folder references "." and "..".
bool NamesFile(const std::string& dir, std::size_t* componentStart)
{
    const std::size_t sep = dir.find_last_of("\\:");
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    *componentStart = start;
    const std::string_view last = std::string_view(dir).substr(start);
    return last != "." && last != ".." && last.find('.') != std::string_view::npos;
}

// Copies text into a static result buffer; null when it does not fit.
const char* Answer(char* buffer, std::size_t size, const std::string& text)
{
    if (text.empty() || text.size() >= size) {
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

} // namespace

const char* RKFullPath(const char* dir, const char* name)
{
    static char s_result[kRKFullPathMax + 1];
    const bool hasName = name != nullptr && name[0] != '\0';
    std::string full;
    if (hasName && (name[0] == '\\' || name[1] == ':')) {
        full = plat::FullPath(name);
    } else {
        std::string folder = (dir != nullptr && dir[0] != '\0') ? dir : ".";
        std::size_t start = 0;
        if (NamesFile(folder, &start)) {
            folder = start == 0 ? std::string(".") : folder.substr(0, start);
        }
        if (hasName) {
            if (!IsPathSeparator(folder.back())) {
                folder += '\\';
            }
            full = plat::FullPath(folder + name);
        } else {
            full = plat::FullPath(folder);
            if (!full.empty() && full.back() != '\\') {
                full += '\\';
            }
        }
    }
    return Answer(s_result, sizeof s_result, full);
}

const char* RKGetFileName(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    const char* end = path + RKStrLen(path);
    const char* part = RKStrRChr(path, '\\');
    if (part == nullptr) {
        part = RKStrRChr(path, ':');
    }
    part = part != nullptr ? part + 1 : path;
    // A component without a '.' is a folder: no file name.
    return RKStrChr(part, '.') != nullptr ? part : end;
}

const char* RKGetExtension(const char* path)
{
    const char* name = RKGetFileName(path);
    if (name == nullptr) {
        return nullptr;
    }
    const char* dot = RKStrRChr(name, '.');
    return dot != nullptr ? dot : name + RKStrLen(name);
}

const char* RKGetDirectory(const char* path)
{
    static char s_result[kRelativeInputMax];
    const char* name = RKGetFileName(path);
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t length = static_cast<std::size_t>(name - path);
    if (length >= sizeof s_result) {
        return nullptr;
    }
    std::memcpy(s_result, path, length);
    s_result[length] = '\0';
    // A path without a file name comes back whole.
    return s_result;
}

const char* RKMakeRelativePath(const char* base, const char* path)
{
    // Every "..\" stands for at least one byte of base, so three times the
    // input always fits.
    static char s_result[kRelativeInputMax * 4];
    if (path == nullptr) {
        return nullptr;
    }
    std::string from = plat::FullPath(base != nullptr && base[0] != '\0' ? base : ".");
    const std::string to = plat::FullPath(path);
    if (from.empty() || to.empty() || from.size() > kRelativeInputMax || to.size() > kRelativeInputMax) {
        return nullptr;
    }
    const std::size_t lastSlash = from.rfind('\\');
    const std::size_t lastDot = from.rfind('.');
    if (lastDot != std::string::npos && (lastSlash == std::string::npos || lastDot > lastSlash)) {
        from.resize(lastSlash == std::string::npos ? 0 : lastSlash + 1);
    }
    if (from.empty() || from.back() != '\\') {
        from += '\\';
    }

    std::size_t diff = 0;
    while (diff < from.size() && diff < to.size() && RKStrNICmp(&from[diff], &to[diff], 1) == 0) {
        ++diff;
    }
    std::size_t common = std::string::npos;
    if (diff < from.size() && diff < to.size() && from[diff] == '\\' && to[diff] == '\\') {
        common = diff;
    } else if (diff > 0) {
        common = from.rfind('\\', diff - 1);
    }
    const bool otherRoot = common == std::string::npos || common == 0 || (common == 1 && from[0] == '\\');
    if (otherRoot) {
        return Answer(s_result, sizeof s_result, to);
    }
    std::string out;
    for (std::size_t i = common + 1; i < from.size(); ++i) {
        if (from[i] == '\\') {
            out += "..\\";
        }
    }
    out.append(to, common + 1, std::string::npos);
    if (out.empty()) {
        s_result[0] = '\0';
        return s_result;
    }
    return Answer(s_result, sizeof s_result, out);
}

int RKGetDriveDir(char drive, char* out)
{
    if (out == nullptr) {
        return 0;
    }
    const std::string dir = plat::GetDriveCurrentDir(drive);
    if (dir.empty() || dir.size() > kRKDriveDirMax) {
        return 0;
    }
    std::memcpy(out, dir.c_str(), dir.size() + 1);
    return 1;
}

bool RKSetCurrentDir(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    if (plat::SetCurrentDir(path)) {
        return true;
    }
    // A file's path (the program file, a table file) stands for its folder.
    const char* dot = RKStrRChr(path, '.');
    const char* slash = RKStrRChr(path, '\\');
    if (dot == nullptr || (slash != nullptr && dot < slash)) {
        return false;
    }
    return plat::SetCurrentDir(std::string(path) + "\\..");
}

int RKSplitCommandLine(const char* line)
{
    // The new block is built before the old one goes, so a kept word may
    // itself be split again.
    char** block = nullptr;
    int count = 0;
    if (line != nullptr) {
        std::size_t textBytes = 0;
        count = SplitWords(line, nullptr, nullptr, &textBytes);
        const std::size_t arrayBytes = (static_cast<std::size_t>(count) + 1) * sizeof(char*);
        if (textBytes <= std::numeric_limits<std::uint32_t>::max() - arrayBytes) {
            block = static_cast<char**>(RKAlloc(static_cast<std::uint32_t>(arrayBytes + textBytes), 0));
        }
        if (block != nullptr) {
            SplitWords(line, block, reinterpret_cast<char*>(block + count + 1), nullptr);
            block[count] = nullptr;
        } else {
            count = 0;
        }
    }

    RKFree(g_args.block);
    g_args.block = block;
    g_args.count = count;
    return count;
}

int RKGetArgCount()
{
    return g_args.count;
}

const char* const* RKGetArgs()
{
    return g_args.block != nullptr ? g_args.block : kNoArgs;
}

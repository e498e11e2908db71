#include "rigkit/path.h"

#include "platform/path.h"
#include "rigkit/memory.h"
#include "rigkit/rkstring.h"

#include <cstddef>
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

} // namespace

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

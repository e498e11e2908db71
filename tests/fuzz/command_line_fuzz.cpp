// Splits arbitrary text as a command line and checks the kept words against
// a plain model of the rules, and that they sit packed in the block behind
// the pointer array.
#include "rigkit/path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ModelSplit(const char* line)
{
    std::vector<std::string> words;
    const std::size_t n = std::strlen(line);
    std::size_t i = 0;
    while (i < n) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        bool quoted = false;
        for (; i < n && (quoted || line[i] != ' '); ++i) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                word += line[i];
            }
        }
        words.push_back(word);
    }
    return words;
}

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ModelSplit(input.c_str());
    const std::size_t lineLength = std::strlen(input.c_str());

    const int count = RKSplitCommandLine(input.c_str());
    Check(count >= 0 && static_cast<std::size_t>(count) == expected.size());
    Check(RKGetArgCount() == count);

    const char* const* args = RKGetArgs();
    Check(args != nullptr && args[count] == nullptr);
    // The texts start right behind the array and follow each other, each
    // with its zero; together they never need more than the line plus one
    // zero per word.
    const char* next = reinterpret_cast<const char*>(args + count + 1);
    const char* const textEnd = next + lineLength + static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        Check(args[i] == next);
        const std::size_t length = std::strlen(args[i]);
        Check(length <= lineLength);
        Check(args[i] + length < textEnd);
        Check(expected[static_cast<std::size_t>(i)] == args[i]);
        next = args[i] + length + 1;
    }

    // A second split frees the first block; the sanitizer sees any misuse.
    RKSplitCommandLine(count > 0 ? args[0] : nullptr);
    return 0;
}

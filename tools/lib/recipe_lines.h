#pragma once
// The recipe files' lines: "# ..." comments dropped, blank lines skipped,
// each other line handed over as its first word and a stream of the rest.

#include <functional>
#include <sstream>
#include <string>

namespace writers {

// visit answers false to stop (with its message in *error, which this
// prefixes with the line number); the answer is false then.
inline bool ForEachRecipeLine(const std::string& text, std::string* error,
    const std::function<bool(const std::string& key, std::istringstream& words)>& visit)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (!visit(key, words)) {
            *error = "line " + std::to_string(number) + ": " + *error;
            return false;
        }
    }
    return true;
}

} // namespace writers

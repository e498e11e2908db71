/*
 * Finds control characters, splits text into lines and copies text into fixed buffers, with no
 * state kept between calls.
 */
#include "platform/storetext.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

bool HasControl(std::string_view s)
{
    for (char c : s)
        if (IsControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // An empty line in the middle is kept, so "a\n\nb\r\n" gives "a", "" and "b".
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = next;
    }
    return lines;
}

DWORD CopyText(std::string_view text, char* buf, DWORD size)
{
    // A size of 0 would wrap to a huge limit, so the caller must rule it out. With size 4, "hello"
    // becomes "hel" and the answer is 3.
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

} // namespace plat

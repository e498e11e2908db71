#include "platform/clipboard.h"

#include "platform/charset.h"
#include "platform/hostfs.h"
#include "platform/path.h"

#include <SDL.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

struct Store {
    std::mutex lock;
    std::optional<std::string> text; // Windows-1252
    std::string format; // of the private data; empty when none
    std::vector<std::uint8_t> data;
};

Store& TheStore()
{
    static Store store;
    return store;
}

// The dummy and offscreen drivers have no desktop to share with.
bool HostClipboard()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    const std::string_view name(driver);
    return name != "dummy" && name != "offscreen";
}

} // namespace

bool SetClipboardText(std::string_view text)
{
    // Text ends at its first zero, as the desktop's text format does.
    const std::string_view cut = text.substr(0, text.find('\0'));
    if (HostClipboard()) {
        const std::string utf8 = Cp1252ToUtf8(cut);
        if (SDL_SetClipboardText(utf8.c_str()) != 0)
            return false;
    }
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.text = std::string(cut);
    s.format.clear();
    s.data.clear();
    return true;
}

std::optional<std::string> GetClipboardText()
{
    if (HostClipboard()) {
        if (SDL_HasClipboardText() != SDL_TRUE)
            return std::nullopt;
        char* utf8 = SDL_GetClipboardText();
        if (utf8 == nullptr)
            return std::nullopt;
        std::string text = Utf8ToCp1252(utf8);
        SDL_free(utf8);
        return text;
    }
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.text;
}

void SetClipboardData(std::string_view format, std::vector<std::uint8_t> data)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.text.reset();
    s.format = std::string(format);
    s.data = std::move(data);
}

std::optional<std::vector<std::uint8_t>> GetClipboardData(std::string_view format)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (format.empty() || !EqualNoCase(s.format, format))
        return std::nullopt;
    return s.data;
}

std::string CreateClipboardFile()
{
    const std::string dir = UserConfigDir();
    struct stat st { };
    // The folder must be ours and closed to others, or the name could be
    // swapped under us between creating the file and opening it again.
    if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    std::string path = dir + "/Rigkit.cbd.XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    close(fd);
    return ToDosPath(path);
}

} // namespace plat

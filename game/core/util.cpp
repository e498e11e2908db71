#include "game/core/util.h"

#include "game/core/frontend.h"
#include "game/core/match.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/shell.h"
#include "rigkit/rkstring.h"
#include "rigkit/text.h"
#include "rigkit/window.h"

#include <cstdlib>
#include <cstring>
#include <string>

std::uint32_t g_RandomSeed = 0;

namespace {

constexpr std::uint32_t kWindowTitleText = 10000;
// No program opens a document.
constexpr std::uint32_t kTextNoOpener = 6044;
constexpr std::size_t kTitleBufferSize = 256;
constexpr std::size_t kVersionBufferSize = 64;

constexpr const char* kVersionText = "v1.0";
constexpr const char* kBuildText = "1.0.1.0  November 5, 1999";
// The menu shows only the dotted release number of the build text.
constexpr std::size_t kBuildNumberLength = 5;

constexpr unsigned char kLatin1LowerFirst = 0xE0;
constexpr unsigned char kCaseOffset = 0x20;

// The arguments a conversion takes, as a short signature: one 'i' for each
// '*' field, then the length modifier and the class of the conversion. Answers
// false for what must never come from data.
bool ConversionSignature(const char*& p, std::string& out)
{
    // p stands after the '%'.
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
        ++p;
    auto field = [&]() {
        if (*p == '*') {
            out += 'i';
            ++p;
            return;
        }
        while (*p >= '0' && *p <= '9')
            ++p;
    };
    field();
    if (*p == '.') {
        ++p;
        field();
    }
    // The length modifier decides the argument's width, so it is compared.
    while (*p != '\0' && std::strchr("hljztLq", *p) != nullptr)
        out += *p++;
    const char c = *p;
    if (c == '\0')
        return false;
    ++p;
    if (std::strchr("diouxXc", c) != nullptr)
        out += 'i';
    else if (std::strchr("fFeEgGaA", c) != nullptr)
        out += 'f';
    else if (c == 's' || c == 'p')
        out += c;
    else
        return false; // "%n", "%1$s" (the '$'), and anything unknown
    out += ',';
    return true;
}

bool FormatSignature(const char* text, std::string& out)
{
    for (const char* p = text; *p != '\0';) {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        if (!ConversionSignature(p, out))
            return false;
    }
    return true;
}

} // namespace

const char* LookupText(std::uint32_t id)
{
    return RKText::GetString(id);
}

bool TextMatchesFormat(const char* text, const char* expected)
{
    if (text == nullptr || expected == nullptr)
        return false;
    std::string have;
    std::string want;
    return FormatSignature(text, have) && FormatSignature(expected, want) && have == want;
}

std::uint32_t Random()
{
    // Unsigned arithmetic wraps modulo 2^32, as every peer computes it.
    const std::uint32_t t = g_RandomSeed * 5u;
    g_RandomSeed = t + (t >> 13) + 1u;
    return g_RandomSeed;
}

const char* GetWindowTitle()
{
    static char title[kTitleBufferSize];
    RKStrCopyBounded(title, sizeof(title), LookupText(kWindowTitleText));
    return title;
}

const char* GetVersionString()
{
    static char version[kVersionBufferSize];
    const char* prefix = nullptr;
    switch (kVersionText[0]) {
    case 'A':
        prefix = "Alpha ";
        break;
    case 'B':
        prefix = "Beta ";
        break;
    case 'F':
        prefix = "Final ";
        break;
    default:
        return kVersionText;
    }
    char* end = RKStrCopyBounded(version, sizeof(version), prefix);
    RKStrCopyBounded(end, static_cast<std::uint32_t>(sizeof(version) - (end - version)), kVersionText);
    return version;
}

const char* GetBuildString()
{
    static char build[kVersionBufferSize];
    build[0] = 'v';
    std::memcpy(build + 1, kBuildText, kBuildNumberLength);
    build[1 + kBuildNumberLength] = '\0';
    return build;
}

bool OpenWithShell(const char* path)
{
    const std::string host = path != nullptr && *path != '\0' ? plat::ToHostPath(path) : std::string();
    if (host.empty() || !plat::OpenWithDesktop(host)) {
        // Nothing came up: the player hears why, and the game stays where
        // it is.
        const char* text = LookupText(kTextNoOpener);
        if (text == nullptr)
            return false;
        if (g_InGame)
            g_FrontEnd.ShowMessagePopup(text, nullptr);
        else
            plat::MessageBox(g_RKMainWindow, text, GetWindowTitle(), plat::MB_OK);
        return false;
    }
    g_FrontEnd.MinimiseMainWindow();
    return true;
}

void TrimSpaces(char* text)
{
    if (text == nullptr)
        return;
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
    std::size_t lead = 0;
    while (text[lead] == ' ')
        ++lead;
    if (lead > 0)
        std::memmove(text, text + lead, length - lead + 1);
}

char* UpperCaseCopy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    for (std::size_t i = 0; i <= length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The whole Latin-1 lower block moves up, 0xF7 and 0xFF with it, as
        // the menu has always drawn them.
        if (c >= kLatin1LowerFirst || (c >= 'a' && c <= 'z'))
            copy[i] = static_cast<char>(c - kCaseOffset);
        else
            copy[i] = static_cast<char>(c);
    }
    return copy;
}

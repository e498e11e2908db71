#include "game/core/errorbox.h"

#include "game/core/frontend.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "platform/msgbox.h"
#include "rigkit/window.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kFatalCaptionFallback = "Fatal Error";
constexpr const char* kWarningCaption = "Warning";
constexpr const char* kContinueQuestion = "\n\n Would you like to continue?";

// vsnprintf bounded to size bytes (size > 0); an encoding error leaves the
// text empty rather than undefined.
void FormatBounded(char* out, std::size_t size, const char* format, va_list args)
{
    if (vsnprintf(out, size, format, args) < 0)
        out[0] = '\0';
}

// text is a format of the code when expected is null, else a text of the
// tables checked against expected.
void FormatMessage(char* out, std::size_t size, const char* text, const char* expected, va_list args)
{
    out[0] = '\0';
    if (expected == nullptr) {
        FormatBounded(out, size, text != nullptr ? text : "", args);
        return;
    }
    if (text == nullptr) {
        FormatBounded(out, size, expected, args);
        return;
    }
    if (TextMatchesFormat(text, expected)) {
        FormatBounded(out, size, text, args);
        return;
    }
    // A damaged or foreign text: shown literally, so it can never read
    // arguments that were not passed; the arguments follow it.
    std::size_t length = std::strlen(text);
    if (length > size - 1)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
    if (*expected != '\0' && length + 1 < size - 1) {
        out[length++] = ' ';
        FormatBounded(out + length, size - length, expected, args);
    }
}

bool s_damagedDataAccepted = false;

// The box must be seen: a full-screen display would hide it.
void PrepareScreenForBox()
{
    g_FrontEnd.LeaveFullscreen();
}

// A program that could not go on, or that the player would not let go on,
// has failed, whatever quit code it had.
[[noreturn]] void EndFailed()
{
    if (g_RKExitCode == 0)
        g_RKExitCode = kFatalExitCode;
    RKAppShutdown();
}

[[noreturn]] void ShowFatal(const char* message)
{
    PrepareScreenForBox();
    const char* caption = LookupText(kTextErrorCaption);
    plat::MessageBox(nullptr, message, caption != nullptr ? caption : kFatalCaptionFallback,
        plat::MB_ICONHAND | plat::MB_OK);
    EndFailed();
}

int AskToContinue(char* message)
{
    PrepareScreenForBox();
    // The message was cut to leave room for the question, which is always
    // shown whole.
    std::strncat(message, kContinueQuestion, kErrorBoxTextSize - 1 - std::strlen(message));
    if (plat::MessageBox(nullptr, message, kWarningCaption, plat::MB_YESNO) == plat::IDNO)
        EndFailed();
    return 1;
}

[[noreturn]] void FatalV(const char* text, const char* expected, va_list args)
{
    char message[kErrorBoxTextSize];
    FormatMessage(message, sizeof(message), text, expected, args);
    ShowFatal(message);
}

int WarningV(const char* text, const char* expected, va_list args)
{
    char message[kErrorBoxTextSize];
    FormatMessage(message, sizeof(message) - std::strlen(kContinueQuestion), text, expected, args);
    return AskToContinue(message);
}

// No arguments at all: a va_list is still needed to share the formatting.
[[noreturn]] void FatalNoArgs(const char* text, const char* expected, ...)
{
    va_list args;
    va_start(args, expected);
    FatalV(text, expected, args);
}

int WarningNoArgs(const char* text, const char* expected, ...)
{
    va_list args;
    va_start(args, expected);
    const int answer = WarningV(text, expected, args);
    va_end(args);
    return answer;
}

} // namespace

int FatalErrorBox(int condition, const char* format, ...)
{
    if (condition == 0)
        return 0;
    va_list args;
    va_start(args, format);
    FatalV(format, nullptr, args);
}

int WarningBox(int condition, const char* format, ...)
{
    if (condition == 0)
        return 0;
    va_list args;
    va_start(args, format);
    const int answer = WarningV(format, nullptr, args);
    va_end(args);
    return answer;
}

int FatalErrorBoxText(int condition, const char* text)
{
    if (condition == 0)
        return 0;
    FatalNoArgs(text, "");
}

int WarningBoxText(int condition, const char* text)
{
    if (condition == 0)
        return 0;
    return WarningNoArgs(text, "");
}

int FatalErrorBoxText(int condition, const char* text, const char* expected, ...)
{
    if (condition == 0)
        return 0;
    va_list args;
    va_start(args, expected);
    FatalV(text, expected != nullptr ? expected : "", args);
}

int WarningBoxText(int condition, const char* text, const char* expected, ...)
{
    if (condition == 0)
        return 0;
    va_list args;
    va_start(args, expected);
    const int answer = WarningV(text, expected != nullptr ? expected : "", args);
    va_end(args);
    return answer;
}

int WarnFileMissing()
{
    if (s_damagedDataAccepted)
        return 1;
    return WarningBoxText(1, LookupText(kTextFileMissing));
}

void AcceptDamagedData()
{
    s_damagedDataAccepted = true;
}

void ResetDamagedData()
{
    s_damagedDataAccepted = false;
}

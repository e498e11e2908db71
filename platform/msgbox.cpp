/*
 * Answers modal message boxes from a queue of scripted answers, from an SDL box, or from the
 * default button when no box can be shown. MessageBox takes a queued answer if there is one and
 * otherwise calls ShowBox, then stores the request and its answer in a bounded history. The button
 * table built from the type flags drives the box, the default answer and the dismiss answer alike,
 * so the three agree. One mutex guards the queue, the history and the parent window, and it is not
 * held while a box is open.
 */
#include "platform/msgbox.h"

#include "platform/charset.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <strings.h>

namespace plat {

namespace {

// Enough to read back what a test caused; a long run must not grow forever.
constexpr std::size_t kMaxRecords = 64;

// Guards the three variables below. It is not recursive, so ShowBox and Record, which lock it
// themselves, must be called without it.
std::mutex g_mutex;
std::deque<int> g_scripted;
std::deque<MessageBoxRecord> g_records;
void* g_parent = nullptr;

struct Button {
    int id;
    const char* label;
};

// Buttons of each type in the classic left-to-right order; at most three.
int ButtonsOf(UINT type, Button out[3])
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        out[0] = {IDOK, "OK"};
        out[1] = {IDCANCEL, "Cancel"};
        return 2;
    case MB_ABORTRETRYIGNORE:
        out[0] = {IDABORT, "Abort"};
        out[1] = {IDRETRY, "Retry"};
        out[2] = {IDIGNORE, "Ignore"};
        return 3;
    case MB_YESNOCANCEL:
        out[0] = {IDYES, "Yes"};
        out[1] = {IDNO, "No"};
        out[2] = {IDCANCEL, "Cancel"};
        return 3;
    case MB_YESNO:
        out[0] = {IDYES, "Yes"};
        out[1] = {IDNO, "No"};
        return 2;
    case MB_RETRYCANCEL:
        out[0] = {IDRETRY, "Retry"};
        out[1] = {IDCANCEL, "Cancel"};
        return 2;
    // MB_OK lands here, and so does any button value without a case of its own, so there is always
    // at least one button.
    default:
        out[0] = {IDOK, "OK"};
        return 1;
    }
}

int DefaultIndex(UINT type, int count)
{
    // MB_YESNO | MB_DEFBUTTON2 is 0x0104, which gives index 1, the No button. MB_DEFBUTTON3 gives
    // 2, past the end of a two-button box, and falls back to the first.
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return index < count ? index : 0;
}

// Escape or the close box: Cancel where there is one, else OK, else the
// default button (a Yes/No box cannot be dismissed without an answer).
int DismissAnswer(UINT type, const Button* buttons, int count)
{
    for (int i = 0; i < count; ++i) {
        if (buttons[i].id == IDCANCEL)
            return IDCANCEL;
    }
    for (int i = 0; i < count; ++i) {
        if (buttons[i].id == IDOK)
            return IDOK;
    }
    // An Abort/Retry/Ignore box with MB_DEFBUTTON2 gets here and answers Retry.
    return buttons[DefaultIndex(type, count)].id;
}

// The dummy and offscreen drivers have no screen, yet SDL would still try an
// X11 box when DISPLAY is set; a headless run must never block on one.
bool Headless()
{
    // Before video starts there is no current driver, so the requested one, if any, decides.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver == nullptr)
        driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return driver != nullptr && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0);
}

Uint32 IconFlags(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

void WriteToStderr(const std::string& caption, const std::string& text)
{
    std::fputs(caption.c_str(), stderr);
    std::fputs(": ", stderr);
    std::fputs(text.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

int ShowBox(bool owned, const std::string& caption, const std::string& text, UINT type)
{
    Button buttons[3];
    int count = ButtonsOf(type, buttons);
    int defaultIndex = DefaultIndex(type, count);
    // SDL expects UTF-8. These strings must outlive the SDL call, because the box data only points
    // into them.
    std::string utf8Caption = Cp1252ToUtf8(caption);
    std::string utf8Text = Cp1252ToUtf8(text);
    if (Headless()) {
        WriteToStderr(utf8Caption, utf8Text);
        return buttons[defaultIndex].id;
    }

    SDL_MessageBoxButtonData data[3] = {};
    bool hasCancel = false;
    for (int i = 0; i < count; ++i)
        hasCancel = hasCancel || buttons[i].id == IDCANCEL;
    for (int i = 0; i < count; ++i) {
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].label;
        if (i == defaultIndex)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape goes to Cancel, or to the only button of an OK box. Yes/No and Abort/Retry/Ignore
        // get no Escape button.
        if (buttons[i].id == IDCANCEL || (!hasCancel && count == 1))
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {};
    box.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    {
        // The lock covers only the read of the pointer; held across the modal call, it would stall
        // other threads until the user answered.
        std::lock_guard lock(g_mutex);
        box.window = owned ? static_cast<SDL_Window*>(g_parent) : nullptr;
    }
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int chosen = -1;
    // When SDL cannot show the box, the result is the same as in a headless run.
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        WriteToStderr(utf8Caption, utf8Text);
        return buttons[defaultIndex].id;
    }
    // A negative id means the box closed without a button being chosen.
    return chosen < 0 ? DismissAnswer(type, buttons, count) : chosen;
}

void Record(MessageBoxRecord record)
{
    std::lock_guard lock(g_mutex);
    g_records.push_back(std::move(record));
    while (g_records.size() > kMaxRecords)
        g_records.pop_front();
}

} // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxRecord record;
    record.caption = caption != nullptr ? caption : "Error";
    record.text = text != nullptr ? text : "";
    record.type = type;

    bool scripted = false;
    {
        // The lock ends with this block, since ShowBox and Record take it again.
        std::lock_guard lock(g_mutex);
        if (!g_scripted.empty()) {
            record.answer = g_scripted.front();
            g_scripted.pop_front();
            scripted = true;
        }
    }
    if (!scripted)
        record.answer = ShowBox(owner != nullptr, record.caption, record.text, type);
    int answer = record.answer;
    Record(std::move(record));
    return answer;
}

void SetMessageBoxParent(void* hostWindow)
{
    std::lock_guard lock(g_mutex);
    g_parent = hostWindow;
}

int DefaultMessageBoxAnswer(UINT type)
{
    Button buttons[3];
    int count = ButtonsOf(type, buttons);
    // Uses the same table and index as ShowBox, so this matches what a headless run answers.
    return buttons[DefaultIndex(type, count)].id;
}

void PushScriptedMessageBoxAnswer(int answer)
{
    // Answers are used in the order pushed and returned as they are, without a check against the
    // box's buttons.
    std::lock_guard lock(g_mutex);
    g_scripted.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxRecords()
{
    std::lock_guard lock(g_mutex);
    return {g_records.begin(), g_records.end()};
}

void ResetMessageBoxesForTest()
{
    // The parent window stays set; only the queue and the history are emptied.
    std::lock_guard lock(g_mutex);
    g_scripted.clear();
    g_records.clear();
}

} // namespace plat

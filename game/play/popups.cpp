#include "game/play/popups.h"

#include "game/play/gamescreen.h"

namespace {

// The first button: the answer that lets the match go on.
constexpr std::int32_t kFirstButton = 1;
// What every panel answers while another one runs.
constexpr std::int32_t kPopupBusy = 3;

int s_calls = 0;
std::string s_lastText;

std::int32_t Answer(const char* text)
{
    ++s_calls;
    s_lastText = text ? text : "";
    return g_PopupOpen ? kPopupBusy : kFirstButton;
}

} // namespace

std::int32_t ShowPopup(const char* text, const char*, const char*)
{
    return Answer(text);
}

std::int32_t ShowMessagePopup(const char* text, const char*)
{
    return Answer(text);
}

std::int32_t ShowInfoPopup(const char* text)
{
    return Answer(text);
}

std::int32_t ShowResultsPopup(const char* text, const char*, const char*, const char*)
{
    return Answer(text);
}

std::int32_t WaitForPeerModal(std::int32_t)
{
    return Answer(nullptr);
}

int PopupCallsForTest()
{
    return s_calls;
}

const std::string& LastPopupTextForTest()
{
    return s_lastText;
}

void ResetPopupsForTest()
{
    s_calls = 0;
    s_lastText.clear();
}

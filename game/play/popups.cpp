#include "game/play/popups.h"

#include "game/play/gamescreen.h"

#include <deque>

namespace {

// The first button: the answer that lets the match go on.
constexpr std::int32_t kFirstButton = 1;
// What every panel answers while another one runs.
constexpr std::int32_t kPopupBusy = 3;

int s_calls = 0;
std::string s_lastText;
std::string s_lastLabel;
PopupKind s_lastKind = PopupKind::None;
std::deque<std::int32_t> s_answers;
std::int32_t s_lastPage = 0;

std::int32_t Answer(
    PopupKind kind, const char* text, const char* label = nullptr, std::int32_t unqueued = kFirstButton)
{
    ++s_calls;
    s_lastKind = kind;
    s_lastText = text ? text : "";
    s_lastLabel = label ? label : "";
    if (g_PopupOpen)
        return kPopupBusy;
    if (s_answers.empty())
        return unqueued;
    const std::int32_t answer = s_answers.front();
    s_answers.pop_front();
    return answer;
}

} // namespace

std::int32_t ShowPopup(const char* text, const char* firstLabel, const char*)
{
    return Answer(PopupKind::Question, text, firstLabel);
}

std::int32_t ShowMessagePopup(const char* text, const char* buttonLabel)
{
    return Answer(PopupKind::Message, text, buttonLabel);
}

std::int32_t ShowInfoPopup(const char* text)
{
    return Answer(PopupKind::Info, text);
}

std::int32_t ShowResultsPopup(const char* text, const char* firstLabel, const char*, const char*)
{
    return Answer(PopupKind::Results, text, firstLabel);
}

std::int32_t WaitForPeerModal(std::int32_t)
{
    return Answer(PopupKind::PeerWait, nullptr);
}

std::int32_t ShowTipPopup(const char* text, const char* firstLabel, const char*)
{
    // The first button asks for another tip: answered by default, every
    // frame would show one.
    constexpr std::int32_t kNoMoreTips = 2;
    return Answer(PopupKind::Tip, text, firstLabel, kNoMoreTips);
}

std::int32_t RunPopup(std::int32_t page)
{
    s_lastPage = page;
    return Answer(PopupKind::Page, nullptr);
}

std::int32_t LastPopupPageForTest()
{
    return s_lastPage;
}

int PopupCallsForTest()
{
    return s_calls;
}

const std::string& LastPopupTextForTest()
{
    return s_lastText;
}

PopupKind LastPopupKindForTest()
{
    return s_lastKind;
}

const std::string& LastPopupLabelForTest()
{
    return s_lastLabel;
}

void QueuePopupAnswerForTest(std::int32_t answer)
{
    s_answers.push_back(answer);
}

void ResetPopupsForTest()
{
    s_calls = 0;
    s_lastText.clear();
    s_lastLabel.clear();
    s_lastKind = PopupKind::None;
    s_answers.clear();
    s_lastPage = 0;
}

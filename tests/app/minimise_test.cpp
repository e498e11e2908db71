// The game's window minimised and restored in a match, as the desktop does
// it (host events), and the help document that minimises it: afterwards the
// keys reach the game again.
#include "game/core/util.h"
#include "game/play/gamekeys.h"
#include "game/play/popuppages.h"
#include "platform/window.h"
#include "tests/app/game_screen_match.h"
#include "tests/support/host_events.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace {

using plat::HostEventType;
using testsupport::GameScreenMatch;

constexpr int kUsageF1 = 58;
constexpr int kUsageF2 = 59;
constexpr int kUsageLeft = 80;

class Minimise : public GameScreenMatch {
protected:
    void Host(std::initializer_list<HostEventType> events)
    {
        for (HostEventType e : events)
            plat::InjectHostEvent(testsupport::WindowEvent(e));
        m_match->RunFrames(2);
    }

    void Tap(int usage)
    {
        m_match->Key(usage, true);
        m_match->RunFrames(1);
        m_match->Key(usage, false);
        m_match->RunFrames(1);
    }

    // The pages a key opens, seen from inside their frames; each closes at
    // its first frame.
    std::vector<std::uint16_t> PagesOpenedBy(int usage)
    {
        std::vector<std::uint16_t> pages;
        m_match->m_onPageFrame = [&] {
            if (pages.empty() || pages.back() != g_PopupPage)
                pages.push_back(g_PopupPage);
            g_LeaveRequested = 1;
        };
        Tap(usage);
        m_match->m_onPageFrame = nullptr;
        return pages;
    }
};

// The orders in which a desktop reports a minimise and a restore: the focus
// may come back before the window is shown again or after.
struct RestoreCase {
    const char* name;
    bool byTheGame; // the game minimised itself (the help document)
    std::vector<HostEventType> away;
    std::vector<HostEventType> back;
};

class MinimiseRestore : public Minimise, public testing::WithParamInterface<RestoreCase> { };

TEST_P(MinimiseRestore, KeysReachTheGameAgainAndNoneStaysHeld)
{
    const RestoreCase& c = GetParam();
    // A key held when the window goes away: its release is never heard.
    m_match->Key(kUsageLeft, true);
    m_match->RunFrames(1);
    ASSERT_EQ(g_KeyLeft, 1);
    if (c.byTheGame)
        plat::ShowWindow(g_RKMainWindow, plat::SW_MINIMIZE);
    for (HostEventType e : c.away)
        plat::InjectHostEvent(testsupport::WindowEvent(e));
    m_match->RunFrames(2);
    ASSERT_TRUE(plat::IsIconic(g_RKMainWindow));
    for (HostEventType e : c.back)
        plat::InjectHostEvent(testsupport::WindowEvent(e));
    m_match->RunFrames(2);
    ASSERT_FALSE(plat::IsIconic(g_RKMainWindow));

    EXPECT_EQ(g_KeyLeft, 0) << "nothing stays held across the minimise";
    EXPECT_EQ(PagesOpenedBy(kUsageF2), std::vector<std::uint16_t>{kPreferencesPage});
    EXPECT_EQ(PagesOpenedBy(kUsageF1), std::vector<std::uint16_t>{kHelpPage});
    EXPECT_EQ(g_PopupPage, 0);
}

INSTANTIATE_TEST_SUITE_P(Minimise, MinimiseRestore,
    testing::Values(RestoreCase{"FocusBackFirst", false, {HostEventType::FocusLost, HostEventType::Minimized},
                        {HostEventType::FocusGained, HostEventType::Restored}},
        RestoreCase{"ShownFirst", false, {HostEventType::FocusLost, HostEventType::Minimized},
            {HostEventType::Restored, HostEventType::FocusGained}},
        RestoreCase{"ByTheGameFocusBackFirst", true, {HostEventType::FocusLost, HostEventType::Minimized},
            {HostEventType::FocusGained, HostEventType::Restored}},
        RestoreCase{"ByTheGameShownFirst", true, {HostEventType::Minimized, HostEventType::FocusLost},
            {HostEventType::Restored, HostEventType::FocusGained}}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// The rules document with nothing on the desktop to open it: the player is
// told over the help page, the window stays, and the keys still work.
TEST_F(Minimise, RulesDocumentThatNothingOpens_ToldAndTheWindowStays)
{
    testsupport::ScopedEnv display("DISPLAY", "");
    testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    m_match->AnswerPanels({});
    bool clicked = false;
    int frames = 0;
    m_match->m_onPageFrame = [&] {
        if (!g_PageScreen || g_PopupPage != kHelpPage)
            return;
        // Onto the rules document's row with the button up, then a click.
        const int x = g_HelpRect[0] + 40;
        const int y = g_HelpRect[1] + 57 + 42 * 4 + 10;
        switch (frames++) {
        case 0:
            m_match->Move(x, y);
            break;
        case 2:
            m_match->Press(plat::MouseButton::Left);
            break;
        case 4:
            m_match->Release(plat::MouseButton::Left);
            clicked = true;
            break;
        case 8:
            g_LeaveRequested = 1;
            break;
        default:
            break;
        }
    };
    RunPopup(kHelpPage);
    m_match->m_onPageFrame = nullptr;
    ASSERT_TRUE(clicked);
    EXPECT_EQ(m_match->PanelsShown(), 1) << "the player is told that nothing opened";
    EXPECT_FALSE(plat::IsIconic(g_RKMainWindow));
    EXPECT_EQ(PagesOpenedBy(kUsageF2), std::vector<std::uint16_t>{kPreferencesPage});
}

} // namespace

// The popup pages in a match, driven as a player does: mouse and keys go as
// host events to the main window while the page's own frame loop runs; a
// script step runs at each of the page's presents.
#include "game/play/popuppages.h"

#include "game/core/bots.h"
#include "game/core/logicclock.h"
#include "game/core/poolmatch.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/play/poolbuttons.h"
#include "game/play/popupkit.h"
#include "game/view/sprite.h"
#include "rigkit/text.h"
#include "tests/app/game_screen_match.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::GameScreenMatch;

class PopupPages : public GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        g_Disconnect = kDefaultDisconnect;
    }

    // Runs page with one script step per page frame; once the steps are
    // used up Escape closes every page. Records the page of each frame.
    void Run(std::uint16_t page, std::vector<std::function<void()>> steps)
    {
        m_steps = std::move(steps);
        m_frame = 0;
        m_pages.clear();
        m_match->m_onPageFrame = [this] {
            // The builders' presents come before the page's frames.
            if (!g_PageScreen)
                return;
            m_pages.push_back(g_PopupPage);
            if (m_frame < m_steps.size())
                m_steps[m_frame++]();
            else
                g_LeaveRequested = 1;
            ASSERT_LT(m_pages.size(), 2000u) << "the page never closed";
        };
        RunPopup(page);
        m_match->m_onPageFrame = nullptr;
    }

    // The page ids in the order they ran, each once per run of frames.
    std::vector<std::uint16_t> Chain() const
    {
        std::vector<std::uint16_t> chain;
        for (std::uint16_t p : m_pages)
            if (chain.empty() || chain.back() != p)
                chain.push_back(p);
        return chain;
    }

    void Move(int x, int y) { m_match->Move(x, y); }
    void Down() { m_match->Press(plat::MouseButton::Left); }
    void Up() { m_match->Release(plat::MouseButton::Left); }
    static std::function<void()> Idle()
    {
        return [] {};
    }
    // Moves onto (x, y) with the button up, then presses and releases there.
    std::vector<std::function<void()>> ClickAt(std::function<void(int*, int*)> where)
    {
        return {[this, where] {
                    int x = 0;
                    int y = 0;
                    where(&x, &y);
                    Move(x, y);
                },
            Idle(), [this] { Down(); }, Idle(), [this] { Up(); }, Idle()};
    }
    // What the player sees of a button: the pixels of its hit rectangle as
    // the last frame presented them.
    std::vector<std::uint16_t> Seen(const PoolButton& b)
    {
        std::vector<std::uint16_t> seen;
        for (int y = b.hitRect[1]; y <= b.hitRect[3]; ++y)
            for (int x = b.hitRect[0]; x <= b.hitRect[2]; ++x)
                seen.push_back(m_match->m_screen.Back(x, y));
        return seen;
    }
    static void Append(std::vector<std::function<void()>>& to, std::vector<std::function<void()>> more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }

    std::vector<std::function<void()>> m_steps;
    std::size_t m_frame = 0;
    std::vector<std::uint16_t> m_pages;
};

// ---- help ----

TEST(HelpItems, RowsAndTheLastItemWinsItsSharedRow)
{
    struct Case {
        int x, y, item;
    };
    const int L = 100, T = 50, R = 580;
    const Case cases[] = {{L, T + 57, 0}, {R, T + 92, 0}, {L - 1, T + 60, -1}, {R + 1, T + 60, -1},
        {L, T + 56, -1}, {L, T + 93, -1}, {L, T + 99, 1}, {L, T + 267, 5},
        {L + 116, T + 302, 5}, // left of item 6: still item 5's last row
        {L + 117, T + 302, 6}, {R, T + 337, 6}, {L + 117, T + 338, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HelpItemAt(L, T, R, c.x, c.y), c.item) << c.x - L << ", " << c.y - T;
}

TEST(HelpDocument, OnlyABareFileNameCounts)
{
    EXPECT_TRUE(IsBareFileName("Clackton.txt"));
    EXPECT_TRUE(IsBareFileName("read_me-2.doc"));
    for (const char* bad :
        {"..\\x.txt", "C:\\bin\\sh", "../x.txt", "a/b.txt", "a\\b.txt", "x..txt", "", "sh -c", "a;b"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
    EXPECT_FALSE(IsBareFileName(nullptr));
}

TEST_F(PopupPages, HelpEscapeClosesTheChain)
{
    Run(kHelpPage, {Idle(), Idle()});
    EXPECT_EQ(Chain(), std::vector<std::uint16_t>{kHelpPage});
    EXPECT_EQ(g_PopupPage, 0);
    EXPECT_EQ(g_PageSprite, nullptr) << "the page was freed";
    EXPECT_EQ(g_PageBackground, nullptr);
    EXPECT_EQ(g_LeaveRequested, 0);
}

TEST_F(PopupPages, HelpItemThreeShowsHotKeysWhoseEscapeReturnsToHelp)
{
    std::vector<std::function<void()>> steps;
    Append(steps, ClickAt([](int* x, int* y) {
        *x = g_HelpRect[0] + 40;
        *y = g_HelpRect[1] + 57 + 42 * 3 + 10;
    }));
    steps.push_back([] { g_LeaveRequested = 1; }); // on the hot-keys page
    steps.push_back(Idle());
    steps.push_back(Idle());
    Run(kHelpPage, steps);
    EXPECT_EQ(Chain(), (std::vector<std::uint16_t>{kHelpPage, kHotKeysPage, kHelpPage}));
    EXPECT_GE(Plays(kSoundClick), 1);
}

TEST_F(PopupPages, HelpItemOneShowsTheQuickTipsThenHelpAgain)
{
    const std::string tips = "One\rTwo\r";
    RKText* table = RKText::LoadBytes(
        1000, "C:\\tips\\common.rkt", tips.data(), static_cast<std::uint32_t>(tips.size()), 0);
    ASSERT_NE(table, nullptr);
    m_match->AnswerPanels({}, 2); // the tip's second button ends the tips
    std::vector<std::function<void()>> steps = ClickAt([](int* x, int* y) {
        *x = g_HelpRect[0] + 40;
        *y = g_HelpRect[1] + 57 + 42 + 10;
    });
    Run(kHelpPage, steps);
    table->Delete();
    EXPECT_EQ(m_match->PanelsShown(), 1);
    EXPECT_EQ(Screen().m_quickTipsPending, 0);
    // The help page's last frame already names the tips.
    EXPECT_EQ(Chain(), (std::vector<std::uint16_t>{kHelpPage, kQuickTipsPage, kHelpPage}));
    EXPECT_EQ(g_PopupPage, 0);
}

TEST_F(PopupPages, HelpItemSixCloses)
{
    std::vector<std::function<void()>> steps = ClickAt([](int* x, int* y) {
        *x = g_HelpRect[0] + 200;
        *y = g_HelpRect[1] + 310;
    });
    // Nothing more: the click must have closed it (Escape would too, but
    // only after these steps).
    Run(kHelpPage, steps);
    EXPECT_EQ(Chain(), std::vector<std::uint16_t>{kHelpPage});
    EXPECT_LE(m_pages.size(), steps.size()) << "closed by the item, not by Escape";
}

// ---- preferences ----

// The centre of a pool button's hit rectangle.
void CentreOf(const PoolButton& b, int* x, int* y)
{
    *x = (b.hitRect[0] + b.hitRect[2]) / 2;
    *y = (b.hitRect[1] + b.hitRect[3]) / 2;
}

TEST_F(PopupPages, DefaultsKeepThePageOpenAndTheButtonsInLine)
{
    g_Prefs.UseQuickTips = 0;
    g_Prefs.Glow = 0;
    g_Prefs.CustomBalls = 1;
    g_Disconnect = 1;
    std::vector<std::int32_t> states;
    std::uint16_t pageAfter = 0;
    std::vector<std::function<void()>> steps
        = ClickAt([](int* x, int* y) { CentreOf(*g_PageButtons[2], x, y); });
    steps.push_back([&] {
        pageAfter = g_PopupPage;
        for (int i = 0; i < 9; ++i)
            states.push_back(g_PageStateButtons[i]->ShownState());
    });
    Run(kPreferencesPage, steps);
    EXPECT_EQ(pageAfter, kPreferencesPage) << "Defaults keeps the page";
    EXPECT_GT(m_pages.size(), steps.size()) << "closed by Escape afterwards";
    Prefs defaults{};
    SetDefaultOptions(defaults);
    EXPECT_EQ(g_Prefs.UseQuickTips, defaults.UseQuickTips);
    EXPECT_EQ(g_Prefs.Glow, defaults.Glow);
    EXPECT_EQ(g_Prefs.CustomBalls, defaults.CustomBalls);
    ASSERT_EQ(states.size(), 9u);
    EXPECT_EQ(states[0], g_Prefs.UseQuickTips ? 0 : 1);
    EXPECT_EQ(states[1], g_Prefs.GamePlayMode % 3);
    EXPECT_EQ(states[7], g_Prefs.Glow ? 0 : 1);
    EXPECT_EQ(states[8], g_Prefs.CustomBalls ? 0 : 1);
    EXPECT_EQ(g_Disconnect, 1) << "not a default";
    EXPECT_EQ(states[6], 1);
}

// A state button's click takes effect at once; Restore brings back what is
// stored (here no store: the defaults) and closes the page.
TEST_F(PopupPages, GlowTakesEffectAtOnceAndRestoreClosesWithTheStoredValue)
{
    g_Prefs.Glow = 1;
    std::int32_t glowAfterClick = -1;
    std::vector<std::function<void()>> steps
        = ClickAt([](int* x, int* y) { CentreOf(*g_PageStateButtons[7], x, y); });
    steps.back() = [&] { glowAfterClick = g_Prefs.Glow; };
    Append(steps, ClickAt([](int* x, int* y) { CentreOf(*g_PageButtons[1], x, y); }));
    Run(kPreferencesPage, steps);
    EXPECT_EQ(glowAfterClick, 0);
    EXPECT_EQ(g_Prefs.Glow, kPrefGlow.def);
    EXPECT_EQ(Chain(), std::vector<std::uint16_t>{kPreferencesPage});
    EXPECT_EQ(g_PopupPage, 0);
    EXPECT_LE(m_pages.size(), steps.size()) << "closed by Restore, not by Escape";
}

TEST_F(PopupPages, PlayModeCyclesLocallyAndIsDimmedInANetworkGame)
{
    g_Prefs.GamePlayMode = 1;
    std::vector<std::function<void()>> steps;
    // Each click a few pixels from the last: not a double click.
    for (int i = 0; i < 3; ++i)
        Append(steps, ClickAt([i](int* x, int* y) {
            CentreOf(*g_PageStateButtons[1], x, y);
            *x += 8 * (i - 1);
        }));
    std::vector<std::int32_t> modes;
    for (std::size_t i = 5; i < steps.size(); i += 6)
        steps[i] = [&] { modes.push_back(g_Prefs.GamePlayMode); };
    Run(kPreferencesPage, steps);
    EXPECT_EQ(modes, (std::vector<std::int32_t>{2, 0, 1}));

    g_Prefs.GamePlayMode = 1;
    g_NetworkMode = 1;
    float factor = 0.0f;
    std::uint8_t enabled = 1;
    steps.back() = [&] {
        factor = g_PageStateButtons[1]->factor;
        enabled = g_PageStateButtons[1]->enabled;
    };
    Run(kPreferencesPage, steps);
    g_NetworkMode = 0;
    EXPECT_EQ(g_Prefs.GamePlayMode, 1) << "the clicks did nothing";
    EXPECT_FLOAT_EQ(factor, 0.55f);
    EXPECT_EQ(enabled, 0);
}

int PixelsApart(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b)
{
    int apart = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        apart += a[i] != b[i];
    return apart;
}

// Every switch shows each of its states with its own picture: clicked
// through its states, with the pointer away each time, the box never looks
// as it did in another state. (The display switch changes the display
// mode; it is shown from the setting below.)
TEST_F(PopupPages, EverySwitchShowsEachStateWithItsOwnPicture)
{
    struct Switch {
        int button;
        int states;
        const char* name;
    };
    const Switch switches[] = {{0, 2, "quick tips"}, {1, 3, "shot guide"}, {3, 2, "effects"}, {4, 2, "voice"},
        {5, 2, "music"}, {6, 3, "disconnect"}, {7, 2, "glow"}, {8, 2, "own balls"}};
    std::vector<std::vector<std::vector<std::uint16_t>>> seen(std::size(switches));
    std::vector<std::function<void()>> steps;
    for (std::size_t k = 0; k < std::size(switches); ++k) {
        const Switch& sw = switches[k];
        for (int state = 0; state < sw.states; ++state) {
            if (state > 0)
                Append(steps, ClickAt([&sw, state](int* x, int* y) {
                    CentreOf(*g_PageStateButtons[sw.button], x, y);
                    *x += 6 * state - 6; // not a double click
                }));
            steps.push_back([this] { Move(5, 5); });
            steps.push_back(Idle());
            steps.push_back(Idle());
            steps.push_back(
                [this, &seen, k, &sw] { seen[k].push_back(Seen(*g_PageStateButtons[sw.button])); });
        }
    }
    Run(kPreferencesPage, steps);
    for (std::size_t k = 0; k < std::size(switches); ++k) {
        ASSERT_EQ(seen[k].size(), static_cast<std::size_t>(switches[k].states)) << switches[k].name;
        for (int a = 0; a < switches[k].states; ++a)
            for (int b = a + 1; b < switches[k].states; ++b)
                EXPECT_GT(PixelsApart(seen[k][a], seen[k][b]), 40)
                    << switches[k].name << ": states " << a << " and " << b << " look alike";
    }
}

TEST_F(PopupPages, TheDisplaySwitchShowsFullScreenAndWindowedApart)
{
    std::vector<std::vector<std::uint16_t>> seen;
    for (std::uint8_t fullscreen : {1, 0}) {
        g_Prefs.Fullscreen = fullscreen;
        Run(kPreferencesPage,
            {[this] { Move(5, 5); }, Idle(), Idle(), [&] { seen.push_back(Seen(*g_PageStateButtons[2])); }});
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(PixelsApart(seen[0], seen[1]), 40);
}

// Every picture a button of the preferences or hot-keys page can show
// stands inside the page, clear of its rim; on the preferences page each
// also stands inside its own hit rectangle, so what is seen takes the
// click.
TEST_F(PopupPages, EveryButtonOfAPageStandsInsideIt)
{
    constexpr int kRim = 3;
    std::vector<std::string> outside;
    auto check = [&](const std::string& what, PoolButton& b, bool inHitRect) {
        const std::int32_t L = g_PageSprite->m_x;
        const std::int32_t T = g_PageSprite->m_y;
        const RunExtent page = MeasureRuns(g_PageSprite->GetFrame(0));
        for (std::uint32_t f = 0; f < b.sprite->m_frameCount; ++f)
            ForEachSpriteRun(b.sprite->GetFrame(static_cast<std::int32_t>(f)), [&](const SpriteRun& run) {
                const int x0 = b.x + run.x0;
                const int x1 = b.x + run.x1;
                const int row = b.y + run.row;
                const bool inPage = x0 >= L + kRim && x1 <= L + page.width - kRim && row >= T + kRim
                    && row <= T + page.height - kRim;
                const bool inHit
                    = x0 >= b.hitRect[0] && x1 <= b.hitRect[2] && row >= b.hitRect[1] && row <= b.hitRect[3];
                if (!inPage || (inHitRect && !inHit))
                    outside.push_back(what + " frame " + std::to_string(f) + " row " + std::to_string(row - T)
                        + (inPage ? " outside its hit rectangle" : " outside the page"));
            });
    };
    int checked = 0;
    Run(kPreferencesPage, {[&] {
        for (int i = 0; i < 3; ++i)
            check("button " + std::to_string(i), *g_PageButtons[i], true);
        for (int i = 0; i < 9; ++i)
            check("switch " + std::to_string(i), *g_PageStateButtons[i], true);
        for (int i = 0; i < 3; ++i) {
            check("spinner up " + std::to_string(i), *g_PageSpinners[i]->up, true);
            check("spinner down " + std::to_string(i), *g_PageSpinners[i]->down, true);
        }
        checked += 18;
    }});
    // The back button's knob overhangs the shared hit rectangle by design.
    Run(kHotKeysPage, {[&] {
        for (int i = 0; i < 2; ++i)
            check("hot keys button " + std::to_string(i), *g_PageButtons[i], false);
        checked += 2;
    }});
    EXPECT_EQ(checked, 20) << "every page ran its check";
    EXPECT_TRUE(outside.empty()) << outside.size() << " runs outside, the first: "
                                 << (outside.empty() ? std::string() : outside.front());
}

// ---- rankings ----

TEST_F(PopupPages, RankingsIgnoreEscapeAndCloseOnAnyPress)
{
    std::uint8_t leaveWhileOpen = 0;
    Run(kRankingsPage,
        {[] { g_LeaveRequested = 1; }, Idle(), Idle(),
            [&] {
                leaveWhileOpen = g_LeaveRequested;
                g_LeaveRequested = 0;
                Move(20, 20);
                Down();
            },
            Idle(), Idle(), Idle()});
    EXPECT_EQ(leaveWhileOpen, 1) << "the request stays for the game screen";
    EXPECT_EQ(Chain(), std::vector<std::uint16_t>{kRankingsPage});
    EXPECT_LT(m_pages.size(), 7u) << "closed by the press";
    Up();
    m_match->RunFrames(1);
}

// ---- card choice ----

TEST_F(PopupPages, CardPickedByAReleaseOverItForgottenOffEveryCard)
{
    Screen().m_waitEvent = 0;
    Screen().m_waitAnswer = -1;
    const int card2x = 178 + 140 + 30;
    std::int32_t overCard = -2;
    std::int32_t offCards = -2;
    Run(kCardPage,
        {[&] { Move(100, 100); }, Idle(), [&] { Down(); }, Idle(), [&] { Move(card2x, 250); }, Idle(),
            [&] {
                overCard = g_CardPicked;
                Move(100, 250);
            },
            Idle(), [&] { offCards = g_CardPicked; }, [&] { Move(card2x, 250); }, Idle(), [&] { Up(); },
            Idle(), Idle()});
    EXPECT_EQ(overCard, 2) << "held over the card";
    EXPECT_EQ(offCards, -1) << "off every card the pick is forgotten";
    EXPECT_EQ(Screen().m_waitAnswer, 2) << "the release over it picks it";
    EXPECT_EQ(g_CardPicked, -1);
    EXPECT_EQ(Chain(), std::vector<std::uint16_t>{kCardPage});
    EXPECT_GE(Plays(kSoundClick), 1);
}

// A computer player picks the rules' card 500 ms (logic clock) after the
// page opens and confirms 500 ms after that, with the button up.
TEST_F(PopupPages, ComputerPlayerPicksAfterHalfASecondAndConfirmsHalfASecondLater)
{
    g_BotConfigs[1] = new BotConfig;
    g_BotConfigs[1]->m_flags = kBotShoots;
    const QueryRulesFn savedRules = g_Match.m_queryRules;
    g_Match.m_queryRules = [](std::int32_t query, std::intptr_t, std::intptr_t) -> std::intptr_t {
        return query == kQueryShellValue ? 4 : 0;
    };
    Screen().m_waitEvent = 1;
    Screen().m_waitAnswer = -1;
    std::uint32_t opened = 0;
    std::uint32_t picked = 0;
    std::vector<std::function<void()>> steps(400, [&] {
        if (!opened)
            opened = g_CardPageTime;
        if (!picked && g_CardPicked >= 0)
            picked = g_LogicClock.m_gameTime;
    });
    Run(kCardPage, steps);
    const std::uint32_t closed = g_LogicClock.m_gameTime;
    g_Match.m_queryRules = savedRules;
    FreeBots();
    EXPECT_EQ(Screen().m_waitAnswer, 4);
    ASSERT_NE(picked, 0u);
    EXPECT_GE(picked - opened, 500u);
    EXPECT_LT(picked - opened, 540u);
    EXPECT_GE(closed - picked, 500u);
    EXPECT_LT(closed - picked, 560u);
    EXPECT_LT(m_pages.size(), steps.size()) << "closed by the confirmation";
}

// ---- the loop ----

TEST_F(PopupPages, ShiftHidesThePageAtOnceAndReleaseShowsIt)
{
    std::vector<std::uint8_t> hidden;
    auto note = [&] { hidden.push_back(g_PageHidden); };
    m_match->Key(testsupport::kLeftShift, true);
    Run(kPreferencesPage,
        {note, note,
            [&] {
                note();
                m_match->Key(testsupport::kLeftShift, false);
            },
            note, note});
    ASSERT_GE(hidden.size(), 5u);
    EXPECT_EQ(hidden[0], 1) << "hidden in the first frame";
    EXPECT_EQ(hidden.back(), 0) << "shown again";
}

} // namespace

// The in-game panels, driven as a player does: keys and the mouse go as
// host events through the main window's procedure while the panel's own
// frame loop runs; every present moves the test's clock on by one step and
// plays the script's events that are due. The panels' pictures and texts
// come from the built common volume.
#include "game/play/popups.h"

#include "game/app/frontendsetup.h"
#include "game/app/mainwnd.h"
#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "platform/window.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/host_events.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kCommonPriority = 8;
constexpr std::uint32_t kStepMs = 8; // of the clock per present
constexpr int kUsageReturn = 40;
constexpr int kUsageEscape = 41;
constexpr int kUsageLShift = 225;
// A panel still open after this long has hung; the script closes it with
// this answer, which no panel gives.
constexpr std::uint32_t kGiveUpMs = 20000;
constexpr std::uint32_t kGaveUp = 99;

struct ScriptStep {
    std::uint32_t atMs; // after the script started
    std::function<void()> act;
};

class Panels;
Panels* s_panels = nullptr;

class Panels : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        UseSteppedClock(1000);
        s_panels = this;
        m_main = CreateMain(MainWndProc);
        ASSERT_NE(m_main, nullptr);
        plat::SetFocus(m_main);
        const std::string dir = plat::ToDosPath(CLACKTON_GAME_DIR);
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\common.rkv").c_str(), kCommonPriority), 0);
        ASSERT_NE(RKText::Load(6000, "misctext.rkt", 0), nullptr);
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        m_screen = std::make_unique<testsupport::MemoryScreen>(false);
        testsupport::PaintBackground(*m_screen);
        InitDirtySpans();
        InitPresentSpans();
        g_PresentFrame = Present;
        g_Camera = &m_camera;
        g_InGame = true;
        g_Prefs = Prefs{};
        ResetMatch();
        g_Match.m_playerCount = 2;
        for (BallState& b : g_Balls)
            b.m_onTable = 0;
        ClearLogicClock();
        g_LogicClock.m_lastTick = m_clock.load();
        g_MouseLeftDown = 0;
        g_KeyEnter = g_KeyEscape = g_LeaveRequested = 0;
        g_PopupOpen = 0;
        g_PopupAnswer = 0;
        g_FrontEnd.SetNetPlayerStatus
            = [](std::uint32_t, std::uint16_t status) { s_panels->m_statuses.push_back(status); };
    }
    void TearDown() override
    {
        g_NetworkMode = 0;
        g_NetLocalPlayerId = 0;
        for (NetPlayerSlot& slot : g_NetPlayerSlots)
            slot = NetPlayerSlot{};
        ClearReadyFlags();
        InstallFrontEnd();
        g_PopupOpen = 0;
        g_PopupAnswer = 0;
        g_InGame = false;
        g_Camera = nullptr;
        ResetMatch();
        g_Prefs = Prefs{};
        g_KeyEnter = g_KeyEscape = g_LeaveRequested = 0;
        g_MouseLeftDown = 0;
        FreeCursorSprite();
        g_PresentFrame = PresentNothing;
        FreePresentSpans();
        FreeDirtySpans();
        m_screen.reset();
        FreeGameFonts();
        while (RKText::Release(6000)) { }
        RKUnmountVolumes(kCommonPriority);
        s_panels = nullptr;
        RigkitWindowTest::TearDown();
    }

    // Every present: the clock moves on and the due steps play.
    static void Present(std::uint8_t)
    {
        InitPresentSpans();
        Panels& t = *s_panels;
        ++t.m_presents;
        t.m_clock += kStepMs;
        const std::uint32_t elapsed = t.m_clock.load() - t.m_scriptStart;
        while (t.m_next < t.m_script.size() && t.m_script[t.m_next].atMs <= elapsed)
            t.m_script[t.m_next++].act();
        if (t.m_releaseEnterAt && elapsed >= t.m_releaseEnterAt) {
            t.m_releaseEnterAt = 0;
            Hold(kUsageReturn, false);
        }
        if (t.m_everyPresent)
            t.m_everyPresent();
        if (elapsed > kGiveUpMs)
            g_PopupAnswer = kGaveUp;
    }

    void Script(std::vector<ScriptStep> steps)
    {
        if (m_releaseEnterAt)
            Hold(kUsageReturn, false);
        m_releaseEnterAt = 0;
        m_script = std::move(steps);
        m_next = 0;
        m_scriptStart = m_clock.load();
        m_presents = 0;
    }
    std::uint32_t Elapsed() const { return m_clock.load() - m_scriptStart; }

    static void Key(int usage)
    {
        plat::InjectHostEvent(testsupport::KeyEvent(usage, true));
        plat::InjectHostEvent(testsupport::KeyEvent(usage, false));
    }
    // Escape as the game keyboard takes it over the game screen the panels
    // run on in a match: the release only sets the leave request. (This
    // fixture has no game screen, where the keyboard would ask its own leave
    // question instead.)
    static void Escape()
    {
        Hold(kUsageEscape, true);
        g_LeaveRequested = 1;
    }
    static void Hold(int usage, bool down) { plat::InjectHostEvent(testsupport::KeyEvent(usage, down)); }
    // Enter counts while held: down now, up a few frames later.
    void Enter()
    {
        Hold(kUsageReturn, true);
        m_releaseEnterAt = Elapsed() + 40;
    }
    void Move(int x, int y)
    {
        m_x = x;
        m_y = y;
        plat::InjectHostEvent(testsupport::MoveEvent(x, y, m_clock.load()));
    }
    void Left(bool down)
    {
        plat::InjectHostEvent(
            testsupport::ButtonEvent(plat::MouseButton::Left, down, m_x, m_y, m_clock.load()));
    }

    // A network game of two: this machine's lobby id 7 at seat 0, id 9 at
    // seat 1.
    static void TwoNetworkSeats()
    {
        g_NetworkMode = 1;
        g_NetLocalPlayerId = 7;
        g_NetPlayerSlots[0].playerId = 7;
        g_NetPlayerSlots[0].index = 0;
        g_NetPlayerSlots[1].playerId = 9;
        g_NetPlayerSlots[1].index = 1;
    }

    // The centre of button i's plate, as the panel places it.
    static void PlateCentre(const PopupPanel& p, int i, int* x, int* y)
    {
        Sprite* label = p.m_labels[i - 1];
        ASSERT_NE(label, nullptr);
        const SpriteFrameHeader text = ReadSpriteFrameHeader(label->GetFrame(0));
        const SpriteFrameHeader plate = ReadSpriteFrameHeader(p.m_buttonSprite->GetFrame(0));
        *x = label->m_x - 55 + static_cast<int>(plate.width) / 2;
        *y = label->m_y + static_cast<int>(text.height) / 2 + 3;
    }

    std::uint64_t BackHash(int x0, int y0, int x1, int y1)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                h = (h ^ m_screen->Back(x, y)) * 1099511628211ull;
        return h;
    }

    plat::HWND m_main = nullptr;
    std::unique_ptr<testsupport::MemoryScreen> m_screen;
    Camera m_camera;
    std::vector<ScriptStep> m_script;
    std::size_t m_next = 0;
    std::uint32_t m_scriptStart = 0;
    int m_presents = 0;
    std::function<void()> m_everyPresent;
    std::vector<std::uint16_t> m_statuses;
    std::uint32_t m_releaseEnterAt = 0;
    int m_x = 400;
    int m_y = 300;
};

// ---- keys ----

// Escape in the first 500 ms is dropped; later it takes the last enabled
// button; Enter takes the first.
TEST_F(Panels, Escape_IgnoredEarly_ThenTheLastEnabledButton)
{
    std::uint32_t openAtLateEscape = 0;
    Script({{100, [] { Escape(); }}, {600, [&] {
                                          openAtLateEscape = g_PopupOpen;
                                          Escape();
                                      }}});
    EXPECT_EQ(ShowPopup("Break again?", nullptr, nullptr), 2);
    EXPECT_EQ(openAtLateEscape, 1u) << "the early Escape closed nothing";
    EXPECT_GE(Elapsed(), 600u);
    EXPECT_LT(Elapsed(), 700u);
    EXPECT_EQ(g_PopupOpen, 0u);
    EXPECT_EQ(g_LeaveRequested, 0);

    Script({{50, [this] { Enter(); }}});
    EXPECT_EQ(ShowPopup("Break again?", nullptr, nullptr), 1) << "Enter needs no grace";
    EXPECT_LT(Elapsed(), 100u);
}

// A disabled button is never the answer: not by Escape, not by the mouse;
// it draws dimmer than the enabled one.
TEST_F(Panels, DisabledButton_NeverChosen_DrawnDimmer)
{
    g_PopupOpen = 1;
    PopupPanel p;
    p.BuildQuestion("Play on?", "Yes", "No");
    p.m_enabled[2] = 0;
    int x2 = 0;
    int y2 = 0;
    PlateCentre(p, 2, &x2, &y2);
    int x1 = 0;
    int y1 = 0;
    PlateCentre(p, 1, &x1, &y1);
    std::uint16_t plate1 = 0;
    std::uint16_t plate2 = 0;
    Script({{40, [&] { Move(x2, y2); }}, {60, [&] { Left(true); }}, {80, [&] { Left(false); }},
        {200,
            [&] {
                // Away from both, the plates show their normal frames.
                Move(400, 150);
            }},
        {300,
            [&] {
                plate1 = m_screen->Back(x1 + 30, y1);
                plate2 = m_screen->Back(x2 + 30, y2);
            }},
        {600, [] { Escape(); }}});
    EXPECT_EQ(p.RunModal(), 1);
    EXPECT_GE(Elapsed(), 600u) << "the click on the disabled button chose nothing";
    std::int32_t r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
    Unpack555(plate1, &r1, &g1, &b1);
    Unpack555(plate2, &r2, &g2, &b2);
    EXPECT_GT(r1 + g1 + b1, r2 + g2 + b2) << "the light plate mixed 0.6 with the darker panel";
}

// ---- the mouse ----

struct PressCase {
    const char* name;
    bool pressOver; // the press is over button 1, else on the panel body
    bool releaseOver;
    std::int32_t answer; // 1 chosen, else Escape's 2 at 600 ms
};

class PanelPress : public Panels, public testing::WithParamInterface<PressCase> { };

TEST_P(PanelPress, ChosenOnlyByAPressAndReleaseOverIt)
{
    const PressCase& c = GetParam();
    g_PopupOpen = 1;
    PopupPanel p;
    p.BuildQuestion("Take the shot back?", "Yes", "No");
    int x = 0;
    int y = 0;
    PlateCentre(p, 1, &x, &y);
    const int bodyX = (p.m_left + p.m_right) / 2;
    const int bodyY = p.m_top + 20;
    Script({{40, [&] { c.pressOver ? Move(x, y) : Move(bodyX, bodyY); }}, {60, [&] { Left(true); }},
        {100, [&] { c.releaseOver ? Move(x, y) : Move(bodyX, bodyY); }}, {140, [&] { Left(false); }},
        {600, [] { Escape(); }}});
    EXPECT_EQ(p.RunModal(), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelPress,
    testing::Values(PressCase{"PressAndReleaseOver_Chosen", true, true, 1},
        PressCase{"PressOutsideReleaseOver_Nothing", false, true, 2},
        PressCase{"PressOverReleaseOutside_Nothing", true, false, 2}),
    [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// ---- entry points ----

// A message without a label shows "OK": the same pixels as a panel built
// with that label, not those of another.
TEST_F(Panels, MessageWithoutLabel_ShowsOk)
{
    auto shown = [&](const std::function<void()> open) {
        std::uint64_t hash = 0;
        Script({{200, [&] { hash = BackHash(0, 300, 800, 480); }}, {300, [this] { Enter(); }}});
        open();
        return hash;
    };
    const std::uint64_t byDefault = shown([] { EXPECT_EQ(ShowMessagePopup("Nice shot.", nullptr), 1); });
    const std::uint64_t ok = shown([] { EXPECT_EQ(ShowMessagePopup("Nice shot.", "OK"), 1); });
    const std::uint64_t other = shown([] { EXPECT_EQ(ShowMessagePopup("Nice shot.", "Close"), 1); });
    EXPECT_EQ(byDefault, ok);
    EXPECT_NE(byDefault, other);
}

// While a panel runs every entry point answers 3 at once; the attract demo
// answers questions with 1 and refuses tips, both without a panel.
TEST_F(Panels, SecondPanelAnswersThree_TheDemoAnswersWithoutAPanel)
{
    std::vector<std::int32_t> answers;
    Script({{40,
                [&] {
                    answers = {ShowPopup("?", nullptr, nullptr), ShowMessagePopup("!", nullptr),
                        ShowInfoPopup("..."), ShowTipPopup("tip", nullptr, nullptr),
                        ShowResultsPopup("won", nullptr, nullptr, nullptr)};
                }},
        {100, [this] { Enter(); }}});
    EXPECT_EQ(ShowPopup("First?", nullptr, nullptr), 1);
    EXPECT_EQ(answers, (std::vector<std::int32_t>{3, 3, 3, 3, 3}));

    g_Prefs.AttractDemo = 1;
    Script({});
    EXPECT_EQ(ShowPopup("Rerack?", nullptr, nullptr), 1);
    EXPECT_EQ(ShowMessagePopup("Foul.", nullptr), 1);
    EXPECT_EQ(ShowTipPopup("tip", nullptr, nullptr), 3);
    EXPECT_EQ(m_presents, 0) << "no panel was drawn";
    EXPECT_EQ(g_PopupOpen, 0u);
}

// A panel's text goes to the text sprite as it stands: "50%s" shows as
// written, in the main text and in a label.
TEST_F(Panels, PercentInTexts_RenderedLiterally)
{
    g_PopupOpen = 1;
    PopupPanel p;
    p.BuildQuestion("Resign at 50%s?", "50%s", "No");
    g_PopupOpen = 0;
    Sprite* text = BuildTextSprite(1, 400 - 40, "%s", "Resign at 50%s?");
    Sprite* label = MakeTextSprite(1, "%s", "50%s");
    ASSERT_NE(p.m_message, nullptr);
    ASSERT_NE(text, nullptr);
    auto same = [](Sprite* a, Sprite* b) {
        const SpriteFrameHeader ha = ReadSpriteFrameHeader(a->GetFrame(0));
        const SpriteFrameHeader hb = ReadSpriteFrameHeader(b->GetFrame(0));
        return ha.width == hb.width && ha.height == hb.height && ha.section2Offset == hb.section2Offset;
    };
    EXPECT_TRUE(same(p.m_message, text));
    EXPECT_TRUE(same(p.m_labels[0], label));
    for (Sprite* s : {text, label}) {
        s->Free();
        delete s;
    }
}

// ---- placing and settling ----

struct PlaceCase {
    const char* name;
    const char* picture; // null: a 400 x 200 extent placed directly
    bool network;
    bool results;
    std::int32_t left, top, right, bottom;
};

class PanelPlace : public Panels, public testing::WithParamInterface<PlaceCase> { };

TEST_P(PanelPlace, CentredAndRaisedInANetworkGame)
{
    const PlaceCase& c = GetParam();
    g_NetworkMode = c.network ? 1 : 0;
    PopupPanel p;
    if (c.picture)
        p.Place(c.picture, true, c.results);
    else
        p.PlaceExtent(400, 200, c.results);
    EXPECT_EQ(p.m_left, c.left);
    EXPECT_EQ(p.m_top, c.top);
    EXPECT_EQ(p.m_right, c.right);
    EXPECT_EQ(p.m_bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelPlace,
    testing::Values(PlaceCase{"Generic_Local", "generic.kla", false, false, 200, 200, 600, 400},
        PlaceCase{"Generic_Network", "generic.kla", true, false, 200, 100, 600, 300},
        PlaceCase{"Extent_NetworkResults", nullptr, true, true, 200, 125, 600, 325},
        PlaceCase{"Tip_Local", "generictip.kla", false, false, 200, 180, 600, 420},
        PlaceCase{"Results_Local", "results.kla", false, true, 30, 90, 770, 510},
        PlaceCase{"Results_Network", "results.kla", true, true, 30, 15, 770, 435},
        PlaceCase{"MissingPicture_NoExtent", "nothere.kla", false, false, 400, 300, 400, 300}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Frames run before a panel only while a ball is at 10 or higher, and
// until every ball is at 1.1 or lower.
TEST_F(Panels, Settling_OnlyForDroppingBalls_UntilAllAreDown)
{
    g_Balls[3].m_onTable = 1;
    g_Balls[3].m_position = {0.0f, 0.0f, 9.9f};
    g_Balls[3].m_velocity = {0.0f, 0.0f, 0.0f};
    Script({});
    {
        PopupPanel p;
        EXPECT_EQ(m_presents, 0) << "9.9 is low enough";
    }
    // The ball drops by 2 every drawn frame the panel waits through.
    g_Balls[3].m_position.z = 12.0f;
    int drawn = 0;
    m_everyPresent = [&] { g_Balls[3].m_position.z = 12.0f - 2.0f * static_cast<float>(++drawn); };
    {
        PopupPanel p;
    }
    m_everyPresent = nullptr;
    EXPECT_EQ(drawn, 6) << "10, 8, 6, 4, 2 still wait; 0 ends it";
    EXPECT_EQ(g_ResultsMode, 0);
}

// ---- network results ----

// Two players of one name: only the winner's seat gets the winner's panel
// (status 8, buttons 1 and 2 once all are ready); the other waits (status
// 9) until the winner's answer comes.
TEST_F(Panels, NetworkResults_SameNames_TheSeatDecidesTheWinner)
{
    TwoNetworkSeats();
    std::strcpy(g_NetPlayerSlots[0].name, "Sam");
    std::strcpy(g_NetPlayerSlots[1].name, "Sam");
    std::strcpy(g_PlayerNames[0], "Sam");
    std::strcpy(g_PlayerNames[1], "Sam");
    g_Match.m_outcome = -1;

    // The other seat won: the wait panel, ended by the winner's answer.
    g_Match.m_outcomePlayer = 1;
    Script({{100, [] { g_PopupAnswer = 1; }}});
    EXPECT_EQ(ShowResultsPopup("Sam wins", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_statuses, (std::vector<std::uint16_t>{kNetStatusWaitingAnswer, 0}));
    EXPECT_EQ(g_NetReadyFlags[0], 1) << "the local player counted as ready";
    EXPECT_EQ(g_PopupAnswer, 0u);

    // This seat won: buttons 1 and 2 wait for every player.
    m_statuses.clear();
    g_Match.m_outcomePlayer = 0;
    std::uint8_t enabledBefore = 9;
    std::uint8_t enabledAfter = 9;
    Script({{100, [&] { enabledBefore = g_NetReadyFlags[1]; }},
        {200,
            [] {
                SetPlayerReady(0);
                SetPlayerReady(1);
            }},
        {600, [this] { Enter(); }}});
    m_everyPresent = [&] {
        if (Elapsed() > 300 && enabledAfter == 9)
            enabledAfter = AllPlayersReady() ? 1 : 0;
    };
    EXPECT_EQ(ShowResultsPopup("Sam wins", nullptr, nullptr, nullptr), 1);
    m_everyPresent = nullptr;
    EXPECT_EQ(enabledBefore, 0) << "ClearReadyFlags at the start";
    EXPECT_EQ(enabledAfter, 1);
    EXPECT_EQ(m_statuses, (std::vector<std::uint16_t>{kNetStatusAnswering, 0}));
}

// Before every player is ready Enter chooses nothing on the winner's
// panel; Escape there answers 2 and marks the player ready.
TEST_F(Panels, NetworkResults_ButtonsWaitForReadyPlayers)
{
    TwoNetworkSeats();
    g_Match.m_outcomePlayer = 0;
    g_Match.m_outcome = -1;
    Script({{100, [this] { Enter(); }}, {600, [] { Escape(); }}});
    EXPECT_EQ(ShowResultsPopup("Sam wins", nullptr, nullptr, nullptr), 2);
    EXPECT_GE(Elapsed(), 600u) << "Enter found button 1 disabled";
    EXPECT_EQ(g_NetReadyFlags[0], 1);
    EXPECT_EQ(m_statuses.back(), kNetStatusLeaving);
}

// ---- results ----

// The rules' answer to query 64 picks the winner's line (text 6041 - q); a
// q that names no text leaves the caption alone.
TEST_F(Panels, ResultsWinnerLine_ByTheRulesAnswer_NoneWhenNoSuchText)
{
    struct Case {
        std::intptr_t q;
        bool line;
    };
    std::strcpy(g_PlayerNames[0], "Ann");
    std::strcpy(g_PlayerNames[1], "Ben");
    g_Match.m_outcomePlayer = 1;
    g_Match.m_outcome = -1;
    for (const Case c : {Case{0, true}, Case{5, false}, Case{-100000, false},
             Case{std::numeric_limits<std::intptr_t>::min(), false}}) {
        SCOPED_TRACE(c.q);
        static std::intptr_t s_q;
        s_q = c.q;
        g_Match.m_queryRules = [](std::int32_t code, std::intptr_t, std::intptr_t) -> std::intptr_t {
            return code == kQueryRating ? s_q : -1;
        };
        g_PopupOpen = 1;
        PopupPanel p;
        g_ResultsMode = 1;
        p.BuildResults("Ben wins the rack", "Yes", "No", "Ready");
        EXPECT_NE(p.m_winnerCaption, nullptr);
        EXPECT_EQ(p.m_winnerText != nullptr, c.line);
        if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"); dump && c.q == 0) {
            std::vector<std::uint16_t> v(800 * 600);
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    v[static_cast<std::size_t>(y) * 800 + x] = m_screen->Background(x, y);
            tableprobe::WritePng(tableprobe::FromTableBuffer(v), std::string(dump) + "/results_panel.png");
        }
        g_PopupOpen = 0;
    }
}

// ---- over the table ----

// A question over the built table from preset 1: the panel is baked into
// the background while it is up, Shift takes it off and brings it back, and
// closing puts the table back exactly.
TEST_F(Panels, OverTheBuiltTable_BakedHiddenByShiftAndRestored)
{
    ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
    ASSERT_GT(g_TableViewPresets.m_count, 1u);
    m_camera.m_eye = g_TableViewPresets.m_presets[1].m_eye;
    m_camera.LookAt(g_TableViewPresets.m_presets[1].m_target);
    DrawBackground();
    CopyTableBufferToBackBuffer();
    std::vector<std::uint16_t> table(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            table[static_cast<std::size_t>(y) * 800 + x] = m_screen->Background(x, y);

    std::vector<std::uint16_t> baked;
    std::vector<std::uint16_t> back;
    std::uint16_t centreHidden = 0;
    std::uint16_t centreShownAgain = 0;
    auto copyBackground = [&] {
        std::vector<std::uint16_t> v(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                v[static_cast<std::size_t>(y) * 800 + x] = m_screen->Background(x, y);
        return v;
    };
    Script({{100,
                [&] {
                    baked = copyBackground();
                    back.assign(800 * 600, 0);
                    for (int y = 0; y < 600; ++y)
                        for (int x = 0; x < 800; ++x)
                            back[static_cast<std::size_t>(y) * 800 + x] = m_screen->Back(x, y);
                    Hold(kUsageLShift, true);
                }},
        {200, [&] { centreHidden = m_screen->Background(400, 240); }},
        {220, [] { Hold(kUsageLShift, false); }},
        {320, [&] { centreShownAgain = m_screen->Background(400, 240); }}, {400, [this] { Enter(); }}});
    EXPECT_EQ(ShowPopup("Play the next rack?", nullptr, nullptr), 1);

    ASSERT_EQ(baked.size(), table.size());
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP")) {
        tableprobe::WritePng(tableprobe::FromTableBuffer(back), std::string(dump) + "/panel_over_table.png");
    }
    // Inside the panel (the text rows spared) the picture is the panel's
    // blue; outside it the table is untouched.
    std::int32_t r = 0, g = 0, b = 0;
    Unpack555(baked[300 * 800 + 220], &r, &g, &b);
    EXPECT_GT(b, r + 20) << "the panel's field";
    EXPECT_GT(b, g);
    EXPECT_EQ(baked[100 * 800 + 100], table[100 * 800 + 100]);
    EXPECT_EQ(baked[450 * 800 + 700], table[450 * 800 + 700]);
    EXPECT_NE(baked[300 * 800 + 220], table[300 * 800 + 220]);
    // Shift shows the table under the panel; its release bakes it anew.
    EXPECT_EQ(centreHidden, table[240 * 800 + 400]);
    EXPECT_EQ(centreShownAgain, baked[240 * 800 + 400]);
    // Closed: the table buffer is the table again, pixel for pixel.
    EXPECT_EQ(copyBackground(), table);
    testsupport::UnloadEightBallTable();
}

} // namespace

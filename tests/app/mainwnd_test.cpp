/*
 * Sends window messages straight to the main window's procedure and checks what each one changes.
 * The fixture resets the game's globals, loads the few texts the procedure quotes and creates a
 * window on MainWndProc. A test then sets the globals for its situation, sends a message, and
 * reads the result from those globals or from fakes that count calls and keep the last arguments.
 * The globals outlive a test, so the same reset runs before and after each one. Parameterised
 * suites hold a case per row, with the expected counts in the row.
 */
#include "game/app/mainwnd.h"

#include "game/app/frontendsetup.h"
#include "game/core/match.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/shell/shell.h"
#include "game/view/display.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/display_state.h"
#include "tests/support/fake_frontend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plat;

// The in-game panels answer from the fake's queue.
testsupport::FakeFrontEnd* s_popups = nullptr;

constexpr const char* kQuitText = "Leave the table?";
constexpr const char* kNoWindowText = "A window needs a wider desktop.";
constexpr const char* kCaption = "Clackton trouble";

// The game's state that the window procedure reads, as the program starts.
void ResetGameState()
{
    // Outside a match, in local play and without a game screen: a test turns on only what its own
    // case needs.
    g_InGame = false;
    g_NetworkMode = 0;
    // Cleared without a delete: the screens these tests install are locals on the test's stack.
    g_GameScreen = nullptr;
    // A game of an earlier test's catalogue is gone with it.
    g_CurrentGame = nullptr;
    g_Prefs = Prefs{};
    g_AppState = kAppStateMainMenu;
    g_MouseLeftDown = 0;
    g_MouseRightDown = 0;
    g_MouseLeftDoubleClick = 0;
    g_AppActive = false;
    ResetShellForTest();
    ResetNetCallsForTest();
    // The fake sits in g_FrontEnd and s_popups points at it, so popup counts are read through
    // s_popups after this call.
    s_popups = &testsupport::InstallFakePopups(g_FrontEnd);
    ResetMessageBoxesForTest();
    testsupport::ResetDisplayState();
}

// Lines "-" up to the one given, then that one: text base + count is text.
std::string TableWith(int count, const std::string& text)
{
    // Lines count from 0, so the text lands at index count: TableWith(12, t) writes twelve "-"
    // lines, and loaded at base 6000 it makes t text 6012.
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "-\r";
    return lines + text + "\r";
}

class MainWndTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        // In this style the death test's child process starts the test binary afresh and runs
        // SetUp again, rather than going on from a fork of a process that may have threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        RigkitWindowTest::SetUp();
        ResetGameState();
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        // Texts 6012 and 6029 in one table, the caption 10019 in another.
        std::string texts = TableWith(12, kQuitText);
        // The table already holds indices 0 to 12. Sixteen fillers take 13 to 28, so the next line
        // is index 29, text 6029.
        for (int i = 13; i < 29; ++i)
            texts += "-\r";
        texts += std::string(kNoWindowText) + "\r";
        ASSERT_NE(RKText::LoadBytes(
                      6000, "C:\\lang\\text.rkt", texts.data(), static_cast<std::uint32_t>(texts.size()), 0),
            nullptr);
        const std::string language = TableWith(19, kCaption);
        ASSERT_NE(RKText::LoadBytes(10000, "C:\\lang\\language.rkt", language.data(),
                      static_cast<std::uint32_t>(language.size()), 0),
            nullptr);
        // Created last, so any message sent during creation already meets the reset globals and
        // the loaded texts.
        m_main = CreateMain(MainWndProc);
        ASSERT_NE(m_main, nullptr);
    }
    void TearDown() override
    {
        // Release is repeated until it reports nothing left under that base, so no table stays
        // behind for a later test. The texts go before the name table is shut down, the reverse of
        // SetUp.
        while (RKText::Release(6000)) { }
        while (RKText::Release(10000)) { }
        RKNameTable::Shutdown();
        ResetGameState();
        // Has to follow ResetGameState, which has just put the fake popups into g_FrontEnd again.
        InstallFrontEnd();
        RigkitWindowTest::TearDown();
    }

    // SendMessage calls the procedure directly and returns its result, so a test can check the
    // globals on the next line without pumping the queue.
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessage(m_main, msg, wParam, lParam);
    }

    HWND m_main = nullptr;
};

// ---- closing -----------------------------------------------------------

TEST_F(MainWndTest, CloseAnsweredOtherThanYes_KeepsWindowAndMatch)
{
    g_InGame = true;
    g_AppState = kAppStateInMatch;
    // Only answer 1 means yes. Zero, a negative number and buttons beyond the two offered must all
    // count as a refusal.
    for (std::int32_t answer : {2, 0, -1, 3, 4}) {
        SCOPED_TRACE(answer);
        SetShowMessageAnswerForTest(answer);
        EXPECT_EQ(Send(WM_CLOSE), 0);
        EXPECT_TRUE(IsWindow(m_main));
        EXPECT_TRUE(g_InGame);
        EXPECT_EQ(g_AppState, kAppStateInMatch);
    }
    const ShowMessageRecord& asked = ShowMessageRecordForTest();
    // One question for each of the five answers: a refusal is not remembered, and the next close
    // asks again.
    EXPECT_EQ(asked.calls, 5);
    EXPECT_EQ(asked.lastKind, 1); // two buttons
    EXPECT_STREQ(asked.lastText, kQuitText);
}

TEST_F(MainWndTest, CloseAnsweredYes_EndsThroughShutdown)
{
    SetShowMessageAnswerForTest(1);
    // The exit code is the one the shutdown ends with, so nothing else ended
    // the process.
    g_RKExitCode = 23;
    // The statement runs in a child process, so this process keeps its window and reaches
    // TearDown. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(Send(WM_CLOSE), testing::ExitedWithCode(23), "");
}

// ---- Alt+Enter ------------------------------------------------------------

struct AltEnterCase {
    const char* name;
    // Reported as SM_CXSCREEN. The limit lies between 800, which is refused with the text, and
    // 801, which switches.
    int desktopWidth;
    bool inGame;
    bool directDraw;
    int popups; // in-game message panels
    int boxes; // message boxes
    int matchSwitches; // the match's display went full screen
    int shellSwitches; // ApplyDisplayModeChange
};

// Takes SetUp from MainWndTest, so each row starts with a new window and zeroed records.
class MainWndAltEnterTest : public MainWndTest, public testing::WithParamInterface<AltEnterCase> { };

TEST_P(MainWndAltEnterTest, SwitchesOrExplains)
{
    const AltEnterCase& c = GetParam();
    SetSystemMetricForTest(SM_CXSCREEN, c.desktopWidth);
    // The flag is inverted: a row with directDraw false makes the display report itself missing.
    plat::SetDisplayMissingForTest(!c.directDraw);
    g_InGame = c.inGame;
    // Only a match owns a display to switch. The shell rows leave it unset, and the rows without
    // DirectDraw could not set one up.
    if (c.inGame && c.directDraw) {
        g_Prefs.UseDirectDraw = 1;
        ASSERT_TRUE(SetupDirectDraw(true));
    }
    // Compared as a difference, so only the switches caused by the key below are counted.
    const int shellSwitches0 = ApplyDisplayModeChangeCallsForTest();

    // Windows sends WM_SYSKEYUP for a key let go while Alt is held, so this message with VK_RETURN
    // is Alt+Enter.
    Send(WM_SYSKEYUP, VK_RETURN);

    EXPECT_EQ(s_popups->popups, c.popups);
    if (c.popups) {
        EXPECT_EQ(s_popups->lastPopupText, kNoWindowText);
    }
    const auto boxes = MessageBoxRecords();
    // An assertion rather than an expectation, because back() below must not run on an empty list.
    ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
    if (c.boxes) {
        EXPECT_EQ(boxes.back().text, kNoWindowText);
        EXPECT_EQ(boxes.back().caption, kCaption);
    }
    // The conditional applies to the whole &&: the result is 1 only when the game's flag and the
    // platform's display both say full screen.
    EXPECT_EQ(g_IsWindowed == 0 && plat::IsDisplayFullscreen() ? 1 : 0, c.matchSwitches);
    EXPECT_EQ(ApplyDisplayModeChangeCallsForTest() - shellSwitches0, c.shellSwitches);
}

// In a match the refusal is a panel, in the shell a message box. Without DirectDraw nothing
// happens at either width, so that check outranks the desktop's width.
INSTANTIATE_TEST_SUITE_P(MainWnd, MainWndAltEnterTest,
    testing::Values(AltEnterCase{"NarrowDesktopInMatch_Popup", 800, true, true, 1, 0, 0, 0},
        AltEnterCase{"NarrowDesktopInShell_MessageBox", 800, false, true, 0, 1, 0, 0},
        AltEnterCase{"SmallerDesktopInShell_MessageBox", 640, false, true, 0, 1, 0, 0},
        AltEnterCase{"WideDesktopInMatch_MatchSwitch", 801, true, true, 0, 0, 1, 0},
        AltEnterCase{"WideDesktopInShell_ShellSwitch", 1024, false, true, 0, 0, 0, 1},
        AltEnterCase{"NoDirectDraw_Nothing", 800, true, false, 0, 0, 0, 0},
        AltEnterCase{"NoDirectDrawWide_Nothing", 1024, false, false, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<AltEnterCase>& info) { return std::string(info.param.name); });

TEST_F(MainWndTest, AltOtherKey_NoSwitch)
{
    const int shellSwitches0 = ApplyDisplayModeChangeCallsForTest();
    Send(WM_SYSKEYUP, VK_SPACE);
    Send(WM_KEYUP, VK_RETURN); // Enter without Alt
    EXPECT_EQ(ApplyDisplayModeChangeCallsForTest(), shellSwitches0);
    EXPECT_TRUE(MessageBoxRecords().empty());
}

// ---- painting -------------------------------------------------------------

TEST_F(MainWndTest, PaintInMatch_PresentsTheRepaintedRows)
{
    g_Prefs.UseDirectDraw = 1;
    ASSERT_TRUE(SetupDirectDraw(true));
    // Starts from empty spans, so the rows presented come from the invalidated rectangle and not
    // from earlier drawing.
    InitPresentSpans();
    g_InGame = true;
    const Rect dirty{10, 20, 30, 40};
    InvalidateRect(m_main, &dirty, false);
    Send(WM_PAINT);
    // The rectangle runs from top 20 to bottom 40 with the bottom row excluded: 40 - 20 = 20 rows.
    EXPECT_EQ(plat::LastPresentedRowCount(), 20);
}

// ---- activation -----------------------------------------------------------

TEST_F(MainWndTest, DeactivatedDuringAttractDemo_LeavesForMainMenu)
{
    // Leaving takes three things together: a match, the attract demo, and a deactivation. The
    // cases below drop one at a time.
    g_InGame = true;
    g_Prefs.AttractDemo = 1;
    g_AppState = kAppStateInMatch;
    g_AppActive = true;
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(g_AppActive);
    EXPECT_EQ(g_AppState, kAppStateMainMenu);
    EXPECT_EQ(ResetAttractTimerCallsForTest(), 1);
}

struct ActivateAppCase {
    const char* name;
    WPARAM active;
    bool inGame;
    std::uint8_t attractDemo;
};

class MainWndActivateAppTest : public MainWndTest, public testing::WithParamInterface<ActivateAppCase> { };

// The match state must survive, while the active flag still follows wParam and the attract timer
// is still reset once, whichever condition is absent.
TEST_P(MainWndActivateAppTest, KeepsMatch)
{
    const ActivateAppCase& c = GetParam();
    g_InGame = c.inGame;
    g_Prefs.AttractDemo = c.attractDemo;
    g_AppState = kAppStateInMatch;
    Send(WM_ACTIVATEAPP, c.active);
    EXPECT_EQ(g_AppState, kAppStateInMatch);
    EXPECT_EQ(g_AppActive, c.active != 0);
    EXPECT_EQ(ResetAttractTimerCallsForTest(), 1);
}

INSTANTIATE_TEST_SUITE_P(MainWnd, MainWndActivateAppTest,
    testing::Values(ActivateAppCase{"ActivatedDuringDemo", 1, true, 1},
        ActivateAppCase{"DeactivatedInOrdinaryMatch", 0, true, 0},
        ActivateAppCase{"DeactivatedDemoFlagOutsideMatch", 0, false, 1}),
    [](const testing::TestParamInfo<ActivateAppCase>& info) { return std::string(info.param.name); });

// Whether the restart message waits in the queue for the main window; takes
// what waits (the window's pending paint is validated first, so the queue
// runs dry).
bool TakeMusicRestart(HWND main)
{
    ValidateRect(main, nullptr);
    bool restart = false;
    Msg m;
    // The loop goes on after a match, because the whole queue has to be emptied for the next call
    // to start clean. The limit of 64 ends it if messages keep coming.
    for (int i = 0; i < 64 && PeekMessage(&m); ++i)
        restart = restart || (m.hwnd == main && m.message == kMsgRestartMusic);
    return restart;
}

TEST_F(MainWndTest, AppActivated_PostsMusicRestart)
{
    // Throws away whatever creating the window left in the queue, so the next answer depends on
    // the activation alone.
    TakeMusicRestart(m_main);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(TakeMusicRestart(m_main));
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(TakeMusicRestart(m_main));
}

TEST_F(MainWndTest, Activate_ClearsFlashRequestAndTellsAwayInNetworkGame)
{
    GameScreen screen;
    screen.m_flashPending = 1;
    g_GameScreen = &screen;
    g_InGame = true;
    g_NetworkMode = 1;

    // Losing activation tells the other players "away" but keeps the flash request, which is
    // dropped only when the window is activated again.
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_EQ(screen.m_flashPending, 1);
    EXPECT_EQ(NetCallsForTest().sendAwayFlag, 1);
    EXPECT_EQ(NetCallsForTest().lastAway, 1);

    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_EQ(screen.m_flashPending, 0);
    EXPECT_EQ(NetCallsForTest().sendAwayFlag, 2);
    EXPECT_EQ(NetCallsForTest().lastAway, 0);
    // The screen is a local, so the global must let go of it before the test returns.
    g_GameScreen = nullptr;
}

TEST_F(MainWndTest, ActivateInLocalMatch_SendsNoAwayFlag)
{
    // g_NetworkMode stays 0 from the reset, which is what silences both messages here.
    g_InGame = true;
    Send(WM_ACTIVATE, WA_INACTIVE);
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(NetCallsForTest().sendAwayFlag, 0);
}

// ---- timer ------------------------------------------------------------------

TEST_F(MainWndTest, TimerOtherThanNetTimer_OnlyPassedOn)
{
    g_InGame = true;
    g_NetworkMode = 1;
    for (WPARAM id : {WPARAM{0}, WPARAM{9}, WPARAM{11}, WPARAM{0x10A}}) {
        SCOPED_TRACE(id);
        // The base class procedure is called directly for comparison: an unknown timer must give
        // exactly its result.
        EXPECT_EQ(Send(WM_TIMER, id), RKWindow::WindowProc(m_main, WM_TIMER, id, 0));
    }
    EXPECT_EQ(NetCallsForTest().updateNetGame, 0);
    EXPECT_EQ(g_AppState, kAppStateMainMenu);
    EXPECT_TRUE(MessageBoxRecords().empty());

    // With the same globals the net timer does update the game, so the zero above is due to the
    // ids and not to the setup.
    Send(WM_TIMER, kNetTimerId);
    EXPECT_EQ(NetCallsForTest().updateNetGame, 1);
}

// ---- mouse bytes and keys ---------------------------------------------------

struct ButtonCase {
    const char* name;
    UINT msg;
    std::uint8_t before; // every byte starts at this
    std::uint8_t left;
    std::uint8_t right;
    std::uint8_t doubleClick;
    bool captured; // afterwards
};

class MainWndButtonTest : public MainWndTest, public testing::WithParamInterface<ButtonCase> { };

TEST_P(MainWndButtonTest, BytesFollowButtons)
{
    const ButtonCase& c = GetParam();
    g_MouseLeftDown = g_MouseRightDown = g_MouseLeftDoubleClick = c.before;
    // Rows that begin with the buttons down also begin with the capture held, as a real press
    // would have left it.
    if (c.before)
        SetCapture(m_main);
    Send(c.msg, 0, MakeLParam(10, 20));
    EXPECT_EQ(g_MouseLeftDown, c.left);
    EXPECT_EQ(g_MouseRightDown, c.right);
    EXPECT_EQ(g_MouseLeftDoubleClick, c.doubleClick);
    EXPECT_EQ(GetCapture() == m_main, c.captured);
}

// Letting go of one button clears only its own byte. In LeftUp all three start at 1 and end as
// left 0, right 1, double click 1, yet the capture is released although the right byte is still
// set.
INSTANTIATE_TEST_SUITE_P(MainWnd, MainWndButtonTest,
    testing::Values(ButtonCase{"LeftDown_SetsLeftAndCaptures", WM_LBUTTONDOWN, 0, 1, 0, 0, true},
        ButtonCase{"LeftUp_ClearsLeftAndReleases", WM_LBUTTONUP, 1, 0, 1, 1, false},
        ButtonCase{"LeftDoubleClick_IsAPressToo", WM_LBUTTONDBLCLK, 0, 1, 0, 1, true},
        ButtonCase{"RightDown_SetsRightAndCaptures", WM_RBUTTONDOWN, 0, 0, 1, 0, true},
        ButtonCase{"RightUp_ClearsRightAndReleases", WM_RBUTTONUP, 1, 1, 0, 1, false},
        ButtonCase{"RightDoubleClick_ChangesNothing", WM_RBUTTONDBLCLK, 0, 0, 0, 0, false},
        ButtonCase{"MouseMove_ChangesNothing", WM_MOUSEMOVE, 1, 1, 1, 1, true}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(MainWndTest, Keys_ReachGameHandlersWithoutAGameScreen)
{
    g_KeyLeft = 0;
    // Zeroed so that the single Tab release below reads as exactly one step.
    g_Match.m_pocketSteps = 0;
    Send(WM_KEYDOWN, VK_LEFT);
    EXPECT_EQ(g_KeyLeft, 1);
    Send(WM_KEYUP, VK_LEFT);
    EXPECT_EQ(g_KeyLeft, 0);
    Send(WM_KEYUP, VK_TAB);
    EXPECT_EQ(g_Match.m_pocketSteps, 1);
    // Escape without a game screen outside a match clears the request and
    // asks nothing (the question itself runs a panel: the play input tests
    // answer it through a scripted match).
    g_LeaveRequested = 1;
    Send(WM_KEYUP, VK_ESCAPE);
    EXPECT_EQ(g_LeaveRequested, 0);
    EXPECT_EQ(g_AppState, kAppStateMainMenu);
    // ResetGameState does not touch g_Match, so the pocket step is undone here.
    ResetMatch();
}

// ---- characters ---------------------------------------------------------------

struct CharCase {
    const char* name;
    std::uint8_t network;
    bool hidden;
    std::uint8_t leftDown;
    WPARAM ch;
    int chatBoxOpens;
    int chatChars;
};

class MainWndCharTest : public MainWndTest, public testing::WithParamInterface<CharCase> { };

TEST_P(MainWndCharTest, ChatBoxAndEntry)
{
    const CharCase& c = GetParam();
    GameScreen screen;
    // The hidden state is a value in the hover word, not a separate flag.
    screen.m_hover = c.hidden ? kGameScreenHidden : 0;
    g_GameScreen = &screen;
    g_InGame = true;
    g_NetworkMode = c.network;
    g_MouseLeftDown = c.leftDown;
    Send(WM_CHAR, c.ch);
    EXPECT_EQ(NetCallsForTest().openChatBox, c.chatBoxOpens);
    EXPECT_EQ(NetCallsForTest().chatKeyChar, c.chatChars);
    if (c.chatChars) {
        EXPECT_EQ(NetCallsForTest().lastChatChar, static_cast<std::int32_t>(c.ch));
    }
    g_GameScreen = nullptr;
}

// Opening the box takes a network match and a character other than space, Enter, Escape or Tab,
// but those four still reach the chat entry. A character is dropped entirely only when the screen
// is hidden and the left button is down; either alone lets it through.
INSTANTIATE_TEST_SUITE_P(MainWnd, MainWndCharTest,
    testing::Values(CharCase{"LocalMatchLetter_NoChatBox", 0, false, 0, 'a', 0, 1},
        CharCase{"NetworkLetter_OpensChatBox", 1, false, 0, 'a', 1, 1},
        CharCase{"NetworkSpace_NoChatBox", 1, false, 0, ' ', 0, 1},
        CharCase{"NetworkEnter_NoChatBox", 1, false, 0, '\r', 0, 1},
        CharCase{"NetworkEscape_NoChatBox", 1, false, 0, 0x1B, 0, 1},
        CharCase{"NetworkTab_NoChatBox", 1, false, 0, '\t', 0, 1},
        CharCase{"HiddenScreenWithLeftDown_Ignored", 1, true, 1, 'a', 0, 0},
        CharCase{"HiddenScreenButtonUp_Typed", 1, true, 0, 'a', 1, 1},
        CharCase{"LeftDownScreenShown_Typed", 1, false, 1, 'a', 1, 1}),
    [](const testing::TestParamInfo<CharCase>& info) { return std::string(info.param.name); });

// ---- documents ----------------------------------------------------------------

// A document that opened in the desktop's program has the game's window
// out of its way; one that did not leaves the window as it was.
TEST_F(MainWndTest, OpeningADocument_MinimisesOnlyForWhatOpened)
{
    InstallFrontEnd();
    EXPECT_FALSE(OpenWithShell(""));
    EXPECT_FALSE(IsIconic(m_main));
    // The minimise call is made directly, so this half of the test does not need a program that
    // opens documents.
    g_FrontEnd.MinimiseMainWindow();
    EXPECT_TRUE(IsIconic(m_main));
}

} // namespace

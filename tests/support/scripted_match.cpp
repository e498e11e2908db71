/*
 * Plays a match on a clock that the test moves. Input methods inject events, and RunFrames moves
 * the clock and runs Iteration, whose message pump delivers them before clock, rules and physics
 * advance. Panels and pages loop inside the game's code, out of RunFrames' reach, so the present
 * hook finds the match through s_match and lets PanelPresent move time and send the answering
 * keys. The constructor fills the game's globals and the destructor clears them, so two matches
 * must not overlap.
 */
#include "tests/support/scripted_match.h"

#include "game/app/gameloop.h"
#include "game/core/balls.h"
#include "game/core/history.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/play/popups.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "platform/path.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/support/host_events.h"
#include "tests/support/table_scene.h"

#include <cstring>

namespace testsupport {

namespace {
constexpr std::uint32_t kCommonPriority = 8;
constexpr std::uint32_t kLanguagePriority = 11;
constexpr std::uint32_t kPanelStepMs = 8;
constexpr std::uint32_t kEscapeAfterMs = 520;
constexpr int kUsageReturn = 40;
constexpr int kUsageEscape = 41;

// The present hook is a plain function without an object to call, so it finds the match here; null
// outside a match's life.
ScriptedMatch* s_match = nullptr;

// The screen is memory: a present has nowhere to go, but, like the
// display's, it starts the next frame's present lists afresh.
void PresentToMemory(std::uint8_t)
{
    // Runs before the lists are emptied, so a test's hook can still look at this frame's spans.
    if (s_match && s_match->m_onPresent)
        s_match->m_onPresent();
    InitPresentSpans();
    if (s_match)
        s_match->PanelPresent();
}
} // namespace

ScriptedMatch::ScriptedMatch(const std::string& gameDir, std::uint32_t startTime)
    : m_clock(startTime)
{
    s_match = this;
    // The second function takes a wait in milliseconds and adds it to the clock, so code that
    // sleeps through it moves test time on without delay.
    plat::SetClockSourceForTest(
        [this] { return m_clock.load(); }, [this](std::uint32_t ms) { m_clock += ms; });
    if (!g_Camera) {
        g_Camera = new Camera;
        m_ownCamera = true;
    }
    const std::string dir = plat::ToDosPath(gameDir);
    // An early return leaves m_ready false, yet the object counts as constructed, so the
    // destructor still runs in full.
    if (!LoadEightBallTable(gameDir))
        return;
    if (RKMountVolume((dir + "\\volumes\\common.rkv").c_str(), kCommonPriority) != 0
        || RKMountVolume((dir + "\\volumes\\language.rkv").c_str(), kLanguagePriority) != 0)
        return;
    RKText::Load(6000, "misctext.rkt", 0);
    RKText::Load(10000, "language.rkt", 0);
    // The panels' labels are text: without them a panel has no buttons.
    if (!CreateGameFont(1, "font001.kla"))
        return;

    m_game.GameID = 1;
    m_game.CueStick = 0;
    std::strncpy(m_game.Dllname, "stripesolid", sizeof m_game.Dllname - 1);
    g_CurrentGame = &m_game;
    ResetMatch();
    g_Match.m_playerCount = 1;
    RackBalls(1);
    // At rest from the first frame: the rack's drift would move the cue ball
    // under the aim.
    for (BallState& b : g_Balls) {
        b.m_velocity = {0.0f, 0.0f, 0.0f};
        b.m_spin = {0.0f, 0.0f, 0.0f};
    }
    ClearLogicClock();
    // Game time starts at the test's time, so the first update measures just what the frames add.
    g_LogicClock.m_lastTick = m_clock.load();

    InitDirtySpans();
    InitPresentSpans();
    g_PresentFrame = PresentToMemory;
    g_CueStick = new CueStick;
    g_CueStick->aimPoint = {0.0f, 0.0f, 1.0f};
    g_InGame = true;
    g_GameScreen = new GameScreen;
    // The quick tips would ask their question on the first frame.
    g_GameScreen->m_quickTipsPending = 0;
    m_ready = true;
}

ScriptedMatch::~ScriptedMatch()
{
    // Cleared first, so that a present during the teardown no longer reaches this object.
    s_match = nullptr;
    delete g_GameScreen;
    g_GameScreen = nullptr;
    delete g_CueStick;
    g_CueStick = nullptr;
    g_InGame = false;
    FreeCursorSprite();
    FreeGameFonts();
    FreeDirtySpans();
    FreePresentSpans();
    g_PresentFrame = PresentNothing;
    while (RKText::Release(6000)) { }
    while (RKText::Release(10000)) { }
    RKUnmountVolumes(kCommonPriority);
    RKUnmountVolumes(kLanguagePriority);
    UnloadEightBallTable();
    if (m_ownCamera)
        FreeCamera();
    g_CurrentGame = nullptr;
    ResetMatch();
    ResetBallTable();
    ClearLogicClock();
    // The installed functions capture this, so they must be gone before the object is.
    plat::SetClockSourceForTest({});
}

void ScriptedMatch::Move(int x, int y)
{
    m_x = x;
    m_y = y;
    plat::InjectHostEvent(MoveEvent(x, y, m_clock.load()));
}

void ScriptedMatch::Press(plat::MouseButton button)
{
    plat::InjectHostEvent(ButtonEvent(button, true, m_x, m_y, m_clock.load()));
}

void ScriptedMatch::Release(plat::MouseButton button)
{
    plat::InjectHostEvent(ButtonEvent(button, false, m_x, m_y, m_clock.load()));
}

void ScriptedMatch::Click(plat::MouseButton button)
{
    // The frame between puts press and release into separate message pumps; a click therefore
    // takes two frames, 32 ms at the default step.
    Press(button);
    RunFrames(1);
    Release(button);
    RunFrames(1);
}

void ScriptedMatch::Key(int usage, bool down)
{
    plat::InjectHostEvent(KeyEvent(usage, down));
}

void ScriptedMatch::Iteration(bool drawn)
{
    RKPumpMessages(0, false);
    UpdateLogicClock();
    UpdateReplay();
    UpdateMatch(g_Match);
    StepPhysics();
    ReadMousePosition();
    if (!drawn)
        return;
    DrawMatchFrame(m_firstDrawn);
    m_firstDrawn = false;
}

void ScriptedMatch::RunFrames(int n, std::uint32_t ms)
{
    for (int i = 0; i < n; ++i) {
        // The halves add up to ms for odd values too: 17 gives 8 before the drawn iteration and 9
        // before the undrawn one.
        m_clock += ms / 2;
        Iteration(true);
        m_clock += ms - ms / 2;
        Iteration(false);
    }
}

void ScriptedMatch::AnswerPanels(std::deque<int> answers, int otherwise)
{
    m_panelAnswers = std::move(answers);
    m_panelDefault = otherwise;
    m_panelsShown = 0;
}

void ScriptedMatch::PanelPresent()
{
    // Enter is held for one frame: the panel reads it held.
    if (m_enterHeld) {
        // Stands before the checks for an open panel, so Enter is let go even when it has just
        // closed the panel.
        m_enterHeld = false;
        Key(kUsageReturn, false);
    }
    // A panel's own frames: its loop started at g_PopupStart, and its first
    // present comes one step later (the build's own present comes before).
    if (!g_PopupOpen && g_PopupPage != 0) {
        m_clock += kPanelStepMs;
        if (m_onPageFrame)
            m_onPageFrame();
        else
            g_LeaveRequested = 1;
        return;
    }
    if (!g_PopupOpen)
        return;
    m_clock += kPanelStepMs;
    if (g_PopupStart != m_panelCurrent) {
        // g_PopupStart tells one panel from the next. A loop started at 1000 makes its first
        // present at 1008, which matches and takes an answer. A present during the build still
        // sees an older start, does not match, and uses up no answer.
        if (g_PopupStart + kPanelStepMs != m_clock.load())
            return;
        m_panelCurrent = g_PopupStart;
        ++m_panelsShown;
        m_panelKeySent = false;
        if (m_panelAnswers.empty()) {
            m_panelAnswer = m_panelDefault;
        } else {
            m_panelAnswer = m_panelAnswers.front();
            m_panelAnswers.pop_front();
        }
    }
    if (m_panelKeySent)
        return;
    if (m_panelAnswer == 1) {
        Key(kUsageReturn, true);
        m_enterHeld = true;
        // One answer for each panel: later presents of the same panel return early.
        m_panelKeySent = true;
    } else if (m_clock.load() - g_PopupStart >= kEscapeAfterMs) {
        Key(kUsageEscape, true);
        Key(kUsageEscape, false);
        m_panelKeySent = true;
    }
}

} // namespace testsupport

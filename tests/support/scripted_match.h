#pragma once
// A match the tests drive as a player does: the built eight-ball table at
// rest, the game screen with its control pictures from the built common
// volume, a screen in memory, and scripted input (mouse, keys) sent as host
// events through the main window's procedure while the test's clock moves
// the wall and game time. Frames run in the in-game loop's order.
//
// Needs the main window made with MainWndProc (and a clean window layer:
// tests/rigkit/window_fixture.h); one at a time.

#include "game/core/catalogue.h"
#include "platform/input.h"
#include "tests/support/sprite_scene.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

class ScriptedMatch {
public:
    // gameDir: the built program folder. False from Ready() when the table
    // or the common volume is missing.
    explicit ScriptedMatch(const std::string& gameDir, std::uint32_t startTime = 1000);
    ~ScriptedMatch();
    ScriptedMatch(const ScriptedMatch&) = delete;
    ScriptedMatch& operator=(const ScriptedMatch&) = delete;

    bool Ready() const { return m_ready; }

    // Input, as the host sends it; it reaches the window procedure at the
    // next frame's message pump.
    void Move(int x, int y);
    void Press(plat::MouseButton button);
    void Release(plat::MouseButton button);
    // A click: press at one frame, release at the next.
    void Click(plat::MouseButton button);
    // A key by its host usage code (e.g. 224 left Ctrl, 225 left Shift).
    void Key(int usage, bool down);

    // n drawn frames, each two loop iterations, ms of time each frame.
    void RunFrames(int n, std::uint32_t ms = 16);
    // The test's clock (ms).
    std::uint32_t Now() const { return m_clock.load(); }

    // The in-game panels run frames of their own: while one is open every
    // present moves the clock on by 8 ms, and the panel is answered as a
    // player would, Enter for 1, Escape after its first 500 ms for the last
    // enabled button; each panel takes the next queued answer, else the
    // default.
    void AnswerPanels(std::deque<int> answers, int otherwise = 1);
    // The panels that ran since the last AnswerPanels.
    int PanelsShown() const { return m_panelsShown; }
    void PanelPresent();
    // The popup pages run frames of their own too: while one is up every
    // present moves the clock on by 8 ms and calls this (when set), which
    // plays the player's part; without it Escape closes the page.
    std::function<void()> m_onPageFrame;
    // Called at every present, before the panel or page frames above.
    std::function<void()> m_onPresent;

    GameConfig m_game;
    MemoryScreen m_screen{false};

private:
    void Iteration(bool drawn);

    std::atomic<std::uint32_t> m_clock;
    int m_x = 400;
    int m_y = 300;
    bool m_ready = false;
    bool m_firstDrawn = true;
    bool m_ownCamera = false;
    std::deque<int> m_panelAnswers;
    int m_panelDefault = 1;
    int m_panelsShown = 0;
    int m_panelAnswer = 0;
    std::uint32_t m_panelCurrent = 0; // g_PopupStart of the panel being answered
    bool m_enterHeld = false;
    bool m_panelKeySent = false;
};

} // namespace testsupport

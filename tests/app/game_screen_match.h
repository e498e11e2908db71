/*
 * Gives each test a running match to act on, and puts the shared globals back afterwards. SetUp
 * clears preferences, keys and bots, then makes the window, installs the sound manager and builds
 * the match, so the match starts with all of them in place. Tests then reach the play screen
 * through Screen() and count recorded effects with Plays(). TearDown releases the match first and
 * leaves the base fixture's teardown for last.
 */
#pragma once
// The fixture of the game-screen suites: a scripted match on the built
// eight-ball table with the main window made with MainWndProc, effects
// recorded, the game keyboard's bytes and the play screen's own state as
// the program starts.

#include "game/app/mainwnd.h"
#include "game/core/bots.h"
#include "game/core/inputstate.h"
#include "game/core/netstate.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/play/cue.h"
#include "game/play/cuecontrols.h"
#include "game/play/gamescreen.h"
#include "game/play/popuppages.h"
#include "game/play/popups.h"
#include "game/play/sidecontrols.h"
#include "game/view/camera.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_sound.h"
#include "tests/support/scripted_match.h"
#include "tools/lib/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {

inline constexpr int kLeftCtrl = 224;
inline constexpr int kLeftShift = 225;

class GameScreenMatch : public RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        g_Prefs = Prefs{};
        g_NetworkMode = 0;
        ClearKeys();
        FreeBots();
        // A failed ASSERT here leaves SetUp early and skips the test body, but TearDown still
        // runs, so it has to cope with a match that was never made.
        ASSERT_NE(CreateMain(MainWndProc), nullptr);
        plat::SetActiveWindow(g_RKMainWindow);
        plat::SetFocus(g_RKMainWindow);
        m_sound.m_switches = kSoundEffects;
        g_SoundManager = &m_sound;
        m_match = std::make_unique<ScriptedMatch>(CLACKTON_GAME_DIR);
        ASSERT_TRUE(m_match->Ready());
        m_match->AnswerPanels({});
        // Drops whatever was recorded while the match was being built; sounds from the two frames
        // below still count in Plays().
        m_recording.Reset();
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        // A page chain a test left open ends with the match.
        g_PopupPage = 0;
        m_match.reset();
        // The global points at a member of this fixture, so it must be cleared before the fixture
        // is destroyed.
        g_SoundManager = nullptr;
        ClearKeys();
        g_TipOffset = {0.0f, 0.0f};
        ResetSpinCross();
        FreeStickHint();
        g_StickEngaged = 0;
        g_MouseLeftDown = g_MouseRightDown = 0;
        ResetSideControls();
        RigkitWindowTest::TearDown();
    }

    static void ClearKeys()
    {
        g_KeyLeft = g_KeyRight = g_KeyUp = g_KeyDown = 0;
        g_KeySpace = g_KeyEscape = g_LeaveRequested = 0;
    }

    int Plays(int id) const
    {
        return static_cast<int>(std::count_if(m_recording.Plays().begin(), m_recording.Plays().end(),
            [id](const SoundPlay& p) { return p.handle == id; }));
    }

    GameScreen& Screen() { return *g_GameScreen; }

    // With CLACKTON_SHOT_DIR set, the back buffer as a PNG there.
    void SaveScreen(const std::string& name)
    {
        const char* dir = std::getenv("CLACKTON_SHOT_DIR");
        if (!dir)
            return;
        writers::Image image(800, 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = m_match->m_screen.Back(x, y);
                // Each pixel holds five bits per channel, red highest. Integer division scales
                // 0..31 to 0..255, so 31 gives 255 and 16 gives 131.
                image.At(x, y) = {static_cast<float>(((p >> 10) & 31) * 255 / 31),
                    static_cast<float>(((p >> 5) & 31) * 255 / 31), static_cast<float>((p & 31) * 255 / 31)};
            }
        writers::WritePng(std::string(dir) + "/" + name + ".png", image);
    }

    SoundManager m_sound;
    ScopedRecordingSound m_recording;
    std::unique_ptr<ScriptedMatch> m_match;
};

} // namespace testsupport

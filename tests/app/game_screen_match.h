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
#include "game/play/popups.h"
#include "game/play/sidecontrols.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_sound.h"
#include "tests/support/scripted_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
        ResetSideControlsForTest();
        FreeBots();
        ASSERT_NE(CreateMain(MainWndProc), nullptr);
        plat::SetActiveWindow(g_RKMainWindow);
        plat::SetFocus(g_RKMainWindow);
        m_sound.m_switches = kSoundEffects;
        g_SoundManager = &m_sound;
        m_match = std::make_unique<ScriptedMatch>(CLACKTON_GAME_DIR);
        ASSERT_TRUE(m_match->Ready());
        m_match->AnswerPanels({});
        m_recording.Reset();
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        m_match.reset();
        g_SoundManager = nullptr;
        ClearKeys();
        g_TipOffset = {0.0f, 0.0f};
        ResetSpinCross();
        FreeStickHint();
        g_StickEngaged = 0;
        g_MouseLeftDown = g_MouseRightDown = 0;
        ResetSideControlsForTest();
        RigkitWindowTest::TearDown();
    }

    static void ClearKeys()
    {
        g_KeyLeft = g_KeyRight = g_KeyUp = g_KeyDown = 0;
        g_KeySpace = g_KeyEscape = g_LeaveRequest = 0;
    }

    int Plays(int id) const
    {
        return static_cast<int>(std::count_if(m_recording.Plays().begin(), m_recording.Plays().end(),
            [id](const SoundPlay& p) { return p.handle == id; }));
    }

    GameScreen& Screen() { return *g_GameScreen; }

    SoundManager m_sound;
    ScopedRecordingSound m_recording;
    std::unique_ptr<ScriptedMatch> m_match;
};

} // namespace testsupport

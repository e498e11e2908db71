#pragma once
// A test of the game screen in a scripted match: the main window made with
// MainWndProc, the preferences and side controls fresh, the effects' sounds
// recorded, the match at rest after two frames.
#include "game/app/mainwnd.h"
#include "game/core/bots.h"
#include "game/core/netstate.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/play/gamescreen.h"
#include "game/play/popups.h"
#include "game/play/sidecontrols.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_sound.h"
#include "tests/support/scripted_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace testsupport {

class ScreenMatchTest : public RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        g_Prefs = Prefs{};
        g_NetworkMode = 0;
        g_KeyLeft = g_KeyRight = 0;
        ResetPopupsForTest();
        ResetSideControlsForTest();
        FreeBots();
        ASSERT_NE(CreateMain(MainWndProc), nullptr);
        plat::SetActiveWindow(g_RKMainWindow);
        m_sound.m_switches = kSoundEffects;
        g_SoundManager = &m_sound;
        m_match = std::make_unique<ScriptedMatch>(CLACKTON_GAME_DIR);
        ASSERT_TRUE(m_match->Ready());
        m_recording.Reset();
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        m_match.reset();
        g_SoundManager = nullptr;
        g_KeyLeft = g_KeyRight = 0;
        ResetPopupsForTest();
        ResetSideControlsForTest();
        RigkitWindowTest::TearDown();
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

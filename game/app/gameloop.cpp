#include "game/app/gameloop.h"

#include "game/app/match.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/matchstate.h"
#include "game/core/physics.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "platform/time.h"
#include "rigkit/sound.h"
#include "rigkit/window.h"

#include <cmath>

void DrawMatchFrame(bool first)
{
    RestoreDirtySpans();
    if (first)
        RedrawTable();
    RenderBalls();
    if (g_CueStick)
        HandleCueInput(g_CueStick);
    if (g_GameScreen)
        g_GameScreen->Update();
    DrawFrameRate();
    UpdateChatDisplay();
    DrawCursor();
    if (g_GameScreen)
        g_GameScreen->Draw();
    g_PresentFrame(1);
}

void RunGameLoop()
{
    // The simulation must be single precision, bit for bit alike on every
    // machine; on x86-64 SSE arithmetic already rounds each operation to
    // single, so there is no precision control word to set: the build's
    // floating-point flags carry the determinism.
    RKSound::Stop(kMusicDevice);
    g_AppState = kAppStateInMatch;
    StartGame();
    // After the set-up, so that loading time does not count as game time.
    ResetLogicClock();

    if (g_AppState == kAppStateInMatch) {
        std::uint32_t iteration = 0;
        bool firstDrawn = true;
        for (;;) {
            const bool networkMatch = g_NetworkMode != 0;
            // A local match sleeps while the window is inactive; a network
            // match must keep answering its peers.
            if (!RKPumpMessages(0, !networkMatch))
                break;
            UpdateLogicClock();
            UpdateReplay();
            UpdateMatch(g_Match);
            StepPhysics();
            if (networkMatch)
                UpdateNetGame();
            ReadMousePosition();

            // Drawing runs every second iteration, the first included, so
            // input, clock and logic are sampled twice per drawn frame.
            ++iteration;
            if (iteration & 1u) {
                DrawMatchFrame(firstDrawn);
                firstDrawn = false;
            }

            RKSound::Service();
            // Restarts the tune when it has stopped.
            if (g_SoundManager)
                g_SoundManager->PlayMusic(g_SoundManager->m_currentMusic, -1);
            if (g_AppState != kAppStateInMatch)
                break;
        }
    }

    EndGame();
    if (g_NetworkMode)
        EndNetGame(1);
}

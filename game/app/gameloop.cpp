#include "game/app/gameloop.h"

#include "game/app/match.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/framesteps.h"
#include "game/view/blitters.h"
#include "game/view/fonts.h"
#include "platform/time.h"
#include "rigkit/sound.h"

#include <cmath>

void DrawMatchFrame(bool first)
{
    const FrameSteps drawn = kGameLoopSteps & kDrawnSteps;
    RunFrameSteps(first ? drawn : drawn & ~kStepRedrawTable, g_NetworkMode != 0);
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
        // Only the first drawn frame redraws the whole table.
        FrameSteps steps = kGameLoopSteps;
        for (std::uint32_t iteration = 0;; ++iteration) {
            // Drawing runs every second iteration, the first included, so
            // input, clock and logic are sampled twice per drawn frame.
            if (!RunFrameSteps(EverySecondDrawn(steps, iteration), g_NetworkMode != 0))
                break;
            steps &= ~kStepRedrawTable;
            if (g_AppState != kAppStateInMatch)
                break;
        }
    }

    EndGame();
    if (g_NetworkMode)
        EndNetGame(1);
}

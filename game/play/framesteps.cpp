/*
 * Runs one frame, or a stretch of one, for the loops of a match: the caller passes a set of step
 * bits, and the steps present run from the lowest bit to the highest. Each step hands over to the
 * subsystem that does the work, so this code holds only the order and the conditions on network
 * play and on objects that may be absent. A loop may split its set into stretches and do its own
 * work between the calls.
 */
#include "game/play/framesteps.h"

#include "game/core/history.h"
#include "game/core/logicclock.h"
#include "game/core/matchstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/soundmgr.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/framerate.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "rigkit/sound.h"
#include "rigkit/window.h"

#include <bit>

namespace {

constexpr FrameStep kLastStep = kStepMusic;
constexpr FrameSteps kAllSteps = StepRange(kStepPumpMessages, kLastStep);

// A loop that runs its set a stretch at a time must run every step of it,
// in the one order: the stretches follow each other and hold every step.
static_assert(kPumpStretch == 1u && kPumpStretch < kLogicStretch && kLogicStretch < kRestoreStretch
    && kRestoreStretch < kDrawStretch && kDrawStretch < kPresentStretch);
// The union shows that no step is missing; the equal bit counts show that none lies in two
// stretches, which would run it twice in a frame.
static_assert((kPumpStretch | kLogicStretch | kRestoreStretch | kDrawStretch | kPresentStretch) == kAllSteps
    && std::popcount(kPumpStretch) + std::popcount(kLogicStretch) + std::popcount(kRestoreStretch)
            + std::popcount(kDrawStretch) + std::popcount(kPresentStretch)
        == std::popcount(kAllSteps));

// Without a cue stick the cue step does nothing.
void HandleCue()
{
    if (g_CueStick)
        HandleCueInput(g_CueStick);
}

} // namespace

// An empty set runs nothing and returns true, so a loop can mask its set with a stretch that holds
// none of its steps. For example, kSettleSteps masked with kLogicStretch runs the clock, the
// match, the physics and the net game, in that order.
bool RunFrameSteps(FrameSteps steps, bool network)
{
    // The order is the steps' own: each bit runs in its place, whatever the
    // set.
    for (FrameSteps step = 1; step <= kLastStep; step <<= 1) {
        if ((steps & step) == 0)
            continue;
        // No default: a step without its case does not build.
        switch (static_cast<FrameStep>(step)) {
        case kStepPumpMessages:
            // The caller must check the result: on false the rest of this set has not run, and
            // later stretches are the caller's to skip.
            if (!RKPumpMessages(0, !network))
                return false;
            break;
        case kStepLogicClock:
            UpdateLogicClock();
            break;
        case kStepReplay:
            UpdateReplay();
            break;
        case kStepMatch:
            UpdateMatch(g_Match);
            break;
        case kStepPhysics:
            StepPhysics();
            break;
        case kStepNetGame:
            // The bit may stand in a set used for local matches too; there it has no effect.
            if (network)
                UpdateNetGame();
            break;
        // Two places in the order, one action: a set holding both bits would handle the cue twice
        // in a frame.
        case kStepCueInputWithLogic:
        case kStepCueInput:
            HandleCue();
            break;
        case kStepReadMouse:
        case kStepReadMouseAfterRestore:
            ReadMousePosition();
            break;
        case kStepRestoreSpans:
            RestoreDirtySpans();
            break;
        case kStepRedrawTable:
            // The ball pass comes next.
            RedrawBackground();
            break;
        case kStepRenderBalls:
            RenderBalls();
            break;
        case kStepScreenUpdate:
            if (g_GameScreen)
                g_GameScreen->Update();
            break;
        // This already shows the chat lines, so a set that has it leaves out kStepChat, or a
        // network match would update them twice.
        case kStepPanelChat:
            if (network) {
                UpdateChatKeys();
                UpdateChatDisplay();
            }
            break;
        case kStepFrameRate:
            DrawFrameRate();
            break;
        case kStepChat:
            UpdateChatDisplay();
            break;
        case kStepCursor:
            DrawCursor();
            break;
        case kStepScreenDraw:
            if (g_GameScreen)
                g_GameScreen->Draw();
            break;
        case kStepPresent:
            g_PresentFrame(1);
            break;
        case kStepSoundService:
            RKSound::Service();
            break;
        case kStepMusic:
            if (g_SoundManager)
                g_SoundManager->PlayMusic(g_SoundManager->m_currentMusic, -1);
            break;
        }
    }
    return true;
}

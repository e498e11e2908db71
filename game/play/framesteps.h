#pragma once
// The per-frame steps the game's frame loops share: the in-game loop, the
// settling before a panel, the panel's own loop, the instant replay under a
// panel and the popup pages. Each loop names its set of steps below and
// RunFrameSteps runs them in one order, so how the loops differ reads off
// the sets. What is a loop's own (its keys, hiding and showing, buttons,
// page updates, exit tests) stays in the loop, which then runs its set a
// stretch at a time around that work.

#include <cstdint>

using FrameSteps = std::uint32_t;

// The steps, in the order they run. The cue input, the mouse read and the
// chat each have two places: the match's own frames and the frames over a
// panel or a page take them at different points of the frame.
enum FrameStep : FrameSteps {
    // Without waiting; a quit message ends the frame there. A local match
    // sleeps while the window is inactive, a network match must keep
    // answering its peers.
    kStepPumpMessages = 1u << 0,
    kStepLogicClock = 1u << 1,
    kStepReplay = 1u << 2,
    kStepMatch = 1u << 3,
    kStepPhysics = 1u << 4,
    // In a network match only.
    kStepNetGame = 1u << 5,
    // Over a panel or a page the cue input comes with the logic, before the
    // restore: an open panel takes the cue picture off, and the same frame's
    // restore repaints where it was. The match's own frames handle the cue
    // once the balls are drawn (kStepCueInput).
    kStepCueInputWithLogic = 1u << 6,
    // The match's own frames read the mouse before drawing, on every
    // iteration, drawn or not.
    kStepReadMouse = 1u << 7,
    kStepRestoreSpans = 1u << 8,
    kStepRedrawTable = 1u << 9,
    // A panel or a page reads the mouse once the restore is done, just
    // before its buttons and hot zones are tracked.
    kStepReadMouseAfterRestore = 1u << 10,
    kStepRenderBalls = 1u << 11,
    kStepCueInput = 1u << 12,
    kStepScreenUpdate = 1u << 13,
    // A panel in a network match: the chat's keys and lines, before the
    // frame rate; the match shows its chat lines after it (kStepChat).
    kStepPanelChat = 1u << 14,
    kStepFrameRate = 1u << 15,
    kStepChat = 1u << 16,
    kStepCursor = 1u << 17,
    kStepScreenDraw = 1u << 18,
    kStepPresent = 1u << 19,
    kStepSoundService = 1u << 20,
    // Restarts the tune when it has stopped.
    kStepMusic = 1u << 21,
};

// The steps from first to last, both included.
constexpr FrameSteps StepRange(FrameStep first, FrameStep last)
{
    return (last | (last - 1u)) & ~(first - 1u);
}

// The stretches of the order between which a loop does its own work; run
// one after the other they run the whole order.
inline constexpr FrameSteps kPumpStretch = kStepPumpMessages;
inline constexpr FrameSteps kLogicStretch = StepRange(kStepLogicClock, kStepReadMouse);
inline constexpr FrameSteps kRestoreStretch = StepRange(kStepRestoreSpans, kStepReadMouseAfterRestore);
inline constexpr FrameSteps kDrawStretch = StepRange(kStepRenderBalls, kStepCursor);
inline constexpr FrameSteps kPresentStretch = StepRange(kStepScreenDraw, kStepMusic);

// What a drawn frame adds to an iteration, from the restore to the present.
inline constexpr FrameSteps kDrawnSteps
    = StepRange(kStepRestoreSpans, kStepPresent) & ~kStepReadMouseAfterRestore;

// The in-game loop; it draws every second iteration, the first of which
// also redraws the whole table.
inline constexpr FrameSteps kGameLoopSteps = kStepPumpMessages | kStepLogicClock | kStepReplay | kStepMatch
    | kStepPhysics | kStepNetGame | kStepReadMouse | kStepRestoreSpans | kStepRedrawTable | kStepRenderBalls
    | kStepCueInput | kStepScreenUpdate | kStepFrameRate | kStepChat | kStepCursor | kStepScreenDraw
    | kStepPresent | kStepSoundService | kStepMusic;
// The balls settling before a panel opens; it draws every second frame.
inline constexpr FrameSteps kSettleSteps = kStepPumpMessages | kStepLogicClock | kStepMatch | kStepPhysics
    | kStepNetGame | kStepRestoreSpans | kStepRenderBalls | kStepFrameRate | kStepPresent;
// The instant replay run from under a panel (local matches only); it draws
// every second pass.
inline constexpr FrameSteps kPanelReplaySteps = kStepPumpMessages | kStepLogicClock | kStepReplay | kStepMatch
    | kStepPhysics | kStepReadMouse | kStepRestoreSpans | kStepRenderBalls | kStepCueInput | kStepFrameRate
    | kStepCursor | kStepPresent | kStepSoundService;
// A panel's own loop.
inline constexpr FrameSteps kPanelSteps = kStepPumpMessages | kStepLogicClock | kStepReplay | kStepPhysics
    | kStepNetGame | kStepCueInputWithLogic | kStepRestoreSpans | kStepReadMouseAfterRestore | kStepPanelChat
    | kStepFrameRate | kStepCursor | kStepPresent | kStepSoundService;
// A popup page's loop; the rankings page adds kStepCueInputWithLogic.
inline constexpr FrameSteps kPageSteps = kStepPumpMessages | kStepLogicClock | kStepReplay | kStepPhysics
    | kStepNetGame | kStepRestoreSpans | kStepReadMouseAfterRestore | kStepFrameRate | kStepCursor
    | kStepPresent | kStepSoundService;

// A loop that draws every second iteration, the first included: the odd
// iterations leave the drawn steps out.
constexpr FrameSteps EverySecondDrawn(FrameSteps steps, std::uint32_t iteration)
{
    return (iteration & 1u) != 0 ? steps & ~kDrawnSteps : steps;
}

// Runs the steps of the set in the order above; network: the loop runs in
// a network match. False when the pump saw the quit message; the steps
// after it are not run.
bool RunFrameSteps(FrameSteps steps, bool network);

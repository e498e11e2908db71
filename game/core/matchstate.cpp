/*
 * Runs the match around the shots as a state machine on m_state. Each UpdateMatch call handles one
 * state, then the pocket choice, then the computer players. The end-of-rack states wait until no
 * flash is showing and then ask their question; a "yes" sets kStateNewRack, which a later call
 * turns into a fresh rack. FinishTurn stands apart from this: it is called for a judged shot,
 * reads the shot's flags to keep or pass the turn, and clears them at the end.
 */
#include "game/core/matchstate.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/flashes.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/netstate.h"
#include "game/core/prefs.h"
#include "game/core/spotting.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kTieText = 7035;
constexpr std::uint32_t kTieTextElsewhere = 7036;
constexpr std::uint32_t kWinnerText = 7037;
constexpr std::uint32_t kWinnerTextElsewhere = 7038;
constexpr std::uint32_t kPlayAgainLabel = 7011;
constexpr std::uint32_t kLeaveLabel = 7013;

// One attract demo in this many ends with the credits.
constexpr std::uint32_t kCreditsOneIn = 10;

int s_updateCalls = 0;

// The end-of-rack text: the winner's name, or the tie.
void RackText(char (&out)[kRulesTextSize], std::uint32_t winnerId, std::uint32_t tieId, const PoolMatch& m)
{
    // A negative m_outcome means there is a winner to name; 0 and above give the tie text, which
    // takes no name.
    if (m.m_outcome < 0)
        FormatRulesText(out, winnerId, 1, PlayerName(m.m_outcomePlayer));
    else
        FormatRulesText(out, tieId, 0);
}

// Back to the main menu after a rack of a local match, now and then by way
// of the credits.
void LeaveWithCredits()
{
    if (Random() % kCreditsOneIn == 0)
        g_FrontEnd.RunCredits();
    g_AppState = kAppStateMainMenu;
}

// Clears what the last rack left in the record before the balls are racked. m_state drops to 0 so
// that the next call does not rack again, and m_scoreDisplay is the one field that goes back to 1.
void NewRackState(PoolMatch& m)
{
    FreeFlashSprite();
    g_FrontEnd.ClearMessages();
    m.m_calledPocket = 0;
    m.m_state = 0;
    m.m_hintText = 0;
    m.m_flashPhase = 0;
    m.m_flashStart = 0;
    m.m_outcomePlayer = 0;
    m.m_outcome = 0;
    m.m_messageExpiry = 0;
    m.m_flags = 0;
    m.m_rackOver = 0;
    m.m_scoreDisplay = 1;
    std::fill(std::begin(m.m_scores), std::end(m.m_scores), 0);
    std::fill(std::begin(m.m_countersA), std::end(m.m_countersA), 0);
    std::fill(std::begin(m.m_shots), std::end(m.m_shots), 0);
    std::fill(std::begin(m.m_countersB), std::end(m.m_countersB), 0);
    std::fill(std::begin(m.m_groups), std::end(m.m_groups), 0);
    if (g_NetworkMode)
        SetLocalNetStatus(kNetStatusNewRack);
    g_FrontEnd.ResetCueStroke();
    g_FrontEnd.ResetControls(1);
    NewRack();
}

void RackWonState(PoolMatch& m)
{
    char text[kRulesTextSize];
    RackText(text, kWinnerText, kTieText, m);
    // Read before any status is set below, so that a "yes" can put it back after the question.
    const std::uint16_t saved = LocalNetStatus();
    if (g_NetworkMode && !IsLocalPlayer(m.m_outcomePlayer)) {
        BotChat(kChatRackDecidedElsewhere);
        char wait[kRulesTextSize];
        RackText(wait, kWinnerTextElsewhere, kTieTextElsewhere, m);
        SetLocalNetStatus(kNetStatusWaitingAnswer);
        if (g_FrontEnd.ShowInfoPopup(wait) == 1) {
            m.m_state = kStateNewRack;
            SetLocalNetStatus(saved);
        } else {
            SetLocalNetStatus(kNetStatusLeaving);
        }
        return;
    }
    BotChat(kChatRackDecidedHere);
    if (g_NetworkMode)
        SetLocalNetStatus(kNetStatusAnswering);
    m.m_state = 0;
    // In the attract demo the popup is skipped and the answer counts as "no", so the demo does not
    // wait for a click.
    const bool again = !g_Prefs.AttractDemo
        && g_FrontEnd.ShowPopup(text, LookupText(kPlayAgainLabel), LookupText(kLeaveLabel)) == 1;
    if (again) {
        m.m_state = kStateNewRack;
        if (g_NetworkMode) {
            // A "yes" goes out as 1, a "no" further down as 2.
            g_FrontEnd.SendGenResponse(1);
            SetLocalNetStatus(saved);
        }
        return;
    }
    if (g_NetworkMode) {
        SetLocalNetStatus(kNetStatusLeaving);
        g_FrontEnd.SendGenResponse(2);
        return;
    }
    // Every local "no" leaves as the demo does, not only the demo's: a
    // finished rack left in state 0 would keep the table frozen.
    LeaveWithCredits();
}

// Unlike RackWonState, this asks on both sides of a network match and sends no answer or status;
// only the text and the chat line depend on where the outcome's player sits. A "no" leads straight
// to the main menu, without the chance of credits.
void RackOverState(PoolMatch& m)
{
    char text[kRulesTextSize];
    if (g_NetworkMode && !IsLocalPlayer(m.m_outcomePlayer)) {
        BotChat(kChatRackDecidedElsewhere);
        RackText(text, kWinnerTextElsewhere, kTieTextElsewhere, m);
    } else {
        BotChat(kChatRackDecidedHere);
        RackText(text, kWinnerText, kTieText, m);
    }
    m.m_state = 0;
    const bool again = !g_Prefs.AttractDemo
        && g_FrontEnd.ShowResultsPopup(
               text, LookupText(kPlayAgainLabel), LookupText(kLeaveLabel), LookupText(kTextReady))
            == 1;
    if (again)
        m.m_state = kStateNewRack;
    else
        g_AppState = kAppStateMainMenu;
}

void PocketChoice(PoolMatch& m)
{
    if ((m.m_flags & kFlagShotUnderWay) || m.m_calledPocket == 0)
        return;
    const bool human = IsLocalHumanOnTurn(m);
    // One waiting step is used per call: with pocket 2 called and two steps waiting, this call
    // asks for pocket 3 and leaves one step. Steps are kept while the local human is not on turn.
    if (m.m_pocketSteps > 0 && human) {
        m.m_pocketSteps--;
        HostCommand(kCmdCallPocket, m.m_calledPocket + 1, 0);
    }
    const std::int32_t p = g_FrontEnd.PocketUnderMouse();
    if (p == 0) {
        g_FrontEnd.ClearFlareEffects();
        return;
    }
    if (g_MouseLeftDown) {
        if (human) {
            g_FrontEnd.ClearFlareEffects();
            HostCommand(kCmdCallPocket, p, 0);
        }
        return;
    }
    // The effect check keeps the flare from being started anew on each frame the mouse rests on a
    // pocket.
    if (human && !g_FrontEnd.HasEffect(kEffectFlare))
        g_FrontEnd.StartEffectAtPocket(kEffectFlare, p);
}

} // namespace

// Also false while a computer player is on turn at this machine, so the mouse cannot call a pocket
// for it.
bool IsLocalHumanOnTurn(const PoolMatch& match)
{
    const bool onTurn = !g_NetworkMode || LocalPlayerShoots();
    return onTurn && !IsComputerPlayer(match.m_currentPlayer);
}

void UpdateMatch(PoolMatch& match)
{
    s_updateCalls++;
    PoolMatch& m = match;
    switch (m.m_state) {
    case kStateNewRack:
        NewRackState(m);
        break;
    case kStateQueuedFlash:
        // In this state m_outcomePlayer holds the flash to show, not a player. While another flash
        // is up nothing changes, so the queued one is tried again on the next call.
        if (!g_FlashSprite) {
            ShowFlash(m.m_outcomePlayer);
            m.m_outcomePlayer = 0;
            m.m_outcome = 0;
            m.m_state = 0;
        }
        break;
    case kStateRackWon:
        if (!g_FlashSprite)
            RackWonState(m);
        break;
    case kStateRackOver:
        if (!g_FlashSprite)
            RackOverState(m);
        break;
    default:
        // State 0 comes here too, so an outcome stored without a matching state is wiped on the
        // next call.
        m.m_outcomePlayer = 0;
        m.m_outcome = 0;
        m.m_state = 0;
        break;
    }

    PocketChoice(m);

    UpdateBots(m.m_currentPlayer);
}

void FinishTurn(PoolMatch& match, bool showFlash)
{
    PoolMatch& m = match;
    if (m.m_state == kStateNewRack) {
        m.m_flags = 0;
        return;
    }
    if (m.m_flags & kFlagKeepTurn) {
        if (showFlash)
            ShowFlash(kShootAgainFlash);
    } else {
        // The chat line is chosen before the turn moves on, while the turn id still belongs to the
        // player who shot.
        if (g_NetworkMode)
            BotChat(LocalPlayerShoots() ? kChatOwnPassesTurn : kChatOtherPassesTurn);
        // An empty slot or an answer of 0 counts as no change of player and shows no flash, yet
        // the network turn advances either way.
        const bool passed = m.m_nextPlayer && m.m_nextPlayer() != 0;
        if (g_NetworkMode)
            g_FrontEnd.AdvanceNetTurn();
        if (passed && showFlash)
            ShowFlash(kNextPlayerFlash);
    }
    HostCommand(kCmdRespot, 0, 0);
    // Tested after the respot command, so a cue ball already back on the table by then stays where
    // it is.
    if (!g_Balls[kCueBall].m_onTable)
        SpotBall(kCueBall, g_RackPositions[0]);
    // Cleared last because kFlagKeepTurn is still needed above and must not carry over into the
    // next shot.
    m.m_flags = 0;
    g_FrontEnd.InvalidateBallSprites();
}

int UpdateMatchCallsForTest()
{
    return s_updateCalls;
}

void ResetUpdateMatchCallsForTest()
{
    s_updateCalls = 0;
}

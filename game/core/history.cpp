/*
 * Keeps copies of the balls, the match and the rules plug-in's state, so that shots can be taken
 * back, played again or shown once more. RecordShot pushes a snapshot on the undo list; UndoShot
 * and RedoShot restore a list's head and then move that same node to the other list. The replay is
 * a state machine in file-level variables: StartReplay saves the present table and restores the
 * one before the last shot, and UpdateReplay goes through waiting, drawing back, striking and
 * rolling by game time. Undo, redo and a second replay are refused until it is idle again.
 */
#include "game/core/history.h"

#include "game/core/frontend.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/util.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

ShotHistory* g_ShotHistory = nullptr;

namespace {

constexpr std::uint32_t kUndoQuestion = 6013;
constexpr std::uint32_t kRedoQuestion = 6014;

constexpr std::uint32_t kWaitMs = 50;
constexpr std::uint32_t kDrawBackMs = 800;
constexpr std::uint32_t kStrikeMs = 150;
constexpr float kStrokeLengthScale = 300.0f;
constexpr std::int32_t kShortestDrawBack = 20;
constexpr std::int32_t kLongestDrawBack = 600;

std::int32_t s_replayState = kReplayIdle;
// Game time at which the present phase ends. ReplayCueStroke subtracts the phase's length from it
// to find the start, so both must use the same constant.
std::uint32_t s_replayDeadline = 0;
Vec3 s_replayStroke = {0.0f, 0.0f, 0.0f};
std::int32_t s_replayStrokeLength = 0;
// The table as it was before the replay began, put back when it ends.
ShotSnapshot* s_savedTable = nullptr;

std::uint32_t GameTime()
{
    return g_LogicClock.m_gameTime;
}

void FreeList(ShotSnapshot*& head)
{
    // The next pointer is read before the node is deleted, and the caller's head ends up null
    // because it is passed by reference.
    while (head) {
        ShotSnapshot* next = head->m_next;
        delete head;
        head = next;
    }
}

// What undo and redo both need: a match on this machine alone, at rest,
// with nothing over the table and the rack still being played.
bool MayTakeBackOrReplay()
{
    // StartReplay makes its own tests, which leave out the open popup and the finished rack, so
    // the last shot of a finished rack can still be replayed.
    return g_InGame && s_replayState == kReplayIdle && !AnyBallMoving() && !g_NetworkMode
        && !g_FrontEnd.IsPopupOpen() && !g_FrontEnd.IsPopupPageShown() && g_Match.m_rackOver == 0;
}

bool Confirmed(std::uint32_t question)
{
    return g_FrontEnd.ShowPopup(LookupText(question), nullptr, nullptr) == 1;
}

// Moves the head of one list to the front of the other.
void MoveHead(ShotSnapshot*& from, ShotSnapshot*& to)
{
    // The list must not be empty, since its head is dereferenced at once; both callers test that
    // first. The node is relinked, not copied, so references to it stay valid.
    ShotSnapshot* s = from;
    from = s->m_next;
    s->m_next = to;
    to = s;
}

} // namespace

ShotHistory::~ShotHistory()
{
    Clear(false);
}

void ShotHistory::Clear(bool keepUndo)
{
    // The saved table goes even when the undo list is kept. A replay under way then has nothing to
    // return to, which is why UpdateReplay tests the pointer before restoring.
    delete s_savedTable;
    s_savedTable = nullptr;
    if (!keepUndo)
        FreeList(m_undoHead);
    FreeList(m_redoHead);
}

void TakeSnapshot(ShotSnapshot& s)
{
    std::copy(std::begin(g_Balls), std::end(g_Balls), s.m_balls);
    s.m_cueAim = g_ZeroVector;
    g_FrontEnd.GetCueAimPoint(s.m_cueAim);
    const PoolMatch& m = g_Match;
    s.m_currentPlayer = m.m_currentPlayer;
    s.m_ballInHand = m.m_ballInHand;
    s.m_stroke = g_ZeroVector;
    const Vec2 tip = g_FrontEnd.CueTipOffset();
    s.m_tipX = tip.x;
    s.m_tipY = tip.y;
    for (int p = 0; p < kHistoryPlayers; ++p) {
        s.m_scores[p] = m.m_scores[p];
        s.m_countersB[p] = m.m_countersB[p];
        s.m_groups[p] = m.m_groups[p];
        s.m_shots[p] = m.m_shots[p];
    }
    s.m_shotCounter = m.m_shotCounter;
    s.m_hintText = m.m_hintText;
    s.m_flags = m.m_flags;
    s.m_rackOver = m.m_rackOver;

    // Emptied first because StartReplay may fill a snapshot a second time; each early return below
    // then leaves no rules data rather than old data.
    s.m_rulesData.reset();
    s.m_rulesDataSize = 0;
    if (!m.m_queryRules)
        return;
    // The plug-in is asked for the size first and then for the address. A size below 1 means
    // nothing to save, and the upper limit is there because the size is stored in 32 bits.
    const std::intptr_t n = m.m_queryRules(kQueryStateSize, -1, -1);
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max())
        return;
    const auto* state = reinterpret_cast<const std::uint8_t*>(m.m_queryRules(kQueryStateAddress, -1, -1));
    // A size without an address (or no memory for the copy) saves nothing
    // rather than reading through null.
    if (!state)
        return;
    s.m_rulesData.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
    if (!s.m_rulesData)
        return;
    std::memcpy(s.m_rulesData.get(), state, static_cast<std::size_t>(n));
    s.m_rulesDataSize = static_cast<std::int32_t>(n);
}

// Puts back everything except the stroke, which stays in the snapshot for the caller to use. The
// player on turn is not assigned like the other fields but reached through FinishTurn.
void RestoreSnapshot(const ShotSnapshot& s)
{
    std::copy(std::begin(s.m_balls), std::end(s.m_balls), g_Balls);
    g_FrontEnd.SetCueAimPoint(s.m_cueAim);
    PoolMatch& m = g_Match;
    m.m_hintText = s.m_hintText;
    m.m_shotCounter = s.m_shotCounter;
    m.m_ballInHand = s.m_ballInHand;
    m.m_flags = s.m_flags;
    m.m_rackOver = s.m_rackOver;
    if (s.m_rulesData && s.m_rulesDataSize > 0 && m.m_queryRules)
        m.m_queryRules(
            kQueryRestoreState, reinterpret_cast<std::intptr_t>(s.m_rulesData.get()), s.m_rulesDataSize);
    g_FrontEnd.SetCueTipOffset(Vec2{s.m_tipX, s.m_tipY});
    for (int p = 0; p < kHistoryPlayers; ++p) {
        m.m_scores[p] = s.m_scores[p];
        m.m_countersB[p] = s.m_countersB[p];
        m.m_groups[p] = s.m_groups[p];
        m.m_shots[p] = s.m_shots[p];
    }
    // The turn goes round through the rules until the saved player has it;
    // the first call also clears a keep-turn flag. A re-rack only clears
    // the flags (the history is emptied by it anyway), and a rules plug-in
    // that never reaches the saved player must not hold the game here.
    if (m.m_state != kStateNewRack) {
        // With two players this allows three calls: one that may do no more than clear the
        // keep-turn flag, and two for a full round. A negative player count still allows one.
        const int limit = std::max(m.m_playerCount, 0) + 1;
        for (int calls = 0; calls < limit && m.m_currentPlayer != s.m_currentPlayer; ++calls)
            FinishTurn(m, false);
    }
    g_FrontEnd.RefreshShotGuide();
    g_FrontEnd.InvalidateBallSprites();
}

void RecordShot(const Vec3* stroke, float tipX, float tipY)
{
    ShotHistory* history = g_ShotHistory;
    if (!history)
        return;
    ShotSnapshot* s = new (std::nothrow) ShotSnapshot;
    // Without memory the shot is simply missing from the undo list, but the redo list is dropped
    // all the same.
    if (s) {
        TakeSnapshot(*s);
        s->m_next = history->m_undoHead;
        history->m_undoHead = s;
        if (stroke) {
            s->m_stroke = *stroke;
            s->m_tipX = tipX;
            s->m_tipY = tipY;
        }
    }
    // The taken-back shots belong to another line of play now.
    history->Clear(true);
}

// The question comes last, so it is asked only when a shot can really be taken back. With shots A
// and B played, one undo leaves A on the undo list and B on the redo list, its stroke kept for
// RedoShot.
bool UndoShot()
{
    ShotHistory* history = g_ShotHistory;
    if (!history || !history->m_undoHead || !MayTakeBackOrReplay() || !Confirmed(kUndoQuestion))
        return false;
    RestoreSnapshot(*history->m_undoHead);
    MoveHead(history->m_undoHead, history->m_redoHead);
    g_FrontEnd.ClearMessages();
    return true;
}

bool RedoShot()
{
    ShotHistory* history = g_ShotHistory;
    if (!history || !MayTakeBackOrReplay() || !Confirmed(kRedoQuestion) || !history->m_redoHead)
        return false;
    ShotSnapshot& s = *history->m_redoHead;
    RestoreSnapshot(s);
    // MoveHead and not RecordShot puts the node back, since RecordShot would drop the shots still
    // waiting to be redone.
    MoveHead(history->m_redoHead, history->m_undoHead);
    g_FrontEnd.ShootCueBall(&g_Balls[kCueBall], s.m_stroke, s.m_tipX, s.m_tipY);
    if (g_Match.m_onShotStart)
        g_Match.m_onShotStart();
    return true;
}

bool StartReplay()
{
    ShotHistory* history = g_ShotHistory;
    if (!g_InGame || s_replayState != kReplayIdle || AnyBallMoving() || g_NetworkMode
        || g_FrontEnd.IsPopupPageShown() || !history || !history->m_undoHead)
        return false;
    if (!s_savedTable) {
        s_savedTable = new (std::nothrow) ShotSnapshot;
        // Without the table to come back to, the replay would leave the
        // balls where it stopped them.
        if (!s_savedTable)
            return false;
    }
    s_replayState = kReplayWaiting;
    // Must come before the restore below, or the replay would end on the old table instead of the
    // present one.
    TakeSnapshot(*s_savedTable);

    const ShotSnapshot& last = *history->m_undoHead;
    RestoreSnapshot(last);
    s_replayStroke = last.m_stroke;
    // A squared length of 0.5 gives a draw-back of 150; 2 or more is held at 600, and a stroke
    // near zero is raised to 20.
    s_replayStrokeLength = std::clamp(
        FloatToInt(LengthSq3(s_replayStroke) * kStrokeLengthScale), kShortestDrawBack, kLongestDrawBack);
    // While this is set, AddPlayerScore leaves the scores alone.
    g_Match.m_replayRunning = 1;
    s_replayDeadline = GameTime() + kWaitMs;
    return true;
}

// One call makes at most one change of state. Each new deadline counts from the time seen, not
// from the old deadline: a wait due at 1050 but noticed at 1070 lets the draw-back run until 1870,
// so a late step delays the next phase and does not shorten it.
void UpdateReplay()
{
    const std::uint32_t time = GameTime();
    switch (s_replayState) {
    case kReplayWaiting:
        if (time > s_replayDeadline) {
            s_replayState = kReplayDrawingBack;
            s_replayDeadline = time + kDrawBackMs;
        }
        break;
    case kReplayDrawingBack:
        if (time > s_replayDeadline) {
            s_replayState = kReplayStriking;
            s_replayDeadline = time + kStrikeMs;
        }
        break;
    case kReplayStriking:
        if (time > s_replayDeadline) {
            s_replayDeadline = 0;
            s_replayState = kReplayRolling;
            // StartReplay's restore has set the tip offset to that of the replayed shot, so it is
            // read back from the front end.
            const Vec2 tip = g_FrontEnd.CueTipOffset();
            g_FrontEnd.ShootCueBall(&g_Balls[kCueBall], s_replayStroke, tip.x, tip.y);
            // The shot is under way for the physics and the screen, but the
            // rules do not start judging one: nothing of it counts.
            if (g_Match.m_setFlags)
                g_Match.m_setFlags(kFlagShotUnderWay);
        }
        break;
    case kReplayRolling:
        if (!AnyBallMoving()) {
            if (s_savedTable) {
                RestoreSnapshot(*s_savedTable);
                delete s_savedTable;
                s_savedTable = nullptr;
                if (g_Match.m_shotCounter == 0)
                    g_Match.m_shotCounter = 1;
            }
            s_replayState = kReplayIdle;
            g_Match.m_replayRunning = 0;
            g_FrontEnd.InvalidateScreen();
        }
        break;
    default:
        break;
    }
}

std::int32_t ReplayCueStroke()
{
    const std::int64_t length = s_replayStrokeLength;
    const std::uint32_t time = GameTime();
    if (s_replayState == kReplayDrawingBack) {
        // The unsigned difference is read as signed, so a time before the phase began comes out
        // negative and gives 0. With a length of 300, 400 into the draw-back gives 150, and 75
        // into the strike gives 150 again on the way forward.
        const std::int64_t e = static_cast<std::int32_t>(time - (s_replayDeadline - kDrawBackMs));
        if (e > 0)
            return static_cast<std::int32_t>(length * e / kDrawBackMs);
    } else if (s_replayState == kReplayStriking) {
        const std::int64_t e = static_cast<std::int32_t>(time - (s_replayDeadline - kStrikeMs));
        if (e > 0)
            return static_cast<std::int32_t>(length - length * e / kStrikeMs);
    }
    return 0;
}

std::int32_t ReplayState()
{
    return s_replayState;
}

void ResetShotHistory()
{
    if (g_ShotHistory)
        g_ShotHistory->Clear(false);
    // Clear has already done this when there is a history; the second delete covers the case where
    // none exists.
    delete s_savedTable;
    s_savedTable = nullptr;
    s_replayState = kReplayIdle;
    s_replayDeadline = 0;
    s_replayStroke = g_ZeroVector;
    s_replayStrokeLength = 0;
}

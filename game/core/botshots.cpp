/*
 * Finds, aims and plays the shots of the computer players. UpdateBots is the entry: once the table
 * is at rest it calls ThinkShot, which spreads the work over many calls, scoring one object ball
 * at a time, then choosing a shot, then waiting for the stroke time before Shoot. Scoring leaves
 * candidates in g_BotCandidates, from which ChooseShot takes the best or falls back to a plain hit
 * or a bank. The search state is shared by all players and is dropped whenever the table is not at
 * rest. ComputePocketAims has to run first, since the scoring aims at its points.
 */
#include "game/core/botshots.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/flashes.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/spotting.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "platform/time.h"

#include <algorithm>
#include <cmath>

BotCandidate g_BotCandidates[kBotCandidates];
Vec3 g_PocketAims[kMaxPockets];
std::uint8_t g_BotThinkingShown = 0;

namespace {

// The local cue's aim point; zero without a stick.
Vec3 CueAim()
{
    Vec3 p = {0.0f, 0.0f, 0.0f};
    g_FrontEnd.GetCueAimPoint(p);
    return p;
}

constexpr std::int32_t kInHandBehindString = 1;
constexpr std::int32_t kInHandAnywhere = 2;
// Outline segments are told apart by their m_factor, compared exactly: 0.4 marks the pocket jaws
// and 0.6 the cushions tried for banks. The outline has to carry these same float values, or no
// segment matches.
constexpr float kJawFactor = 0.4f;
constexpr float kBankFactor = 0.6f;
constexpr float kJawNearSq = 25.0f;
constexpr float kGhostDistance = 2.0f;
constexpr float kContactSlack = 0.1f;
constexpr float kThinHitOffset = 0.25f;
constexpr int kBankSteps = 16;
constexpr float kPowerPerTravel = 0.008333334f;
constexpr float kLeastPower = 0.25f;
constexpr float kAimErrorPerLength = 0.006666667f;
constexpr float kComboTravelFactor = 1.1f;
constexpr std::uint32_t kIdleChatInterval = 30000;

// One search for all computer players: only one shoots at a time.
std::int32_t s_thinkState = 0; // 0 searching (or break not placed), 1 chosen
std::int32_t s_nextBall = 0; // 1..16; 0 starts a new search
std::uint8_t s_halfStep = 0;
float s_shotTravel = 0.0f;
float s_shotScore = 0.0f;
std::uint8_t s_pocketUsable[kMaxPockets] = {};

int PocketCount()
{
    return std::clamp(g_PocketCount, 0, kMaxPockets);
}

// Signed remainder of the game's generator, as the random spreads want.
std::int32_t SignedRandom(std::int32_t range)
{
    // The remainder takes the sign of the converted number, so the result lies in -(range -
    // 1)..range - 1, not only from 0 upwards.
    return static_cast<std::int32_t>(Random()) % range;
}

bool SamePlace(const Vec3& a, const Vec3& b)
{
    // Height is left out, and the comparison is exact: it asks whether a path's end is the very
    // point requested, not one close to it.
    return a.x == b.x && a.y == b.y;
}

Vec3 PocketCentre(int k)
{
    return Vec3{g_Pockets[k].m_centre.x, g_Pockets[k].m_centre.y, 1.0f};
}

Vec3 OutlinePoint(int i)
{
    return Vec3{g_CushionOutline[i].m_position.x, g_CushionOutline[i].m_position.y, 1.0f};
}

int OutlineSegments()
{
    // Segment i runs from point i to point i + 1, so n points give n - 1 segments. An empty
    // outline gives -1, and the loops over it do not run.
    return std::clamp(g_CushionPointCount, 0, kMaxCushionPoints) - 1;
}

bool InHandBehindString()
{
    return g_Match.m_ballInHand == kInHandBehindString;
}

bool BehindString(const Vec3& p)
{
    return g_Match.m_isBehindHeadString && g_Match.m_isBehindHeadString(p.x, p.y, p.z) != 0;
}

std::intptr_t QueryRules(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    return g_Match.m_queryRules ? g_Match.m_queryRules(code, a, b) : 0;
}

void SetTarget(std::int32_t ball)
{
    if (g_Match.m_setTargetBall)
        g_Match.m_setTargetBall(ball, 1);
}

void SendTargetAndAim()
{
    if (!g_NetworkMode)
        return;
    g_FrontEnd.SendTargetChoice(static_cast<std::uint32_t>(g_Match.m_targetBall), 1);
    const Vec3 aim = CueAim();
    g_FrontEnd.SendAimUpdate(aim.x, aim.y, aim.z);
}

void PlaceCueBall(const Vec3& p)
{
    BallState& cue = g_Balls[kCueBall];
    cue.m_position = p;
    if (g_NetworkMode)
        g_FrontEnd.SendBallPlacement(kCueBall);
    g_FrontEnd.InvalidateBallSprites();
}

BotCandidate* FreeCandidate()
{
    for (BotCandidate& c : g_BotCandidates) {
        if (!c.m_used)
            return &c;
    }
    return nullptr;
}

// The best shot at ball o goes into a free entry; its score, or 0 when
// there was none or no entry is free (a 33rd shot is dropped).
float StoreCandidate(BotCandidate found, std::int32_t o, float best, std::uint8_t combination)
{
    BotCandidate* slot = best > 0.0f ? FreeCandidate() : nullptr;
    // Callers see 0 both for no shot and for a full table, so a dropped shot counts as none found.
    if (!slot)
        return 0.0f;
    found.m_used = 1;
    found.m_ball = o;
    found.m_score = best;
    found.m_combination = combination;
    *slot = found;
    return best;
}

// Whether the path from `from` toward `to` meets no ball and ends there.
bool ClearPath(int ignored, const Vec3& from, const Vec3& to)
{
    Vec3 end;
    // No ball in the way is not enough: something else may have stopped the path short, and then
    // end differs from the point asked for.
    return FirstBallOnPath(ignored, from, to, 0.0f, end) == nullptr && SamePlace(end, to);
}

// The first ball from the cue ball toward p is ball b, or the path ends at p.
bool ReachesBall(std::int32_t b, const Vec3& p)
{
    Vec3 end;
    const BallState* first = FirstBallOnPath(kCueBall, g_Balls[kCueBall].m_position, p, 0.0f, end);
    return first == &g_Balls[b] || SamePlace(end, p);
}

// A key or button pressed while the demo plays.
bool AnyInput()
{
    if (g_MouseLeftDown || g_MouseRightDown)
        return true;
    bool any = false;
    // Every key is asked, so that no press lingers for the next demo.
    for (int vk = 1; vk < 255; ++vk) {
        if (g_KeyStates[vk] != 0)
            any = true;
        g_KeyStates[vk] &= static_cast<std::uint8_t>(~kKeyPressed);
    }
    return any;
}

bool AllPlayersReady()
{
    for (const NetPlayerSlot& slot : g_NetPlayerSlots) {
        // Slots with player id 0 are empty and do not hold up the shot.
        if (slot.playerId != 0 && slot.status != kNetStatusReadyForShot)
            return false;
    }
    return true;
}

void ThinkBreak(BotConfig& cfg, std::uint32_t now)
{
    // The break takes two stages. The first places and aims the cue ball and starts the thinking
    // time; the second, once that has passed, sets the stroke time, which ThinkShot acts on.
    if (s_thinkState == 0) {
        const Vec3 home = g_RackPositions[0];
        const auto dx = static_cast<float>(SignedRandom(8));
        const auto dy = static_cast<float>(5 - SignedRandom(10));
        Vec3 p{home.x + dx, home.y + dy, 1.0f};
        // The random shift can carry the ball out of the permitted area, so the place is corrected
        // before it is used and sent.
        ConstrainCueBallPlacement(p);
        PlaceCueBall(p);
        SetTarget(1);
        g_FrontEnd.SetCueAimPoint(g_RackPositions[1]);
        g_FrontEnd.ResetCueStroke();
        g_FrontEnd.RefreshShotGuide();
        s_thinkState = 1;
        cfg.m_strikeTime = 0;
        cfg.m_thinkUntil = now + static_cast<std::uint32_t>(cfg.m_shotDelay);
        if (g_NetworkMode) {
            const Vec3 aim = CueAim();
            g_FrontEnd.SendAimUpdate(aim.x, aim.y, aim.z);
        }
        return;
    }
    if (now > cfg.m_thinkUntil) {
        cfg.m_strikeTime = now + static_cast<std::uint32_t>(cfg.m_strikeDelay);
        // Clearing the search here makes the shot after the break start with a new one.
        s_thinkState = 0;
        s_nextBall = 0;
    }
}

// The search is over: the best candidate, or a fallback aim.
void ChooseShot()
{
    const BotCandidate* best = nullptr;
    float bestScore = 0.0f;
    for (const BotCandidate& c : g_BotCandidates) {
        // The comparison is strict, so of equal scores the entry stored first wins, which is the
        // lower ball number.
        if (c.m_used && c.m_score > bestScore) {
            best = &c;
            bestScore = c.m_score;
        }
    }
    if (best) {
        s_shotTravel = best->m_travel;
        s_shotScore = best->m_score;
        // The ball moves before the aim is set, because the aim point was worked out from this
        // place.
        if (g_Match.m_ballInHand == kInHandAnywhere)
            PlaceCueBall(best->m_cuePlace);
        SetTarget(best->m_ball);
        g_FrontEnd.SetCueAimPoint(best->m_aimPoint);
        QueryRules(kQueryChosenShot, best->m_ball, best->m_pocket);
    } else {
        const auto* legal = reinterpret_cast<const std::int32_t*>(QueryRules(kQueryLegalTargets, -1, -1));
        // An empty list is no list: ball 0 would aim the cue ball at itself.
        if (!legal || legal[0] == 0) {
            s_nextBall = 0;
            return;
        }
        bool aimed = false;
        // The list ends with a 0. Every legal ball is tried for a straight hit before any bank.
        // The target is set before each try, so a successful one leaves the right ball chosen.
        for (const std::int32_t* b = legal; *b != 0 && !aimed; ++b) {
            if (!IsBallIndex(*b))
                continue;
            SetTarget(*b);
            aimed = FallbackHit(*b);
        }
        for (const std::int32_t* b = legal; *b != 0 && !aimed; ++b) {
            if (!IsBallIndex(*b))
                continue;
            SetTarget(*b);
            aimed = BankShot(*b);
        }
        // Nothing can be reached, so the cue points straight at the first legal ball; the target
        // is set again because the loops left the last ball tried.
        if (!aimed && IsBallIndex(legal[0])) {
            SetTarget(legal[0]);
            g_FrontEnd.SetCueAimPoint(g_Balls[legal[0]].m_position);
        }
    }
    SendTargetAndAim();
}

} // namespace

void UpdateBots(std::int32_t p)
{
    const std::uint32_t now = plat::timeGetTime();
    if (g_BotChatting && g_FrontEnd.LobbyGameId() == 0 && now > g_NextBotChatTime) {
        g_NextBotChatTime = now + kIdleChatInterval;
        BotChat(kChatReply);
    }
    if (g_Match.m_replayRunning || g_Match.m_rackOver || !IsPlayerIndex(p))
        return;
    if (g_Prefs.AttractDemo && AnyInput()) {
        g_AppState = kAppStateMainMenu;
        return;
    }
    // In a network game only the shooter's machine plays the stroke, and not before every other
    // player has reported ready.
    if (g_NetworkMode && !(LocalPlayerShoots() && AllPlayersReady()))
        return;
    BotConfig* cfg = g_BotConfigs[p];
    if (!cfg || (cfg->m_flags & kBotShoots) == 0)
        return;
    const bool still = !AnyBallMoving() && (g_Match.m_flags & kFlagShotUnderWay) == 0;
    if (still && !g_FlashSprite && g_Balls[kCueBall].m_onTable && !g_FrontEnd.IsSignaturePlaying()) {
        ThinkShot(*cfg);
    } else {
        // Positions are about to change, so scores gathered so far are worthless; the next quiet
        // moment starts again at ball 1.
        s_thinkState = 0;
        s_nextBall = 0;
    }
}

void ThinkBall(const BotConfig& cfg, std::int32_t ball)
{
    if (!g_Balls[ball].m_onTable)
        return;
    if (g_BotThinkingShown) {
        SetTarget(ball);
        SendTargetAndAim();
    }
    if (QueryRules(kQueryIsLegalTarget, ball, -1) == 0)
        return;
    // ScoreDirect closes pockets in this table and ScoreCombos reads it, so marks from the
    // previous ball must not carry over.
    std::fill(std::begin(s_pocketUsable), std::end(s_pocketUsable), std::uint8_t{1});
    const float s = ScoreDirect(ball, cfg.m_aimError);
    if (s < cfg.m_aimError && (cfg.m_flags & kBotCombos) != 0)
        ScoreCombos(ball, cfg.m_aimError);
}

void ThinkShot(BotConfig& cfg)
{
    const std::uint32_t now = plat::timeGetTime();
    // A pending stroke comes before everything else, the break included: ThinkBreak only sets this
    // time and relies on this branch to shoot.
    if (cfg.m_strikeTime != 0) {
        if (now > cfg.m_strikeTime) {
            if (g_Match.m_shotCounter == 0) {
                // A roll of 0 gives 1.10 times the break power and 19 gives 0.91; a negative roll
                // of -19 gives 1.29.
                const float spread = 1.0f + static_cast<float>(10 - SignedRandom(20)) * 0.01f;
                Shoot(cfg.m_breakPower * spread, cfg.m_aimError, 0.0f, 0.0f);
            } else {
                Shoot(cfg.m_power, cfg.m_aimError, s_shotTravel, s_shotScore);
            }
            cfg.m_strikeTime = 0;
            if (cfg.m_speedy)
                g_LogicClock.m_fastForward = 1;
        }
        return;
    }
    if (g_Match.m_shotCounter == 0) {
        ThinkBreak(cfg, now);
        return;
    }
    // The shot has been chosen and played. Until the balls are seen moving, which resets the state
    // in UpdateBots, this keeps a second search from starting.
    if (s_thinkState == 1)
        return;
    if (s_nextBall == 0) {
        std::fill(std::begin(g_BotCandidates), std::end(g_BotCandidates), BotCandidate{});
        s_nextBall = 1;
    }
    // Only every second call gets past this point, which halves the pace of the search.
    s_halfStep = static_cast<std::uint8_t>(s_halfStep ^ 1u);
    if (s_halfStep != 0)
        return;
    if (s_nextBall < kBallCount) {
        ThinkBall(cfg, s_nextBall);
        ++s_nextBall;
        // Thinking time is no game time.
        ResyncLogicClock();
        return;
    }
    if (now < cfg.m_thinkUntil)
        return;
    cfg.m_strikeTime = now + static_cast<std::uint32_t>(cfg.m_strikeDelay);
    s_thinkState = 1;
    // ChooseShot fills these only for a scored candidate. Left at 0 after a fallback aim, they
    // make Shoot use the configured power.
    s_shotTravel = 0.0f;
    s_shotScore = 0.0f;
    ChooseShot();
}

void Shoot(float power, float aimError, float travel, float score)
{
    const Vec3 cue = g_Balls[kCueBall].m_position;
    Vec3 a = CueAim();
    const float length = std::sqrt(LengthSq3(Sub3(a, cue)));
    // The miss grows with distance and with aimError. At length 60 and error 0.3, a roll of 0
    // moves the aim by 20 * 0.05 * 60 / 150 * 0.3 = 0.12 units on that axis.
    a.x += static_cast<float>(20 - SignedRandom(40)) * 0.05f * length * kAimErrorPerLength * aimError;
    a.y += static_cast<float>(20 - SignedRandom(40)) * 0.05f * length * kAimErrorPerLength * aimError;
    const Vec3 d = Sub3(a, cue);
    // Travel is a sum of squared path lengths, and a thinner cut (lower score) needs more power.
    // Travel 2500 with score 0.8 gives 50 / 120 * 1.2 = 0.5. Travel 0 keeps the caller's power, as
    // for the break.
    if (travel > 0.0f)
        power = std::max(std::sqrt(travel) * kPowerPerTravel * ((1.0f - score) + 1.0f), kLeastPower);
    const Vec3 stroke = SetLength3(d, power);
    const Vec2 tip = g_FrontEnd.CueTipOffset();
    RecordShot(&stroke, tip.x, tip.y);
    g_FrontEnd.ShootCueBall(&g_Balls[kCueBall], stroke, tip.x, tip.y);
    g_FrontEnd.ClearEffects();
    if (g_Match.m_onShotStart)
        g_Match.m_onShotStart();
    g_FrontEnd.InvalidateBallSprites();
}

// Scores ball s sending ball o to target: 0 when impossible, else the cosine of the cut angle, 1
// for a straight shot. On success target is replaced by the point where s must be at contact, and
// cuePlace may become a better place for a cue ball in hand.
float ScoreShot(std::int32_t s, std::int32_t o, Vec3& target, Vec3& cuePlace)
{
    const Vec3 objectPos = g_Balls[o].m_position;
    const Vec3 pocketTarget = target;
    if (!ClearPath(o, objectPos, target))
        return 0.0f;
    // At contact the two centres are two radii apart. With the object at (10, 0) and the target at
    // (30, 0), u is (-2, 0) and the contact place is (8, 0).
    const Vec3 u = SetLength3(Sub3(objectPos, target), kGhostDistance);
    const Vec3 ghost = Add3(objectPos, u);
    if (s == kCueBall) {
        if (g_Match.m_ballInHand == kInHandAnywhere) {
            // Another two units back on the same line makes the shot dead straight. When that
            // place is blocked, at a pocket or within a radius of a cushion, the shot is scored
            // from the present position below.
            const Vec3 place = Add3(ghost, u);
            Vec3 end;
            if (!CushionBetween(objectPos, place, end)
                && FirstBallOnPath(kCueBall, place, objectPos, 0.0f, end) == &g_Balls[o]
                && PocketNear(place.x, place.y) == 0 && DistanceSqToCushion(place.x, place.y) > 1.0f) {
                target = ghost;
                cuePlace = place;
                return 1.0f;
            }
        } else if (g_Match.m_ballInHand == kInHandBehindString && BehindString(objectPos)) {
            return 0.0f;
        }
    }
    Vec3 end;
    const BallState* first = FirstBallOnPath(s, cuePlace, ghost, 0.0f, end);
    if (first != nullptr && first != &g_Balls[o])
        return 0.0f;
    // The path must really end at the contact place; a cushion or an early touch of ball o ends it
    // elsewhere and would send o off line.
    if (!(std::fabs(end.x - ghost.x) < kContactSlack && std::fabs(end.y - ghost.y) < kContactSlack))
        return 0.0f;
    target = ghost;
    return std::fabs(Dot3(Normalize3(Sub3(cuePlace, ghost)), Normalize3(Sub3(objectPos, pocketTarget))));
}

float ScoreDirect(std::int32_t o, float aimError)
{
    if (QueryRules(kQueryIsLegalCandidate, o, -1) == 0)
        return 0.0f;
    const Vec3 objectPos = g_Balls[o].m_position;
    float best = 0.0f;
    BotCandidate found{};
    for (int k = 0; k < PocketCount(); ++k) {
        // A ball just past the aim point, farther from the origin than the point itself, would be
        // sent back up the table by it.
        Vec3 t = g_PocketAims[k];
        // A ball sitting on the aim point is sent to the pocket's centre.
        if (LengthSq3(Sub3(objectPos, t)) < 1.0f && LengthSq3(t) < LengthSq3(objectPos))
            t = PocketCentre(k);
        const Vec3 pocketTarget = t;
        Vec3 place = g_Balls[kCueBall].m_position;
        const float s = ScoreShot(kCueBall, o, t, place);
        // aimError doubles as the lowest score accepted: at 0.3 a cut with cosine 0.25 is refused,
        // so weaker players pass over thin cuts.
        if (s > best && s > aimError) {
            best = s;
            found.m_aimPoint = t;
            found.m_cuePlace = place;
            found.m_pocket = k + 1;
            found.m_travel = LengthSq3(Sub3(place, t)) + LengthSq3(Sub3(pocketTarget, objectPos));
        } else {
            s_pocketUsable[k] = 0;
        }
    }
    return StoreCandidate(found, o, best, 0);
}

float ScoreCombos(std::int32_t o, float aimError)
{
    const Vec3 objectPos = g_Balls[o].m_position;
    const Vec3 cuePos = g_Balls[kCueBall].m_position;
    float best = 0.0f;
    BotCandidate found{};
    for (int k = 0; k < PocketCount(); ++k) {
        if (!s_pocketUsable[k])
            continue;
        for (std::int32_t j = 1; j < kBallCount; ++j) {
            if (j == o || !g_Balls[j].m_onTable || QueryRules(kQueryIsLegalCandidate, j, -1) == 0)
                continue;
            // Worked backwards from the pocket: the first score finds where ball j must meet ball
            // o, the second whether the cue ball can send j there.
            const Vec3 pocketTarget = g_PocketAims[k];
            const Vec3 ballJ = g_Balls[j].m_position;
            Vec3 contact = pocketTarget;
            Vec3 jPlace = ballJ;
            const float s1 = ScoreShot(j, o, contact, jPlace);
            if (!(s1 > aimError))
                continue;
            Vec3 aim = contact;
            Vec3 place = cuePos;
            // Ball j's contact point touches ball o by construction; o
            // must not count as a ball in j's way to it.
            BallState& object = g_Balls[o];
            object.m_onTable = 0;
            const float s2 = ScoreShot(kCueBall, j, aim, place);
            object.m_onTable = 1;
            // Both factors are at most 1, so the product falls below either: 0.8 and 0.7 give
            // 0.56, and that has to beat aimError too.
            const float s = s1 * s2;
            if (s > aimError && s > best) {
                best = s;
                found.m_aimPoint = aim;
                found.m_cuePlace = place;
                found.m_pocket = k + 1;
                found.m_travel = (LengthSq3(Sub3(cuePos, aim)) + LengthSq3(Sub3(contact, ballJ))
                                     + LengthSq3(Sub3(pocketTarget, objectPos)))
                    * kComboTravelFactor;
            }
        }
    }
    return StoreCandidate(found, o, best, 1);
}

// Uses the pockets and the cushion outline, so both must be in place. Each aim point is the
// pocket's centre unless two jaw segments lie within 5 units of it, in which case it is the middle
// of the mouth.
void ComputePocketAims()
{
    for (Vec3& aim : g_PocketAims)
        aim = g_ZeroVector;
    for (int k = 0; k < PocketCount(); ++k) {
        Vec3 aim = PocketCentre(k);
        bool haveFirst = false;
        Vec3 first{};
        for (int i = 0; i < OutlineSegments(); ++i) {
            if (g_CushionOutline[i].m_factor != kJawFactor)
                continue;
            const Segment2 seg{g_CushionOutline[i].m_position.x, g_CushionOutline[i].m_position.y,
                g_CushionOutline[i + 1].m_position.x, g_CushionOutline[i + 1].m_position.y,
                LengthSq2(Sub2(g_CushionOutline[i + 1].m_position, g_CushionOutline[i].m_position))};
            if (!(SegmentDistanceSq(seg, g_Pockets[k].m_centre.x, g_Pockets[k].m_centre.y) < kJawNearSq))
                continue;
            if (!haveFirst) {
                first = OutlinePoint(i);
                haveFirst = true;
            } else {
                // Halfway between the first jaw's start and this jaw's end: (40, 18) and (44, 22)
                // give (42, 20). With a single jaw the centre stays.
                aim = Sub3(first, Scale3(Sub3(first, OutlinePoint(i + 1)), 0.5f));
            }
        }
        g_PocketAims[k] = aim;
    }
}

bool FallbackHit(std::int32_t b)
{
    const Vec3 target = g_Balls[b].m_position;
    if (InHandBehindString() && BehindString(target))
        return false;
    if (!ReachesBall(b, target))
        return false;
    const Vec3 d = Sub3(target, g_Balls[kCueBall].m_position);
    // A quarter unit across the line of the shot, to a random side, so the hit is not full. For a
    // direction along x the shift is along y. The full hit is kept when the shifted point cannot
    // be reached.
    const Vec3 off = SetLength3(Vec3{-d.y, d.x, d.z}, kThinHitOffset);
    const Vec3 thin = (Random() & 1u) == 0 ? Sub3(target, off) : Add3(target, off);
    g_FrontEnd.SetCueAimPoint(ReachesBall(b, thin) ? thin : target);
    return true;
}

// Looks for a one-cushion path to ball b and aims at its cushion point. The cue ball is moved for
// a test but put back before any return.
bool BankShot(std::int32_t b)
{
    const Vec3 target = g_Balls[b].m_position;
    BallState& cue = g_Balls[kCueBall];
    for (int i = 0; i < OutlineSegments(); ++i) {
        if (g_CushionOutline[i].m_factor != kBankFactor)
            continue;
        Vec3 l = OutlinePoint(i);
        Vec3 r = OutlinePoint(i + 1);
        const Vec3 n = SetLength3(Vec3{r.y - l.y, l.x - r.x, 1.0f}, 1.0f);
        // If rebounds from both ends pass the target on the same side, no point between is taken
        // to reach it.
        if (BankSide(l, n, target) == BankSide(r, n, target))
            continue;
        Vec3 m = l;
        for (int step = 0; step < kBankSteps; ++step) {
            m = Scale3(Add3(l, r), 0.5f);
            // The end on the same side as the middle moves there, so the sought point stays
            // between l and r. Sixteen halvings shrink a 60-unit cushion to under 0.001.
            if (BankSide(l, n, target) == BankSide(m, n, target))
                l = m;
            else
                r = m;
        }
        Vec3 end;
        if (FirstBallOnPath(kCueBall, cue.m_position, m, 0.0f, end) != nullptr)
            continue;
        // The cue ball stands for a moment where it would meet the cushion.
        const Vec3 home = cue.m_position;
        cue.m_position = Vec3{end.x, end.y, 1.0f};
        Vec3 unused;
        const bool reaches = FirstBallOnPath(kCueBall, cue.m_position, target, 0.0f, unused) == &g_Balls[b];
        cue.m_position = home;
        if (reaches && (!InHandBehindString() || !BehindString(m))) {
            g_FrontEnd.SetCueAimPoint(m);
            return true;
        }
    }
    return false;
}

bool BankSide(Vec3 p, Vec3 n, Vec3 target)
{
    // The centre of a ball of radius 1 touching the cushion at p lies one unit out along n.
    const Vec3 q = Add3(p, n);
    // The bounce is tried on a copy, so the real cue ball keeps its speed and spin.
    BallState copy = g_Balls[kCueBall];
    copy.m_velocity = Sub3(q, copy.m_position);
    copy.m_spin = g_ZeroVector;
    Bounce(copy, Normalize3(n), 0.6f, 0.9f, 0.01f);
    const Vec3 w = SetLength3(copy.m_velocity, 1.0f);
    // The sign tells the side of the rebound line. With w = (1, 0) and the target 5 ahead and 2
    // below q, the sum is -2, so the answer is true.
    return (target.x - q.x) * -w.y + (target.y - q.y) * w.x + (target.z - q.z) * w.z < 0.0f;
}

bool IsBotTurn()
{
    if (g_Prefs.AttractDemo)
        return true;
    const std::int32_t asked = g_AskedPlayer;
    // The question is good for one call: the 1-based player number is taken and cleared, so asking
    // again without setting it gives false outside the demo.
    g_AskedPlayer = 0;
    if (asked == 0 || g_BotChatting || !IsPlayerIndex(asked - 1))
        return false;
    const BotConfig* cfg = g_BotConfigs[asked - 1];
    return cfg && (cfg->m_flags & kBotShoots) != 0;
}

std::uint32_t GetClock(std::int32_t kind)
{
    const LogicClock& clock = g_LogicClock;
    switch (kind) {
    case 0:
        return clock.m_gameTime;
    case 1:
        return clock.m_pendingFrames;
    case 2:
        return clock.m_framesAccounted;
    case 3:
        return plat::timeGetTime();
    default:
        // Frames accounted for less those still pending: 100 and 3 give 97.
        return clock.m_framesAccounted - clock.m_pendingFrames;
    }
}

void ResetBotThinking()
{
    s_thinkState = 0;
    s_nextBall = 0;
    s_halfStep = 0;
    s_shotTravel = 0.0f;
    s_shotScore = 0.0f;
}

/*
 * Judges the shots of a stripes-and-solids pool game in two stages. While the balls roll, the
 * contact, cushion and pocket handlers record what happened as flags and as bits in
 * m_pocketedMask, reporting some fouls at once. OnShotEnd then turns that record into a verdict:
 * who keeps the turn, ball in hand, respots, groups or the end of the rack. The break goes through
 * JudgeBreak first and falls back to the ordinary rules when no special case fits. The handlers
 * read g_HostMatch unchecked, so it must point at a match before they are called.
 */
#include "plugins/stripesolid/shotrules.h"

#include "plugins/stripesolid/stripesolid.h"

namespace stripesolid {

namespace {

// Rules texts of the game's table.
constexpr std::int32_t kTextScratch = 1; // the program's own scratch message
constexpr std::int32_t kTextEightWrongPocket = 7017;
constexpr std::int32_t kTextEightNoPocket = 7018;
constexpr std::int32_t kTextNoCushion = 7019;
constexpr std::int32_t kTextBreakCushionFirst = 7020;
constexpr std::int32_t kTextNoContact = 7021;
constexpr std::int32_t kTextBallBehindString = 7022;
constexpr std::int32_t kTextCushionBehindString = 7023;
constexpr std::int32_t kTextWrongContact = 7024;

constexpr std::int32_t kSoundBallDrops = 3013;
constexpr std::int32_t kSoundOwnBall = 3024;
constexpr std::int32_t kSoundOtherBall = 3025;
constexpr std::int32_t kSoundWrongContact = 3026;
constexpr std::int32_t kSoundEightWrongPocket = 3251;

constexpr std::int32_t kSolids = kBallKindSolid;
constexpr std::int32_t kStripes = kBallKindStriped;

bool BehindHeadString(const BallState& ball)
{
    const Vec3& p = ball.m_position;
    return g_HostMatch->m_isBehindHeadString(p.x, p.y, p.z) != 0;
}

// The flag matters beyond the message: JudgeOtherShot sees it and adds no second report, and
// JudgeEightBallDown counts it as a loss.
void WrongContact(std::int32_t textId)
{
    SetFlags(kFlagWrongContact);
    Sound(kSoundWrongContact);
    Message(textId);
}

bool Asked(std::int32_t command)
{
    return Command(command) != 0;
}

// Down means dropped in this shot, left means still to be played. A ball pocketed earlier is in
// neither count.
struct ShotCounts {
    int solidsDown = 0;
    int solidsLeft = 0;
    int stripesDown = 0;
    int stripesLeft = 0;
};

ShotCounts CountShot()
{
    ShotCounts c;
    const std::uint32_t dropped = g_HostMatch->m_pocketedMask;
    for (int i = 1; i < kBallCount; ++i) {
        const BallState* ball = Ball(i);
        if (i == kEightBall || !ball)
            continue;
        // The pocketed bit outranks m_onTable, so a ball that just dropped is not counted as left.
        // If a player's last two solids fall together, solidsDown is 2 and solidsLeft 0.
        const bool down = (dropped & BallBit(i)) != 0;
        const bool left = !down && ball->m_onTable;
        if (ball->m_kind == kSolids) {
            c.solidsDown += down;
            c.solidsLeft += left;
        } else if (ball->m_kind == kStripes) {
            c.stripesDown += down;
            c.stripesLeft += left;
        }
    }
    return c;
}

// Case 1 of the break: a scratch. Case 2: balls off the table. Case 3: the
// eight-ball dropped. Case 4: the cue ball touched a cushion first. Answers
// false when none applies and the shot is judged as any other.
bool JudgeBreak()
{
    PoolMatch& m = *g_HostMatch;
    const bool eightDown = (m.m_pocketedMask & BallBit(kEightBall)) != 0;
    if (TestFlags(kFlagScratch)) {
        m.m_ballInHand = 1;
        SetFlags(kFlagHeadStringCheck);
        if (eightDown) {
            if (Asked(kCmdAskNextRerack))
                Command(kCmdNewRack);
            else
                m.m_respotMask |= BallBit(kEightBall);
        }
        return true;
    }
    // OnShotEnd merges and clears g_PendingRespots after judging, so the bits are still here to
    // test. Clearing them earlier would make this case unreachable.
    if (g_PendingRespots != 0) {
        // The eight-ball that dropped on this break would otherwise stay in
        // its pocket for the rest of the rack, which could then not be won.
        if (eightDown)
            m.m_respotMask |= BallBit(kEightBall);
        if (Asked(kCmdAskNextBallOff)) {
            m.m_ballInHand = 1;
            m.m_respotMask |= BallBit(kCueBall);
        }
        return true;
    }
    if (eightDown) {
        m.m_pocketedMask &= ~BallBit(kEightBall);
        if (Asked(kCmdAskShooterRerack))
            Command(kCmdNewRack);
        else
            m.m_respotMask |= BallBit(kEightBall);
        return true;
    }
    // The shot counts as judged even when the rerack is declined, so JudgeOtherShot never runs and
    // m_ballInHand stays as it was.
    if (TestFlags(kFlagBreakCushionFirst)) {
        if (Asked(kCmdAskNextRerack))
            Command(kCmdNewRack);
        return true;
    }
    return false;
}

// Decides the rack. The shooter wins with a clean shot, a group of their own and no ball of that
// group left over; otherwise the opponent wins. An eight dropped on the break does not get here,
// because JudgeBreak settles it.
void JudgeEightBallDown()
{
    PoolMatch& m = *g_HostMatch;
    const std::int32_t group = ShooterGroup();
    bool loses = TestFlags(kFlagScratch | kFlagWrongContact | kFlagFoul) || group == 0;
    for (int i = 1; i < kBallCount && !loses; ++i) {
        const BallState* ball = Ball(i);
        if (i == kEightBall || !ball || ball->m_kind != group)
            continue;
        // A group ball that fell in the same shot as the eight also loses the rack, because the
        // group had to be cleared beforehand.
        if (ball->m_onTable || (m.m_pocketedMask & BallBit(i)) != 0)
            loses = true;
    }
    if (loses) {
        Command(kCmdRackWon, OtherPlayer(), -1);
    } else {
        SetFlags(kFlagKeepTurn);
        Command(kCmdRackWon, m.m_currentPlayer, -1);
    }
    // Zero stands for no called pocket, as OnBallPocketed reads it, so the old call cannot carry
    // over.
    m.m_calledPocket = 0;
}

void JudgeLegalShot()
{
    PoolMatch& m = *g_HostMatch;
    m.m_ballInHand = 0;
    const ShotCounts c = CountShot();
    const bool solids = c.solidsDown > 0;
    const bool stripes = c.stripesDown > 0;
    // The break never assigns groups; any solid or striped ball down just keeps the turn.
    if (m.m_shotCounter == 1) {
        if (solids || stripes)
            SetFlags(kFlagKeepTurn);
        return;
    }
    const std::int32_t shooter = m.m_currentPlayer;
    const std::int32_t other = OtherPlayer();
    const std::int32_t group = ShooterGroup();
    if (group == 0) {
        std::int32_t shooterGroup = 0;
        // With both kinds down the shooter chooses, and a non-zero answer means stripes.
        if (solids && stripes)
            shooterGroup = Asked(kCmdAskShooterGroup) ? kStripes : kSolids;
        else if (solids)
            shooterGroup = kSolids;
        else if (stripes)
            shooterGroup = kStripes;
        if (shooterGroup != 0) {
            SetGroup(shooter, shooterGroup);
            SetGroup(other, shooterGroup == kSolids ? kStripes : kSolids);
            SetFlags(kFlagKeepTurn);
        }
        // The score panel shows each player's group as its score icon.
        m.m_addScore(shooter, ShooterGroup());
        m.m_addScore(other, other >= 0 && other < kMatchPlayers ? m.m_groups[other] : 0);
        return;
    }
    // One own ball down is enough to keep the turn, even if an opponent's ball dropped too.
    if ((solids && group == kSolids) || (stripes && group == kStripes)) {
        SetFlags(kFlagKeepTurn);
        const int left = group == kSolids ? c.solidsLeft : c.stripesLeft;
        if (left == 0)
            Command(kCmdEightBallTarget, kEightBall);
    }
}

void JudgeOtherShot()
{
    PoolMatch& m = *g_HostMatch;
    // Starts from the foul result. Only JudgeLegalShot and the eight-first case on an open table
    // set it back to 0, so the foul branches need no assignment.
    m.m_ballInHand = 2;
    if (!TestFlags(kFlagCushionOrPocket)) {
        Message(kTextNoCushion);
    } else if (TestFlags(kFlagWrongContact | kFlagScratch)) {
        // A foul already reported.
    } else if (!TestFlags(kFlagFirstContact)) {
        Message(kTextNoContact);
    } else if (TestFlags(kFlagEightFirstOnOpen)) {
        m.m_ballInHand = 0;
    } else if (TestFlags(kFlagFoul)) {
        // A foul already reported.
    } else {
        JudgeLegalShot();
    }
}

} // namespace

// Answers 1 on every path, so the verdict travels only through flags and messages. The tests treat
// b as the ball that was struck.
std::int32_t OnBallContact(BallState* a, BallState* b)
{
    PoolMatch& m = *g_HostMatch;
    if (!TestFlags(kFlagShotUnderWay))
        return 1;
    if (TestFlags(kFlagHeadStringCheck)) {
        ClearFlags(kFlagHeadStringCheck);
        // Returns before the contact counts as the first: the next contact is
        // judged as the first again.
        if (BehindHeadString(*b)) {
            WrongContact(kTextBallBehindString);
            return 1;
        }
    }
    if (TestFlags(kFlagFirstContact))
        return 1;
    SetFlags(kFlagFirstContact);
    // After the break, a cushion touched before the first contact does not count: the flag must be
    // earned again by a later cushion or pocket, or JudgeOtherShot reports a foul.
    if (m.m_shotCounter > 1)
        ClearFlags(kFlagCushionOrPocket);

    const std::int32_t group = ShooterGroup();
    if (group == 0) {
        if (b->m_number == kEightBall)
            SetFlags(kFlagEightFirstOnOpen);
        return 1;
    }
    // Hitting the eight first is a foul only while another ball of the shooter's group is on the
    // table. With the group cleared, the loop finds nothing and the contact stands.
    if (a->m_number == kEightBall || b->m_number == kEightBall) {
        for (int i = 1; i < kBallCount; ++i) {
            const BallState* ball = Ball(i);
            if (i == kEightBall || i == a->m_number || i == b->m_number || !ball)
                continue;
            if (ball->m_onTable && ball->m_kind == group) {
                WrongContact(kTextWrongContact);
                break;
            }
        }
        return 1;
    }
    // Only the cue ball's first contact is judged: two object balls meeting
    // first pass as they are.
    if (a->m_kind != kBallKindCue)
        return 1;
    if (b->m_kind == group)
        return 1;
    WrongContact(kTextWrongContact);
    return 1;
}

void OnBallPocketed(BallState* ball)
{
    PoolMatch& m = *g_HostMatch;
    Sound(kSoundBallDrops);
    m.m_pocketedMask |= BallBit(ball->m_number);
    SetFlags(kFlagCushionOrPocket);

    if (ball->m_number == kEightBall) {
        // On the break any pocket will do. Later the eight must fall in the called one, or the
        // foul flag set below makes JudgeEightBallDown give the rack away.
        if (m.m_shotCounter <= 1 || ball->m_pocket == m.m_calledPocket)
            return;
        SetFlags(kFlagFoul);
        Message(m.m_calledPocket != 0 ? kTextEightWrongPocket : kTextEightNoPocket);
        Sound(kSoundEightWrongPocket);
        return;
    }
    if (ball->m_number == kCueBall) {
        SetFlags(kFlagScratch);
        Message(kTextScratch);
        return;
    }
    const std::int32_t group = ShooterGroup();
    if (ball->m_kind == group) {
        if (!TestFlags(kFlagWrongContact | kFlagScratch))
            Sound(kSoundOwnBall);
    } else if (group != 0) {
        Sound(kSoundOtherBall);
    }
}

void OnCushionHit(BallState* ball)
{
    PoolMatch& m = *g_HostMatch;
    if (m.m_shotCounter == 1 && !TestFlags(kFlagFirstContact)) {
        SetFlags(kFlagFoul);
        Message(kTextBreakCushionFirst);
        SetFlags(kFlagBreakCushionFirst);
    }
    SetFlags(kFlagCushionOrPocket);
    // The head string check is used up by whichever comes first, a ball contact or the cue ball's
    // cushion, so it is judged once.
    if (TestFlags(kFlagHeadStringCheck) && ball->m_number == kCueBall) {
        ClearFlags(kFlagHeadStringCheck);
        if (BehindHeadString(*ball)) {
            SetFlags(kFlagFoul);
            Message(kTextCushionBehindString);
        }
    }
}

void OnShotEnd()
{
    PoolMatch& m = *g_HostMatch;
    // A finished rack is left alone, flags and pending respots included.
    if (m.m_rackOver)
        return;
    ClearFlags(kFlagHeadStringCheck);
    if (TestFlags(kFlagScratch))
        m.m_respotMask |= BallBit(kCueBall);

    const bool judged = m.m_shotCounter == 1 && JudgeBreak();
    if (!judged) {
        if ((m.m_pocketedMask & BallBit(kEightBall)) != 0)
            JudgeEightBallDown();
        else
            JudgeOtherShot();
    }

    for (int i = 1; i < kBallCount; ++i) {
        if ((g_PendingRespots & BallBit(i)) != 0)
            m.m_respotMask |= BallBit(i);
    }
    g_PendingRespots = 0;
    // The keep-turn verdict outlives the shot. The first-contact flag must go, or OnBallContact
    // would return early on the next shot and judge nothing.
    ClearFlags(~static_cast<std::uint32_t>(kFlagKeepTurn));
}

} // namespace stripesolid

/*
 * Implements the eight-ball rules as functions that ConfigureLogic hangs into the slots of the
 * host's match record. ConfigureLogic has to run before any of the others, since the helpers reach
 * the record through g_HostMatch without testing it for null. RackBalls puts the match into its
 * starting state, OnShotStart resets what belongs to a single shot, and AdvanceToNextPlayer moves
 * the turn on. QueryRules answers the host's questions, mostly from the shooter's group and the
 * balls still on the table.
 */
#include "plugins/stripesolid/stripesolid.h"

#include "plugins/stripesolid/shotrules.h"

#include <type_traits>

// The one export the program looks up by name.
#define STRIPESOLID_EXPORT extern "C" __attribute__((visibility("default")))

namespace stripesolid {

PoolMatch* g_HostMatch = nullptr;
std::int32_t g_LegalTargets[kLegalTargetSize] = {};
// BallOffTable adds bits here and RackBalls empties the mask. OnShotStart leaves it alone, unlike
// m_pocketedMask.
std::uint32_t g_PendingRespots = 0;

namespace {

constexpr const char* kRulesVersion = "1.0";
constexpr const char* kBallTypeIcons = "balltype.kla";
constexpr const char* kEightBallTexture = "8.bmp";
// The one game sound: the eight-ball dropping into a pocket not called.
constexpr std::int32_t kSoundRangeFirst = 3251;
constexpr std::int32_t kSoundRangeEnd = 3252;

// Rack places the rack keeps fixed: the eight-ball's, a solid's corner and
// a stripe's corner.
constexpr int kEightPlace = 5;
constexpr int kSolidPlace = 11;
constexpr int kStripePlace = 15;

// Colours of the shared colour table.
constexpr std::int32_t kSolidColour = 8;
constexpr std::int32_t kStripeColour = 4;
constexpr std::int32_t kStripeWhite = 3;

// Tells the shuffle in RackBalls which places to leave alone. Besides the three fixed places these
// are the places named in the swaps that filled them: 8, and the drawn stripe and solid numbers.
bool KeptInRack(int place, int stripe, int solid)
{
    return place == kEightPlace || place == 8 || place == kSolidPlace || place == kStripePlace
        || place == stripe || place == solid;
}

void CopyColour(RgbColour& to, std::intptr_t address)
{
    // The host answers the address of three int32; none for a table it lacks.
    if (address == 0)
        return;
    // The three values are copied, so the ball keeps no pointer into the host's table.
    to = *reinterpret_cast<const RgbColour*>(address);
}

} // namespace

BallState* Ball(int n)
{
    if (n < 0 || n >= kBallCount)
        return nullptr;
    return g_HostMatch->m_getBall(n);
}

std::intptr_t Command(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    return g_HostMatch->m_command(code, a, b);
}

void Message(std::int32_t textId)
{
    Command(kCmdMessage, textId, -1);
}

void Sound(std::int32_t soundId)
{
    Command(kCmdPlaySound, soundId, -1);
}

bool TestFlags(std::uint32_t bits)
{
    return g_HostMatch->m_testFlags(bits) != 0;
}

void SetFlags(std::uint32_t bits)
{
    g_HostMatch->m_setFlags(bits);
}

void ClearFlags(std::uint32_t bits)
{
    g_HostMatch->m_clearFlags(bits);
}

std::int32_t ShooterGroup()
{
    const std::int32_t player = g_HostMatch->m_currentPlayer;
    // The range test guards the array index; a player number outside the array counts as having no
    // group.
    return player >= 0 && player < kMatchPlayers ? g_HostMatch->m_groups[player] : 0;
}

std::int32_t OtherPlayer()
{
    return g_HostMatch->m_currentPlayer == 0 ? 1 : 0;
}

int CountOnTable(std::int32_t group)
{
    int n = 0;
    for (int i = 1; i < kBallCount; ++i) {
        const BallState* ball = Ball(i);
        if (i != kEightBall && ball && ball->m_onTable && ball->m_kind == group)
            ++n;
    }
    return n;
}

void SetGroup(std::int32_t player, std::int32_t group)
{
    if (player == 0 || player == 1)
        g_HostMatch->m_groups[player] = group;
}

std::uint32_t BallBit(std::int32_t n)
{
    // The range test also keeps the shift defined. Ball 8 gives 256; a number outside the range
    // gives an empty mask that changes nothing when or-ed in.
    return n >= 0 && n < kBallCount ? 1u << n : 0u;
}

// Clears the host's texture list before adding the eight-ball's, so that texture has index 0. The
// other balls get -1 and are told apart by colour: a solid has the same colour in both fields, a
// stripe has two different ones.
void SetupBallLooks()
{
    Command(kCmdClearTextures);
    Command(kCmdAddTexture, reinterpret_cast<std::intptr_t>(kEightBallTexture));
    for (int i = 1; i < kBallCount; ++i) {
        BallState* ball = Ball(i);
        if (!ball)
            continue;
        ball->m_texture = -1;
        if (i == kEightBall) {
            ball->m_texture = 0; // the first texture of the list
        } else if (i < kEightBall) {
            CopyColour(ball->m_colour, Command(kCmdColour, kSolidColour));
            CopyColour(ball->m_whiteColour, Command(kCmdColour, kSolidColour));
        } else {
            CopyColour(ball->m_colour, Command(kCmdColour, kStripeColour));
            CopyColour(ball->m_whiteColour, Command(kCmdColour, kStripeWhite));
        }
    }
}

void RackBalls()
{
    PoolMatch& m = *g_HostMatch;
    if (Command(kCmdCustomBalls) != 0)
        SetupBallLooks();

    // The remainder 0 to 6 picks a stripe from 9 to 15, and below a solid from 1 to 7. The order
    // of the draws matters as much as their number, because peers must get the same rack from the
    // same seed.
    const int stripe = 9 + static_cast<int>(m.m_random() % 7u);
    m.m_swapRackPlaces(stripe, kStripePlace);
    const int solid = 1 + static_cast<int>(m.m_random() % 7u);
    m.m_swapRackPlaces(solid, kSolidPlace);
    m.m_swapRackPlaces(kEightPlace, kEightBall);

    // A value is drawn for every place, also the kept ones: peers racking
    // from the same seed must draw alike.
    for (int i = 1; i < kBallCount; ++i) {
        const std::uint32_t r = m.m_random();
        // The partner place lies between i and 15, so places already passed are not touched again.
        // For i = 3 and r = 20 the remainder by 13 is 7 and j is 10; for i = 15 it can only be 15.
        const int j = i + static_cast<int>(r % static_cast<std::uint32_t>(kBallCount - i));
        if (!KeptInRack(i, stripe, solid) && !KeptInRack(j, stripe, solid))
            m.m_swapRackPlaces(i, j);
    }

    // OnShotStart looks for this 1 to recognise a shot that needs the head string check.
    m.m_ballInHand = 1;
    g_PendingRespots = 0;
    // A rack re-racked after a scratch must not carry the old shot's
    // respots into the new break.
    m.m_respotMask = 0;
    m.m_shotCounter = 0;
    m.m_pocketedMask = 0;
    m.m_currentPlayer = m.m_breakingPlayer;
    m.m_clearFlags(~0u);
    m.m_scoreDisplay = 3;
    Command(kCmdPanelSprite, reinterpret_cast<std::intptr_t>(kBallTypeIcons));
}

std::int32_t AdvanceToNextPlayer()
{
    PoolMatch& m = *g_HostMatch;
    // A player count of zero or less is taken as 1, which keeps the remainder below from dividing
    // by zero. With two players the turn goes from 1 back to 0.
    const std::int32_t count = m.m_playerCount > 0 ? m.m_playerCount : 1;
    m.m_currentPlayer = (m.m_currentPlayer + 1) % count;
    m.m_calledPocket = 0;
    // Nothing of the new shooter's group is left: the eight-ball is next.
    if (m.m_groups[0] != 0 && CountOnTable(ShooterGroup()) == 0)
        Command(kCmdEightBallTarget, kEightBall);
    return 1;
}

void OnShotStart()
{
    PoolMatch& m = *g_HostMatch;
    // The flag must be set before m_ballInHand is cleared below, as that field is the only sign of
    // it.
    if (m.m_ballInHand == 1)
        SetFlags(kFlagHeadStringCheck);
    m.m_ballInHand = 0;
    m.m_shotCounter++;
    m.m_shotBits = 0;
    m.m_pocketedMask = 0;
    SetFlags(kFlagShotUnderWay);
    if (m.m_currentPlayer >= 0 && m.m_currentPlayer < kMatchPlayers)
        m.m_shots[m.m_currentPlayer]++;
}

namespace {

// Fills g_LegalTargets with the balls the shooter may aim at: every ball but the eight on an open
// table, otherwise those of the shooter's group. The eight-ball is listed only when nothing else
// is. At most 14 balls and the closing 0 are written, which fits the 16 entries. The host gets the
// array's address, so the next such query overwrites the answer.
std::intptr_t LegalTargets()
{
    const std::int32_t group = ShooterGroup();
    int n = 0;
    for (int i = 1; i < kBallCount; ++i) {
        const BallState* ball = Ball(i);
        if (i == kEightBall || !ball || !ball->m_onTable)
            continue;
        if (group == 0 || ball->m_kind == group)
            g_LegalTargets[n++] = i;
    }
    if (n == 0)
        g_LegalTargets[n++] = kEightBall;
    g_LegalTargets[n] = 0;
    return reinterpret_cast<std::intptr_t>(g_LegalTargets);
}

std::intptr_t IsLegalTarget(std::intptr_t ball)
{
    const std::int32_t group = ShooterGroup();
    if (group == 0)
        return 1;
    if (ball == kEightBall)
        return CountOnTable(group) == 0 ? 1 : 0;
    const BallState* target = Ball(static_cast<int>(ball));
    return target && target->m_kind == group ? 1 : 0;
}

// Every ball off the table is a foul with a message. The eight-ball also gives the rack to the
// other player, and numbered balls are marked for respotting. The cue ball is never marked; it
// raises the scratch flag instead.
void BallOffTable(std::intptr_t ball)
{
    if (ball == kEightBall) {
        Command(kCmdRackWon, OtherPlayer(), -1);
        g_PendingRespots |= BallBit(kEightBall);
    } else if (ball == kCueBall) {
        SetFlags(kFlagScratch);
    } else if (ball > 0 && ball < kBallCount) {
        g_PendingRespots |= BallBit(static_cast<std::int32_t>(ball));
    }
    Message(7025);
    SetFlags(kFlagFoul);
}

} // namespace

// The meaning of a and b depends on the code. Text and list answers are pointers carried in the
// integer result, and an unknown code is answered with 0.
std::intptr_t QueryRules(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    switch (code) {
    case kQueryVersion:
        return reinterpret_cast<std::intptr_t>(kRulesVersion);
    case kQueryLooksChanged:
        if (Command(kCmdCustomBalls) != 0)
            SetupBallLooks();
        else
            Command(kCmdDefaultLooks);
        return 0;
    case kQueryResign:
        Command(kCmdRackWon, g_HostMatch->m_nextPlayerIndex(), -1);
        return 0;
    case kQueryBallOffTable:
        BallOffTable(a);
        return 0;
    case kQueryLegalTargets:
        return LegalTargets();
    case kQueryChosenShot:
        // Only a shot at the eight-ball needs its pocket called; for other balls b is ignored.
        if (a == kEightBall)
            Command(kCmdCallPocket, b);
        return 0;
    case kQueryIsLegalTarget:
    case kQueryIsLegalCandidate:
        return IsLegalTarget(a);
    default:
        return 0;
    }
}

} // namespace stripesolid

STRIPESOLID_EXPORT void ConfigureLogic(PoolMatch* match)
{
    using namespace stripesolid;
    // The record is stored first because the functions put into its slots read it from here. Only
    // the pointer is kept, so the record must outlive their use.
    g_HostMatch = match;
    match->m_rackBalls = RackBalls;
    match->m_onBallContact = OnBallContact;
    match->m_onBallPocketed = OnBallPocketed;
    match->m_onShotStart = OnShotStart;
    match->m_onShotEnd = OnShotEnd;
    match->m_onCushionHit = OnCushionHit;
    match->m_nextPlayer = AdvanceToNextPlayer;
    match->m_queryRules = QueryRules;
    match->m_setGameSoundRange(kSoundRangeFirst, kSoundRangeEnd);
}
static_assert(
    std::is_same_v<decltype(&ConfigureLogic), ConfigureLogicFn>, "the program calls it by this type");

#include "game/core/hostservices.h"

#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/play/effects.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

RgbColour g_ColourPalette[kPaletteColours] = {
    {250, 250, 50},
    {0, 0, 250},
    {28, 190, 24},
    {12, 12, 12},
    {251, 251, 251},
    {244, 242, 240},
    {180, 20, 60},
    {251, 100, 100},
    {100, 100, 242},
    {255, 128, 0},
};

namespace {

constexpr std::int32_t kDefaultColour = 5;
constexpr std::uint32_t kMessageShownMs = 5000;
constexpr std::int32_t kFirstRulesText = 7000;
constexpr std::int32_t kScratchText = 1;
constexpr std::int32_t kWonFlash = 3;
constexpr std::int32_t kTieFlash = 7;
constexpr std::int32_t kNewRackState = 13;

bool IsBall(std::intptr_t n)
{
    return n >= 0 && n < kBallCount;
}

int PocketCount()
{
    return std::clamp(g_PocketCount, 0, kMaxPockets);
}

bool SamePoint(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The ball standing exactly on rack place n, or null.
BallState* BallOnPlace(std::int32_t n)
{
    if (!IsBall(n))
        return nullptr;
    for (BallState& ball : g_Balls) {
        if (SamePoint(ball.m_position, g_RackPositions[n]))
            return &ball;
    }
    return nullptr;
}

void RackOver(std::int32_t player, std::int32_t outcome, bool winner)
{
    PoolMatch& m = g_Match;
    m.m_state = winner ? 1 : 2;
    m.m_rackOver = 1;
    m.m_outcomePlayer = player;
    if (winner)
        m.m_currentPlayer = player;
    m.m_outcome = outcome;
    m.m_breakingPlayer = player;
    ShowFlash(outcome < 0 ? kWonFlash : kTieFlash);
}

// The record's part of the rules message: only the first of a shot counts.
void ShowGameMessage(std::int32_t id)
{
    if (TestMatchFlags(kFlagMessageShown))
        return;
    SetMatchFlags(kFlagMessageShown);
    if (id >= kFirstRulesText || id == kScratchText)
        g_Match.m_messageExpiry = g_LogicClock.m_gameTime + kMessageShownMs;
}

void SelectNearestPocket(std::intptr_t ball)
{
    if (!IsBall(ball))
        return;
    const Vec3& p = g_Balls[ball].m_position;
    int best = 0;
    float bestSq = 0.0f;
    for (int k = 0; k < PocketCount(); ++k) {
        const Vec3 d{p.x - g_Pockets[k].m_centre.x, p.y - g_Pockets[k].m_centre.y, p.z - 1.0f};
        const float sq = Dot3(d, d);
        if (best == 0 || sq < bestSq) {
            best = k + 1;
            bestSq = sq;
        }
    }
    if (best != 0)
        SelectPocket(best);
    g_Match.m_pocketSteps = 0;
}

void CallPocket(std::intptr_t pocket)
{
    const std::int32_t n = pocket > PocketCount() ? 1 : static_cast<std::int32_t>(pocket);
    g_Match.m_calledPocket = n;
    ClearArrowEffects();
    SelectPocket(n);
}

void GlowBall(std::intptr_t ball, std::intptr_t colour)
{
    if (!IsBall(ball) || !(g_Prefs.Glow > 0 || colour < 0))
        return;
    g_Balls[ball].m_glowOn = 1;
    g_Balls[ball].m_glowColour = PaletteColour(static_cast<std::int32_t>(std::abs(colour)));
}

void DefaultLooks()
{
    for (int i = 1; i < RackBallCount(); ++i) {
        BallState& ball = g_Balls[i];
        ball.m_kind = i < 9 ? kBallKindSolid : kBallKindStriped;
        ball.m_colour = g_BallColours[i];
        ball.m_whiteColour = PaletteColour(6);
    }
}

std::intptr_t NearestBall(std::intptr_t ball)
{
    if (!IsBall(ball))
        return 1;
    std::intptr_t best = 1;
    float bestSq = 0.0f;
    bool found = false;
    for (int i = 1; i < kBallCount; ++i) {
        if (i == ball || g_Balls[i].m_onTable != 1)
            continue;
        const Vec3 d = Sub3(g_Balls[i].m_position, g_Balls[ball].m_position);
        const float sq = Dot3(d, d);
        if (!found || sq < bestSq) {
            best = i;
            bestSq = sq;
            found = true;
        }
    }
    return best;
}

std::intptr_t DistanceSq(std::intptr_t a, std::intptr_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const float* p = reinterpret_cast<const float*>(a);
    const float* q = reinterpret_cast<const float*>(b);
    const Vec3 d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    return FloatToInt(Dot3(d, d));
}

} // namespace

const RgbColour& PaletteColour(std::int32_t index)
{
    if (index < 1 || index > kPaletteColours)
        index = kDefaultColour;
    return g_ColourPalette[index - 1];
}

void FillHostServices(PoolMatch& match)
{
    match.m_setTargetBall = SetTargetBall;
    match.m_sprintf = FormatText;
    match.m_isBallInHand = IsBallInHand;
    match.m_swapRackPlaces = SwapRackPlaces;
    match.m_getBall = GetBall;
    match.m_random = HostRandom;
    match.m_command = HostCommand;
    match.m_isBehindHeadString = IsBehindHeadString;
    match.m_showFlash = ShowFlash;
    match.m_selectPocket = SelectPocket;
    match.m_startArrowEffect = HostStartArrowEffect;
    match.m_clearArrowEffects = HostClearArrowEffects;
    match.m_setGameSoundRange = SetGameSoundRange;
    match.m_setFlags = SetMatchFlags;
    match.m_testFlags = TestMatchFlags;
    match.m_clearFlags = ClearMatchFlags;
    match.m_addScore = AddPlayerScore;
}

void FillNextPlayerIndex(PoolMatch& match)
{
    match.m_nextPlayerIndex = NextPlayerIndex;
}

void SetTargetBall(std::int32_t ball, std::int32_t notify)
{
    g_Match.m_targetBall = ball;
    if (notify != 0)
        HostCommand(kCmdAimAtBall, ball, 0);
}

std::int32_t NextPlayerIndex()
{
    const std::int32_t count = g_Match.m_playerCount > 0 ? g_Match.m_playerCount : 1;
    return (g_Match.m_currentPlayer + 1) % count;
}

std::int32_t FormatText(char* buffer, std::size_t size, const char* format, ...)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // The characters that are in the buffer, not those that did not fit.
    return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), size - 1));
}

std::int32_t IsBallInHand()
{
    return g_Match.m_ballInHand == 1 || g_Match.m_ballInHand == 2 ? 1 : 0;
}

void SwapRackPlaces(std::int32_t a, std::int32_t b)
{
    BallState* first = BallOnPlace(a);
    BallState* second = BallOnPlace(b);
    if (!first || !second)
        return;
    std::swap(first->m_position, second->m_position);
}

BallState* GetBall(std::int32_t ball)
{
    return IsBall(ball) ? &g_Balls[ball] : nullptr;
}

std::uint32_t HostRandom()
{
    return Random();
}

std::int32_t IsBehindHeadString(float x, float y, float z)
{
    const Vec3 a = g_HeadString[0];
    const Vec3 b = g_HeadString[1];
    return Dot3(Sub3(b, Vec3{x, y, z}), Sub3(a, b)) >= 0.0f ? 1 : 0;
}

void ShowFlash(std::int32_t)
{
}

std::int32_t SelectPocket(std::int32_t pocket)
{
    const int count = PocketCount();
    // Pocket numbers start at 1; 0 and below name no pocket either.
    if (pocket > count || pocket < 1)
        return count;
    const Pocket& p = g_Pockets[pocket - 1];
    StartArrowEffect(g_Match.m_currentPlayer, 0, p.m_centre.x, p.m_centre.y, 0.0f);
    g_Match.m_calledPocket = pocket;
    return 0;
}

void HostStartArrowEffect(std::int32_t player, std::int32_t value, float x, float y, float z)
{
    StartArrowEffect(player, static_cast<std::uint32_t>(value), x, y, z);
}

void HostClearArrowEffects()
{
    ClearArrowEffects();
}

void SetGameSoundRange(std::int32_t first, std::int32_t end)
{
    if (!g_SoundManager)
        return;
    g_SoundManager->m_gameSoundFirst = first;
    g_SoundManager->m_gameSoundEnd = end;
}

void SetMatchFlags(std::uint32_t bits)
{
    g_Match.m_flags |= bits;
}

std::uint32_t TestMatchFlags(std::uint32_t bits)
{
    return g_Match.m_flags & bits;
}

std::uint32_t ClearMatchFlags(std::uint32_t bits)
{
    g_Match.m_flags &= ~bits;
    return g_Match.m_flags;
}

std::int32_t AddPlayerScore(std::int32_t player, std::int32_t points)
{
    if (player < 0 || player >= kMatchPlayers)
        return 0;
    if (!g_Match.m_replayRunning)
        g_Match.m_scores[player] += points;
    return g_Match.m_scores[player];
}

std::intptr_t HostCommand(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    switch (code) {
    case kCmdRackWon:
    case kCmdRackOver:
        RackOver(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), code == kCmdRackWon);
        return 0;
    case kCmdMessage:
        ShowGameMessage(static_cast<std::int32_t>(a));
        return 0;
    case kCmdTime:
        return a == -1
            ? static_cast<std::intptr_t>(g_LogicClock.m_gameTime)
            : static_cast<std::intptr_t>(g_LogicClock.m_framesAccounted - g_LogicClock.m_pendingFrames);
    case kCmdColour:
        return reinterpret_cast<std::intptr_t>(&PaletteColour(static_cast<std::int32_t>(a)));
    case kCmdNewRack:
        g_Match.m_state = kNewRackState;
        return 0;
    case kCmdEightBallTarget:
        SelectNearestPocket(a);
        return 0;
    case kCmdCallPocket:
        CallPocket(a);
        return 0;
    case kCmdBallCount:
        return RackBallCount();
    case kCmdGlowBall:
        GlowBall(a, b);
        return 0;
    case kCmdCustomBalls:
        return g_Prefs.CustomBalls != 0 ? 1 : 0;
    case kCmdDefaultLooks:
        DefaultLooks();
        return 0;
    case kCmdNearestBall:
        return NearestBall(a);
    case kCmdResetBall:
        if (IsBall(a))
            ResetBall(static_cast<int>(a));
        return 0;
    case kCmdDistanceSq:
        return DistanceSq(a, b);
    case kCmdRackPlace:
        // A place outside the table's sixteen has no address to give.
        return IsBall(a) ? reinterpret_cast<std::intptr_t>(&g_RackPositions[a]) : 0;
    default:
        return 0;
    }
}

/*
 * Runs a PoolMatch without the game by pointing its callbacks at functions that work on a
 * FakeHost. The constructor makes the new host current and fills the match's callback table; from
 * then on each callback reaches its host through s_host. Calls such as commands, flashes, swaps
 * and scores are logged in the host, while replies come from queues and fields the test fills
 * beforehand. The query methods at the end read that log back in call order.
 */
#include "tests/support/fake_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace testsupport {

namespace {

// The callbacks have no host parameter, so they act on this one. It is the host built last, and
// null once that host is destroyed; a callback must not run then.
FakeHost* s_host = nullptr;

// Commands that take their result from the queued answers instead of the switch in Command.
constexpr std::int32_t kQuestionCodes[] = {kCmdAskShooterGroup, kCmdAskNextRerack, kCmdAskShooterRerack,
    kCmdAskAboutPlayer, kCmdAskCurrentAbout, kCmdAskRedraw, kCmdAskNextBallOff};

bool IsQuestion(std::int32_t code)
{
    return std::find(std::begin(kQuestionCodes), std::end(kQuestionCodes), code) != std::end(kQuestionCodes);
}

PoolMatch& Match()
{
    return s_host->m_match;
}

void SetTargetBall(std::int32_t ball, std::int32_t)
{
    Match().m_targetBall = ball;
}

// Wraps round the players: with two, player 1 is followed by 0. A count of zero or less is treated
// as 1, which keeps the remainder from dividing by zero.
std::int32_t NextPlayerIndex()
{
    const std::int32_t count = Match().m_playerCount > 0 ? Match().m_playerCount : 1;
    return (Match().m_currentPlayer + 1) % count;
}

// Returns the number of characters stored, not the length vsnprintf wanted: a 10-character text in
// an 8-byte buffer gives 7. Bad arguments and format errors give 0.
std::int32_t FormatText(char* buffer, std::size_t size, const char* format, ...)
{
    if (!buffer || size == 0 || !format)
        return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n < 0 ? 0
                 : static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), size - 1));
}

std::int32_t IsBallInHand()
{
    return Match().m_ballInHand == 1 || Match().m_ballInHand == 2 ? 1 : 0;
}

// The request is logged even if a place turns out to be empty. Both balls are looked up before
// anything moves, and only their positions are exchanged, so each keeps its number and kind.
void SwapRackPlaces(std::int32_t a, std::int32_t b)
{
    s_host->m_swaps.emplace_back(a, b);
    const int first = s_host->BallOnPlace(a);
    const int second = s_host->BallOnPlace(b);
    if (first >= 0 && second >= 0)
        std::swap(s_host->m_balls[first].m_position, s_host->m_balls[second].m_position);
}

BallState* GetBall(std::int32_t n)
{
    return n >= 0 && n < kBallCount ? &s_host->m_balls[n] : nullptr;
}

// Queued values are used first and do not advance the counter, so the sequence that follows them
// starts where the counter stood.
std::uint32_t NextRandom()
{
    if (!s_host->m_randoms.empty()) {
        const std::uint32_t r = s_host->m_randoms.front();
        s_host->m_randoms.pop_front();
        return r;
    }
    return s_host->m_randomCounter++;
}

// Logs each command before handling it, so questions and codes without a case of their own also
// show up in Calls.
std::intptr_t Command(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    HostCommandCall call{code, a, b, {}};
    // For these two codes the integer argument carries a text pointer; for others it must not be
    // read as one.
    if ((code == kCmdAddTexture || code == kCmdPanelSprite) && a != 0)
        call.text = reinterpret_cast<const char*>(a);
    s_host->m_commands.push_back(call);
    PoolMatch& m = Match();
    // A question with no queued answer returns 0, and answers are used up in the order asked,
    // whichever question it is.
    if (IsQuestion(code)) {
        if (s_host->m_answers.empty())
            return 0;
        const std::intptr_t answer = s_host->m_answers.front();
        s_host->m_answers.pop_front();
        return answer;
    }
    switch (code) {
    case kCmdRackWon:
    case kCmdRackOver:
        m.m_rackOver = 1;
        m.m_state = code;
        m.m_outcomePlayer = static_cast<std::int32_t>(a);
        m.m_outcome = static_cast<std::int32_t>(b);
        // Only a won rack makes player a the current one; kCmdRackOver just records the outcome.
        if (code == kCmdRackWon)
            m.m_currentPlayer = static_cast<std::int32_t>(a);
        return 0;
    case kCmdNewRack:
        m.m_state = kCmdNewRack;
        return 0;
    case kCmdCallPocket:
        m.m_calledPocket = static_cast<std::int32_t>(a);
        return 0;
    case kCmdCustomBalls:
        return s_host->m_customBalls;
    // The result is the address of a colour inside the host, so it is valid only while the host
    // lives. Numbers outside 1 to 10 give 0.
    case kCmdColour:
        return a >= 1 && a <= 10 ? reinterpret_cast<std::intptr_t>(&s_host->m_colours[a]) : 0;
    default:
        return 0;
    }
}

// Without a predicate set by the test, every point counts as not behind the line.
std::int32_t IsBehindHeadString(float x, float y, float z)
{
    return s_host->m_behindHeadString && s_host->m_behindHeadString(x, y, z) ? 1 : 0;
}

void ShowFlash(std::int32_t id)
{
    s_host->m_flashes.push_back(id);
}

std::int32_t SelectPocket(std::int32_t pocket)
{
    Match().m_calledPocket = pocket;
    return 0;
}

void StartArrowEffect(std::int32_t, std::int32_t, float, float, float)
{
}

void ClearArrowEffects()
{
}

void SetGameSoundRange(std::int32_t first, std::int32_t end)
{
    s_host->m_soundRanges.emplace_back(first, end);
}

void SetFlags(std::uint32_t bits)
{
    Match().m_flags |= bits;
}

std::uint32_t TestFlags(std::uint32_t bits)
{
    return Match().m_flags & bits;
}

// Returns the flags that remain, not the ones removed: clearing 2 from 6 returns 4.
std::uint32_t ClearFlags(std::uint32_t bits)
{
    Match().m_flags &= ~bits;
    return Match().m_flags;
}

// The call is logged before the player is checked, so a bad index shows in m_scoreCalls but
// changes no score and returns 0.
std::int32_t AddScore(std::int32_t player, std::int32_t points)
{
    s_host->m_scoreCalls.emplace_back(player, points);
    if (player < 0 || player >= kMatchPlayers)
        return 0;
    Match().m_scores[player] += points;
    return Match().m_scores[player];
}

// The a values of every recorded call of one command code, oldest first.
std::vector<std::intptr_t> FirstArguments(const FakeHost& host, std::int32_t code)
{
    std::vector<std::intptr_t> values;
    for (const HostCommandCall& c : host.Calls(code))
        values.push_back(c.a);
    return values;
}

} // namespace

// Spacing places 3 apart in x makes each one distinct, which BallOnPlace relies on; place 5 is
// (15, 1, 1). Ball i starts on place i.
FakeHost::FakeHost()
{
    s_host = this;
    for (int i = 0; i < kBallCount; ++i) {
        m_places[i] = Vec3{static_cast<float>(i) * 3.0f, static_cast<float>(i % 4), 1.0f};
        BallState& ball = m_balls[i];
        ball.m_onTable = 1;
        ball.m_number = i;
        ball.m_position = m_places[i];
        ball.m_kind = i == 0 ? kBallKindCue : (i < 9 ? kBallKindSolid : kBallKindStriped);
        ball.m_texture = i;
    }
    for (int i = 1; i <= 10; ++i)
        m_colours[i] = RgbColour{i, i * 10, i * 20};
    m_match.m_playerCount = 2;
    m_match.m_setTargetBall = SetTargetBall;
    m_match.m_nextPlayerIndex = NextPlayerIndex;
    m_match.m_sprintf = FormatText;
    m_match.m_isBallInHand = IsBallInHand;
    m_match.m_swapRackPlaces = SwapRackPlaces;
    m_match.m_getBall = GetBall;
    m_match.m_random = NextRandom;
    m_match.m_command = Command;
    m_match.m_isBehindHeadString = IsBehindHeadString;
    m_match.m_showFlash = ShowFlash;
    m_match.m_selectPocket = SelectPocket;
    m_match.m_startArrowEffect = StartArrowEffect;
    m_match.m_clearArrowEffects = ClearArrowEffects;
    m_match.m_setGameSoundRange = SetGameSoundRange;
    m_match.m_setFlags = SetFlags;
    m_match.m_testFlags = TestFlags;
    m_match.m_clearFlags = ClearFlags;
    m_match.m_addScore = AddScore;
}

// Destroying an older host must not detach a newer one that has since become current.
FakeHost::~FakeHost()
{
    if (s_host == this)
        s_host = nullptr;
}

// Exact comparison works as long as positions are copied or swapped from m_places; a ball moved
// slightly off its place is not found. The lowest-numbered match wins, and -1 means a bad or empty
// place.
int FakeHost::BallOnPlace(int place) const
{
    if (place < 0 || place >= kBallCount)
        return -1;
    for (int i = 0; i < kBallCount; ++i) {
        const Vec3& p = m_balls[i].m_position;
        const Vec3& q = m_places[place];
        if (p.x == q.x && p.y == q.y && p.z == q.z)
            return i;
    }
    return -1;
}

// Leaves the position alone, so BallOnPlace still finds a pocketed ball on its old place.
void FakeHost::Pocket(int n, std::int32_t pocket)
{
    if (n < 0 || n >= kBallCount)
        return;
    m_balls[n].m_onTable = 0;
    m_balls[n].m_droppedOut = 1;
    m_balls[n].m_pocket = pocket;
}

std::vector<HostCommandCall> FakeHost::Calls(std::int32_t code) const
{
    std::vector<HostCommandCall> calls;
    for (const HostCommandCall& c : m_commands) {
        if (c.code == code)
            calls.push_back(c);
    }
    return calls;
}

std::vector<std::intptr_t> FakeHost::Messages() const
{
    return FirstArguments(*this, kCmdMessage);
}

std::vector<std::intptr_t> FakeHost::Sounds() const
{
    return FirstArguments(*this, kCmdPlaySound);
}

// Walks the whole log instead of using Calls, which takes one code at a time and would lose the
// order between different questions.
std::vector<std::int32_t> FakeHost::Questions() const
{
    std::vector<std::int32_t> codes;
    for (const HostCommandCall& c : m_commands) {
        if (IsQuestion(c.code))
            codes.push_back(c.code);
    }
    return codes;
}

} // namespace testsupport

/*
 * Carries out what the rules ask of the game. FillHostServices and FillNextPlayerIndex store the
 * functions' addresses in the match, and HostCommand serves the remaining requests by a command
 * code with two pointer-sized arguments, whose meaning depends on the code. The work is done on
 * shared globals, chiefly g_Match, g_Balls, g_Pockets and the front end. Questions hold the caller
 * in a popup until there is an answer; in a network match the asked player's machine shows the
 * question and sends the answer, while the others show a waiting text.
 */
#include "game/core/hostservices.h"

#include "game/core/bots.h"
#include "game/core/flashes.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/spotting.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "rigkit/sound.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Colours are numbered from 1 in this order, and the constants below refer to entries by number,
// so moving an entry changes the default colour or the white. HostCommand hands out addresses into
// this array.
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

// Counted from 1: the player's index plus one. Ask and TellCurrentPlayer set it just before their
// popup opens.
std::int32_t g_AskedPlayer = 0;

namespace {

constexpr std::int32_t kDefaultColour = 5;
constexpr std::int32_t kWhiteColour = 6;
constexpr std::uint32_t kTellCurrentText = 7031;
constexpr float kRespotSpacing = 2.0f;
constexpr std::uint32_t kAimArrowValue = 1500;

// The stored count is clamped so that loops over g_Pockets stay inside the array whatever it
// holds.
int PocketCount()
{
    return std::clamp(g_PocketCount, 0, kMaxPockets);
}

// Exact comparison on purpose: it finds balls whose position was copied from a rack place, and a
// ball moved by the slightest amount no longer matches.
bool SamePoint(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The ball standing exactly on rack place n, or null.
BallState* BallOnPlace(std::int32_t n)
{
    if (!IsBallIndex(n))
        return nullptr;
    for (BallState& ball : g_Balls) {
        if (SamePoint(ball.m_position, g_RackPositions[n]))
            return &ball;
    }
    return nullptr;
}

// Ends the rack with the given player as outcome player and next breaker. The flash follows the
// sign of the outcome and not the winner argument: -1 shows kWonFlash, 0 or more shows kTieFlash.
// Setting m_rackOver also bars undo and redo.
void RackOver(std::int32_t player, std::int32_t outcome, bool winner)
{
    PoolMatch& m = g_Match;
    m.m_state = winner ? kStateRackWon : kStateRackOver;
    m.m_rackOver = 1;
    m.m_outcomePlayer = player;
    if (winner)
        m.m_currentPlayer = player;
    m.m_outcome = outcome;
    m.m_breakingPlayer = player;
    ShowFlash(outcome < 0 ? kWonFlash : kTieFlash);
}

// The question commands: who is asked, what and with which buttons.
struct Question {
    std::int32_t asked;
    char text[kRulesTextSize];
    // Shown instead of the question on a machine where the asked player is not local.
    char wait[kRulesTextSize];
    std::uint32_t first; // 0: the popup's default labels
    std::uint32_t second;
};

// Shows the question or the waiting text and returns true only for the answer 1. The local network
// status is changed while the popup is open and put back afterwards; a match without network
// leaves it alone.
bool Ask(std::int32_t code, Question& q, std::int32_t askedForNet)
{
    const std::uint16_t saved = LocalNetStatus();
    std::int32_t answer = 0;
    if (g_NetworkMode && !IsLocalPlayer(askedForNet)) {
        SetLocalNetStatus(kNetStatusWaitingAnswer);
        answer = g_FrontEnd.ShowInfoPopup(q.wait);
        SetLocalNetStatus(saved);
    } else {
        g_AskedPlayer = q.asked + 1;
        if (g_NetworkMode)
            SetLocalNetStatus(kNetStatusAnswering);
        answer = g_FrontEnd.ShowPopup(
            q.text, q.first ? LookupText(q.first) : nullptr, q.second ? LookupText(q.second) : nullptr);
        if (g_NetworkMode) {
            // Whatever is not a yes goes out as 2, so closing the popup in some other way counts
            // as a no for the peers too.
            g_FrontEnd.SendGenResponse(answer == 1 ? 1 : 2);
            SetLocalNetStatus(saved);
        }
    }
    const bool yes = answer == 1;
    // Stands after both branches, so the waiting machine redraws its table as well as the one that
    // answered.
    if (code == kCmdAskRedraw && yes)
        g_FrontEnd.RedrawTable();
    return yes;
}

std::intptr_t AskQuestion(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    const PoolMatch& m = g_Match;
    // Zeroed so that a case which sets no labels gets the popup's default ones.
    Question q{};
    std::int32_t asked = m.m_currentPlayer;
    const char* current = PlayerName(m.m_currentPlayer);
    switch (code) {
    case kCmdAskShooterGroup:
        FormatRulesText(q.text, 7033, 1, current);
        FormatRulesText(q.wait, 7034, 0);
        q.first = 7009;
        q.second = 7010;
        break;
    case kCmdAskNextRerack:
    case kCmdAskShooterRerack:
        if (code == kCmdAskNextRerack)
            asked = NextPlayerIndex();
        FormatRulesText(q.text, 7026, 0);
        FormatRulesText(q.wait, 7027, 0);
        break;
    case kCmdAskAboutPlayer:
        // Both players come from the rules: a question to nobody is no.
        if (!IsPlayerIndex(a) || !IsPlayerIndex(b))
            return 0;
        // Player b is asked about player a. With a = 0 and b = 1, the question is filled with the
        // names of players 1, 0 and 0, and the waiting text with those of 0 and 1.
        asked = static_cast<std::int32_t>(b);
        FormatRulesText(q.text, 7028, 3, PlayerName(asked), PlayerName(static_cast<std::int32_t>(a)),
            PlayerName(static_cast<std::int32_t>(a)));
        FormatRulesText(q.wait, 10026, 2, PlayerName(static_cast<std::int32_t>(a)), PlayerName(asked));
        q.first = 7015;
        q.second = 7016;
        break;
    case kCmdAskCurrentAbout:
        // The current player is asked here, and b only supplies a name. A b that is no player
        // becomes -1, for which PlayerName gives an empty text, so the question is still put.
        FormatRulesText(q.text, 7029, 3, PlayerName(static_cast<std::int32_t>(IsPlayerIndex(b) ? b : -1)),
            current, current);
        FormatRulesText(q.wait, 7030, 1, current);
        q.first = 7015;
        q.second = 7016;
        break;
    case kCmdAskRedraw:
        FormatRulesText(q.text, 7052, 0);
        FormatRulesText(q.wait, 7053, 0);
        break;
    case kCmdAskNextBallOff:
        asked = NextPlayerIndex();
        FormatRulesText(q.text, 7057, 0);
        FormatRulesText(q.wait, 7058, 0);
        break;
    default:
        return 0;
    }
    q.asked = asked;
    return Ask(code, q, asked) ? 1 : 0;
}

std::intptr_t TellCurrentPlayer()
{
    const std::int32_t current = g_Match.m_currentPlayer;
    // The other machines return at once with 0 and do not wait for the message to be closed.
    if (g_NetworkMode && !IsLocalPlayer(current))
        return 0;
    g_AskedPlayer = current + 1;
    char text[kRulesTextSize];
    FormatRulesText(text, kTellCurrentText, 0);
    return g_FrontEnd.ShowMessagePopup(text, nullptr);
}

void AimAtBall(std::intptr_t ball, std::intptr_t arrow)
{
    if (!IsBallIndex(ball))
        return;
    const Vec3& p = g_Balls[ball].m_position;
    const bool haveCue = g_FrontEnd.SetCueAimPoint(p);
    g_FrontEnd.InvalidateCuePicture();
    if (arrow != 0)
        g_FrontEnd.StartArrowEffect(g_Match.m_currentPlayer, kAimArrowValue, p.x, p.y, p.z);
    g_FrontEnd.RefreshShotGuide();
    if (g_NetworkMode && LocalPlayerShoots()) {
        // Without a cue to aim, the zero vector is sent in place of the ball's position.
        const Vec3 aim = haveCue ? p : g_ZeroVector;
        g_FrontEnd.SendAimUpdate(aim.x, aim.y, aim.z);
    }
}

void EightBallTarget(std::intptr_t ball)
{
    if (!IsBallIndex(ball))
        return;
    ShowFlash(kChoosePocketFlash);
    ShowFlash(0);
    AimAtBall(ball, 1);
    if (!g_FrontEnd.IsAutoView())
        g_FrontEnd.SelectViewForCueBall(kViewFallback);
    const Vec3& p = g_Balls[ball].m_position;
    // Holds a pocket number counted from 1, with 0 for none yet, so the first pocket is taken
    // whatever its distance. The z term is the same for each pocket and does not affect which one
    // wins.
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
    // With no pockets at all the earlier choice stays. SelectPocket records the number in the
    // match, but unlike CallPocket nothing is sent to the peers as a pocket choice.
    if (best != 0)
        SelectPocket(best);
    g_Match.m_pocketSteps = 0;
}

void CallPocket(std::intptr_t pocket)
{
    // A number past the last pocket wraps to the first; one below 1 (also
    // from a peer) names no pocket.
    std::int32_t n = 0;
    if (pocket > PocketCount())
        n = 1;
    else if (pocket > 0)
        n = static_cast<std::int32_t>(pocket);
    // Stored here because SelectPocket ignores 0 and would leave the old pocket called. With six
    // pockets, 7 becomes 1, 6 stays 6, and 0 or -3 becomes 0.
    g_Match.m_calledPocket = n;
    if (g_NetworkMode)
        g_FrontEnd.SendPocketChoice(static_cast<std::uint32_t>(n));
    // The old arrow must go before SelectPocket starts the new one; for 0 no new arrow follows,
    // and the marker is gone.
    g_FrontEnd.ClearArrowEffects();
    SelectPocket(n);
}

void GlowBall(std::intptr_t ball, std::intptr_t colour)
{
    // A negative colour forces the glow even when the preference is off: -3 glows in colour 3
    // regardless, while 3 needs the preference. Zero and numbers past the palette end in the
    // default colour.
    if (!IsBallIndex(ball) || !(g_Prefs.Glow > 0 || colour < 0))
        return;
    g_Balls[ball].m_glowOn = 1;
    const std::intptr_t index = colour < 0 ? -colour : colour;
    g_Balls[ball].m_glowColour
        = PaletteColour(index <= kPaletteColours ? static_cast<std::int32_t>(index) : kDefaultColour);
}

void DefaultLooks()
{
    // Starts at 1 to leave the cue ball alone. Balls 1 to 8 become solid, the eight included, and
    // those from 9 on striped.
    for (int i = 1; i < RackBallCount(); ++i) {
        BallState& ball = g_Balls[i];
        ball.m_kind = i < 9 ? kBallKindSolid : kBallKindStriped;
        ball.m_colour = g_BallColours[i];
        ball.m_whiteColour = PaletteColour(kWhiteColour);
    }
}

// The cue ball may be the one asked about but is never the answer. The result 1 also stands for a
// bad index and for no other ball on the table, so a caller cannot tell these cases apart.
std::intptr_t NearestBall(std::intptr_t ball)
{
    if (!IsBallIndex(ball))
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

// The arguments are addresses of three floats each, such as the one kCmdRackPlace returns. The
// result is the squared distance as an integer: points 3 apart in x and 4 in y give 25. A null
// address gives 0.
std::intptr_t DistanceSq(std::intptr_t a, std::intptr_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const float* p = reinterpret_cast<const float*>(a);
    const float* q = reinterpret_cast<const float*>(b);
    const Vec3 d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    return FloatToInt(Dot3(d, d));
}

void Respot()
{
    PoolMatch& m = g_Match;
    Vec3 place = g_RackPositions[1];
    for (int n = 0; n < kBallCount; ++n) {
        // Bit n stands for ball n. For the mask 6, ball 1 is spotted from rack place 1, and ball 2
        // from the place SpotBall returned for ball 1, moved by -2 in x. The cue ball has its own
        // place and does not shift the row.
        if ((m.m_respotMask & (1u << n)) == 0)
            continue;
        if (n == kCueBall) {
            SpotBall(kCueBall, g_RackPositions[0]);
        } else {
            place = SpotBall(n, place);
            place.x -= kRespotSpacing;
        }
    }
    // Cleared so that a second call does not spot the same balls again.
    m.m_respotMask = 0;
}

// For flames and coins each call advances the effect, and a above 0 also draws it. For sparkles, b
// above 0 starts one and does nothing else in that call.
void ParticleCommand(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    const FrontEnd& fe = g_FrontEnd;
    switch (code) {
    case kCmdFlames:
        fe.UpdateFlames();
        if (a > 0)
            fe.DrawFlames();
        break;
    case kCmdCoins:
        fe.UpdateCoins();
        if (a > 0)
            fe.DrawCoins();
        break;
    case kCmdStartCoins:
        fe.StartCoins(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        break;
    case kCmdSparkles:
        if (b > 0) {
            fe.StartSparkle(static_cast<std::int32_t>(b));
        } else {
            fe.UpdateSparkles();
            if (a > 0)
                fe.DrawSparkles();
        }
        break;
    default:
        break;
    }
}

} // namespace

// Takes the full pointer-sized value so that arguments are tested before they are narrowed; cut to
// 32 bits first, 4294967299 would pass as ball 3.
bool IsBallIndex(std::intptr_t n)
{
    return n >= 0 && n < kBallCount;
}

// The bound is the size of the player tables, not the number of players in this match.
bool IsPlayerIndex(std::intptr_t n)
{
    return n >= 0 && n < kMatchPlayers;
}

// Accepts any number: those outside 1 to kPaletteColours give the default colour. The reference
// points into the global palette, so it stays valid after the call.
const RgbColour& PaletteColour(std::int32_t index)
{
    if (index < 1 || index > kPaletteColours)
        index = kDefaultColour;
    return g_ColourPalette[index - 1];
}

// Builds a text from the string table with up to three names put in. A missing text gives an empty
// result, and one that is too long is cut to fit.
void FormatRulesText(
    char (&out)[kRulesTextSize], std::uint32_t id, int count, const char* n1, const char* n2, const char* n3)
{
    out[0] = '\0';
    const char* text = LookupText(id);
    if (!text)
        return;
    static const char* const kExpected[] = {"", "%s", "%s %s", "%s %s %s"};
    // The text serves as a format only if it matches the expected number of %s. Otherwise it is
    // copied as it stands, so a stray percent sign cannot make snprintf read arguments that were
    // not passed. A count of 0 always takes this way.
    if (count < 1 || count > 3 || !TextMatchesFormat(text, kExpected[count])) {
        std::snprintf(out, sizeof out, "%s", text);
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (count == 1)
        std::snprintf(out, sizeof out, text, n1);
    else if (count == 2)
        std::snprintf(out, sizeof out, text, n1, n2);
    else
        std::snprintf(out, sizeof out, text, n1, n2, n3);
#pragma GCC diagnostic pop
}

std::uint16_t LocalNetStatus()
{
    for (const NetPlayerSlot& slot : g_NetPlayerSlots) {
        // An id of 0 marks an unused slot; without the first test, a local id of 0 would match
        // such a slot.
        if (slot.playerId != 0 && slot.playerId == g_NetLocalPlayerId)
            return slot.status;
    }
    return 0;
}

void SetLocalNetStatus(std::uint16_t status)
{
    g_FrontEnd.SetNetPlayerStatus(g_NetLocalPlayerId, status);
}

// Sets every service but m_nextPlayerIndex, which FillNextPlayerIndex stores separately.
// UpdateReplay and CallClearArrowEffects test their pointers because they may run on a match not
// filled yet.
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
    // Stored as given, without a range test; only the aiming below refuses a number that is no
    // ball.
    g_Match.m_targetBall = ball;
    if (notify != 0)
        HostCommand(kCmdAimAtBall, ball, 0);
}

std::int32_t NextPlayerIndex()
{
    // A count of 0 or less is taken as 1, which keeps the remainder from dividing by zero. With
    // two players the turn goes 0, 1, 0.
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
    // vsnprintf returns the length the whole text needs, not what was written: 12 characters for
    // an 8-byte buffer give 12 here, and the function then answers 7.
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
    // Both 1 and 2 mean ball in hand; the rules get a plain yes or no.
    return g_Match.m_ballInHand == 1 || g_Match.m_ballInHand == 2 ? 1 : 0;
}

void SwapRackPlaces(std::int32_t a, std::int32_t b)
{
    // The balls change places, not the rack places themselves. Both must be found before anything
    // moves, so an empty place or a ball already moved leaves the rack as it was.
    BallState* first = BallOnPlace(a);
    BallState* second = BallOnPlace(b);
    if (!first || !second)
        return;
    std::swap(first->m_position, second->m_position);
}

BallState* GetBall(std::int32_t ball)
{
    return IsBallIndex(ball) ? &g_Balls[ball] : nullptr;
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

std::int32_t SelectPocket(std::int32_t pocket)
{
    const int count = PocketCount();
    // Pocket numbers start at 1; 0 and below name no pocket either.
    if (pocket > count || pocket < 1)
        return count;
    const Pocket& p = g_Pockets[pocket - 1];
    g_FrontEnd.StartArrowEffect(g_Match.m_currentPlayer, 0, p.m_centre.x, p.m_centre.y, 0.0f);
    g_Match.m_calledPocket = pocket;
    return 0;
}

void HostStartArrowEffect(std::int32_t player, std::int32_t value, float x, float y, float z)
{
    g_FrontEnd.StartArrowEffect(player, static_cast<std::uint32_t>(value), x, y, z);
}

void HostClearArrowEffects()
{
    g_FrontEnd.ClearArrowEffects();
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
    // Returns the matching bits themselves, so the result is to be compared with zero and not with
    // 1.
    return g_Match.m_flags & bits;
}

std::uint32_t ClearMatchFlags(std::uint32_t bits)
{
    // Returns what remains set: clearing 2 from 7 gives 5.
    g_Match.m_flags &= ~bits;
    return g_Match.m_flags;
}

std::int32_t AddPlayerScore(std::int32_t player, std::int32_t points)
{
    if (player < 0 || player >= kMatchPlayers)
        return 0;
    // A replay runs the shot again, and its points must not count twice; the caller still gets the
    // present score.
    if (!g_Match.m_replayRunning)
        g_Match.m_scores[player] += points;
    return g_Match.m_scores[player];
}

// Arguments and results are integers wide enough for a pointer, and some codes use them as
// addresses, for instance the results of kCmdColour and kCmdRackPlace. A command without a result
// and an unknown code both return 0.
std::intptr_t HostCommand(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    PoolMatch& m = g_Match;
    switch (code) {
    case kCmdRackWon:
    case kCmdRackOver:
        RackOver(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), code == kCmdRackWon);
        return 0;
    case kCmdAskShooterGroup:
    case kCmdAskNextRerack:
    case kCmdAskShooterRerack:
    case kCmdAskAboutPlayer:
    case kCmdAskCurrentAbout:
    case kCmdAskRedraw:
    case kCmdAskNextBallOff:
        return AskQuestion(code, a, b);
    case kCmdMessage:
        ShowGameMessage(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        return 0;
    case kCmdPlaySound:
        if (g_SoundManager)
            g_SoundManager->Play(static_cast<std::int32_t>(a), -1);
        return 0;
    case kCmdStopSound:
        RKSound::Stop(static_cast<int>(a));
        return 0;
    case kCmdFlames:
    case kCmdCoins:
    case kCmdStartCoins:
    case kCmdSparkles:
        ParticleCommand(code, a, b);
        return 0;
    case kCmdTime:
        // Only -1 asks for the game time; other values get the frames accounted for, less those
        // still pending.
        return a == -1
            ? static_cast<std::intptr_t>(g_LogicClock.m_gameTime)
            : static_cast<std::intptr_t>(g_LogicClock.m_framesAccounted - g_LogicClock.m_pendingFrames);
    case kCmdColour:
        // The range is tested on the wide value before the cast, so a large number cannot wrap
        // round to a valid colour.
        return reinterpret_cast<std::intptr_t>(
            &PaletteColour(a >= 1 && a <= kPaletteColours ? static_cast<std::int32_t>(a) : kDefaultColour));
    case kCmdAimAtBall:
        AimAtBall(a, b);
        return 0;
    case kCmdNewRack:
        m.m_state = kStateNewRack;
        return 0;
    case kCmdEightBallTarget:
        EightBallTarget(a);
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
    case kCmdClearTextures:
        g_FrontEnd.ClearTextureCache();
        return 0;
    case kCmdDefaultLooks:
        // The looks are set for the racked balls first; the texture cache is then loaded only if
        // there is a current game to load it for.
        DefaultLooks();
        if (g_CurrentGame)
            g_FrontEnd.LoadTextureCache(*g_CurrentGame);
        return 0;
    case kCmdAddTexture:
        return g_FrontEnd.AddTexture(reinterpret_cast<const char*>(a));
    case kCmdTellCurrent:
        return TellCurrentPlayer();
    case kCmdExplosion:
        if (IsBallIndex(a))
            Explosion(static_cast<std::int32_t>(a));
        return 0;
    case kCmdPanelSprite:
        if (a != 0)
            g_FrontEnd.SetPanelSprite(reinterpret_cast<const char*>(a));
        return 0;
    case kCmdFinishTurn:
        FinishTurn(m, true);
        g_FrontEnd.ClearMessages();
        return 0;
    case kCmdNearestBall:
        return NearestBall(a);
    case kCmdRespot:
        Respot();
        return 0;
    case kCmdResetBall:
        if (IsBallIndex(a))
            ResetBall(static_cast<int>(a));
        return 0;
    case kCmdDistanceSq:
        return DistanceSq(a, b);
    case kCmdRackPlace:
        // A place outside the table's sixteen has no address to give.
        return IsBallIndex(a) ? reinterpret_cast<std::intptr_t>(&g_RackPositions[a]) : 0;
    case kCmdWaitForPeer:
        return g_FrontEnd.WaitForPeerModal(static_cast<std::int32_t>(a));
    case kCmdIsComputerPlayer:
        return IsComputerPlayer(m.m_currentPlayer) ? 1 : 0;
    case kCmdPauseMusic:
        return g_SoundManager ? g_SoundManager->PauseMusic(static_cast<std::int32_t>(a)) : 0;
    default:
        // 14, 26 and 40 do nothing.
        return 0;
    }
}

void RefreshPocketMarker()
{
    const PoolMatch& m = g_Match;
    // Nothing is drawn while a shot is under way, and a replay sets the same flag when it strikes.
    if (m.m_calledPocket == 0 || (m.m_flags & kFlagShotUnderWay))
        return;
    // Clearing first keeps repeated refreshes from adding arrow upon arrow. SelectPocket then
    // stores the same pocket number again.
    g_FrontEnd.ClearArrowEffects();
    SelectPocket(m.m_calledPocket);
}

void CallClearArrowEffects()
{
    if (g_Match.m_clearArrowEffects)
        g_Match.m_clearArrowEffects();
}

int MessageSlotOfKind(std::uint32_t flags)
{
    // The first list wins when both bits are set; with neither, the message goes to slot 2.
    if (flags & kMessageList0)
        return 0;
    return (flags & kMessageList1) ? 1 : 2;
}

bool IsComputerPlayer(std::int32_t player)
{
    if (!IsPlayerIndex(player))
        return false;
    // A player without a bot configuration counts as human, and so does one whose configuration
    // lacks kBotShoots.
    const BotConfig* config = g_BotConfigs[player];
    return config && (config->m_flags & kBotShoots) != 0;
}

bool IsLocalPlayer(std::int32_t player)
{
    // Without a network every number is local, even one that is no player, because this comes
    // before the index test.
    if (!g_NetworkMode)
        return true;
    if (!IsPlayerIndex(player) || g_NetLocalPlayerId == 0)
        return false;
    // Players are known by their lobby id: two players may share a name.
    for (const NetPlayerSlot& slot : g_NetPlayerSlots) {
        if (slot.playerId != 0 && slot.index == player)
            return slot.playerId == g_NetLocalPlayerId;
    }
    return false;
}

const char* PlayerName(std::int32_t player)
{
    // Gives an empty text and not null for a number that is no player, so the result can go
    // straight into a %s.
    return IsPlayerIndex(player) ? g_PlayerNames[player] : "";
}

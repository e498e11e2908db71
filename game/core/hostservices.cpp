#include "game/core/hostservices.h"

#include "game/core/bots.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/mainwnd.h"
#include "game/core/matchstate.h"
#include "game/core/pathtests.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/play/popups.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"
#include "rigkit/sound.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

Sprite* g_FlashSprite = nullptr;
ExplosionSlot g_ExplosionSlots[kBallCount] = {};
std::int32_t g_AskedPlayer = 0;

namespace {

constexpr std::int32_t kDefaultColour = 5;
constexpr std::int32_t kRulesColour = 8;
constexpr std::int32_t kHintColour = 5;
constexpr std::int32_t kWhiteColour = 6;
constexpr std::uint32_t kMessageShownMs = 5000;
constexpr std::int32_t kFirstRulesText = 7000;
constexpr std::int32_t kScratchText = 1;
constexpr std::uint32_t kScratchMessageText = 7008;

// Message kinds of the rules line and the hint line.
constexpr std::uint32_t kRulesMessage = kMessageList0 | kMessageExpires;
constexpr std::uint32_t kHintMessage = kMessageList1 | kMessageReplaces;

constexpr std::uint32_t kPocketCalledText = 7001;
constexpr std::uint32_t kOtherCalledText = 7002;
constexpr std::uint32_t kPlaceBehindText = 7003;
constexpr std::uint32_t kPlaceAnywhereText = 7004;
constexpr std::uint32_t kTellCurrentText = 7031;

// Flash phases.
constexpr std::int32_t kFlashGrowing = 0;
constexpr std::int32_t kFlashHolding = 1;
constexpr std::int32_t kFlashShrinking = 2;
constexpr std::int32_t kFlashEnded = 3;
constexpr std::uint32_t kFlashGrowMs = 500;
constexpr std::uint32_t kFlashHoldMs = 1000;

constexpr std::uint32_t kExplosionFrameMs = 25;
constexpr float kExplosionPush = 3.0f;
constexpr float kExplosionLift = 0.2f;
constexpr const char* kExplosionFile = "explosion.kla";

constexpr std::int32_t kCueSpotSound = 3034;
constexpr float kSpotStep = 0.1f;
constexpr float kSpotClearanceSq = 4.0f;
constexpr float kSpotDrop = 30.0f;
// Spotting gives up after this many passes: a table full of balls on both
// sides of the foot spot must not keep the program stepping for ever.
constexpr int kSpotPasses = 2000;
constexpr float kRespotSpacing = 2.0f;
constexpr float kHeadStringReach = 100.0f;

constexpr std::uint32_t kAimArrowValue = 1500;

// Computer players' chat events.
constexpr int kChatShootAgain = 4;
constexpr int kChatOtherShootsAgain = 5;
constexpr int kChatOwnMessage = 12;
constexpr int kChatOtherMessage = 13;

// A flash name from the rules, with ".kla" and its zero.
constexpr std::size_t kFlashNameSize = 64;

std::uint32_t s_computerPlayers = 0;

bool IsBall(std::intptr_t n)
{
    return n >= 0 && n < kBallCount;
}

bool IsPlayer(std::intptr_t n)
{
    return n >= 0 && n < kMatchPlayers;
}

int PocketCount()
{
    return std::clamp(g_PocketCount, 0, kMaxPockets);
}

std::uint32_t Now()
{
    return g_LogicClock.m_gameTime;
}

bool SamePoint(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool LocalPlayerShoots()
{
    return m_turnID == g_NetLocalPlayerId;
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

void AddLine(std::uint32_t kind, std::int32_t colour, const char* text)
{
    if (!g_GameScreen || !text)
        return;
    const RgbColour& c = PaletteColour(colour);
    g_GameScreen->AddMessageLine(kind, c.red, c.green, c.blue, "%s", text);
}

std::intptr_t QueryRules(std::int32_t code, std::intptr_t a)
{
    return g_Match.m_queryRules ? g_Match.m_queryRules(code, a, -1) : 0;
}

void PlayVoice(std::int32_t id)
{
    if (id != 0 && g_SoundManager)
        g_SoundManager->Play(id, -1);
}

void DrawFrame(Sprite& sprite, std::int32_t frame)
{
    // The frame shown; the blit itself comes with the sprite drawing.
    sprite.m_frame = frame;
}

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
    char wait[kRulesTextSize];
    std::uint32_t first; // 0: the popup's default labels
    std::uint32_t second;
};

bool Ask(std::int32_t code, Question& q, std::int32_t askedForNet)
{
    const std::uint16_t saved = LocalNetStatus();
    std::int32_t answer = 0;
    if (g_NetworkMode && !IsLocalPlayer(askedForNet)) {
        SetLocalNetStatus(kNetStatusWaitingAnswer);
        answer = ShowInfoPopup(q.wait);
        SetLocalNetStatus(saved);
    } else {
        g_AskedPlayer = q.asked + 1;
        if (g_NetworkMode)
            SetLocalNetStatus(kNetStatusAnswering);
        answer = ShowPopup(
            q.text, q.first ? LookupText(q.first) : nullptr, q.second ? LookupText(q.second) : nullptr);
        if (g_NetworkMode) {
            SendGenResponse(answer == 1 ? 1 : 2);
            SetLocalNetStatus(saved);
        }
    }
    const bool yes = answer == 1;
    if (code == kCmdAskRedraw && yes)
        RedrawTable();
    return yes;
}

std::intptr_t AskQuestion(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    const PoolMatch& m = g_Match;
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
        if (!IsPlayer(a) || !IsPlayer(b))
            return 0;
        asked = static_cast<std::int32_t>(b);
        FormatRulesText(q.text, 7028, 3, PlayerName(asked), PlayerName(static_cast<std::int32_t>(a)),
            PlayerName(static_cast<std::int32_t>(a)));
        FormatRulesText(q.wait, 10026, 2, PlayerName(static_cast<std::int32_t>(a)), PlayerName(asked));
        q.first = 7015;
        q.second = 7016;
        break;
    case kCmdAskCurrentAbout:
        FormatRulesText(
            q.text, 7029, 3, PlayerName(static_cast<std::int32_t>(IsPlayer(b) ? b : -1)), current, current);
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
    if (g_NetworkMode && !IsLocalPlayer(current))
        return 0;
    g_AskedPlayer = current + 1;
    char text[kRulesTextSize];
    FormatRulesText(text, kTellCurrentText, 0);
    return ShowMessagePopup(text, nullptr);
}

void AimAtBall(std::intptr_t ball, std::intptr_t arrow)
{
    if (!IsBall(ball))
        return;
    const Vec3& p = g_Balls[ball].m_position;
    if (g_CueStick)
        g_CueStick->m_aimPoint = p;
    g_CueSprite.m_valid = 0;
    if (arrow != 0)
        StartArrowEffect(g_Match.m_currentPlayer, kAimArrowValue, p.x, p.y, p.z);
    g_ShotGuideDirty = 1;
    if (g_NetworkMode && LocalPlayerShoots()) {
        const Vec3 aim = g_CueStick ? g_CueStick->m_aimPoint : g_ZeroVector;
        SendAimUpdate(aim.x, aim.y, aim.z);
    }
}

void EightBallTarget(std::intptr_t ball)
{
    if (!IsBall(ball))
        return;
    ShowFlash(kChoosePocketFlash);
    ShowFlash(0);
    AimAtBall(ball, 1);
    if (!g_AutoView && g_Camera)
        g_Camera->SelectViewForCueBall(kViewFallback);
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
    // A number past the last pocket wraps to the first; one below 1 (also
    // from a peer) names no pocket.
    std::int32_t n = 0;
    if (pocket > PocketCount())
        n = 1;
    else if (pocket > 0)
        n = static_cast<std::int32_t>(pocket);
    g_Match.m_calledPocket = n;
    if (g_NetworkMode)
        SendPocketChoice(static_cast<std::uint32_t>(n));
    ClearArrowEffects();
    SelectPocket(n);
}

void GlowBall(std::intptr_t ball, std::intptr_t colour)
{
    if (!IsBall(ball) || !(g_Prefs.Glow > 0 || colour < 0))
        return;
    g_Balls[ball].m_glowOn = 1;
    const std::intptr_t index = colour < 0 ? -colour : colour;
    g_Balls[ball].m_glowColour
        = PaletteColour(index <= kPaletteColours ? static_cast<std::int32_t>(index) : kDefaultColour);
}

void DefaultLooks()
{
    for (int i = 1; i < RackBallCount(); ++i) {
        BallState& ball = g_Balls[i];
        ball.m_kind = i < 9 ? kBallKindSolid : kBallKindStriped;
        ball.m_colour = g_BallColours[i];
        ball.m_whiteColour = PaletteColour(kWhiteColour);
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

void Respot()
{
    PoolMatch& m = g_Match;
    Vec3 place = g_RackPositions[1];
    for (int n = 0; n < kBallCount; ++n) {
        if ((m.m_respotMask & (1u << n)) == 0)
            continue;
        if (n == kCueBall) {
            SpotBall(kCueBall, g_RackPositions[0]);
        } else {
            place = SpotBall(n, place);
            place.x -= kRespotSpacing;
        }
    }
    m.m_respotMask = 0;
}

void ParticleCommand(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    ParticleFx* fx = g_ParticleFx;
    if (!fx)
        return;
    switch (code) {
    case kCmdFlames:
        fx->UpdateFlames();
        if (a > 0)
            fx->DrawFlames(g_Camera);
        break;
    case kCmdCoins:
        fx->UpdateCoins();
        if (a > 0)
            fx->DrawCoins(g_Camera);
        break;
    case kCmdStartCoins:
        fx->StartCoins(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        break;
    case kCmdSparkles:
        if (b > 0) {
            fx->StartSparkle(static_cast<std::int32_t>(b));
        } else {
            fx->UpdateSparkles();
            if (a > 0)
                fx->DrawSparkles(g_Camera);
        }
        break;
    default:
        break;
    }
}

// The flash's animation and voice: the program's own for ids 1..9, the
// rules' for the others (null: no flash).
const char* PickFlash(std::int32_t id, std::int32_t& voice)
{
    const PoolMatch& m = g_Match;
    voice = 0;
    switch (id) {
    case kScratchFlash:
        voice = 5003;
        return "scratchflash";
    case kFoulFlash:
        voice = 5001;
        return "foulflash";
    case kWonFlash:
        voice = 5002;
        if (g_NetworkMode)
            voice = IsLocalPlayer(m.m_outcomePlayer) ? 5038 : 5034 + m.m_outcomePlayer;
        return "gameoverflash";
    case kNextPlayerFlash:
        voice = g_NetworkMode && LocalPlayerShoots() ? 5010 : 5005;
        return "nextplayerflash";
    case kShootAgainFlash:
        if (g_NetworkMode && !LocalPlayerShoots()) {
            voice = 5011 + m.m_currentPlayer;
            BotChat(kChatOtherShootsAgain);
        } else {
            voice = 5006;
            BotChat(kChatShootAgain);
        }
        return "shootagainflash";
    case kChoosePocketFlash:
        return "choosepocketflash";
    case kTieFlash:
        voice = 5004;
        return "tiegameflash";
    case kFouledOutFlash:
        voice = 5041;
        return "fouledoutflash";
    case kLastOwnFlash:
        return "balloffflash";
    default:
        voice = static_cast<std::int32_t>(QueryRules(kQueryFlashVoice, id));
        return reinterpret_cast<const char*>(QueryRules(kQueryFlashName, id));
    }
}

void UpdateFlash()
{
    PoolMatch& m = g_Match;
    Sprite* sprite = g_FlashSprite;
    if (!sprite)
        return;
    if (g_MouseLeftDown)
        m.m_flashPhase = kFlashEnded;
    const std::uint32_t n = sprite->m_frameCount;
    if (n == 0 || n > kMaxFlashFrames) {
        // Nothing to show: the flash is over before it began.
        FreeFlashSprite();
        m.m_flashPhase = kFlashGrowing;
        return;
    }
    const std::uint32_t now = Now();
    const std::uint32_t t = now - m.m_flashStart;
    const std::uint32_t step = kFlashGrowMs / n;
    switch (m.m_flashPhase) {
    case kFlashGrowing: {
        const std::uint32_t k = t / step;
        if (k < n) {
            DrawFrame(*sprite, static_cast<std::int32_t>(k));
        } else {
            m.m_flashPhase = kFlashHolding;
            m.m_flashStart = now;
            DrawFrame(*sprite, static_cast<std::int32_t>(n - 1));
        }
        break;
    }
    case kFlashHolding:
        DrawFrame(*sprite, static_cast<std::int32_t>(n - 1));
        if (t > kFlashHoldMs) {
            m.m_flashPhase = kFlashShrinking;
            m.m_flashStart = now;
        }
        break;
    case kFlashShrinking: {
        const std::uint32_t k = t / step + 1;
        if (k < n) {
            DrawFrame(*sprite, static_cast<std::int32_t>(n - k));
        } else {
            m.m_flashPhase = kFlashEnded;
            m.m_flashStart = 0;
        }
        break;
    }
    default:
        FreeFlashSprite();
        m.m_flashPhase = kFlashGrowing;
        break;
    }
}

void UpdateHintLine()
{
    const PoolMatch& m = g_Match;
    if (!g_GameScreen || g_GameScreen->HasMessageLine(kRulesMessage) || (m.m_flags & kFlagShotUnderWay)
        || g_GameScreen->HasMessageLine(kHintMessage))
        return;
    char text[kRulesTextSize];
    text[0] = '\0';
    const char* current = PlayerName(m.m_currentPlayer);
    if (m.m_calledPocket != 0) {
        if (g_NetworkMode && !LocalPlayerShoots())
            FormatRulesText(text, kOtherCalledText, 1, current);
        else
            FormatRulesText(text, kPocketCalledText, 0);
    } else if (!g_PopupOpen && !m.m_replayRunning) {
        // The rules' own hint replaces the standard one.
        if ((m.m_ballInHand == 0 || m.m_ballInHand == 1) && m.m_hintText != 0)
            FormatRulesText(text, static_cast<std::uint32_t>(m.m_hintText), 0);
        else if (m.m_ballInHand == 1)
            FormatRulesText(text, kPlaceBehindText, 1, current);
        else if (m.m_ballInHand == 2 && !m.m_rackOver)
            FormatRulesText(text, kPlaceAnywhereText, 1, current);
    }
    if (text[0] != '\0')
        AddLine(kHintMessage, kHintColour, text);
}

void UpdateExplosions()
{
    const std::uint32_t now = Now();
    for (ExplosionSlot& slot : g_ExplosionSlots) {
        if (!slot.m_sprite)
            continue;
        const std::uint32_t k = (now - slot.m_start) / kExplosionFrameMs;
        const std::uint32_t n = slot.m_sprite->m_frameCount;
        if (n == 0 || k + 1 >= n) {
            delete slot.m_sprite;
            slot.m_sprite = nullptr;
            continue;
        }
        // Drawn at the projected position less (30, 30) once the camera
        // projects.
        DrawFrame(*slot.m_sprite, static_cast<std::int32_t>(k));
    }
}

} // namespace

const RgbColour& PaletteColour(std::int32_t index)
{
    if (index < 1 || index > kPaletteColours)
        index = kDefaultColour;
    return g_ColourPalette[index - 1];
}

void FreeFlashSprite()
{
    delete g_FlashSprite;
    g_FlashSprite = nullptr;
}

void ClearExplosions()
{
    for (ExplosionSlot& slot : g_ExplosionSlots) {
        delete slot.m_sprite;
        slot.m_sprite = nullptr;
    }
}

void FormatRulesText(
    char (&out)[kRulesTextSize], std::uint32_t id, int count, const char* n1, const char* n2, const char* n3)
{
    out[0] = '\0';
    const char* text = LookupText(id);
    if (!text)
        return;
    static const char* const kExpected[] = {"", "%s", "%s %s", "%s %s %s"};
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
        if (slot.playerId != 0 && slot.playerId == g_NetLocalPlayerId)
            return slot.status;
    }
    return 0;
}

void SetLocalNetStatus(std::uint16_t status)
{
    SetNetPlayerStatus(g_NetLocalPlayerId, status);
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

void ShowFlash(std::int32_t id)
{
    PoolMatch& m = g_Match;
    if (g_FlashSprite) {
        if (m.m_state == 0) {
            m.m_outcomePlayer = id;
            m.m_state = kStateQueuedFlash;
        }
        return;
    }
    if (id == 0)
        return;
    std::int32_t voice = 0;
    const char* name = PickFlash(id, voice);
    if (!name)
        return;
    char file[kFlashNameSize];
    const int n = std::snprintf(file, sizeof file, "%s.kla", name);
    g_FlashSprite = new Sprite;
    m.m_flashStart = Now();
    m.m_flashPhase = kFlashGrowing;
    // A name too long for any file the game has loads nothing.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof file)
        g_FlashSprite->Load(file);
    PlayVoice(voice);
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
        return a == -1
            ? static_cast<std::intptr_t>(g_LogicClock.m_gameTime)
            : static_cast<std::intptr_t>(g_LogicClock.m_framesAccounted - g_LogicClock.m_pendingFrames);
    case kCmdColour:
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
    case kCmdDefaultLooks:
        DefaultLooks();
        return 0;
    case kCmdTellCurrent:
        return TellCurrentPlayer();
    case kCmdExplosion:
        if (IsBall(a))
            Explosion(static_cast<std::int32_t>(a));
        return 0;
    case kCmdPanelSprite:
        if (g_GameScreen && a != 0)
            g_GameScreen->SetPanelSprite(reinterpret_cast<const char*>(a));
        return 0;
    case kCmdFinishTurn:
        FinishTurn(m, true);
        if (g_GameScreen)
            g_GameScreen->ClearMessages();
        return 0;
    case kCmdNearestBall:
        return NearestBall(a);
    case kCmdRespot:
        Respot();
        return 0;
    case kCmdResetBall:
        if (IsBall(a))
            ResetBall(static_cast<int>(a));
        return 0;
    case kCmdDistanceSq:
        return DistanceSq(a, b);
    case kCmdRackPlace:
        // A place outside the table's sixteen has no address to give.
        return IsBall(a) ? reinterpret_cast<std::intptr_t>(&g_RackPositions[a]) : 0;
    case kCmdWaitForPeer:
        return WaitForPeerModal(static_cast<std::int32_t>(a));
    case kCmdIsComputerPlayer:
        return IsComputerPlayer(m.m_currentPlayer) ? 1 : 0;
    case kCmdPauseMusic:
        return g_SoundManager ? g_SoundManager->PauseMusic(static_cast<std::int32_t>(a)) : 0;
    default:
        // 14, 26 and 40 do nothing; the texture cache (21, 23) is not
        // there yet.
        return 0;
    }
}

void ShowGameMessage(std::int32_t id, std::int32_t b)
{
    PoolMatch& m = g_Match;
    if (TestMatchFlags(kFlagMessageShown))
        return;
    SetMatchFlags(kFlagMessageShown);
    if (g_NetworkMode)
        BotChat(LocalPlayerShoots() ? kChatOwnMessage : kChatOtherMessage);
    if (id >= kFirstRulesText) {
        AddLine(kRulesMessage, kRulesColour, LookupText(static_cast<std::uint32_t>(id)));
        if (b < 0)
            ShowFlash(kFoulFlash);
        m.m_messageExpiry = Now() + kMessageShownMs;
    } else if (id == kScratchText) {
        AddLine(kRulesMessage, kRulesColour, LookupText(kScratchMessageText));
        ShowFlash(kScratchFlash);
        m.m_messageExpiry = Now() + kMessageShownMs;
    }
}

void UpdateFlashMessage()
{
    UpdateFlash();
    UpdateHintLine();
    UpdateExplosions();
}

Vec3 SpotBall(std::int32_t n, Vec3 p)
{
    if (!IsBall(n))
        return p;
    if (n == kCueBall && g_SoundManager)
        g_SoundManager->PlaySfx(kCueSpotSound, -1);
    ResetBall(n);
    BallState& ball = g_Balls[n];
    ball.m_onTable = 1;
    ball.m_droppedOut = 0;
    ball.m_pocket = 0;
    ball.m_velocity = g_ZeroVector;
    g_BallSprites[n].m_valid = 0;
    g_ShadowSprites[n].m_valid = 0;

    const Vec3 footSpot = g_RackPositions[1];
    float step = n == kCueBall ? kSpotStep : -kSpotStep;
    for (int pass = 0; pass < kSpotPasses; ++pass) {
        bool moved = false;
        for (int j = 0; j < kBallCount; ++j) {
            if (j == n || !g_Balls[j].m_onTable)
                continue;
            const Vec3 d = Sub3(g_Balls[j].m_position, p);
            if (Dot3(d, d) < kSpotClearanceSq) {
                p.x += step;
                moved = true;
                break;
            }
        }
        Vec3 end;
        if (CushionBetween(footSpot, p, end)) {
            // Ran into a cushion: try the other way from the foot spot.
            p = footSpot;
            step = -step;
            p.x += step;
            continue;
        }
        if (!moved)
            break;
    }
    ball.m_position = Vec3{p.x, p.y, p.z + kSpotDrop};
    return p;
}

std::int32_t ConstrainCueBallPlacement(Vec3& p)
{
    if (!IsBallInHand())
        return 0;
    if (g_Match.m_ballInHand == 1 && !IsBehindHeadString(p.x, p.y, p.z)) {
        const Vec3& a = g_HeadString[0];
        Segment2 s{a.x, a.y - kHeadStringReach, a.x, a.y + kHeadStringReach, 0.0f};
        s.lengthSq = SegmentLengthSq(s);
        const Vec2 q = SegmentClosestPoint(s, p.x, p.y);
        p = Vec3{q.x, q.y, 1.0f};
    }
    const Vec3 cue = g_Balls[kCueBall].m_position;
    Vec3 end = p;
    const BallState* hit = FirstBallOnPath(kCueBall, cue, p, 0.0f, end);
    if (hit || end.x != p.x || end.y != p.y)
        p = Vec3{end.x, end.y, 1.0f};
    if (PocketNear(p.x, p.y) != 0) {
        p = cue;
        return 0;
    }
    p.z = 1.0f;
    return 1;
}

void Explosion(std::int32_t a)
{
    if (!IsBall(a))
        return;
    const Vec3 centre = g_Balls[a].m_position;
    for (int j = 0; j < kBallCount; ++j) {
        BallState& ball = g_Balls[j];
        if (j == a || !ball.m_onTable)
            continue;
        const Vec3 d = Add3(Sub3(centre, ball.m_position), Vec3{0.0f, 0.0f, 1.0f});
        const float lengthSq = Dot3(d, d);
        if (lengthSq <= 0.0f)
            continue;
        const float s = kExplosionPush / lengthSq;
        ball.m_velocity = Sub3(ball.m_velocity, Scale3(d, s));
        ball.m_velocity.z = s + kExplosionLift;
    }
    ExplosionSlot& slot = g_ExplosionSlots[a];
    if (slot.m_sprite)
        return;
    slot.m_sprite = new Sprite;
    slot.m_sprite->Load(kExplosionFile);
    slot.m_start = Now();
    slot.m_position = centre;
}

void RefreshPocketMarker()
{
    const PoolMatch& m = g_Match;
    if (m.m_calledPocket == 0 || (m.m_flags & kFlagShotUnderWay))
        return;
    ClearArrowEffects();
    SelectPocket(m.m_calledPocket);
}

void CallClearArrowEffects()
{
    if (g_Match.m_clearArrowEffects)
        g_Match.m_clearArrowEffects();
}

int MessageSlotOfKind(std::uint32_t flags)
{
    if (flags & kMessageList0)
        return 0;
    return (flags & kMessageList1) ? 1 : 2;
}

bool IsComputerPlayer(std::int32_t player)
{
    return IsPlayer(player) && (s_computerPlayers & (1u << player)) != 0;
}

bool IsLocalPlayer(std::int32_t player)
{
    if (!g_NetworkMode)
        return true;
    if (!IsPlayer(player) || g_NetLocalPlayerId == 0)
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
    return IsPlayer(player) ? g_PlayerNames[player] : "";
}

void SetComputerPlayersForTest(std::uint32_t mask)
{
    s_computerPlayers = mask;
}

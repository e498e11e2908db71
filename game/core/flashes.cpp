/*
 * Shows the passing effects of a match: flash banners with their voices, the rules and hint lines,
 * and the explosions that scatter balls. ShowFlash, ShowGameMessage and Explosion only start an
 * effect, stamping it with the logic clock's game time; UpdateFlashMessage must then run
 * repeatedly to draw it, move it on and free its sprite. One banner plays at a time, its phase and
 * start time held in g_Match, while each ball has its own explosion slot. In both cases a non-null
 * sprite pointer marks the effect as running.
 */
#include "game/core/flashes.h"

#include "game/core/bots.h"
#include "game/core/frontend.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/soundmgr.h"
#include "game/core/textids.h"
#include "game/core/util.h"

#include <cstdio>

Sprite* g_FlashSprite = nullptr;
ExplosionSlot g_ExplosionSlots[kBallCount] = {};

namespace {

constexpr std::int32_t kRulesColour = 8;
constexpr std::int32_t kHintColour = 5;
constexpr std::uint32_t kMessageShownMs = 5000;
constexpr std::int32_t kScratchText = 1;
constexpr std::uint32_t kScratchMessageText = 7008;

// Message kinds of the rules line and the hint line.
constexpr std::uint32_t kRulesMessage = kMessageList0 | kMessageExpires;
constexpr std::uint32_t kHintMessage = kMessageList1 | kMessageReplaces;

constexpr std::uint32_t kPocketCalledText = 7001;
constexpr std::uint32_t kOtherCalledText = 7002;
constexpr std::uint32_t kPlaceBehindText = 7003;
constexpr std::uint32_t kPlaceAnywhereText = 7004;

// Flash phases.
constexpr std::int32_t kFlashGrowing = 0;
constexpr std::int32_t kFlashHolding = 1;
constexpr std::int32_t kFlashShrinking = 2;
constexpr std::int32_t kFlashEnded = 3;
// Serves the shrinking phase too, which steps back through the frames at the same pace.
constexpr std::uint32_t kFlashGrowMs = 500;
constexpr std::uint32_t kFlashHoldMs = 1000;

constexpr std::uint32_t kExplosionFrameMs = 25;
constexpr float kExplosionPush = 3.0f;
constexpr float kExplosionLift = 0.2f;
constexpr const char* kExplosionFile = "explosion.kla";

// A flash name from the rules, with ".kla" and its zero.
constexpr std::size_t kFlashNameSize = 64;

// Null text is ignored, so callers can pass the result of LookupText without testing it.
void AddLine(std::uint32_t kind, std::int32_t colour, const char* text)
{
    if (!text)
        return;
    const RgbColour& c = PaletteColour(colour);
    g_FrontEnd.AddMessageLine(kind, c.red, c.green, c.blue, text);
}

// Answers 0 when no rules callback is set, which PickFlash's callers see as a null name and so as
// no flash.
std::intptr_t QueryRules(std::int32_t code, std::intptr_t a)
{
    return g_Match.m_queryRules ? g_Match.m_queryRules(code, a, -1) : 0;
}

void PlayVoice(std::int32_t id)
{
    if (id != 0 && g_SoundManager)
        g_SoundManager->Play(id, -1);
}

// Flash banners are drawn over the whole screen, 120 rows up.
constexpr std::int32_t kFlashX = 0;
constexpr std::int32_t kFlashY = -120;
// An explosion's box is centred on the ball.
constexpr float kExplosionHalf = 30.0f;
constexpr std::int32_t kFlashTextColour = 5;

void DrawFlashFrame(Sprite& sprite, std::int32_t frame)
{
    g_FrontEnd.DrawSpriteFrame(&sprite, frame, kFlashX, kFlashY);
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
        // In a network match the voice depends on who the outcome player is: 5038 when local,
        // otherwise one by player index, so player 2 gives 5034 + 2 = 5036.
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
        // The callback returns an integer for both queries; for the name that integer is really a
        // pointer to the text, which ShowFlash formats into its own buffer straight away.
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
    // A click skips the rest of the banner: the ended phase falls to the default case below, which
    // frees the sprite in this same call.
    if (g_MouseLeftDown)
        m.m_flashPhase = kFlashEnded;
    g_FrontEnd.SetTextColour(PaletteColour(kFlashTextColour));
    const std::uint32_t n = g_FrontEnd.SpriteFrameCount(sprite);
    if (n == 0 || n > kMaxFlashFrames) {
        // Nothing to show: the flash is over before it began.
        FreeFlashSprite();
        m.m_flashPhase = kFlashGrowing;
        return;
    }
    const std::uint32_t now = g_LogicClock.m_gameTime;
    // Time since the current phase began, not since the flash did, because m_flashStart is set
    // again at each change of phase. The unsigned difference stays right when the clock wraps.
    const std::uint32_t t = now - m.m_flashStart;
    // The check above rules out a division by zero. With 10 frames a step is 500 / 10 = 50 ms, so
    // 120 ms into growing k is 2 and frame 2 is drawn; from 500 ms k is 10 and the hold begins.
    const std::uint32_t step = kFlashGrowMs / n;
    switch (m.m_flashPhase) {
    case kFlashGrowing: {
        const std::uint32_t k = t / step;
        if (k < n) {
            DrawFlashFrame(*sprite, static_cast<std::int32_t>(k));
        } else {
            m.m_flashPhase = kFlashHolding;
            m.m_flashStart = now;
            DrawFlashFrame(*sprite, static_cast<std::int32_t>(n - 1));
        }
        break;
    }
    case kFlashHolding:
        DrawFlashFrame(*sprite, static_cast<std::int32_t>(n - 1));
        if (t > kFlashHoldMs) {
            m.m_flashPhase = kFlashShrinking;
            m.m_flashStart = now;
        }
        break;
    case kFlashShrinking: {
        // The 1 added makes shrinking start on the last frame, n - 1, where the hold left off.
        // With 10 frames it runs from 9 down to 1, and at 450 ms k reaches 10 and the phase ends.
        const std::uint32_t k = t / step + 1;
        if (k < n) {
            DrawFlashFrame(*sprite, static_cast<std::int32_t>(n - k));
        } else {
            m.m_flashPhase = kFlashEnded;
            m.m_flashStart = 0;
        }
        break;
    }
    default:
        // Reached on the update after shrinking ends, or at once after a click. Until the sprite
        // is freed here, ShowFlash still counts the banner as running.
        FreeFlashSprite();
        m.m_flashPhase = kFlashGrowing;
        break;
    }
}

void UpdateHintLine()
{
    const PoolMatch& m = g_Match;
    // The hint waits while a rules message is up or a shot is under way, and is not added again
    // while it is still listed.
    if (g_FrontEnd.HasMessageLine(kRulesMessage) || (m.m_flags & kFlagShotUnderWay)
        || g_FrontEnd.HasMessageLine(kHintMessage))
        return;
    char text[kRulesTextSize];
    text[0] = '\0';
    const char* current = PlayerName(m.m_currentPlayer);
    // A called pocket takes precedence over the ball-in-hand hints. If no case applies, text stays
    // empty and no line is added.
    if (m.m_calledPocket != 0) {
        if (g_NetworkMode && !LocalPlayerShoots())
            FormatRulesText(text, kOtherCalledText, 1, current);
        else
            FormatRulesText(text, kPocketCalledText, 0);
    } else if (!g_FrontEnd.IsPopupOpen() && !m.m_replayRunning) {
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
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (ExplosionSlot& slot : g_ExplosionSlots) {
        if (!slot.m_sprite)
            continue;
        // Frames follow elapsed time, so slow updates skip frames rather than stretch the
        // explosion. With 10 frames, the slot is freed once k is 9, at 225 ms, without drawing the
        // last frame.
        const std::uint32_t k = (now - slot.m_start) / kExplosionFrameMs;
        const std::uint32_t n = g_FrontEnd.SpriteFrameCount(slot.m_sprite);
        if (n == 0 || k + 1 >= n) {
            g_FrontEnd.FreeSprite(slot.m_sprite);
            slot.m_sprite = nullptr;
            continue;
        }
        // The slot keeps a table position, so the screen position is worked out afresh for each
        // drawing.
        const Vec2 p = g_FrontEnd.ProjectToScreen(slot.m_position);
        g_FrontEnd.DrawSpriteFrame(slot.m_sprite, static_cast<std::int32_t>(k),
            FloatToInt(p.x - kExplosionHalf), FloatToInt(p.y - kExplosionHalf));
    }
}

} // namespace

void FreeFlashSprite()
{
    g_FrontEnd.FreeSprite(g_FlashSprite);
    // The pointer must be cleared with the sprite: UpdateFlash would otherwise draw a freed
    // sprite, and ShowFlash would take the banner as still running.
    g_FlashSprite = nullptr;
}

void ClearExplosions()
{
    for (ExplosionSlot& slot : g_ExplosionSlots) {
        g_FrontEnd.FreeSprite(slot.m_sprite);
        slot.m_sprite = nullptr;
    }
}

void ShowFlash(std::int32_t id)
{
    PoolMatch& m = g_Match;
    if (g_FlashSprite) {
        // A flash asked for while another runs is queued only when the match state is 0, its id
        // being kept in m_outcomePlayer; in any other state the request is dropped.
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
    // A name too long for any file the game has loads nothing.
    const bool fits = n > 0 && static_cast<std::size_t>(n) < sizeof file;
    g_FlashSprite = g_FrontEnd.LoadSprite(fits ? file : nullptr);
    m.m_flashStart = g_LogicClock.m_gameTime;
    m.m_flashPhase = kFlashGrowing;
    PlayVoice(voice);
}

void ShowGameMessage(std::int32_t id, std::int32_t b)
{
    PoolMatch& m = g_Match;
    if (TestMatchFlags(kFlagMessageShown))
        return;
    // Set before the id is looked at, so even an id that shows nothing uses up the message. Later
    // calls do nothing until the flag is cleared.
    SetMatchFlags(kFlagMessageShown);
    if (g_NetworkMode)
        BotChat(LocalPlayerShoots() ? kChatOwnMessage : kChatOtherMessage);
    if (id >= static_cast<std::int32_t>(kRulesTextBase)) {
        AddLine(kRulesMessage, kRulesColour, LookupText(static_cast<std::uint32_t>(id)));
        // A negative b adds the foul banner to the rules text.
        if (b < 0)
            ShowFlash(kFoulFlash);
        m.m_messageExpiry = g_LogicClock.m_gameTime + kMessageShownMs;
    } else if (id == kScratchText) {
        AddLine(kRulesMessage, kRulesColour, LookupText(kScratchMessageText));
        ShowFlash(kScratchFlash);
        m.m_messageExpiry = g_LogicClock.m_gameTime + kMessageShownMs;
    }
}

void UpdateFlashMessage()
{
    UpdateFlash();
    UpdateHintLine();
    UpdateExplosions();
}

void Explosion(std::int32_t a)
{
    if (!IsBallIndex(a))
        return;
    const Vec3 centre = g_Balls[a].m_position;
    for (int j = 0; j < kBallCount; ++j) {
        BallState& ball = g_Balls[j];
        if (j == a || !ball.m_onTable)
            continue;
        // The 1 added to z keeps d from being zero for a ball at the same height and place as the
        // centre, and feeds the distance used below.
        const Vec3 d = Add3(Sub3(centre, ball.m_position), Vec3{0.0f, 0.0f, 1.0f});
        const float lengthSq = Dot3(d, d);
        if (lengthSq <= 0.0f)
            continue;
        // The push weakens with distance. A ball 2 units along x at equal height has d = (-2, 0,
        // 1) and lengthSq 5, so s is 0.6 and its x velocity gains 1.2, away from the centre.
        const float s = kExplosionPush / lengthSq;
        ball.m_velocity = Sub3(ball.m_velocity, Scale3(d, s));
        // Replaces the vertical speed instead of adding to it, so the ball always leaves upwards:
        // 0.6 + 0.2 = 0.8 in that example.
        ball.m_velocity.z = s + kExplosionLift;
    }
    ExplosionSlot& slot = g_ExplosionSlots[a];
    // A second explosion of the same ball still pushes the others, but the animation already
    // running goes on undisturbed.
    if (slot.m_sprite)
        return;
    slot.m_sprite = g_FrontEnd.LoadSprite(kExplosionFile);
    slot.m_start = g_LogicClock.m_gameTime;
    slot.m_position = centre;
}

/*
 * Turns the mouse and key state of each frame into changes to the balls: lifting one with Shift,
 * placing the cue ball in hand, and naming the target. Each GameScreen step is a small state
 * machine that keeps its progress in the globals below, so a press, a drag and a release are
 * recognised over several frames. The steps also pass claims on the pointer through m_hover, which
 * the target pick respects before it starts a press. Moving a ball marks its cached sprites
 * invalid, and placing or dropping one makes the shot guide dirty.
 */
#include "game/play/ballhandling.h"

#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/spotting.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/shotguide.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/shaders.h"
#include "game/view/shadows.h"
#include "game/view/tableobjects.h"
#include "platform/keys.h"

#include <cmath>

std::int32_t g_MovedBall = -1;
std::uint8_t g_BallMoverDragging = 0;
BallState g_MovedBallSaved{};
std::uint8_t g_MovedBallGlow = 0;
std::uint32_t g_CueBallHeld = 0;
std::int32_t g_PickHover = -1;
std::int32_t g_PickPressed = -1;
std::uint8_t g_PickArmed = 0;
std::uint8_t g_PickDown = 0;

namespace {

constexpr std::int32_t kPaletteDark = 4;
constexpr std::int32_t kPaletteWhite = 5;
// Two balls touch when their centres are 2 units apart.
constexpr float kTouchSq = 4.0f;
constexpr float kLowerStep = 0.1f;
constexpr float kRestHeight = 1.0f;

// The mover's pictures: where the carried ball would land, the ball
// itself and its shadow.
Sprite s_landingSprite;
Sprite s_carriedSprite;
Sprite s_shadowSprite;

// A triangle wave over 2048 ms of game time, from base + 0.5 down to base and up again. With base
// 0.3 it gives 0.8 at time 0, 0.3 at 1024 and 0.55 at 1536.
float Breath(float base)
{
    return std::fabs(0.5f - static_cast<float>(g_LogicClock.m_gameTime % 2048) / 2048.0f) + base;
}

bool TurnIsLocal()
{
    return !g_NetworkMode || LocalPlayerShoots();
}

void RenderMoverBall(BallState& ball, Sprite& sprite)
{
    sprite.Free();
    if (ball.m_kind == kBallKindGlow)
        RenderGlowBallSprite(ball, *g_Camera, g_TableLight.position, 0, sprite);
    else
        RenderBallSprite(ball, *g_Camera, g_TableLight.position, sprite);
    sprite.m_valid = 1;
}

// The carried ball goes back to the table where it is (the physics lets
// it fall); the aim is worked out again.
void DropMovedBall(bool resetCue)
{
    // The carry hid the game cursor; it comes back only when the system cursor is not the one
    // being shown.
    if (!g_SystemCursorShown)
        g_CursorVisible = 1;
    if (resetCue && g_CueStick)
        g_CueStick->ResetStroke();
    if (g_MovedBall == kCueBall && g_CueStick)
        g_CueStick->state = kStrokeIdle;
    g_BallMoverDragging = 0;
    g_ShotGuideDirty = 1;
    // g_MovedBall must name a ball here, as it indexes g_Balls; it is cleared last because the
    // steps above and below still need it.
    BallState& ball = g_Balls[g_MovedBall];
    ball.m_glowOn = g_MovedBallGlow;
    ball.m_onTable = 1;
    g_MovedBall = -1;
}

void ClearPick()
{
    g_PickHover = g_PickPressed = -1;
    g_PickArmed = g_PickDown = 0;
}

// Sets the target locally and, in a network game, passes it on only from the shooter's machine, so
// the other machines do not echo it.
void NameTarget(std::int32_t ball, std::uint8_t notify)
{
    SetTargetBall(ball, notify);
    if (g_NetworkMode && LocalPlayerShoots())
        SendTargetChoice(static_cast<std::uint32_t>(ball), notify);
}

} // namespace

bool ShiftHeld()
{
    return KeyHeld(plat::VK_SHIFT);
}

// A ball carried at 5.0 straight above one resting at 1.0 is lowered to about 3.0, where the
// centres are 2 apart. With the centres 1 unit apart sideways it sinks further, to about 2.7,
// because the height difference may then be at most the root of 3.
float BallLandingHeight(float x, float y, float z)
{
    float landing = kRestHeight;
    for (const BallState& b : g_Balls) {
        const float dx = x - b.m_position.x;
        const float dy = y - b.m_position.y;
        // This tests a ball lying on the cloth at (x, y). The carried ball is in g_Balls too, but
        // at height 5.0 its dz is -4, and 16 exceeds 4, so it does not land on itself.
        const float dz = kRestHeight - b.m_position.z;
        if (!(dx * dx <= kTouchSq && dx * dx + dy * dy <= kTouchSq
                && dz * dz + dx * dx + dy * dy <= kTouchSq))
            continue;
        // Lowered from the carried height until it touches b; binary32
        // steps can skip the band of heights that touch, so the cloth
        // ends the lowering too.
        float h = z;
        while (h > kRestHeight) {
            const float hz = h - b.m_position.z;
            if (hz * hz + dx * dx + dy * dy <= kTouchSq)
                break;
            h -= kLowerStep;
        }
        landing = h;
    }
    return landing;
}

void ResetBallHandling()
{
    g_MovedBall = -1;
    g_BallMoverDragging = 0;
    g_MovedBallGlow = 0;
    g_CueBallHeld = 0;
    ClearPick();
    s_landingSprite.Free();
    s_carriedSprite.Free();
    s_shadowSprite.Free();
}

// Runs through hover, carry and drop. With Shift down and the button up, the ball under the
// pointer is lit; holding the button carries it; releasing the button or Shift drops it.
void GameScreen::UpdateBallMover()
{
    if (!ShiftHeld()) {
        if (g_MovedBall >= 0)
            DropMovedBall(true);
        return;
    }
    // A ball is chosen only while the button is up, so a press that began on empty cloth cannot
    // collect one on the way. The dragging flag also blocks a new choice in the frame of the
    // release, which must still drop the old ball.
    if (!g_MouseLeftDown && !g_BallMoverDragging) {
        // The glow follows the pointer from ball to ball.
        if (g_MovedBall >= 0)
            g_Balls[g_MovedBall].m_glowOn = g_MovedBallGlow;
        g_MovedBall = BallAtScreenPoint();
        if (g_MovedBall >= 0) {
            BallState& ball = g_Balls[g_MovedBall];
            // The old glow was put back above, so a ball that stays under the pointer is saved
            // with its own glow and not with the 1 set here.
            g_MovedBallSaved = ball;
            g_MovedBallGlow = ball.m_glowOn;
            ball.m_glowOn = 1;
        }
    }
    if (g_MovedBall >= 0) {
        const RgbColour& dark = PaletteColour(kPaletteDark);
        const RgbColour& white = PaletteColour(kPaletteWhite);
        // The weight of white runs from 30 to 80 percent: a channel of 0 in the dark colour and
        // 200 in the white one swings between 60 and 160.
        const float w = Breath(0.3f) * 256.0f;
        auto pulse = [w](std::int32_t a, std::int32_t b) {
            return FloatToInt((static_cast<float>(a) * (256.0f - w) + static_cast<float>(b) * w) / 256.0f);
        };
        g_Balls[g_MovedBall].m_glowColour
            = {pulse(dark.red, white.red), pulse(dark.green, white.green), pulse(dark.blue, white.blue)};
        g_CursorShape = 2;
    }
    if (g_MouseLeftDown) {
        if (g_MovedBall < 0 || !g_Camera)
            return;
        m_hover |= kHoverBallDrag;
        BallState& ball = g_Balls[g_MovedBall];
        Vec3 p;
        // When the pointer has no place on the table the ball stays where it was, but its pictures
        // are still drawn.
        if (g_Camera->Unproject(g_MousePos.x, g_MousePos.y, &p)) {
            // The trace starts at the pick-up place and not at last frame's position. A pointer
            // still over that place gives no path, so the trace is skipped.
            const Vec3 from = g_MovedBallSaved.m_position;
            if (p.x != from.x || p.y != from.y) {
                // Not through a cushion.
                const Vec3 t = TraceToCushion(from, p);
                p.x = t.x;
                p.y = t.y;
            }
            ball.m_position = {p.x, p.y, kCarriedBallHeight};
            ProjectOwnBall(ball, *g_Camera);
            // The ball counts as off the table until DropMovedBall sets this back.
            ball.m_onTable = 0;
            g_BallSprites[g_MovedBall].m_valid = g_ShadowSprites[g_MovedBall].m_valid = 0;
        }
        // A copy is lowered and projected, so the real ball keeps its carried height.
        BallState landing = ball;
        landing.m_position.z = BallLandingHeight(ball.m_position.x, ball.m_position.y, ball.m_position.z);
        ProjectOwnBall(landing, *g_Camera);
        RenderMoverBall(landing, s_landingSprite);
        RenderMoverBall(ball, s_carriedSprite);
        s_shadowSprite.Free();
        RenderBallShadowSprite(ball, *g_Camera, g_TableLight.position, s_shadowSprite);
        s_shadowSprite.m_valid = 1;
        // The landing picture goes first, so the carried ball covers it where they overlap; its
        // strength pulses between 0.3 and 0.8.
        s_landingSprite.Draw(s_landingSprite.m_x, s_landingSprite.m_y, Breath(0.3f), 0, 0, 1);
        s_carriedSprite.Draw(s_carriedSprite.m_x, s_carriedSprite.m_y, 1.0f, 0, 0, 1);
        g_SpriteTint = PaletteColour(kPaletteDark);
        s_shadowSprite.Draw(s_shadowSprite.m_x, s_shadowSprite.m_y, 1.0f, 0, 0, 1);
        g_CursorVisible = 0;
        g_BallMoverDragging = 1;
        return;
    }
    // The button is up but the flag is still set: this is the frame of the release. Unlike letting
    // go of Shift, it does not reset the cue's stroke.
    if (g_BallMoverDragging)
        DropMovedBall(false);
}

void GameScreen::UpdateBallInHand()
{
    BallState& cueBall = g_Balls[kCueBall];
    if (m_hover & kHoverGhostBall) {
        cueBall.m_glowOn = 0;
        return;
    }
    if (!TurnIsLocal() || IsComputerPlayer(g_Match.m_currentPlayer))
        return;
    const float dx = static_cast<float>(FloatToInt(g_MousePos.x) - FloatToInt(cueBall.m_screenCentre.x));
    const float dy = static_cast<float>(FloatToInt(g_MousePos.y) - FloatToInt(cueBall.m_screenCentre.y));
    const float r = cueBall.m_screenRadius;
    // A press on the lit ball takes it even when the pointer has left it by
    // the first frame that sees the button down: the hover word still
    // holds the ball from the frame before the press.
    const bool pressedOnBall = g_MouseLeftDown && (m_hover & kHoverBallInHand) != 0;
    // Distances are in ball radii. With radius 10, an offset of (6, 7) gives 0.85 and hits, while
    // (8, 7) gives 1.13 and misses.
    const bool onBall = pressedOnBall || (dx / r) * (dx / r) + (dy / r) * (dy / r) <= 1.0f;
    // While hovering, g_CueBallHeld is cleared at the end of each frame, so the ball is lit anew
    // each time. During a drag it stays 1, and the other branch puts the glow out.
    if (onBall && !g_CueBallHeld) {
        g_CueBallHeld = 1;
        cueBall.m_glowOn = 1;
        cueBall.m_glowColour = PaletteColour(kPaletteWhite);
    } else {
        cueBall.m_glowOn = 0;
    }
    if (g_CueBallHeld) {
        g_CursorShape = 2;
        m_hover |= kHoverBallInHand;
    }
    if (g_MouseLeftDown && g_CueBallHeld && g_CueStick && g_CueStick->state != kStrokeShot) {
        Vec3 p;
        if (g_Camera && g_Camera->Unproject(g_MousePos.x, g_MousePos.y, &p)) {
            // The constraint works on p before it is stored, so the ball may end up away from the
            // pointer.
            ConstrainCueBallPlacement(p);
            cueBall.m_position = {p.x, p.y, kRestHeight};
            g_BallSprites[kCueBall].m_valid = g_ShadowSprites[kCueBall].m_valid = 0;
            g_CueStick->state = kStrokeIdle;
            g_ShotGuideDirty = 1;
            if (g_NetworkMode)
                SendBallPlacement(kCueBall);
        }
        g_CursorShape = 3;
        // Leaving here keeps g_CueBallHeld set, so the drag goes on next frame even if the pointer
        // is no longer over the ball.
        return;
    }
    g_CueBallHeld = 0;
}

void GameScreen::UpdateTargetPick()
{
    if (g_Match.m_pocketSteps > 0) {
        // One queued step is used up per frame, even when no other ball can be found.
        --g_Match.m_pocketSteps;
        const std::int32_t current = g_Match.m_targetBall;
        std::int32_t next = -1;
        // With target 14 and balls 15 and 1 off the table, k = 3 gives 16 % 15 + 1 = 2. Adding 15
        // before the second remainder keeps a negative value in range.
        for (std::int32_t k = 1; k < kBallCount && next < 0; ++k) {
            // After 15 comes 1; from no target (0) the search starts at 1.
            const std::int32_t c = ((current - 1 + k) % 15 + 15) % 15 + 1;
            if (g_Balls[c].m_onTable)
                next = c;
        }
        if (next < 0 || next == current)
            return;
        NameTarget(next, 0);
    }

    const std::int32_t b = BallAtScreenPoint();
    // A double click names the ball at once, without the hover and pocket checks below. The flag
    // is consumed even when no ball was hit, so it cannot act on a later frame. Ball 0, the cue
    // ball, is never accepted.
    if (g_MouseLeftDoubleClick) {
        if (b >= 1) {
            ClearPick();
            ClearFlareEffects();
            NameTarget(b, 1);
        }
        g_MouseLeftDoubleClick = 0;
    }

    // A click takes three stages: the ball is seen with the button up (armed), pressed, and
    // released over the same ball.
    if (!g_PickDown) {
        if (m_hover != 0 || g_Match.m_calledPocket != 0)
            return;
        if (b >= 1) {
            if (b != g_PickHover) {
                ClearFlareEffects();
                // Reaching another ball disarms the pick, so dragging onto it with the button
                // already down does not press it.
                g_PickArmed = 0;
            }
            if (!g_MouseLeftDown) {
                // A flare marks the hovered ball.
                if (!FindEffect(kEffectFlare))
                    StartEffectAtBall(kEffectFlare, g_Balls[b]);
                g_PickArmed = 1;
            } else if (g_PickArmed && !ShiftHeld()) {
                g_PickDown = 1;
                g_PickPressed = b;
                m_hover |= kHoverTargetPick;
            }
            g_PickHover = b;
        } else {
            if (g_PickHover != -1)
                ClearFlareEffects();
            ClearPick();
        }
        return;
    }

    if (g_MouseLeftDown)
        return;
    // Releasing anywhere but on the pressed ball cancels the pick.
    if (b == g_PickPressed)
        NameTarget(b, 0);
    ClearPick();
    ClearFlareEffects();
}

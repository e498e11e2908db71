/*
 * Runs two on-screen controls that feed the same shot routine as the mouse stroke in cue.cpp. The
 * spin control turns a crosshair's distance from the ball's centre into g_TipOffset, which the
 * next shot takes as its tip offset. The power slider stores no power of its own: each step
 * derives it from the cue's tip and butt, which HandleCueInput places from the pull, and letting
 * go or pressing Space shoots with that value. Hit tests put the controls into the hover word, and
 * HandleCueInput reads that word to decide whether a stroke may act.
 */
#include "game/play/cuecontrols.h"

#include "game/core/balls.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/poolmatch.h"
#include "game/core/util.h"
#include "game/play/effects.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/window.h"

#include <algorithm>

SpinCross g_SpinCross{kLargeCrossCentre, kSmallCrossCentre};
Sprite g_BallCrossSprite;
Sprite g_StickTickSprite;
Sprite g_StickBallSprite;
// Set while a stroke is being held on the open slider; letting go shoots only if it is set.
std::uint8_t g_StickEngaged = 0;
// Owned here and null until a stroke is first held on the open slider; FreeStickHint releases it.
Sprite* g_StickHint = nullptr;

namespace {

// The large ball is 55 pixels across the tip's unit offset; the small one
// half that.
constexpr float kTipPerPixel = 0.0181818f;
constexpr float kSmallCrossPerTip = 27.5f;
// Pixels per step of a held arrow key; 3 pixels change the tip offset by about 0.055.
constexpr std::int32_t kSpinKeyStep = 3;
// The mouse's hot spot lies this far inside the large crosshair's frame.
constexpr float kCrossGrabX = 1.0f + 9.0f;
constexpr float kCrossGrabY = 1.0f + 10.0f;
constexpr float kClosedCrossFactor = 0.3f;
constexpr std::int32_t kFrameLargeCross = 0;
constexpr std::int32_t kFrameSmallCross = 1;
// The colour toward which the crosshair under the mouse is lifted.
constexpr std::int32_t kHighlightColour = 5;

// The slider: where it rests, how far it travels per unit of k.
constexpr std::int32_t kStickRestX = -1;
constexpr std::int32_t kStickRestY = -25;
// The same height as kStickRestY, as a float for the slider's arithmetic and the exact comparison
// in StickStep; the two must change together.
constexpr float kStickRest = -25.0f;
constexpr float kStickTravel = 300.0f;
constexpr float kStickPowerScale = 1300.0f;
constexpr std::int32_t kStickBallX = 693;
constexpr std::int32_t kStickBallY = 78;
constexpr std::int32_t kHintFont = 1;
constexpr std::uint32_t kHintMouse = 10007;
constexpr std::uint32_t kHintKeys = 10008;
constexpr std::int32_t kHintY = 530;
// The hint's yellow in the shared colour table.
constexpr std::int32_t kHintColour = 1;

bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return v >= lo && v <= hi;
}

struct MousePixel {
    std::int32_t x;
    std::int32_t y;
};

MousePixel Mouse()
{
    return {FloatToInt(g_MousePos.x), FloatToInt(g_MousePos.y)};
}

// Shift rules the spin keys out. HandleCueInput ignores Up and Down while Ctrl is held, so moving
// the spin does not also pull the cue.
bool SpinKeysHeld()
{
    return KeyHeld(plat::VK_CONTROL) && !KeyHeld(plat::VK_SHIFT);
}

void SetSpinKeys(std::uint8_t on)
{
    if (g_GameScreen)
        g_GameScreen->m_spinKeys = on;
}

bool SpinKeys()
{
    return g_GameScreen && g_GameScreen->m_spinKeys;
}

// Unlike its namesake in cue.cpp, this accepts a null cue and never writes the cue ball back into
// cue->ball.
BallState* StruckBall(const CueStick* cue)
{
    return cue && cue->ball ? cue->ball : &g_Balls[kCueBall];
}

bool KeyboardStroke()
{
    return g_CueStick && g_CueStick->keyboardStroke;
}

// Centres the hint across the display. g_StickHint must not be null; a missing frame counts as
// width 0.
void PlaceHint()
{
    const std::uint8_t* frame = g_StickHint->GetFrame(0);
    const std::int32_t width = frame ? static_cast<std::int32_t>(ReadSpriteFrameHeader(frame).width) : 0;
    g_StickHint->m_x = (plat::kDisplayWidth - width) / 2;
    g_StickHint->m_y = kHintY;
}

void RestSlider(HotSprite* control)
{
    control->drawX = kStickRestX;
    control->drawY = kStickRestY;
}

// The slider let go of without a shot, or cancelled: the cursor comes
// back and the called pocket is marked again.
void Disengage()
{
    g_CursorVisible = 1;
    if (g_StickEngaged)
        RefreshPocketMarker();
    g_StickEngaged = 0;
}

// Shoots with the slider's power k along the aim.
void ShootFromStick(CueStick* cue, float k)
{
    g_KeySpace = 0;
    BallState* ball = StruckBall(cue);
    // The reset has to come before ShootCueBall: it sets the state to idle, which would wipe out
    // the kStrokeShot set there. The power k was measured before this call, as the reset moves the
    // tip and butt it is derived from.
    if (cue) {
        cue->keyboardStroke = 0;
        cue->ResetStroke();
    }
    const Vec3 aim = cue ? cue->aimPoint : g_ZeroVector;
    const Vec3 stroke = SetLength3(Sub3(aim, ball->m_position), k);
    RecordShot(&stroke, g_TipOffset.x, g_TipOffset.y);
    ShootCueBall(cue, ball, stroke, g_TipOffset.x, g_TipOffset.y);
    ClearEffects();
    if (g_Match.m_onShotStart)
        g_Match.m_onShotStart();
    InvalidateBallSprites();
}

} // namespace

// Centres both crosshairs only; g_TipOffset keeps its value.
void ResetSpinCross()
{
    g_SpinCross = SpinCross{kLargeCrossCentre, kSmallCrossCentre};
}

void FreeStickHint()
{
    if (!g_StickHint)
        return;
    g_StickHint->Free();
    delete g_StickHint;
    g_StickHint = nullptr;
}

float StickPower(const CueStick* cue)
{
    const Vec3 ball = StruckBall(cue)->m_position;
    const Vec3 aim = cue ? cue->aimPoint : g_ZeroVector;
    const Vec3 tip = cue ? cue->tipPos : g_ZeroVector;
    const Vec3 butt = cue ? cue->buttPos : g_ZeroVector;
    const Vec3 p = Sub3(ball, FastNormalize3(Sub3(aim, ball)));
    return Dot3(Sub3(p, tip), Sub3(p, butt)) / kStickPowerScale;
}

void QballHitTest(HotSprite* control, std::uint32_t* hover)
{
    const bool ctrl = SpinKeysHeld();
    const MousePixel m = Mouse();
    if (control->open) {
        if (InRange(m.x, 680, 815) && InRange(m.y, 0, 125))
            *hover |= kHoverQball | kHoverPanelArea;
        // Refreshed wherever the mouse is: letting go of Ctrl ends the
        // keyboard spin and lets the control close.
        SetSpinKeys(ctrl ? 1 : 0);
    } else if (InRange(m.x, 745, 815) && InRange(m.y, 0, 65)) {
        // Ctrl and the arrows move the spin only once the mouse has opened
        // the control; anywhere else they turn the aim.
        *hover |= kHoverQball | kHoverClosedArea;
    }
}

// Phase 1 takes the input and updates the offset; any other phase draws the crosshair.
bool QballStep(HotSprite* control, int phase)
{
    const bool leftDown = g_MouseLeftDown != 0;
    if (phase == 1) {
        if (!control->open || !(leftDown || SpinKeys()))
            return true;
        float dx = 0.0f;
        float dy = 0.0f;
        if (SpinKeys()) {
            std::int32_t x = FloatToInt(g_SpinCross.large.x);
            std::int32_t y = FloatToInt(g_SpinCross.large.y);
            if (g_KeyLeft)
                x -= kSpinKeyStep;
            if (g_KeyRight)
                x += kSpinKeyStep;
            if (g_KeyUp)
                y -= kSpinKeyStep;
            if (g_KeyDown)
                y += kSpinKeyStep;
            dx = static_cast<float>(x) - kLargeCrossCentre.x;
            dy = static_cast<float>(y) - kLargeCrossCentre.y;
        } else {
            dx = g_MousePos.x - kCrossGrabX - kLargeCrossCentre.x;
            dy = g_MousePos.y - kCrossGrabY - kLargeCrossCentre.y;
        }
        // Pulls the crosshair back onto the circle of its reach and keeps its direction, so
        // dragging past the edge slides along it.
        if (dx * dx + dy * dy > kLargeCrossReach * kLargeCrossReach) {
            const Vec2 d = FastSetLength2({dx, dy}, kLargeCrossReach);
            dx = d.x;
            dy = d.y;
        }
        g_SpinCross.large = {kLargeCrossCentre.x + dx, kLargeCrossCentre.y + dy};
        // Screen y grows downwards and the tip's y upwards, hence the minus sign. A crosshair 11
        // pixels right and 11 above the centre gives (0.2, 0.2), and the small one then sits 5.5
        // pixels off in each direction.
        g_TipOffset = {dx * kTipPerPixel, -dy * kTipPerPixel};
        g_SpinCross.small = {kSmallCrossCentre.x + kSmallCrossPerTip * g_TipOffset.x,
            kSmallCrossCentre.y - kSmallCrossPerTip * g_TipOffset.y};
        return true;
    }

    if (control->open) {
        const MousePixel m = Mouse();
        const bool hit = !leftDown
            && SpriteFrameHasPixelAt(
                g_BallCrossSprite, kFrameLargeCross, g_BallCrossSprite.m_x, g_BallCrossSprite.m_y, m.x, m.y);
        g_SpriteHighlight = PaletteColour(kHighlightColour);
        g_BallCrossSprite.Draw(FloatToInt(g_SpinCross.large.x), FloatToInt(g_SpinCross.large.y), 1.0f,
            kFrameLargeCross, hit ? kBlendHighlight : kBlendNormal, 1);
        g_CursorShape = leftDown ? 3 : hit ? 2 : 0;
    } else if (control->redraw) {
        const std::int32_t x = FloatToInt(g_SpinCross.small.x);
        const std::int32_t y = FloatToInt(g_SpinCross.small.y);
        g_BallCrossSprite.Draw(x, y, kClosedCrossFactor, kFrameSmallCross, kBlendNormal, 0);
        MarkSpriteFramePresent(&g_BallCrossSprite, x, y, kFrameSmallCross);
        if (control->overlapped)
            MarkSpriteFrameDirty(&g_BallCrossSprite, 1, x, y, kFrameSmallCross);
    }
    return true;
}

void QballHide(HotSprite*)
{
    if (g_BallCrossSprite.m_frame < 0)
        return;
    MarkSpriteFrameDirty(
        &g_BallCrossSprite, 1, g_BallCrossSprite.m_x, g_BallCrossSprite.m_y, g_BallCrossSprite.m_frame);
}

// A keyboard stroke claims the closed slider wherever the mouse is. HandleCueInput accepts
// kHoverStick as well as an empty hover word, so the stroke goes on acting.
void StickHitTest(HotSprite* control, std::uint32_t* hover)
{
    if (KeyboardStroke()) {
        // Open, the screen keeps the hover word as it is.
        if (!control->open)
            *hover |= kHoverStick | kHoverPanelArea;
        return;
    }
    const MousePixel m = Mouse();
    if (control->open) {
        if (InRange(m.x, 750, 815) && InRange(m.y, 95, 555))
            *hover |= kHoverStick | kHoverPanelArea;
    } else if (InRange(m.x, 760, 815) && InRange(m.y, 140, 395)) {
        *hover |= kHoverStick | kHoverClosedArea;
    }
}

bool StickStep(HotSprite* control, int phase)
{
    if (phase == 0)
        return true;
    if (!control->open) {
        FreeStickHint();
        RestSlider(control);
        g_StickEngaged = 0;
        return true;
    }

    CueStick* cue = g_CueStick;
    g_CursorShape = 2;
    const float k = StickPower(cue);
    // A pull of 100 pixels puts the slider at about 300 * 0.39 - 25 = 92. A negative power is held
    // at exactly kStickRest, which the release test below relies on.
    const float y = std::max(kStickTravel * k + kStickRest, kStickRest);
    control->drawX = kStickRestX;
    control->drawY = FloatToInt(y);

    const bool keyboard = KeyboardStroke();
    // Space ends the hold even while the button is down or the keyboard stroke is on, and control
    // falls through to the shot test.
    if ((g_MouseLeftDown || keyboard) && !g_KeySpace) {
        // The text is picked once and stays until the control has closed.
        if (!g_StickHint) {
            g_StickHint = MakeTextSprite(kHintFont, "%s", LookupText(keyboard ? kHintKeys : kHintMouse));
            if (g_StickHint)
                PlaceHint();
        }
        g_StickBallSprite.Draw(kStickBallX, kStickBallY, 1.0f, 0, kBlendNormal, 1);
        g_StickTickSprite.Draw(0, 0, 1.0f, 0, kBlendNormal, 1);
        if (g_StickHint) {
            g_SpriteTint = PaletteColour(kHintColour);
            g_StickHint->Draw(g_StickHint->m_x, g_StickHint->m_y, 1.0f, 0, kBlendNormal, 1);
        }
        g_CursorVisible = 0;
        if (!g_StickEngaged) {
            g_StickEngaged = 1;
            CallClearArrowEffects();
        }
        // Cancelling clears the button and the keyboard stroke as well, otherwise the next step
        // would engage the slider again. With g_StickEngaged cleared, the release that follows
        // does not shoot.
        if (g_LeaveRequested || g_MouseRightDown) {
            RestSlider(control);
            Disengage();
            g_MouseLeftDown = 0;
            g_MouseRightDown = 0;
            if (cue) {
                cue->ResetStroke();
                cue->keyboardStroke = 0;
            }
            g_LeaveRequested = 0;
        }
        return true;
    }

    // A mouse stroke shoots on release unless the slider is clamped at rest; a keyboard stroke
    // shoots on Space, whatever the slider's height.
    const bool shot = (g_StickEngaged && y != kStickRest) || (keyboard && g_KeySpace);
    if (shot)
        ShootFromStick(cue, k);
    Disengage();
    if (!shot)
        return true;
    // After a shot the control closes itself, and false is returned in this case only.
    control->open = 0;
    control->frame = control->closedFrame;
    return false;
}

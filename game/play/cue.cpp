#include "game/play/cue.h"

#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/core/catalogue.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/netplay/netplay.h"
#include "game/play/effects.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/edgetable.h"
#include "game/view/present.h"
#include "game/view/spancollector.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "game/view/texspans.h"
#include "platform/keys.h"
#include "platform/time.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

CueStick* g_CueStick = nullptr;
Vec2 g_TipOffset = {0.0f, 0.0f};

namespace {

// The game screen's hover word: which control or aid is under the mouse.
std::uint32_t GameScreenHover()
{
    return g_GameScreen ? g_GameScreen->m_hover : 0;
}

// A tip further out than this (1.85 (x^2 + y^2) > 1) is a miscue.
constexpr float kTipScale = 1.85f;
constexpr float kSpinRegionEnd = 0.75f;
constexpr float kSpinPerSpeed = 4.0f;
constexpr float kHopPerSpeed = -0.4f;
// The miscue's blue in the shared colour table.
constexpr std::int32_t kMiscueColour = 2;
// The preference that picks the cue picture (default: the game's cue).
constexpr const char* kPrefCueStick = "CueStick";
// The light toward which a picture under the mouse is lifted.
constexpr std::int32_t kHighlightColour = 5;
constexpr std::int32_t kHardHit = 3008;
constexpr std::int32_t kMediumHit = 3009;
constexpr std::int32_t kSoftHit = 3010;
constexpr float kHardHitSq = 3.0f;
constexpr float kMediumHitSq = 0.4f;

// The stroke input.
constexpr std::int32_t kArmTravel = 20; // pixels down before the cue follows
constexpr std::int32_t kKeyStep = 5; // pixels per frame of a held key
constexpr std::int32_t kKeyMinPull = 2;
// A hand that has not moved forward for this long has stopped: the push
// that follows is measured afresh.
constexpr std::uint32_t kStrokeStopMs = 100;
// What may lie under the mouse when Up or Down start a keyboard stroke.
constexpr std::uint32_t kKeysPassOver = kHoverCue | kHoverGhostBall | kHoverBallInHand;
// After a shot the cue aims this far from the ball, the old way.
constexpr float kReaimDistance = 10.0f;

// The camera behind the ball.
constexpr float kAimMinDistance = 6.0f;
constexpr float kAimMaxDistance = 256.0f;
constexpr float kEyeBackPerDistance = 1.0f / 3.0f;
constexpr float kEyeBack = 40.0f;
constexpr float kEyeRisePerDistance = 1.0f / 8.0f;
constexpr float kEyeHeight = 35.0f;

// The cue's picture: its half-width relative to its screen length, thin
// at the tip, thicker at the butt; the picture's box margin; the texture
// read across (from its centre column) and along the cue.
constexpr float kHalfWidthTip = 0.0047222f;
constexpr float kHalfWidthGrowth = 0.015f;
constexpr float kTipRadiusShare = 0.25f;
constexpr float kBoxMargin = 5.0f;
constexpr float kTexelCentre = 16.0f;
constexpr float kTexelsAlong = 512.0f;
constexpr float kBlendOne = 256.0f;
constexpr std::int32_t kChannelMax = 255;

// The stroke input's state, kept across frames and matches.
struct StrokeInput {
    std::uint8_t engaged = 1;
    std::int32_t armY = 0;
    std::int32_t strokeStartY = 0;
    std::int32_t lastY = 0;
    std::uint32_t lastTime = 0;
    // The forward movement under way: pixels pushed and the game time they
    // took, so the speed is the push's own whatever the frames' spacing.
    std::int32_t pushed = 0;
    std::uint32_t pushTime = 0;
    std::uint32_t lastPushAt = 0;
    // The last frame followed a press on the table with the button down.
    bool pressed = false;

    void DropPush()
    {
        pushed = 0;
        pushTime = 0;
    }
};
StrokeInput s_stroke;

BallState* StruckBall(CueStick* cue)
{
    if (!cue->ball)
        cue->ball = &g_Balls[kCueBall];
    return cue->ball;
}

// Outside a network game every turn is the local player's.
bool LocalTurn()
{
    return !g_NetworkMode || LocalPlayerShoots();
}

// The attract demo plays itself; a computer player plays its own turns.
bool ComputerShoots()
{
    return g_Prefs.AttractDemo != 0 || IsComputerPlayer(g_Match.m_currentPlayer);
}

// The tip len units behind the ball's centre on the line from the aim,
// the butt a cue's length further.
void PlaceCue(CueStick* cue, float tipBack, float buttBack)
{
    const Vec3 p = StruckBall(cue)->m_position;
    const Vec3 d = Sub3(cue->aimPoint, p);
    cue->tipPos = Sub3(p, SetLength3(d, tipBack));
    cue->buttPos = Sub3(p, SetLength3(d, buttBack));
}

// The point of the ball's surface the cue's tip meets at impact.
Vec3 RearSurfacePoint(CueStick* cue)
{
    const Vec3 p = StruckBall(cue)->m_position;
    return Sub3(p, FastNormalize3(Sub3(cue->aimPoint, p)));
}

// (p - tip) . (p - butt): negative once the tip has passed p.
float TipPastness(const CueStick* cue, Vec3 p)
{
    return Dot3(Sub3(p, cue->tipPos), Sub3(p, cue->buttPos));
}

// The push's speed in pixels per ms of game time; false before it has
// moved in any time.
bool PushSpeed(float* speed)
{
    if (s_stroke.pushed <= 0 || s_stroke.pushTime == 0)
        return false;
    *speed = static_cast<float>(s_stroke.pushed) / static_cast<float>(s_stroke.pushTime);
    return true;
}

// The cue len units behind the ball for the pull (the keys reach back no
// further than their limit).
void PlaceCueAtPull(CueStick* cue)
{
    float tipBack = kCuePullPerPixel * static_cast<float>(cue->pull) + kCueTipRest;
    if (cue->keyboardStroke)
        tipBack = std::min(tipBack, kCueTipKeyboardMax);
    PlaceCue(cue, tipBack, tipBack + kCueLength);
}

// Takes the cue's picture off the screen.
void EraseCuePicture()
{
    if (!g_CueSprite.m_valid)
        return;
    MarkSpriteDirty(&g_CueSprite, 1);
    MarkSpriteFramePresent(&g_CueSprite, -1, -1, g_CueSprite.m_frame < 0 ? 0 : g_CueSprite.m_frame);
    g_CueSprite.m_valid = 0;
}

// The end of the last shot, once every ball has come to rest: the rules
// judge it, the turn passes or stays, and the cue aims the old way again.
void FinishPendingShot(CueStick* cue)
{
    if (g_Match.m_onShotEnd)
        g_Match.m_onShotEnd();
    FinishTurn(g_Match, true);
    cue->state = kStrokeIdle;
    InvalidateBallSprites();
    const Vec3 p = StruckBall(cue)->m_position;
    const Vec3 a = cue->aimPoint;
    const Vec3 n = FastNormalize3({a.x - p.x, a.y - p.y, a.z - 1.0f});
    cue->aimPoint = {p.x + kReaimDistance * n.x, p.y + kReaimDistance * n.y, 1.0f + kReaimDistance * n.z};
    g_ShotGuideDirty = 1;
    if (g_NetworkMode)
        g_NetRemoteAim = cue->aimPoint;
    cue->shotPending = 0;
}

// The impact of a stroke by mouse, at the push's speed. False (nothing
// played) while the push has taken no time.
bool PlayStroke(CueStick* cue)
{
    float speed = 0.0f;
    if (!PushSpeed(&speed))
        return false;
    s_stroke.DropPush();
    BallState* ball = StruckBall(cue);
    const Vec3 stroke = SetLength3(Sub3(cue->aimPoint, ball->m_position), speed);
    RecordShot(&stroke, g_TipOffset.x, g_TipOffset.y);
    ShootCueBall(cue, ball, stroke, g_TipOffset.x, g_TipOffset.y);
    ClearEffects();
    if (g_Match.m_onShotStart)
        g_Match.m_onShotStart();
    s_stroke.strokeStartY = 0;
    cue->pull = 0;
    InvalidateBallSprites();
    return true;
}

// The stroke acting on the cue for one frame at mouse (or key) height y:
// arming, the pull, the push's speed and the impact. True when it struck.
bool FollowStroke(CueStick* cue, std::int32_t y, std::uint32_t hover)
{
    cue->state = kStrokeIdle;
    if (s_stroke.armY == 0 && hover == 0)
        s_stroke.armY = y;
    if (!s_stroke.engaged) {
        if (y - s_stroke.armY < kArmTravel)
            return false;
        s_stroke.engaged = 1;
        s_stroke.strokeStartY = s_stroke.armY;
        CallClearArrowEffects();
    }
    if (s_stroke.strokeStartY == 0)
        s_stroke.strokeStartY = y;

    cue->pull = y - s_stroke.strokeStartY;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    const std::uint32_t elapsed = now - s_stroke.lastTime;
    if (y > s_stroke.lastY) {
        // Pulling back: only the last forward movement counts.
        s_stroke.DropPush();
    } else if (elapsed != 0 && y < s_stroke.lastY) {
        // A rest before the push is no part of it; a stop within it ends it.
        if (s_stroke.pushed > 0 && now - s_stroke.lastPushAt > kStrokeStopMs)
            s_stroke.DropPush();
        s_stroke.pushed += s_stroke.lastY - y;
        s_stroke.pushTime += elapsed;
        s_stroke.lastPushAt = now;
    } else if (elapsed != 0 && s_stroke.pushed > 0) {
        // A frame without movement inside the push still takes its time.
        s_stroke.pushTime += elapsed;
    }
    // The tip where the hand has put it now: the frame that carries it
    // past the ball strikes, even when the button goes up with it.
    PlaceCueAtPull(cue);
    return TipPastness(cue, RearSurfacePoint(cue)) < 0.0f && PlayStroke(cue);
}

// The mouse is off the table or the stroke may not act: the stroke is
// forgotten (a keyboard stroke keeps its pull while no key is held).
void ReleaseStroke(CueStick* cue)
{
    const bool anything = s_stroke.pushed != 0 || s_stroke.strokeStartY != 0 || cue->pull != 0
        || !s_stroke.engaged || s_stroke.armY != 0;
    if (!anything || cue->keyboardStroke)
        return;
    s_stroke.strokeStartY = 0;
    cue->pull = 0;
    s_stroke.DropPush();
    s_stroke.armY = 0;
    s_stroke.engaged = 1;
    RefreshPocketMarker();
}

void DrawCuePicture(CueStick* cue, std::uint32_t hover)
{
    if (!g_CueSprite.m_valid || cue->state == kStrokeIdle)
        DrawCueStick(cue);
    g_SpriteHighlight = PaletteColour(kHighlightColour);
    if (!g_CueSprite.m_valid)
        return;
    const std::uint8_t mode = (hover & kHoverCue) != 0 && !g_MouseLeftDown ? 2 : 0;
    g_CueSprite.Draw(g_CueSprite.m_x, g_CueSprite.m_y, 1.0f, 0, mode, 1);
}

// ---- the cue's picture ----

// The cue texture's pixels with the size they were loaded at; null when
// the picture has none.
struct CueTexels {
    const std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Channel c (0 blue, 1 green, 2 red) of texel (u, v), held to the picture.
    std::int32_t At(std::int32_t u, std::int32_t v, int c) const
    {
        u = std::clamp(u, 0, width - 1);
        v = std::clamp(v, 0, height - 1);
        return pixels[(static_cast<std::size_t>(v) * static_cast<std::size_t>(width)
                          + static_cast<std::size_t>(u))
                * 3
            + static_cast<std::size_t>(c)];
    }
};

CueTexels CueTexture(const CueStick* cue)
{
    CueTexels t;
    if (!cue->bitmap || cue->bitmap->m_width == 0 || cue->bitmap->m_height == 0)
        return t;
    t.pixels = TexturePixels(*cue->bitmap, cue->bitmap->m_width, cue->bitmap->m_height, 24);
    t.width = static_cast<std::int32_t>(cue->bitmap->m_width);
    t.height = static_cast<std::int32_t>(cue->bitmap->m_height);
    return t;
}

std::int32_t Blend(std::int32_t a, std::int32_t b, float w)
{
    return FloatToInt((static_cast<float>(a) * (kBlendOne - w) + static_cast<float>(b) * w) / kBlendOne);
}

// The bilinear texel at (cu, cv), dithered for screen pixel (x, row), as a
// 5-5-5 colour.
std::uint16_t CueColour(const CueTexels& t, float cu, float cv, std::int32_t x, std::int32_t row)
{
    const float u0f = std::floor(cu);
    const float v0f = std::floor(cv);
    const std::int32_t u0 = static_cast<std::int32_t>(u0f);
    const std::int32_t v0 = static_cast<std::int32_t>(v0f);
    const float wy = (cv - v0f) * kBlendOne;
    const float wx = (cu - u0f) * kBlendOne;
    const std::int32_t dither = FloatToInt(g_BayerDiv24[(row & 3) * 4 + (x & 3)]);
    std::int32_t channel[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t left = Blend(t.At(u0, v0, c), t.At(u0, v0 + 1, c), wy);
        const std::int32_t right = Blend(t.At(u0 + 1, v0, c), t.At(u0 + 1, v0 + 1, c), wy);
        channel[c] = std::min(Blend(left, right, wx) + dither, kChannelMax);
    }
    // Bytes are blue, green, red.
    return static_cast<std::uint16_t>(
        ((channel[2] >> 3) << 10) | ((channel[1] >> 3) << 5) | (channel[0] >> 3));
}

// The screen distance from a projected cue end to the projection of the
// point one unit beside it, across the cue and the line of sight.
float ScreenRadius(const Camera& camera, Vec3 end, Vec3 axis, Vec2 projected)
{
    const Vec3 across = FastNormalize3(Cross3(Sub3(end, camera.m_eye), axis));
    const Vec2 side = camera.Project(Add3(end, across));
    return ApproxSqrt(LengthSq2(Sub2(side, projected)));
}

// The lit cue from butt b to tip t on the screen, into g_CueSprite; false
// when there is nothing to build.
bool BuildLitCue(CueStick* cue, Vec2 b, Vec2 t, float rB, float rT, std::int32_t x1)
{
    const CueTexels texels = CueTexture(cue);
    if (!texels.pixels)
        return false;
    const Vec2 axis = Sub2(t, b);
    const float length = ApproxSqrt(LengthSq2(axis));
    if (!(length > 0.0f))
        return false;
    const Vec2 u = Scale2(axis, 1.0f / length);
    const Vec2 n{u.y, -u.x};
    const Vec2 quad[4] = {Add2(b, Scale2(n, rB)), Sub2(b, Scale2(n, rB)),
        Sub2(t, Scale2(n, rT * kTipRadiusShare)), Add2(t, Scale2(n, rT * kTipRadiusShare))};
    EdgeTable& edges = g_EdgeTable;
    edges.ScanScreenQuad(quad);
    const std::int32_t first = edges.firstRow;
    const std::int32_t last = edges.lastRow;
    if (last <= 1 || last <= first)
        return false;
    const std::int32_t rows = last - first + 1;
    g_SpanCollector.Reset(static_cast<std::uint32_t>(rows));
    for (std::int32_t row = first; row <= last; ++row) {
        const float left = edges.left[row];
        const float right = edges.right[row];
        if (left == kEdgeEmpty || right == kEdgeEmpty)
            continue;
        for (std::int32_t x = FloatToInt(left); static_cast<float>(x) <= right; ++x) {
            const Vec2 d = Sub2(t, Vec2{static_cast<float>(x), static_cast<float>(row)});
            const float along = Dot2(d, u);
            if (along < 0.0f || along > length)
                continue;
            const float tf = along / length;
            const float df = std::fabs(d.x * u.y - d.y * u.x) / length;
            const float half = kHalfWidthTip + kHalfWidthGrowth * tf;
            if (df >= half)
                continue;
            const std::uint16_t colour
                = CueColour(texels, kTexelCentre + kTexelsAlong * df, kTexelsAlong * (1.0f - tf), x, row);
            const float edge = (half - df) * length;
            const auto column = static_cast<std::uint16_t>(x);
            const auto r = static_cast<std::uint16_t>(row - first);
            if (edge > 1.0f)
                g_SpanCollector.AddPixel(column, r, colour);
            else
                g_SpanCollector.AddAlphaPixel(column, r,
                    static_cast<std::uint8_t>(kChannelMax - FloatToInt(kChannelMax * (1.0f - edge))), colour);
        }
    }
    g_SpanCollector.BuildSprite(0, first, x1, rows);
    if (!g_SpanCollector.m_result || !g_SpanCollector.m_result->m_data)
        return false;
    g_CueSprite.TakeOver(*g_SpanCollector.m_result);
    g_CueSprite.m_valid = 1;
    return true;
}

} // namespace

CueStick::~CueStick()
{
    FreeBitmap();
}

void CueStick::LoadBitmap()
{
    FreeBitmap();
    const int n = ReadPrefInt(kPrefCueStick, g_CurrentGame ? g_CurrentGame->CueStick : 0);
    bitmap = new (std::nothrow) BallTexture;
    if (!bitmap)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "cue%d.bmp", n);
    LoadTexture(name, *bitmap);
}

void CueStick::FreeBitmap()
{
    delete bitmap;
    bitmap = nullptr;
}

void CueStick::ResetStroke()
{
    PlaceCue(this, kCueTipRest, kCueLength);
    s_stroke.strokeStartY = 0;
    pull = 0;
    s_stroke.DropPush();
    state = kStrokeIdle;
}

void HandleCueInput(CueStick* cue)
{
    if (!cue)
        return;
    const std::uint32_t hover = GameScreenHover();
    if (AnyBallMoving() || g_PopupOpen != 0 || (hover & kHoverBallDrag) != 0) {
        EraseCuePicture();
        return;
    }
    StruckBall(cue);

    if (g_NetworkMode) {
        if (cue->state == kStrokeShot && LocalNetStatus() == kNetStatusShotUnderWay)
            SetLocalNetStatus(kNetStatusBallsAtRest);
        if (!SendAllowCue())
            return;
    }
    if (cue->shotPending) {
        FinishPendingShot(cue);
        return;
    }
    if (g_Match.m_replayRunning) {
        cue->pull = ReplayCueStroke();
        if (cue->pull > 0)
            cue->state = kStrokeIdle;
    }

    std::int32_t y = cue->keyboardStroke ? s_stroke.lastY : FloatToInt(g_MousePos.y);
    PlaceCueAtPull(cue);

    // The keys stroke only for the local player on turn, and not with
    // Shift or Control (those keys belong to the controls and the chat).
    const bool mayStroke = LocalTurn() && !ComputerShoots();
    const bool modifiers = KeyHeld(plat::VK_SHIFT) || KeyHeld(plat::VK_CONTROL);
    const bool down = mayStroke && g_KeyDown && !modifiers;
    const bool up = mayStroke && g_KeyUp && !modifiers;
    const bool wasKeyboard = cue->keyboardStroke != 0;
    // The keys are no mouse's: resting on the cue's or the ghost's picture
    // (or the ball in hand) does not stop them, only a control does.
    if ((up || down) && !g_MouseLeftDown && (hover & ~kKeysPassOver) == 0)
        cue->keyboardStroke = 1;
    if (cue->keyboardStroke) {
        if (down)
            y = s_stroke.lastY + kKeyStep;
        if (up) {
            y = s_stroke.lastY - kKeyStep;
            if (y <= s_stroke.strokeStartY)
                y = s_stroke.strokeStartY + kKeyMinPull;
        }
    }

    bool acting = true;
    if (g_MouseLeftDown) {
        // A new press on the table: the cue waits for the first pixels of
        // travel, so a click does not stroke.
        if (hover == 0 && s_stroke.engaged && s_stroke.strokeStartY == 0)
            s_stroke.engaged = 0;
    } else if (!(wasKeyboard && (up || down))) {
        acting = false;
    }
    if (acting && !((hover == 0 || (hover & kHoverStick) != 0) && mayStroke))
        acting = false;
    bool struck = false;
    if (acting) {
        struck = FollowStroke(cue, y, hover);
    } else {
        // The button went up since the last frame: the hand moved the cue
        // to here before letting go, and that last stretch still strikes.
        if (s_stroke.pressed && mayStroke && !cue->keyboardStroke)
            struck = FollowStroke(cue, y, hover);
        if (!struck)
            ReleaseStroke(cue);
    }
    s_stroke.pressed = acting && !struck && g_MouseLeftDown && hover == 0;

    DrawCuePicture(cue, hover);
    s_stroke.lastY = y;
    s_stroke.lastTime = g_LogicClock.m_gameTime;
}

void ShootCueBall(CueStick* cue, BallState* ball, const Vec3& stroke, float tipX, float tipY)
{
    if (!ball)
        return;
    if (g_NetworkMode && LocalPlayerShoots())
        BuildCueShotPacket(cue, ball, stroke, tipX, tipY);
    float k = kTipScale * (tipX * tipX + tipY * tipY);
    ball->m_spin = g_ZeroVector;
    if (k > 1.0f) {
        k = 1.0f;
        g_Balls[kCueBall].m_colour = PaletteColour(kMiscueColour);
    }
    const float f = std::sqrt(1.0f - k);
    ball->m_velocity.z = 0.0f;
    if (tipX != 0.0f || tipY != 0.0f) {
        const float speed = std::sqrt(LengthSq3(stroke));
        const Vec3 n = speed > 0.0f ? Scale3(stroke, 1.0f / speed) : g_ZeroVector;
        const Vec3 w{n.x * f - n.y * tipX, n.y * f + n.z * tipY + n.x * tipX, -tipY};
        // Spin grows with the offset, then falls off towards the miscue.
        const float g = k <= kSpinRegionEnd ? k : 3.0f * (1.0f - k);
        const Vec3 axis = Cross3(stroke, w);
        ball->m_spin = LengthSq3(axis) > 0.0f ? SetLength3(axis, kSpinPerSpeed * g * speed) : g_ZeroVector;
        ball->m_velocity.z = kHopPerSpeed * k * tipY * speed;
    }
    ball->m_velocity.x = stroke.x * f;
    ball->m_velocity.y = stroke.y * f;
    if (cue) {
        cue->state = kStrokeShot;
        // A replayed shot is not judged again.
        if (!g_Match.m_replayRunning)
            cue->shotPending = 1;
        cue->keyboardStroke = 0;
    }

    const float v2 = LengthSq3(ball->m_velocity);
    const std::int32_t sound = v2 > kHardHitSq ? kHardHit : v2 > kMediumHitSq ? kMediumHit : kSoftHit;
    if (g_SoundManager)
        g_SoundManager->PlaySfx(sound, -1);
}

void StrikeCueBall(CueStick* cue)
{
    if (!cue || !g_Camera || !g_InGame || AnyBallMoving() || GameScreenHover() != 0)
        return;
    Vec3 point{};
    if (!g_Camera->Unproject(g_MousePos.x, g_MousePos.y, &point))
        return;
    // Moving the camera redraws the table: that time is left out of the
    // game's time.
    if (g_PauseStart == 0)
        g_PauseStart = plat::timeGetTime();
    const Vec3 old = cue->aimPoint;
    cue->aimPoint = point;
    AimCameraAlongCue(cue);
    g_ShotGuideDirty = 1;
    if (g_NetworkMode) {
        if (!LocalTurn())
            cue->aimPoint = old;
        else
            SendAimUpdate(cue->aimPoint.x, cue->aimPoint.y, cue->aimPoint.z);
    }
    if (ComputerShoots())
        cue->aimPoint = old;
    g_HudRedrawAll = 1;
    cue->state = kStrokeIdle;
    if (g_PauseStart != 0) {
        g_LogicClock.m_pauseAllowance = plat::timeGetTime() - g_PauseStart;
        g_PauseStart = 0;
    }
}

void AimCameraAlongCue(CueStick* cue)
{
    if (!cue || !g_Camera)
        return;
    const Vec3 p = StruckBall(cue)->m_position;
    // A point beyond the cushions (a click on a rail or on the floor) keeps
    // its direction but comes back to where the ball would meet the
    // cushion, so the camera stays at the table.
    Vec3 atCushion;
    if (CushionBetween(p, cue->aimPoint, atCushion))
        cue->aimPoint = {atCushion.x, atCushion.y, cue->aimPoint.z};
    Vec3 d = Sub3(cue->aimPoint, p);
    const float lengthSq = LengthSq3(d);
    float dist = lengthSq > 0.0f ? std::sqrt(lengthSq) : 1.0f;
    if (lengthSq > 0.0f && (dist < kAimMinDistance || dist > kAimMaxDistance)) {
        dist = std::clamp(dist, kAimMinDistance, kAimMaxDistance);
        d = SetLength3(d, dist);
        cue->aimPoint = Add3(p, d);
    }
    const Vec3 v = SetLength3(d, dist * kEyeBackPerDistance + kEyeBack);
    g_Camera->m_eye = {p.x - v.x, p.y - v.y, dist * kEyeRisePerDistance + kEyeHeight};
    g_Camera->LookAt(Scale3(Add3(Scale3(cue->aimPoint, 2.0f), p), 1.0f / 3.0f));
    RedrawTable();
    g_AutoView = 0;
    g_ShotGuideDirty = 1;
}

void DrawCueStick(CueStick* cue)
{
    if (!cue || !g_Camera) {
        g_CueSprite.m_valid = 0;
        return;
    }
    const Camera& camera = *g_Camera;
    const Vec2 b = camera.Project(cue->buttPos);
    const Vec2 t = camera.Project(cue->tipPos);
    if (t.x < 0.0f || t.y < 0.0f) {
        g_CueSprite.m_valid = 0;
        return;
    }
    if (g_Prefs.UseQuillsCode) {
        BuildCueSprite(cue->buttPos, cue->tipPos);
        return;
    }
    const Vec3 axis = Sub3(cue->buttPos, cue->tipPos);
    const float rB = ScreenRadius(camera, cue->buttPos, axis, b);
    const float rT = ScreenRadius(camera, cue->tipPos, axis, t);
    const std::int32_t x0 = FloatToInt(std::min(b.x, t.x) - kBoxMargin);
    const std::int32_t x1 = FloatToInt(static_cast<float>(x0) + std::fabs(b.x - t.x) + 2.0f * kBoxMargin);
    const std::int32_t y0 = FloatToInt(std::min(b.y, t.y) - kBoxMargin);
    const std::int32_t y1 = FloatToInt(static_cast<float>(y0) + std::fabs(b.y - t.y) + 2.0f * kBoxMargin);
    const std::int32_t box[4] = {x0, y0, x1, y1};
    const bool sameBox = std::equal(std::begin(box), std::end(box), std::begin(cue->pictureBox));
    if (!sameBox || !g_CueSprite.m_valid) {
        if (!BuildLitCue(cue, b, t, rB, rT, x1)) {
            g_CueSprite.m_valid = 0;
            return;
        }
        std::copy(std::begin(box), std::end(box), std::begin(cue->pictureBox));
    }
    if (cue->state == kStrokeIdle)
        cue->state = kStrokeCueBuilt;
}

void ResetStrokeInput()
{
    s_stroke = StrokeInput{};
}

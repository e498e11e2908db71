#include "game/play/shotguide.h"

#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/prefs.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/shaders.h"

#include <cmath>

// On the cloth at the table's centre until the guide first places it.
BallState g_GhostBall = [] {
    BallState b{};
    b.m_position = {0.0f, 0.0f, 1.0f};
    return b;
}();
float g_AimDragMouse[2] = {0.0f, 0.0f};

const RgbColour g_GuideRamp[kGuideRampSize]
    = {{155, 235, 255}, {155, 230, 245}, {7, 188, 245}, {12, 190, 212}, {38, 200, 164}, {58, 207, 136},
        {80, 216, 107}, {115, 224, 76}, {171, 234, 41}, {205, 216, 18}, {246, 181, 0}, {246, 151, 0},
        {246, 109, 0}, {245, 89, 1}, {245, 21, 1}, {245, 89, 1}, {246, 109, 0}, {246, 151, 0}, {246, 181, 0},
        {205, 216, 18}, {171, 234, 41}, {115, 224, 76}, {80, 216, 107}, {58, 207, 136}, {38, 200, 164},
        {12, 190, 212}, {7, 188, 245}, {155, 230, 245}, {155, 235, 255}};

namespace {

constexpr GuidePlayMode kPlayModes[3] = {{80.0f, 8}, {25.0f, 6}, {10.0f, 4}};
constexpr std::int32_t kDefaultPlayMode = 1;

// The dots start at the ball's surface and stand 1.5 units apart.
constexpr float kDotSpan = 15.0f;
constexpr float kDotStep = 0.1f;
// A line is drawn 100 units out along its direction.
constexpr float kLineLength = 100.0f;
// A dot this close (squared) to the ball at a line's end ends the line.
constexpr float kNearEndSq = 4.0f;
constexpr std::uint32_t kOtherLineLead = 1000;
// Longer than any table: a line this long from a ball on the cloth always
// meets a cushion (the pockets have backs).
constexpr float kPastAnyCushion = 256.0f;

bool SameXY(Vec3 a, Vec3 b)
{
    return a.x == b.x && a.y == b.y;
}

std::int32_t Blend(std::int32_t a, std::int32_t b, float w)
{
    return FloatToInt((static_cast<float>(a) * w + static_cast<float>(b) * (256.0f - w)) / 256.0f);
}

} // namespace

BallState* GhostContact(Vec3 cueBall, Vec3 aimPoint, float reach, Vec3& contact)
{
    // The aim point gives only the direction: it may lie anywhere along the
    // line (10 units out after a shot, on an object ball's centre at a new
    // rack), and the cue ball runs on past it to the first ball or cushion.
    Vec3 toward = aimPoint;
    const Vec2 aim{aimPoint.x - cueBall.x, aimPoint.y - cueBall.y};
    if (aim.x != 0.0f || aim.y != 0.0f) {
        const Vec2 far = SetLength2(aim, kPastAnyCushion);
        toward.x = cueBall.x + far.x;
        toward.y = cueBall.y + far.y;
    }
    BallState* first = FirstBallOnPath(kCueBall, cueBall, toward, 0.0f, contact);
    // The play mode shortens the help, not the truth: the ghost stands where
    // the cue ball meets, and only a ball within reach gets its lines.
    const Vec2 travel{contact.x - cueBall.x, contact.y - cueBall.y};
    if (std::sqrt(LengthSq2(travel)) > reach)
        first = nullptr;
    return first;
}

const GuidePlayMode& GuidePlayModeOf(std::int32_t mode)
{
    // A hand-edited preference or a host's set-up may hold anything.
    if (mode < 0 || mode > 2)
        mode = kDefaultPlayMode;
    return kPlayModes[mode];
}

const GuidePlayMode& CurrentGuidePlayMode()
{
    return GuidePlayModeOf(g_NetworkMode ? g_Prefs.NetPlayMode : g_Prefs.GamePlayMode);
}

float GhostBallFactor(std::uint32_t t)
{
    return std::fabs(0.5f - static_cast<float>(t % 2048) / 2048.0f) + 0.15f;
}

std::uint32_t GuideDotRampIndex(std::uint32_t i, std::uint32_t t)
{
    const std::uint32_t phase
        = static_cast<std::uint32_t>(FloatToInt(static_cast<float>(t % 8192) * 100.0f / 16384.0f)) % 10;
    // Unsigned on purpose: a dot below the phase wraps to 16 + i - phase.
    return (i - phase) % 20;
}

RgbColour GuideDotColour(std::uint32_t i, std::uint32_t t)
{
    const std::uint32_t k = GuideDotRampIndex(i, t);
    const float w = 256.0f * (1.0f - static_cast<float>(t % 2048) / 2048.0f);
    const RgbColour& a = g_GuideRamp[k];
    const RgbColour& b = g_GuideRamp[k + 1];
    return {Blend(a.red, b.red, w), Blend(a.green, b.green, w), Blend(a.blue, b.blue, w)};
}

void ProjectOwnBall(BallState& ball, const Camera& camera)
{
    const Vec3 d = Sub3(ball.m_position, camera.m_eye);
    ball.m_viewPosition = {Dot3(d, camera.m_right), Dot3(d, camera.m_forward), Dot3(d, camera.m_up)};
    ball.m_screenCentre = camera.Project(ball.m_position);
    ball.m_screenRadius
        = std::fabs(camera.Project(Add3(ball.m_position, camera.m_up)).y - ball.m_screenCentre.y);
    ball.m_screenDiameter = 2.0f * ball.m_screenRadius;
}

void GameScreen::UpdateAim()
{
    if (!(m_hover & kHoverBallDrag)) {
        UpdateGhostBall();
        if (g_Prefs.ShotGuide)
            DrawShotGuide();
    }
    // The markers over pockets and balls belong to the same overlay.
    DrawEffects();
    if (!g_MouseLeftDown || !g_CueStick || !g_Camera)
        return;
    CueStick& cue = *g_CueStick;
    Vec3 p;
    if (m_hover & kHoverCue) {
        const bool moved = g_MousePos.x != g_AimDragMouse[0] || g_MousePos.y != g_AimDragMouse[1];
        if (moved && g_Camera->Unproject(g_MousePos.x, g_MousePos.y, &p)) {
            // The cue points away from the pointer through the cue ball.
            const Vec3 ball = g_Balls[kCueBall].m_position;
            const Vec3 u = FastNormalize3(Sub3(ball, p));
            cue.aimPoint = {ball.x + kLineLength * u.x, ball.y + kLineLength * u.y, ball.z + u.z};
            g_AimDragMouse[0] = g_MousePos.x;
            g_AimDragMouse[1] = g_MousePos.y;
            cue.state = kStrokeIdle;
            g_ShotGuideDirty = 1;
        }
    } else if (m_hover & kHoverGhostBall) {
        if (g_Camera->Unproject(g_MousePos.x, g_MousePos.y, &p)) {
            cue.aimPoint = p;
            cue.state = kStrokeIdle;
            g_ShotGuideDirty = 1;
        }
    }
}

void GameScreen::UpdateGhostBall()
{
    if (!g_CueStick || !g_Camera)
        return;
    if (g_ShotGuideDirty) {
        const BallState& cueBall = g_Balls[kCueBall];
        g_GhostBall = cueBall;
        Vec3 contact;
        m_firstBallOnPath = GhostContact(
            cueBall.m_position, g_CueStick->aimPoint, CurrentGuidePlayMode().lineReach, contact);
        g_GhostBall.m_position = {contact.x, contact.y, 1.0f};
        m_ghostBallSprite.Free();
        ProjectOwnBall(g_GhostBall, *g_Camera);
        RenderGhostBallSprite(g_GhostBall, *g_Camera, g_TableLight.position, 0, m_ghostBallSprite);
        m_ghostBallSprite.m_valid = m_ghostBallSprite.m_data ? 1 : 0;
        g_ShotGuideDirty = 0;
    }
    if (m_ghostBallSprite.m_valid)
        m_ghostBallSprite.Draw(
            m_ghostBallSprite.m_x, m_ghostBallSprite.m_y, GhostBallFactor(g_LogicClock.m_gameTime), 0, 0, 1);
}

void GameScreen::DrawShotGuide()
{
    if (!g_CueStick)
        return;
    const std::uint16_t n = CurrentGuidePlayMode().dots;
    const Vec3 g = g_GhostBall.m_position;
    const BallState& cueBall = g_Balls[kCueBall];
    DrawGuideLine(cueBall, g, true, n);
    if (!m_firstBallOnPath)
        return;
    const BallState& b = *m_firstBallOnPath;
    const Vec3 bp = b.m_position;
    const Vec3 u = FastNormalize3(Sub3(bp, g));
    const Vec3 a = SetLength3(Sub3(g_CueStick->aimPoint, cueBall.m_position), 1.0f);
    // The struck ball takes the part of the cue ball's motion along the
    // line of centres; the cue ball keeps the rest.
    const Vec3 o = SetLength3(u, Dot3(Sub3(a, b.m_velocity), u));
    DrawGuideLine(b, {bp.x + kLineLength * o.x, bp.y + kLineLength * o.y, bp.z + o.z}, true, n);
    const Vec3 e = Sub3(a, o);
    DrawGuideLine(g_GhostBall, {g.x + kLineLength * e.x, g.y + kLineLength * e.y, g.z + e.z}, true, n);
}

void GameScreen::DrawGuideLine(const BallState& ball, Vec3 end, bool stopNearEnd, std::uint16_t most)
{
    const Vec3 pos = ball.m_position;
    if (SameXY(end, pos) || !g_Camera)
        return;
    const Vec3 p0 = Sub3(pos, SetLength3(FastNormalize3(Sub3(pos, end)), 1.0f));
    const Vec3 q = Add3(p0, SetLength3(FastNormalize3(Sub3(end, pos)), kDotSpan));
    std::uint32_t time = g_LogicClock.m_gameTime;
    if (&ball != &g_Balls[kCueBall])
        time += kOtherLineLead;
    float t = 1.0f;
    std::uint32_t i = 0;
    do {
        const Vec3 p = Add3(Scale3(p0, t), Scale3(q, 1.0f - t));
        const Vec2 s = g_Camera->Project(p);
        if (i >= most)
            break;
        const float dx = p.x - end.x;
        const float dy = p.y - end.y;
        if (stopNearEnd && dx * dx < kNearEndSq && dx * dx + dy * dy < kNearEndSq)
            break;
        g_SpriteTint = GuideDotColour(i, time);
        m_dotSprite.Draw(FloatToInt(s.x - 2.0f), FloatToInt(s.y - 2.0f), 1.0f, 0, 1, 1);
        t -= kDotStep;
        ++i;
    } while (t >= 0.0f);
}

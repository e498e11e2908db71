#include "game/view/camera.h"

#include "game/core/balls.h"
#include "game/core/errorbox.h"
#include "game/core/logicclock.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/view/ballpass.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "game/view/textures.h"
#include "platform/time.h"

#include <cmath>

Camera* g_Camera = nullptr;
std::uint8_t g_AutoView = 1;
std::uint32_t g_PauseStart = 0;

namespace {

constexpr float kScreenCentreX = 400.0f;
constexpr float kScreenCentreY = 300.0f;
constexpr float kOneThird = 0.33333334f;
constexpr float kBehindDistance = 40.0f;
constexpr float kBehindHeight = 35.0f;
constexpr Vec3 kWorldUp{0.0f, 0.0f, 1.0f};

CameraPlayScreen s_playScreen;

constexpr std::uint32_t kTextTableBufferLock = 6007;

// The preset's stored background into the table buffer, or rendered when
// its image cannot be read. Before the display binds the table buffer there
// is no background to show.
void ShowStoredBackground(std::uint32_t preset, const char* lockFailure)
{
    if (g_TableBuffer.m_kind == kViewUnbound)
        return;
    std::uint16_t* pixels = g_TableBuffer.Lock();
    if (!pixels) {
        FatalErrorBoxText(1, lockFailure);
        return;
    }
    const bool read = ReadViewImage(static_cast<int>(preset), pixels);
    g_TableBuffer.Unlock();
    // The callers draw the balls once the view is complete.
    if (!read)
        RedrawBackground();
}

} // namespace

void SetCameraPlayScreen(const CameraPlayScreen& playScreen)
{
    s_playScreen = playScreen;
}

Camera::Camera()
{
    LookAt(g_ZeroVector);
}

void Camera::LookAt(Vec3 target)
{
    const Vec3 d = Sub3(target, m_eye);
    m_forward = Normalize3(d);
    m_right = Normalize3(Cross3(d, kWorldUp));
    m_up = Cross3(m_right, m_forward);
    m_pixelStep = 1.0f / (m_screenScale * m_nearDistance);
    m_leftRay = Add3(m_forward, Scale3(m_right, -kScreenCentreX * m_pixelStep));
}

Vec2 Camera::Project(Vec3 p) const
{
    const Vec3 d = Sub3(p, m_eye);
    const float depth = Dot3(d, m_forward);
    const float f = m_screenScale * m_nearDistance / depth;
    return {kScreenCentreX + f * Dot3(d, m_right), kScreenCentreY - f * Dot3(d, m_up)};
}

bool Camera::Unproject(float x, float y, Vec3* out) const
{
    const float a = (x - kScreenCentreX) * m_pixelStep;
    const float b = (kScreenCentreY - y) * m_pixelStep;
    const Vec3 r = Add3(Add3(m_forward, Scale3(m_right, a)), Scale3(m_up, b));
    if (r.z >= 0.0f)
        return false;
    const float t = (1.0f - m_eye.z) / r.z;
    *out = Add3(m_eye, Scale3(r, t));
    return true;
}

void Camera::ChoosePreset(std::uint32_t i)
{
    m_currentPreset = i;
    g_AutoView = 1;
    m_eye = m_presetEye[i];
    LookAt(m_presetTarget[i]);
    ShowStoredBackground(i, LookupText(kTextTableBufferLock));
    CopyTableBufferToBackBuffer();
    InvalidateScreen();
    // The balls and the cue are drawn anew for the new view.
    InvalidateBallSprites();
    g_CueSprite.m_valid = 0;
    // A view read from its image still needs its pocket holes and rail mask.
    RebuildOcclusion();
    // Not presented here: the frame's present shows the view with its balls.
    RenderBalls();
}

void Camera::SelectViewForCueBall(std::uint32_t command)
{
    if (command == kViewBehindCueBall) {
        const Vec3 p = g_Balls[kCueBall].m_position;
        const Vec3 a = s_playScreen.aimTarget();
        // A third of the way back from the aim toward the cue ball.
        const Vec3 target = Scale3(Add3(Scale3(a, 2.0f), p), kOneThird);
        const Vec3 toAim = Sub3(a, p);
        const Vec3 v = SetLength3(toAim, std::sqrt(LengthSq3(toAim)) * kOneThird + kBehindDistance);
        m_eye = {p.x - v.x, p.y - v.y, kBehindHeight};
        LookAt(target);
        RedrawTable();
        g_AutoView = 0;
    } else {
        // The geometry reader lets no table have fewer than three presets.
        std::uint32_t i = command % m_presetCount;
        if (command == kViewLastPreset)
            i = m_presetCount - 1;
        else if (command == kViewFallback)
            i = 2;
        ChoosePreset(i);
    }
    s_playScreen.viewChanged();
}

void Camera::ReturnToNearestView()
{
    if (g_PauseStart == 0)
        g_PauseStart = plat::timeGetTime();
    std::uint32_t chosen = 0;
    float best = Dot3(m_forward, FastNormalize3(Sub3(m_presetTarget[0], m_presetEye[0])));
    for (std::uint32_t i = 1; i < m_presetCount; ++i) {
        const float c = Dot3(m_forward, FastNormalize3(Sub3(m_presetTarget[i], m_presetEye[i])));
        if (c > best) {
            best = c;
            chosen = i;
        }
    }
    m_currentPreset = chosen;
    m_eye = m_presetEye[chosen];
    LookAt(m_presetTarget[chosen]);
    ShowStoredBackground(chosen, "Failed to locked TableBuffer!");
    g_AutoView = 1;
    CopyTableBufferToBackBuffer();
    InvalidateScreen();
    InvalidateBallSprites();
    RebuildOcclusion();
    // The ball pass that brought the view here ends at once: this one draws
    // the balls for the new view (with g_AutoView set it cannot come back),
    // and the frame's own present shows them.
    RenderBalls();
    s_playScreen.viewChanged();
    // The time spent changing the view is left out of the game's time.
    if (g_PauseStart != 0) {
        g_LogicClock.m_pauseAllowance = plat::timeGetTime() - g_PauseStart;
        g_PauseStart = 0;
    }
}

bool Camera::IsViewButtonActive(std::uint32_t id) const
{
    switch (id) {
    case kViewLastPreset:
        return g_AutoView == 1 && m_currentPreset == m_presetCount - 1;
    case kViewFallback:
        return g_AutoView == 1 && m_currentPreset == 2;
    case kViewBehindCueBall:
        return g_AutoView == 0;
    default:
        return m_currentPreset == id;
    }
}

void Camera::PrerenderViews()
{
    for (std::uint32_t i = 0; i < m_presetCount; ++i) {
        if (ViewImageExists(static_cast<int>(i)))
            continue;
        m_eye = m_presetEye[i];
        LookAt(m_presetTarget[i]);
        RedrawBackground();
        // A table buffer that does not lock gives a null address, and
        // nothing is written.
        WriteViewImage(static_cast<int>(i), g_TableBuffer.Lock());
        g_TableBuffer.Unlock();
        CopyTableBufferToBackBuffer();
        InvalidateScreen();
        g_PresentFrame(1);
    }
}

void BallViewMatrix(const Camera& camera, BallState& ball)
{
    Vec3 m[3];
    for (int i = 0; i < 3; ++i) {
        const Vec3 o{
            ball.m_orientation.m[3 * i], ball.m_orientation.m[3 * i + 1], ball.m_orientation.m[3 * i + 2]};
        m[i] = {Dot3(o, camera.m_right), Dot3(o, camera.m_forward), Dot3(o, camera.m_up)};
    }
    const Vec3 n = Normalize3(ball.m_viewPosition);
    const Vec3 t = Normalize3(Cross3(n, kWorldUp));
    const Vec3 s = Cross3(t, n);
    for (int i = 0; i < 3; ++i) {
        ball.m_viewMatrix.m[3 * i] = Dot3(t, m[i]);
        ball.m_viewMatrix.m[3 * i + 1] = Dot3(n, m[i]);
        ball.m_viewMatrix.m[3 * i + 2] = Dot3(s, m[i]);
    }
}

void FreeCamera()
{
    TraceStartup("FreeCamera");
    delete g_Camera;
    g_Camera = nullptr;
    // The next camera starts on its presets, as the first one did.
    g_AutoView = 1;
}

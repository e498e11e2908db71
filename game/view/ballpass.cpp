#include "game/view/ballpass.h"

#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/poolmatch.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

namespace {

constexpr std::uint32_t kColourFadeMs = 1000;
// Below this height a ball has dropped through a pocket.
constexpr float kSunkHeight = -10.0f;
// Halos and shadows are for balls above the cloth.
constexpr float kShadowHeight = 0.5f;

bool IsStill(const BallState& ball)
{
    return ball.m_velocity.x == 0.0f && ball.m_velocity.y == 0.0f && ball.m_velocity.z == 0.0f;
}

bool IsStillAndUnspun(const BallState& ball)
{
    return IsStill(ball) && ball.m_spin.x == 0.0f && ball.m_spin.y == 0.0f && ball.m_spin.z == 0.0f;
}

Vec3 Row(const Mat3& m, int i)
{
    return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]};
}

void SetRow(Mat3& m, int i, Vec3 v)
{
    m.m[3 * i] = v.x;
    m.m[3 * i + 1] = v.y;
    m.m[3 * i + 2] = v.z;
}

bool FadingColour(const BallState& ball)
{
    return g_LogicClock.m_gameTime - ball.m_colourChangeTime < kColourFadeMs;
}

// Where the ball is on the screen this frame; false (not visible) behind
// the near distance or off the screen, judged by last frame's radius.
bool Project(BallState& ball, const Camera& camera)
{
    const Vec3 d = Sub3(ball.m_position, camera.m_eye);
    ball.m_viewPosition = {Dot3(d, camera.m_right), Dot3(d, camera.m_forward), Dot3(d, camera.m_up)};
    if (!(ball.m_viewPosition.y >= camera.m_nearDistance))
        return false;
    ball.m_screenCentre = camera.Project(ball.m_position);
    const float r = ball.m_screenRadius;
    const Vec2 c = ball.m_screenCentre;
    if (!(c.x >= -r && c.x <= r + (plat::kDisplayWidth - 1.0f) && c.y >= -r
            && c.y <= r + (plat::kDisplayHeight - 1.0f)))
        return false;
    // One radius straight down the screen across the line of sight.
    const Vec3 down = FastNormalize3(Cross3(d, camera.m_right));
    ball.m_screenRadius = camera.Project(Add3(ball.m_position, down)).y - ball.m_screenCentre.y;
    ball.m_screenDiameter = 2.0f * ball.m_screenRadius;
    return true;
}

// Far to near; equal depths keep the lower index first.
void DepthOrder(int (&order)[kBallCount])
{
    bool taken[kBallCount] = {};
    for (int& slot : order) {
        int pick = -1;
        float best = -10000.0f;
        for (int i = 0; i < kBallCount; ++i)
            if (!taken[i] && g_Balls[i].m_viewPosition.y > best) {
                best = g_Balls[i].m_viewPosition.y;
                pick = i;
            }
        // A depth beyond the start (or not a number) comes last.
        for (int i = 0; pick < 0 && i < kBallCount; ++i)
            if (!taken[i])
                pick = i;
        taken[pick] = true;
        slot = pick;
    }
}

// The box is the picture's: the controls over the table see the ball (or
// its shadow) under them and draw themselves on top again.
void DirtyAndPresent(const BallBox& box, const Sprite& picture)
{
    AddDirtySpan(0, box.x0, box.y0, box.x1, box.y1);
    AddOwnedPresentRect(&picture, box.x0, box.y0, box.x1, box.y1);
}

} // namespace

void RedrawBackground()
{
    DrawBackground();
    CopyTableBufferToBackBuffer();
    InvalidateScreen();
    // Every cached picture belongs to the old background.
    InvalidateBallSprites();
    g_CueSprite.m_valid = 0;
}

void RedrawTable()
{
    RedrawBackground();
    // Drawn here, the balls are in the frame whenever the redraw comes: a
    // redraw after the frame's ball pass (a view chosen with the controls)
    // would otherwise present the table empty.
    RenderBalls();
}

void RenderBalls()
{
    if (!g_Camera)
        return;
    Camera& camera = *g_Camera;
    const Vec3& light = g_TableLight.position;

    for (BallState& ball : g_Balls) {
        ball.m_visible = Project(ball, camera) ? 1 : 0;
        // A ball rolling out of a free view brings the view back to the
        // nearest preset, which draws the balls itself.
        if (!ball.m_visible && LengthSq3(ball.m_velocity) > 0.0001f && ball.m_onTable && g_AutoView == 0) {
            camera.ReturnToNearestView();
            return;
        }
    }

    int order[kBallCount];
    DepthOrder(order);

    for (int i = 0; i < kBallCount; ++i) {
        BallState& ball = g_Balls[i];
        if (!ball.m_visible || !IsStillAndUnspun(ball))
            g_BallSprites[i].m_valid = g_ShadowSprites[i].m_valid = 0;
        if (ball.m_redraw) {
            g_BallSprites[i].m_valid = g_ShadowSprites[i].m_valid = 0;
            ball.m_redraw = 0;
        }
        // What was drawn last frame, restored already, is shown again.
        if (ball.m_glowOn || ball.m_glowRedraw) {
            AddPresentRect(ball.m_glowBox.x0, ball.m_glowBox.y0, ball.m_glowBox.x1, ball.m_glowBox.y1);
            ball.m_glowRedraw = 0;
        }
        AddPresentRect(ball.m_shadowBox.x0, ball.m_shadowBox.y0, ball.m_shadowBox.x1, ball.m_shadowBox.y1);
        AddPresentRect(ball.m_ballBox.x0, ball.m_ballBox.y0, ball.m_ballBox.x1, ball.m_ballBox.y1);
    }

    for (int i = 0; i < kBallCount; ++i) {
        BallState& ball = g_Balls[i];
        Sprite& shadow = g_ShadowSprites[i];
        if (ball.m_visible && ball.m_onTable && IsStill(ball) && !shadow.m_valid) {
            shadow.Free();
            RenderBallShadowSprite(ball, camera, light, shadow);
            // An empty shadow is tried again next frame.
            shadow.m_valid = shadow.m_data ? 1 : 0;
        }
    }

    // The cached shadows are tint pictures.
    g_SpriteTint = PaletteColour(4);
    for (int i : order) {
        BallState& ball = g_Balls[i];
        if (ball.m_position.z > kShadowHeight && ball.m_onTable && ball.m_visible) {
            Sprite& shadow = g_ShadowSprites[i];
            if (shadow.m_valid)
                shadow.Draw(shadow.m_x, shadow.m_y, 1.0f, 0, 0, 0);
            else
                DrawBallShadow(ball, camera, light);
        }
    }

    for (int i = 0; i < kBallCount; ++i) {
        BallState& ball = g_Balls[i];
        Sprite& picture = g_BallSprites[i];
        if (!ball.m_visible || !IsStillAndUnspun(ball) || picture.m_valid || ball.m_flashTimer != 0.0f)
            continue;
        const bool cached = ball.m_kind == kBallKindCue || ball.m_kind == kBallKindSolid
            || ball.m_kind == kBallKindStriped
            || (ball.m_kind == kBallKindColourChange
                && g_LogicClock.m_gameTime - ball.m_colourChangeTime > kColourFadeMs);
        if (!cached)
            continue;
        // Valid even when the shader leaves it empty: an empty sprite draws
        // nothing.
        picture.m_valid = 1;
        RenderBallSprite(ball, camera, light, picture);
    }

    for (int i : order) {
        BallState& ball = g_Balls[i];
        if (!ball.m_onTable || !ball.m_visible)
            continue;
        if (ball.m_glowOn && ball.m_position.z > kShadowHeight)
            DrawBallHalo(ball, camera, ball.m_glowColour);
        Sprite& picture = g_BallSprites[i];
        if (picture.m_valid)
            picture.Draw(picture.m_x, picture.m_y, 1.0f, 0, 0, 0);
        else
            DrawBall(ball, camera, light);
    }
    for (int i : order) {
        const BallState& ball = g_Balls[i];
        if (ball.m_glowOn)
            DirtyAndPresent(ball.m_glowBox, g_BallSprites[i]);
        DirtyAndPresent(ball.m_shadowBox, g_ShadowSprites[i]);
        DirtyAndPresent(ball.m_ballBox, g_BallSprites[i]);
    }

    if (g_Match.m_queryRules)
        g_Match.m_queryRules(kQueryBallsDrawn, -1, -1);
}

namespace {

using DirectShader = void (*)(BallState&, const Camera&, const Vec3&, std::int32_t);
using SpriteShader = void (*)(BallState&, const Camera&, const Vec3&, std::int32_t, Sprite&);

// The shaders of a kind that rolls: the full one (its argument the pocket
// clip), the fast one (its argument the sample mask) above the slow speed,
// with mask 3 above the fast speed; and its sprite renderer.
struct RollingShaders {
    DirectShader full;
    DirectShader fast;
    float fastAbove; // squared speeds
    float slowAbove;
    SpriteShader sprite;
};

constexpr RollingShaders kCueShaders{DrawCueBall, DrawCueBallFast, 0.01f, 0.007f, RenderCueBallSprite};
constexpr RollingShaders kSolidShaders{
    DrawSolidBall, DrawSolidBallFast, 0.06f, 0.007f, RenderSolidBallSprite};
constexpr RollingShaders kStripedShaders{
    DrawStripedBall, DrawStripedBallFast, 0.12f, 0.015f, RenderStripedBallSprite};

// Null for the kinds that do not roll this way (and those that draw
// nothing).
const RollingShaders* RollingShadersOf(std::int32_t kind)
{
    switch (kind) {
    case kBallKindCue:
        return &kCueShaders;
    case kBallKindSolid:
    case 5:
    case 6:
    case 7:
    case 8:
        return &kSolidShaders;
    case kBallKindStriped:
        return &kStripedShaders;
    default:
        return nullptr;
    }
}

} // namespace

void DrawBall(BallState& ball, const Camera& camera, const Vec3& light)
{
    const float s = LengthSq3(ball.m_velocity);
    ReorthonormalizeBall(ball);
    if (const RollingShaders* shaders = RollingShadersOf(ball.m_kind)) {
        if (ball.m_position.z < kSunkHeight)
            shaders->full(ball, camera, light, 1);
        else if (s > shaders->fastAbove)
            shaders->fast(ball, camera, light, 3);
        else if (s > shaders->slowAbove)
            shaders->fast(ball, camera, light, 1);
        else
            shaders->full(ball, camera, light, 0);
    } else if (ball.m_kind == kBallKindGlow) {
        DrawGlowBall(ball, camera, light, 0);
    } else if (ball.m_kind == kBallKindColourChange) {
        DrawColourChangeBall(ball, camera, light, 0);
    }
}

void RenderBallSprite(BallState& ball, const Camera& camera, const Vec3& light, Sprite& sprite)
{
    ReorthonormalizeBall(ball);
    if (const RollingShaders* shaders = RollingShadersOf(ball.m_kind)) {
        shaders->sprite(ball, camera, light, ball.m_position.z < kSunkHeight ? 1 : 0, sprite);
    } else if (ball.m_kind == kBallKindColourChange) {
        // A fading ball changes every frame: never cached.
        if (FadingColour(ball))
            DrawColourChangeBall(ball, camera, light, 0);
        else
            RenderColourChangeBallSprite(ball, camera, light, 0, sprite);
    }
}

void ReorthonormalizeBall(BallState& ball)
{
    Mat3& m = ball.m_orientation;
    Vec3 o0 = Row(m, 0);
    Vec3 o1 = Row(m, 1);
    Vec3 o2 = Row(m, 2);
    if (LengthSq3(o0) * LengthSq3(o1) * LengthSq3(o2) == 0.0f) {
        m = g_Identity3;
        return;
    }
    const float a = Dot3(o0, o1);
    const float b = Dot3(o0, o2);
    const float c = Dot3(o1, o2);
    if (a * a + b * b + c * c > 1e-10f) {
        o0 = Normalize3(Cross3(o1, o2));
        o1 = Normalize3(Cross3(o2, o0));
        o2 = Normalize3(Cross3(o0, o1));
        SetRow(m, 0, o0);
        SetRow(m, 1, o1);
        SetRow(m, 2, o2);
    }
}

void InvalidateBallSprites()
{
    for (int i = 0; i < kBallCount; ++i) {
        g_BallSprites[i].m_valid = 0;
        g_ShadowSprites[i].m_valid = 0;
    }
}

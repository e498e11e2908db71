/*
 * Pairs each kind of ball with its painter and passes both to ShadeSphere, which does the shading.
 * The entry points differ in what they send through Shade: direct ones a null sprite, sprite
 * renderers their target, and fast ones a shade mask with inPocket fixed at 0. Painters are built
 * anew on each call, so nothing is kept here between calls.
 */
#include "game/view/shaders.h"

#include "game/view/ballpaint.h"

using namespace ballpaint;

namespace {

// Accepts a temporary or a named painter; either outlives the ShadeSphere call.
template <class Painter>
void Shade(BallState& ball, const Camera& camera, const Vec3& light, Painter&& painter, std::int32_t inPocket,
    std::int32_t shadeMask, Sprite* sprite)
{
    SphereOutput out;
    out.inPocket = inPocket;
    out.shadeMask = shadeMask;
    out.sprite = sprite;
    ShadeSphere(ball, camera, light, out, painter);
}

} // namespace

void DrawCueBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket)
{
    Shade(ball, camera, light, CuePainter(ball), inPocket, 0, nullptr);
}

// Has no pocket clip, so a ball sinking into a pocket needs DrawCueBall instead.
void DrawCueBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask)
{
    Shade(ball, camera, light, CuePainter(ball), 0, shadeMask, nullptr);
}

void RenderCueBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    // Mask 0 skips no pixels, as the cached picture is shown again while the ball rests.
    Shade(ball, camera, light, CuePainter(ball), inPocket, 0, &sprite);
}

void DrawColourChangeBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket)
{
    // Named because it is used twice: the glow is updated first, then the same painter shades the
    // ball.
    const ColourChangePainter painter(ball);
    painter.UpdateGlow(ball, true);
    Shade(ball, camera, light, painter, inPocket, 0, nullptr);
}

void RenderColourChangeBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    const ColourChangePainter painter(ball);
    // False because only direct drawing sets the glow for the halo.
    painter.UpdateGlow(ball, false);
    Shade(ball, camera, light, painter, inPocket, 0, &sprite);
}

void DrawSolidBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket)
{
    Shade(ball, camera, light, SolidPainter(ball), inPocket, 0, nullptr);
}

void DrawSolidBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask)
{
    Shade(ball, camera, light, SolidPainter(ball), 0, shadeMask, nullptr);
}

void RenderSolidBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    Shade(ball, camera, light, SolidPainter(ball), inPocket, 0, &sprite);
}

void DrawStripedBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket)
{
    Shade(ball, camera, light, StripedPainter(ball), inPocket, 0, nullptr);
}

void DrawStripedBallFast(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t shadeMask)
{
    Shade(ball, camera, light, StripedPainter(ball), 0, shadeMask, nullptr);
}

void RenderStripedBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    Shade(ball, camera, light, StripedPainter(ball), inPocket, 0, &sprite);
}

void DrawGlowBall(BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket)
{
    // True lets the painter set the ball's glow; the sprite renderer below passes false.
    Shade(ball, camera, light, GlowPainter(ball, true), inPocket, 0, nullptr);
}

void RenderGlowBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    Shade(ball, camera, light, GlowPainter(ball, false), inPocket, 0, &sprite);
}

void RenderGhostBallSprite(
    BallState& ball, const Camera& camera, const Vec3& light, std::int32_t inPocket, Sprite& sprite)
{
    // This painter takes nothing from the ball, which still supplies the sphere and receives its
    // box and view matrix.
    Shade(ball, camera, light, GhostPainter{}, inPocket, 0, &sprite);
}

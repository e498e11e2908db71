#include "game/view/sphere.h"

#include "platform/display.h"

std::uint64_t g_SpherePixelsShaded = 0;

namespace sphere {

bool PlaceDisc(BallState& ball, Disc* d)
{
    ball.m_ballBox = {0, 0, 0, 0};
    d->cx = ball.m_screenCentre.x;
    d->cy = ball.m_screenCentre.y;
    d->r = ball.m_screenRadius;
    // A place that is not a finite number, or a ball of no size, is off
    // every screen too.
    if (!std::isfinite(d->cx) || !std::isfinite(d->cy) || !std::isfinite(d->r) || !(d->r > 0.0f))
        return false;
    if (!(d->cx - d->r <= plat::kDisplayWidth - 1.0f && d->cx + d->r >= 0.0f
            && d->cy - d->r <= plat::kDisplayHeight - 1.0f && d->cy + d->r >= 0.0f))
        return false;
    d->x0 = d->cx - d->r > 0.0f ? FloatToInt(d->cx - d->r) : 0;
    d->xEnd = std::min(d->cx + d->r, plat::kDisplayWidth - 1.0f);
    d->y0 = d->cy - d->r > 0.0f ? FloatToInt(d->cy - d->r) : 0;
    d->yEnd = std::min(d->cy + d->r, plat::kDisplayHeight - 1.0f);
    ball.m_ballBox = {d->x0, d->y0, FloatToInt(d->xEnd + 1.0f), FloatToInt(d->yEnd + 1.0f)};
    return true;
}

bool Prepare(BallState& ball, const Camera& camera, const Vec3& light, Setup* s)
{
    const Vec3 toLight = Sub3(light, ball.m_position);
    s->lightReach = kLightReach / std::sqrt(LengthSq3(toLight));
    s->light = FastNormalize3(ToView(camera, toLight));
    const Vec3 toEye = FastNormalize3(Sub3(camera.m_eye, ball.m_position));
    s->half = Normalize3(ToView(camera, Add3(toEye, FastNormalize3(toLight))));

    if (!PlaceDisc(ball, s))
        return false;

    BallViewMatrix(camera, ball);
    const float z = ball.m_position.z;
    const auto y0 = static_cast<float>(s->y0);
    // The rails cover below the middle of a resting ball; the pocket's
    // opening shows only what sinks below the cloth.
    s->railCut = CutRow(z, y0, s->yEnd);
    s->pocketCut = CutRow(z + 1.0f, y0, s->yEnd);
    return true;
}

} // namespace sphere

#include "game/view/sphere.h"

std::uint64_t g_SpherePixelsShaded = 0;

namespace sphere {

bool Prepare(BallState& ball, const Camera& camera, const Vec3& light, Setup* s)
{
    const Vec3 toLight = Sub3(light, ball.m_position);
    s->lightReach = kLightReach / std::sqrt(LengthSq3(toLight));
    s->light = FastNormalize3(ToView(camera, toLight));
    const Vec3 toEye = FastNormalize3(Sub3(camera.m_eye, ball.m_position));
    s->half = Normalize3(ToView(camera, Add3(toEye, FastNormalize3(toLight))));

    ball.m_ballBox = {0, 0, 0, 0};
    s->cx = ball.m_screenCentre.x;
    s->cy = ball.m_screenCentre.y;
    s->r = ball.m_screenRadius;
    // A box that is not a number, or a ball of no size, is off every screen too.
    if (!(s->r > 0.0f)
        || !(
            s->cx - s->r <= 799.0f && s->cx + s->r >= 0.0f && s->cy - s->r <= 599.0f && s->cy + s->r >= 0.0f))
        return false;
    s->x0 = s->cx - s->r > 0.0f ? FloatToInt(s->cx - s->r) : 0;
    s->xEnd = std::min(s->cx + s->r, 799.0f);
    s->y0 = s->cy - s->r > 0.0f ? FloatToInt(s->cy - s->r) : 0;
    s->yEnd = std::min(s->cy + s->r, 599.0f);
    ball.m_ballBox = {s->x0, s->y0, FloatToInt(s->xEnd + 1.0f), FloatToInt(s->yEnd + 1.0f)};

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

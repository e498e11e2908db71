#pragma once
// Balls placed on the screen as the ball pass places them, the alpha of a
// tint sprite read back per screen pixel, and what of a ball's box the
// present spans show, for the tests and benchmarks of the ball pass, the
// halo and the shadows.

#include "game/core/balls.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/sprite.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace viewtest {

// The ball seen by camera: its view position, screen centre, radius and
// diameter worked out as the ball pass does each frame.
inline void PlaceOnScreen(const Camera& camera, BallState& ball)
{
    const Vec3 d = Sub3(ball.m_position, camera.m_eye);
    ball.m_viewPosition = {Dot3(d, camera.m_right), Dot3(d, camera.m_forward), Dot3(d, camera.m_up)};
    ball.m_screenCentre = camera.Project(ball.m_position);
    const Vec3 down = FastNormalize3(Cross3(d, camera.m_right));
    ball.m_screenRadius = camera.Project(Add3(ball.m_position, down)).y - ball.m_screenCentre.y;
    ball.m_screenDiameter = 2.0f * ball.m_screenRadius;
    ball.m_visible = 1;
}

// A ball on the table at position, placed on the screen.
inline BallState PlacedBall(const Camera& camera, Vec3 position)
{
    BallState ball{};
    ball.m_onTable = 1;
    ball.m_position = position;
    ball.m_orientation = g_Identity3;
    PlaceOnScreen(camera, ball);
    return ball;
}

// A ball record with only its screen place, as the game screen makes one
// for its halo picture.
inline BallState ScreenBall(float x, float y, float radius)
{
    BallState ball{};
    ball.m_orientation = g_Identity3;
    ball.m_viewPosition = {0.0f, 100.0f, 0.0f};
    ball.m_screenCentre = {x, y};
    ball.m_screenRadius = radius;
    ball.m_screenDiameter = 2.0f * radius;
    return ball;
}

// The alpha of every screen pixel the sprite's tint frame covers at the
// sprite's own place; -1 where it has none.
struct AlphaMap {
    std::vector<int> alpha = std::vector<int>(800 * 600, -1);
    int pixels = 0;
    int peak = -1;
    int At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= 800 || y >= 600 ? -1 : alpha[static_cast<std::size_t>(y) * 800 + x];
    }
};

inline AlphaMap AlphaOf(Sprite& sprite)
{
    AlphaMap map;
    ForEachSpriteRun(sprite.GetFrame(0), [&](const SpriteRun& run) {
        if (run.section != 2)
            return;
        for (int x = run.x0; x <= run.x1; ++x) {
            const int sx = sprite.m_x + x;
            const int sy = sprite.m_y + run.row;
            const int a = run.pixels[x - run.x0];
            if (sx >= 0 && sy >= 0 && sx < 800 && sy < 600)
                map.alpha[static_cast<std::size_t>(sy) * 800 + sx] = a;
            ++map.pixels;
            map.peak = a > map.peak ? a : map.peak;
        }
    });
    return map;
}

// How many pixels of the box the present spans cover.
inline int PresentedPixels(const BallBox& box)
{
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            bool covered = false;
            for (const PresentSpan* s = g_PresentRows[y]; s && !covered; s = s->next)
                covered = s->x0 <= x && s->x1 >= x;
            n += covered;
        }
    return n;
}

// Whether the present spans cover all of a box that is not empty.
inline bool BoxPresented(const BallBox& box)
{
    return box.x1 > box.x0 && box.y1 > box.y0
        && PresentedPixels(box) == (box.x1 - box.x0) * (box.y1 - box.y0);
}

} // namespace viewtest

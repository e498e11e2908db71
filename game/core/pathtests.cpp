#include "game/core/pathtests.h"

#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/physics.h"

#include <algorithm>
#include <cmath>

namespace {

// The physics' own trace, so the aiming tests and the balls agree.
CushionTraceRoutine g_cushionTrace = TraceToCushion;

bool DiffersInPlane(Vec3 a, Vec3 b)
{
    return a.x != b.x || a.y != b.y;
}

float DistanceSqInPlane(Vec2 a, float x, float y)
{
    const float dx = x - a.x;
    const float dy = y - a.y;
    return dx * dx + dy * dy;
}

} // namespace

void SetCushionTraceForTest(CushionTraceRoutine trace)
{
    g_cushionTrace = trace != nullptr ? trace : TraceToCushion;
}

std::int32_t PocketNear(float x, float y)
{
    const std::int32_t count = std::clamp(g_PocketCount, 0, kMaxPockets);
    for (std::int32_t i = 0; i < count; ++i) {
        const Pocket& pocket = g_Pockets[i];
        const float dx = x - pocket.m_centre.x;
        const float dy = y - pocket.m_centre.y;
        const float distanceSq = dx * dx + dy * dy;
        // The factor is applied in double, as every peer computes it.
        const double reach = 1.25 * static_cast<double>(pocket.m_radius);
        if (static_cast<double>(distanceSq) <= reach * reach)
            return i + 1;
    }
    return 0;
}

BallState* FirstBallOnPath(int ignored, Vec3 from, Vec3 to, float limit, Vec3& end)
{
    end = to;
    if (DiffersInPlane(from, to)) {
        const Vec3 trace = g_cushionTrace(from, to);
        if (DiffersInPlane(trace, to)) {
            end.x = trace.x;
            end.y = trace.y;
        }
    }

    Segment2 path{from.x, from.y, end.x, end.y, 0.0f};
    path.lengthSq = SegmentLengthSq(path);

    // The cue ball is never the ball a shot line is aimed through.
    float best = 1000.0f;
    bool found = false;
    Vec2 hit{end.x, end.y};
    for (int k = 1; k < kBallCount; ++k) {
        const BallState& ball = g_Balls[k];
        if (k == ignored || ball.m_onTable == 0)
            continue;
        const Vec2 closest = SegmentClosestPoint(path, ball.m_position.x, ball.m_position.y);
        const float dx = ball.m_position.x - closest.x;
        const float dy = ball.m_position.y - closest.y;
        if (dx * dx > 4.0f || dx * dx + dy * dy > 4.0f)
            continue;
        found = true;
        const float distance = std::sqrt(DistanceSqInPlane(closest, from.x, from.y));
        if (distance < best) {
            best = distance;
            hit = closest;
        }
    }

    BallState* result = nullptr;
    if (found) {
        // Back the contact off toward the start until it no longer overlaps;
        // later balls are tested against the moved point, so the last ball
        // touched wins, the cue ball included.
        const Vec2 step = Scale2(Normalize2(Vec2{from.x - end.x, from.y - end.y}), 0.05f);
        for (int k = 0; k < kBallCount; ++k) {
            BallState& ball = g_Balls[k];
            if (k == ignored || ball.m_onTable == 0)
                continue;
            if (DistanceSqInPlane(hit, ball.m_position.x, ball.m_position.y) > 4.0f)
                continue;
            result = &ball;
            // A path of no length has no way back; stepping by zero would
            // never end.
            while ((step.x != 0.0f || step.y != 0.0f)
                && DistanceSqInPlane(hit, ball.m_position.x, ball.m_position.y) < 4.0f)
                hit = Add2(hit, step);
        }
        end.x = hit.x;
        end.y = hit.y;
    }

    if (limit != 0.0f) {
        const Vec2 travel{end.x - from.x, end.y - from.y};
        if (std::sqrt(LengthSq2(travel)) > limit) {
            const Vec2 cut = SetLength2(Normalize2(travel), limit);
            end.x = from.x + cut.x;
            end.y = from.y + cut.y;
            result = nullptr;
        }
    }
    return result;
}

bool CushionBetween(Vec3 from, Vec3 to, Vec3& end)
{
    end = to;
    if (!DiffersInPlane(from, to))
        return false;
    const Vec3 trace = g_cushionTrace(from, to);
    end.x = trace.x;
    end.y = trace.y;
    return DiffersInPlane(trace, to);
}

std::int32_t BallAtScreenPoint()
{
    // Nearest first; ties keep the lower index. A ball at depth 10000 or
    // more is never taken, so it is never found.
    int order[kBallCount];
    int orderCount = 0;
    bool taken[kBallCount] = {};
    for (int pass = 0; pass < kBallCount; ++pass) {
        float nearest = 10000.0f;
        int pick = -1;
        for (int k = 0; k < kBallCount; ++k) {
            if (!taken[k] && g_Balls[k].m_viewPosition.y < nearest) {
                nearest = g_Balls[k].m_viewPosition.y;
                pick = k;
            }
        }
        if (pick < 0)
            break;
        taken[pick] = true;
        order[orderCount++] = pick;
    }

    const Vec2 mouse = g_FrontEnd.MousePosition();
    const std::int32_t mx = FloatToInt(mouse.x);
    const std::int32_t my = FloatToInt(mouse.y);
    for (int n = 0; n < orderCount; ++n) {
        const BallState& ball = g_Balls[order[n]];
        const float r = ball.m_screenRadius;
        // A ball without a screen circle is not drawn, so nothing is under
        // the mouse there.
        if (!(r > 0.0f))
            continue;
        const float u = static_cast<float>(FloatToInt(ball.m_screenCentre.x) - mx) / r;
        if (u * u > 1.0f)
            continue;
        const float v = static_cast<float>(my - FloatToInt(ball.m_screenCentre.y)) / r;
        if (u * u + v * v <= 1.0f && ball.m_onTable != 0)
            return order[n];
    }
    return -1;
}

bool SpanRowsOverlap(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, const void* ownerA,
    const void* ownerB)
{
    // The last row is never examined; a range given backwards or starting
    // past it examines nothing, and rows above the screen do not exist.
    const std::int32_t last = y1 >= kPresentRowCount - 2 ? kPresentRowCount - 1 : y1 + 1;
    if (y0 >= last)
        return false;
    for (std::int32_t y = std::max(y0, 0); y < last; ++y) {
        for (const PresentSpan* span = g_FrontEnd.PresentSpans(y); span != nullptr; span = span->next) {
            if (span->owner == nullptr || span->owner == ownerA || span->owner == ownerB)
                continue;
            if (x0 <= span->x1 && span->x0 <= x1)
                return true;
        }
    }
    return false;
}

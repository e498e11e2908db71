/*
 * Turns the outline of a convex screen shape into one left and one right column per row. The scans
 * split the outline at its topmost and bottommost points into two chains and pass each edge, upper
 * end first, to one shared walker that clips while it stores. Both ends of an edge are written, so
 * on a row where two edges meet the later call wins. Rows outside firstRow..lastRow keep whatever
 * an earlier fill left there.
 */
#include "game/view/edgetable.h"

#include "game/view/camera.h"
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>

EdgeTable g_EdgeTable;

namespace {

constexpr std::int32_t kLastRow = plat::kDisplayHeight - 1;
constexpr float kLastColumn = plat::kDisplayWidth - 1.0f;

// A span that starts left of the screen still covers column 0, so -5 becomes 0. One that starts
// past the last column covers nothing, which empties the row.
float LeftLimit(float x)
{
    if (x < 0.0f)
        return 0.0f;
    return x > kLastColumn ? kEdgeEmpty : x;
}

// The mirror case: a right end past the screen is pulled back to the last column, and one before
// column 0 empties the row.
float RightLimit(float x)
{
    if (x < 0.0f)
        return kEdgeEmpty;
    return x > kLastColumn ? kLastColumn : x;
}

// dx per row; a level pair has none.
float Slope(Vec2 from, Vec2 to)
{
    const float dy = to.y - from.y;
    return dy == 0.0f ? 0.0f : (to.x - from.x) / dy;
}

// One edge into column[], rows r0..r1 of the screen only: the walk starts at
// row 0 with x advanced to it, so an edge from far above the screen costs
// nothing, and it ends after the last row.
void WalkEdge(float* column, float x0, float y0, float x1, float y1, bool left)
{
    const std::int32_t r0 = FloatToInt(y0);
    const std::int32_t r1 = FloatToInt(y1);
    // A level edge would divide by a height near or at zero, so its outermost end is stored
    // instead.
    if (r0 == r1) {
        if (r0 >= 0 && r0 <= kLastRow)
            column[r0] = left ? LeftLimit(std::min(x0, x1)) : RightLimit(std::max(x0, x1));
        return;
    }
    // An edge handed over lower end first writes nothing.
    if (r0 > r1)
        return;
    const float step = (x1 - x0) / (y1 - y0);
    float x = x0;
    // 64 bits wide, so that negating even the lowest 32-bit row cannot overflow.
    std::int64_t r = r0;
    if (r < 0) {
        // With r0 = -10, x0 = 100 and step 0.5, the walk enters row 0 at x = 105.
        x += static_cast<float>(-r) * step;
        r = 0;
    }
    const std::int64_t end = std::min<std::int64_t>(r1, kLastRow);
    for (; r <= end; ++r, x += step)
        column[r] = left ? LeftLimit(x) : RightLimit(x);
}

// The % operator keeps the sign of i, so -1 in a ring of 5 gives -1 and needs n added to reach 4.
int Wrap(int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

} // namespace

void EdgeTable::SetLeftEdge(float x0, float y0, float x1, float y1)
{
    WalkEdge(left, x0, y0, x1, y1, true);
}

void EdgeTable::SetRightEdge(float x0, float y0, float x1, float y1)
{
    WalkEdge(right, x0, y0, x1, y1, false);
}

void EdgeTable::ScanPolygon(const ScreenPolygon& polygon)
{
    const int n = polygon.count;
    const int t = polygon.top;
    const int b = polygon.bottom;
    // A rejected polygon leaves the columns and the row range of the previous fill in place.
    if (n <= 0 || n > kMaxPolygonPoints || t < 0 || t >= n || b < 0 || b >= n || t == b)
        return;
    const Vec2* p = polygon.points;
    // Edges on the forward side. With n = 5, t = 3, b = 1, k is 3 (3-4-0-1), leaving 2 for the
    // backward side (3-2-1).
    const int k = Wrap(n - t + b, n);
    for (int i = 0; i < k; ++i) {
        const Vec2 a = p[Wrap(t + i, n)];
        const Vec2 c = p[Wrap(t + i + 1, n)];
        SetLeftEdge(a.x, a.y, c.x, c.y);
    }
    for (int i = 0; i > -(n - k); --i) {
        const Vec2 a = p[Wrap(t + i, n)];
        const Vec2 c = p[Wrap(t + i - 1, n)];
        SetRightEdge(a.x, a.y, c.x, c.y);
    }
    // Each end is limited on one side only: a polygon wholly below the screen gets firstRow above
    // lastRow, and a row loop runs zero times.
    firstRow = p[t].y > 0.0f ? FloatToInt(p[t].y) : 0;
    lastRow = p[b].y < static_cast<float>(kLastRow) ? FloatToInt(p[b].y) : kLastRow;
}

void EdgeTable::ScanQuad(const Vec3 corners[4])
{
    if (!g_Camera)
        return;
    Vec2 q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = g_Camera->Project(corners[i]);
    ScanScreenQuad(q);
}

void EdgeTable::ScanScreenQuad(const Vec2 q[4])
{
    int t = 0;
    int b = 0;
    for (int i = 1; i < 4; ++i) {
        if (q[i].y < q[t].y)
            t = i;
        if (q[i].y > q[b].y)
            b = i;
    }
    firstRow = std::max(FloatToInt(q[t].y), 0);
    lastRow = std::min(FloatToInt(q[b].y), kLastRow);
    auto leftEdge = [this](Vec2 a, Vec2 c) { SetLeftEdge(a.x, a.y, c.x, c.y); };
    auto rightEdge = [this](Vec2 a, Vec2 c) { SetRightEdge(a.x, a.y, c.x, c.y); };
    if (std::abs(t - b) == 2) {
        const Vec2 next = q[(t + 1) % 4];
        const Vec2 previous = q[(t + 3) % 4];
        leftEdge(q[t], next);
        leftEdge(next, q[b]);
        rightEdge(q[t], previous);
        rightEdge(previous, q[b]);
        return;
    }
    // The neighbour of the top that is not the bottom. With t = 0 and b = 1 it is 3, and the long
    // way runs 0, 3, 2, 1.
    const int m = (t + 1) % 4 != b ? (t + 1) % 4 : (t + 3) % 4;
    const Vec2 qt = q[t];
    const Vec2 qm = q[m];
    const Vec2 qo = q[(t + 2) % 4];
    const Vec2 qb = q[b];
    // Top and bottom are neighbours: the long way round is the side whose
    // first step leans less to the right.
    if (Slope(qt, qb) > Slope(qt, qm)) {
        leftEdge(qt, qm);
        leftEdge(qm, qo);
        leftEdge(qo, qb);
        rightEdge(qt, qb);
    } else {
        rightEdge(qt, qm);
        rightEdge(qm, qo);
        rightEdge(qo, qb);
        leftEdge(qt, qb);
    }
}

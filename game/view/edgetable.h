#pragma once
// The edge table: for a convex shape on the screen, the leftmost and
// rightmost covered column of each row. The shadow renderers, the cue
// drawing and the lit table's walls fill one and walk its rows themselves.

#include "game/core/vecmath.h"

#include <cstdint>

inline constexpr int kEdgeTableRows = 1024;
// A row whose left or right value is this is empty; readers skip it.
inline constexpr float kEdgeEmpty = -1.0f;
inline constexpr int kMaxPolygonPoints = 32;

// A convex polygon on the screen, with the indexes of its topmost and
// bottommost points.
struct ScreenPolygon {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t count = 0;
    Vec2 points[kMaxPolygonPoints] = {};
};

struct EdgeTable {
    float left[kEdgeTableRows] = {};
    float right[kEdgeTableRows] = {};
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;

    // Walk one edge from its upper end (x0, y0) down to its lower end.
    // Only rows 0..599 are written; the values are kept to the screen's
    // columns, a left edge past column 799 and a right edge before column 0
    // marking the row empty.
    void SetLeftEdge(float x0, float y0, float x1, float y1);
    void SetRightEdge(float x0, float y0, float x1, float y1);
    // Forward from the top point is the left side, backward the right. A
    // fill does not clear the table: readers use firstRow..lastRow only.
    void ScanPolygon(const ScreenPolygon& polygon);
    // Four world corners projected through g_Camera (nothing without one).
    void ScanQuad(const Vec3 corners[4]);
    // The same for corners already on the screen.
    void ScanScreenQuad(const Vec2 q[4]);
    // Empty, as the program starts it.
    void Clear() { *this = EdgeTable{}; }
};

// Shared by the shadow renderers and the cue drawer.
extern EdgeTable g_EdgeTable;

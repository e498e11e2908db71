/*
 * Splits the table bed into convex pieces, builds the cushions' walls, faces and tops, and draws
 * them or records which screen columns they hide. PrepareRailGeometry has to run first for a
 * table: it fixes the direction in which the cushion edges are walked and fills the bed pieces,
 * rail records and pocket outlines, or leaves their counts at zero when the bed cannot be split.
 * For a view, BuildPocketMasks turns the outlines into the row spans that IsInPocketHole looks up,
 * and DrawRails projects the records and rebuilds the occluder spans.
 */
#include "game/view/rails.h"

#include "game/core/geometry.h"
#include "game/view/camera.h"
#include "game/view/tableobjects.h"
#include "game/view/texspans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Record k holds the rail between edges k - 1 and k of the renderers' walk; record 0 closes the
// loop from the last edge.
RailRecord g_RailRecords[kMaxCushionEdges];
std::int32_t g_RailRecordCount = 0;
TablePolygon g_PocketPolygons[kMaxPockets];
// Filled for one view by BuildPocketMasks, so masks and spans go stale when the camera moves.
PocketMask g_PocketMasks[kMaxPockets];
PocketSpan g_PocketSpans[kPocketSpanPool];

namespace {

constexpr float kPocketStep = 0.39269909f; // pi / 8
// Rail-top rows whose t exceeds this are sampled along two lines instead of one.
constexpr float kFarRow = 90.0f;
constexpr float kRailTop = 1.0f;

// Pocket outlines ready for masking; zero until PrepareRailGeometry has succeeded.
std::int32_t s_pocketMaskCount = 0;
// Whether the stored edges are walked backwards: the pieces, rails and scan
// want them counter-clockwise seen from above, and the geometry reader's
// inward offsets leave them clockwise.
bool s_reverseEdges = false;

// The rounded cross value of an edge e and a vector d; its sign says on
// which side of the edge d points, and the rounding lets nearly straight
// runs of points count as straight.
std::int32_t RoundedCross(Vec2 e, Vec2 d)
{
    // Positive for a right turn, negative for a left one. With e = (10, 0), d = (5, -2) gives 20,
    // while d = (5, 0.01) gives -0.1, which becomes 0 and counts as straight.
    return FloatToInt(e.y * d.x - static_cast<float>(FloatToInt(e.x)) * d.y);
}

// Cushion edge i as the renderers walk it: from the corner to the inner
// point.
const CushionEdge& Edge(std::int32_t i)
{
    // With 6 edges and the walk reversed, i = 1 reads stored edge 4.
    return g_CushionEdges[s_reverseEdges ? g_CushionEdgeCount - 1 - i : i];
}

Vec2 EdgeStart(std::int32_t i)
{
    return Edge(i).m_corner;
}

Vec2 EdgeEnd(std::int32_t i)
{
    return Edge(i).m_inner;
}

// Sums the shoelace terms, twice the signed area, which comes out negative for a clockwise loop.
// It reads the stored edges directly, since its answer decides s_reverseEdges.
bool CornersTurnClockwise()
{
    float area = 0.0f;
    for (std::int32_t i = 0; i < g_CushionEdgeCount; ++i) {
        const Vec2 a = g_CushionEdges[i].m_corner;
        const Vec2 b = g_CushionEdges[(i + 1) % g_CushionEdgeCount].m_corner;
        area += a.x * b.y - b.x * a.y;
    }
    return area < 0.0f;
}

bool IsConvex(const TablePolygon& p)
{
    return FindConcaveVertex(p) < 0;
}

// Moves the later points down by one. The index must be below the count, or the unsigned length
// wraps.
void RemovePoint(TablePolygon& p, std::uint32_t index)
{
    std::memmove(&p.points[index], &p.points[index + 1], sizeof(Vec2) * (p.count - index - 1));
    p.count--;
}

} // namespace

// Expects a clockwise outline, where a left turn marks a concave vertex. The answer is the middle
// one of the three points tested, so vertex 0 is tested last; -1 means convex.
std::int32_t FindConcaveVertex(const TablePolygon& p)
{
    const std::uint32_t n = std::min<std::uint32_t>(p.count, kMaxTablePolygonPoints);
    for (std::uint32_t k = 0; k < n; ++k) {
        const Vec2 a = p.points[k];
        const Vec2 b = p.points[(k + 1) % n];
        const Vec2 c = p.points[(k + 2) % n];
        if (RoundedCross(Sub2(b, a), Sub2(c, b)) < 0)
            return static_cast<std::int32_t>((k + 1) % n);
    }
    return -1;
}

// Tells whether cutting piece off would swallow another vertex of outline. The piece must be
// convex and clockwise, so that a point to the right of each edge is inside; points on an edge do
// not count.
bool PolygonHasVertexInside(const TablePolygon& outline, const TablePolygon& piece)
{
    const std::uint32_t m = std::min<std::uint32_t>(piece.count, kMaxTablePolygonPoints);
    const std::uint32_t n = std::min<std::uint32_t>(outline.count, kMaxTablePolygonPoints);
    // Without edges to fail against, any vertex would pass as inside.
    if (m == 0)
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vec2 p = outline.points[i];
        bool shared = false;
        // Exact comparison works because the piece's points are copies of the outline's.
        for (std::uint32_t j = 0; j < m && !shared; ++j)
            shared = piece.points[j].x == p.x && piece.points[j].y == p.y;
        if (shared)
            continue;
        bool inside = true;
        for (std::uint32_t j = 0; j < m && inside; ++j)
            inside = RoundedCross(Sub2(piece.points[(j + 1) % m], piece.points[j]), Sub2(p, piece.points[j]))
                > 0;
        if (inside)
            return true;
    }
    return false;
}

// Cuts the bed outline into convex pieces, beginning at the vertex chosen by start. Each round
// keeps a convex part in the current slot and puts the remainder in a new one, which becomes the
// next to test. The remainder has fewer points than the polygon it came from, so the loop ends.
// The published count stays zero on failure.
std::int32_t BuildTablePolygons(std::int32_t start)
{
    const std::int32_t n0 = g_CushionEdgeCount;
    g_TablePolygonCount = 0;
    if (n0 < 3 || n0 > kMaxTablePolygonPoints)
        return -1;
    TablePolygon& first = g_TablePolygons[0];
    first.count = static_cast<std::uint32_t>(n0);
    for (std::int32_t k = 0; k < n0; ++k) {
        // Counts down through the counter-clockwise edges to get a clockwise outline. With 6 edges
        // and start 1 the order is 4, 3, 2, 1, 0, 5; adding n0 brings the last one, -1, back into
        // range.
        const std::int32_t i = (((n0 - 1 - k - start) % n0) + n0) % n0;
        const Vec2 a = EdgeStart(i);
        // An eighth of the way inward from the outer corner, so the bed reaches under the cushion.
        first.points[k] = Add2(a, Scale2(Sub2(EdgeEnd(i), a), 0.125f));
    }
    std::int32_t count = 1;
    std::int32_t current = 0;
    while (FindConcaveVertex(g_TablePolygons[current]) >= 0) {
        if (count == kMaxTablePolygons)
            return -1;
        TablePolygon& cur = g_TablePolygons[current];
        const std::uint32_t n = cur.count;
        TablePolygon w = cur;
        std::uint32_t k = 3;
        // Grows a run of leading points while it stays convex and encloses no other vertex. The
        // loop leaves k at the first size that fails, so k - 1 points are good.
        while (k <= n) {
            TablePolygon candidate{};
            candidate.count = k;
            std::memcpy(candidate.points, w.points, sizeof(Vec2) * k);
            if (!IsConvex(candidate) || PolygonHasVertexInside(cur, candidate))
                break;
            ++k;
        }
        std::uint32_t removed = 0;
        while (!IsConvex(w) || PolygonHasVertexInside(cur, w)) {
            // A piece needs three points, and the cut-off part as many.
            if (k - 1 >= w.count || w.count <= 3)
                return -1;
            // The next point always slides into the same index, so the removed points are
            // consecutive in cur.
            RemovePoint(w, k - 1);
            ++removed;
        }
        if (removed + 2 > kMaxTablePolygonPoints)
            return -1;
        // The cut-off part is the removed points plus the neighbour on either side, so both pieces
        // share the cut. With n = 8, k = 5 and 2 removed, the kept piece is points 0-3, 6, 7 and
        // this one is 3-6.
        TablePolygon& q = g_TablePolygons[count];
        q.count = removed + 2;
        for (std::uint32_t i = 0; i < q.count; ++i)
            q.points[i] = cur.points[(k - 2 + i) % n];
        // Only now may cur be overwritten, as the cut-off part was read from it.
        cur = w;
        current = count;
        ++count;
    }
    g_TablePolygonCount = count;
    return count;
}

// Derives the normal from corners 0, 1 and 3, so the corner order decides which way the face
// looks. The map position uses x and y alone, which gives a wall's upper and lower corners the
// same texel.
void FinishRailFace(RailFace& face)
{
    face.normal
        = Normalize3(Cross3(Sub3(face.corners[1], face.corners[0]), Sub3(face.corners[3], face.corners[0])));
    for (int i = 0; i < 4; ++i) {
        face.uv[i] = {face.corners[i].x * kTableMapTexelsPerUnit + kTableMapCentre,
            face.corners[i].y * kTableMapTexelsPerUnit + kTableMapCentre};
        face.shades[i] = 1.0f;
    }
}

void BuildRailPolygons()
{
    const std::int32_t n = std::min<std::int32_t>(g_CushionEdgeCount, kMaxCushionEdges);
    g_RailRecordCount = n;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t j = (i + 1) % n;
        const Vec2 ai = EdgeStart(i), bi = EdgeEnd(i);
        const Vec2 aj = EdgeStart(j), bj = EdgeEnd(j);
        // Four points at edge i, then the same four at edge j: outer foot, outer rim, inner rim,
        // and the cushion's foot, set back an eighth toward the outer corner.
        Vec3 p[8] = {
            {ai.x, ai.y, -3.0f},
            {ai.x, ai.y, kRailTop},
            {bi.x, bi.y, kRailTop},
            {bi.x + (ai.x - bi.x) * 0.125f, bi.y + (ai.y - bi.y) * 0.125f, 0.0f},
            {aj.x, aj.y, -3.0f},
            {aj.x, aj.y, kRailTop},
            {bj.x, bj.y, kRailTop},
            {bj.x + (aj.x - bj.x) * 0.125f, bj.y + (aj.y - bj.y) * 0.125f, 0.0f},
        };
        // The inner corners reach a little over the bed's edge on two
        // sides, so no cloth shows between bed and cushion.
        for (int c : {2, 3, 6, 7}) {
            // An inner corner at (20, -10) moves to (20.2, -10.2); one at (-20, 10) stays.
            if (p[c].y < 0.0f)
                p[c].y -= 0.2f;
            if (p[c].x > 0.0f)
                p[c].x += 0.2f;
        }
        RailRecord& rec = g_RailRecords[j];
        // This order turns the wall's normal away from the table, and the one below turns the
        // slope's toward the bed; DrawRailFace culls by it.
        rec.drop.corners[0] = p[5];
        rec.drop.corners[1] = p[1];
        rec.drop.corners[2] = p[0];
        rec.drop.corners[3] = p[4];
        FinishRailFace(rec.drop);
        rec.slope.corners[0] = p[2];
        rec.slope.corners[1] = p[6];
        rec.slope.corners[2] = p[7];
        rec.slope.corners[3] = p[3];
        // Has to come before the darker shades, because it sets all four to 1.
        FinishRailFace(rec.slope);
        // Darker toward the cloth.
        rec.slope.shades[2] = 0.0f;
        rec.slope.shades[3] = 0.0f;
        rec.top[0] = p[1];
        rec.top[1] = p[5];
        rec.top[2] = p[6];
        rec.top[3] = p[2];
    }
}

// The rail records and the pocket count are filled only after the bed has been split, so a failure
// leaves them at zero.
bool PrepareRailGeometry()
{
    g_TablePolygonCount = 0;
    g_RailRecordCount = 0;
    s_pocketMaskCount = 0;
    const std::int32_t n = g_CushionEdgeCount;
    // A table without cushions has nothing to draw.
    if (n == 0)
        return true;
    s_reverseEdges = false;
    s_reverseEdges = CornersTurnClockwise();
    std::int32_t best = 1000;
    std::int32_t kept = 0;
    // Different starts can give different piece counts. The fewest wins, the earliest start on a
    // tie, and one start that fails rejects the table.
    for (std::int32_t s = 0; s < n / 2; ++s) {
        const std::int32_t pieces = BuildTablePolygons(s);
        if (pieces < 0) {
            g_TablePolygonCount = 0;
            return false;
        }
        if (pieces < best) {
            best = pieces;
            kept = s;
        }
    }
    // The trials share one array, which now holds the last split, so the best one is built again.
    if (BuildTablePolygons(kept) < 0) {
        g_TablePolygonCount = 0;
        return false;
    }
    BuildRailPolygons();
    for (std::int32_t k = 0; k < g_PocketCount && k < kMaxPockets; ++k) {
        const Pocket& pocket = g_Pockets[k];
        TablePolygon& poly = g_PocketPolygons[k];
        poly.count = kPocketPolygonPoints;
        for (int i = 0; i < kPocketPolygonPoints; ++i) {
            // The angle falls from 15 steps to 0, which makes the outline clockwise like the bed
            // pieces.
            const float a = static_cast<float>(kPocketPolygonPoints - 1 - i) * kPocketStep;
            poly.points[i] = {pocket.m_centre.x + pocket.m_radius * std::cos(a),
                pocket.m_centre.y + pocket.m_radius * std::sin(a)};
        }
    }
    s_pocketMaskCount = std::min<std::int32_t>(g_PocketCount, kMaxPockets);
    return true;
}

void ClearRailGeometry()
{
    std::fill(std::begin(g_RailRecords), std::end(g_RailRecords), RailRecord{});
    g_RailRecordCount = 0;
    std::fill(std::begin(g_PocketPolygons), std::end(g_PocketPolygons), TablePolygon{});
    std::fill(std::begin(g_PocketMasks), std::end(g_PocketMasks), PocketMask{});
    std::fill(std::begin(g_PocketSpans), std::end(g_PocketSpans), PocketSpan{});
    s_pocketMaskCount = 0;
    s_reverseEdges = false;
}

// Projects each outline at cloth height, z = 0, and packs the rows of all pockets one after
// another into the pool.
void BuildPocketMasks()
{
    std::int32_t running = 0;
    for (std::int32_t k = 0; k < s_pocketMaskCount; ++k) {
        PolyVertex v[kMaxClipVertices] = {};
        for (int i = 0; i < kPocketPolygonPoints; ++i) {
            v[i].x = g_PocketPolygons[k].points[i].x;
            v[i].y = g_PocketPolygons[k].points[i].y;
        }
        const std::int32_t n = ProjectClipPolygon(v, kPocketPolygonPoints, false);
        ScanTable scan;
        ScanConvertPolygon(n, v, &scan, false, false);
        // Each pocket takes at most a screen's rows of the pool.
        const std::int32_t rows = std::min(scan.rows, kPocketSpanPool - running);
        // A first pocket of 40 rows from row 300 gets {0, 300, 40}, and the next one starts at
        // entry 40.
        g_PocketMasks[k] = {running, scan.firstRow, rows};
        for (std::int32_t r = 0; r < rows; ++r)
            g_PocketSpans[running + r] = {FloatToInt(scan.right[r].x), FloatToInt(scan.left[r].x)};
        running += rows;
    }
}

bool IsInPocketHole(std::int32_t x, std::int32_t y)
{
    for (std::int32_t k = 0; k < s_pocketMaskCount; ++k) {
        const PocketMask& m = g_PocketMasks[k];
        if (y < m.firstRow || y >= m.firstRow + m.rows)
            continue;
        // For that pocket, row 310 reads entry 10. Both end columns belong to the hole.
        const PocketSpan& s = g_PocketSpans[m.firstEntry + (y - m.firstRow)];
        if (s.left <= x && x <= s.right)
            return true;
    }
    return false;
}

// Answers whether the face is turned to the eye, even if clipping leaves no rows of it; DrawRails
// needs this for the tops. Merging into the occluder mask happens in both modes.
bool DrawRailFace(const RailFace& face, bool merge, std::uint8_t coverageOnly)
{
    if (!g_Camera || Dot3(Sub3(face.corners[0], g_Camera->m_eye), face.normal) >= 0.0f)
        return false;
    PolyVertex v[kMaxClipVertices] = {};
    for (int i = 0; i < 4; ++i) {
        // Corners go in last to first, as DrawRails does for the tops, so the edge flag lands on a
        // lower corner.
        const int c = 3 - i;
        v[i] = {face.corners[c].x, face.corners[c].y, face.corners[c].z, face.uv[c].x, face.uv[c].y, 0.0f,
            face.shades[c], i == 0 ? 1 : 0};
    }
    const std::int32_t n = ProjectClipPolygon(v, 4, true);
    ScanTable scan;
    ScanConvertPolygon(n, v, &scan, true, true);
    if (scan.rows > 0) {
        if (merge)
            MergeRowSpans(scan);
        if (coverageOnly == 0)
            DrawTexturedSpans(scan, RailsMap(), 0.0f, false);
    }
    return true;
}

// Walks one row of a rail top, cutting pocket openings out of the occluder mask and, when drawing,
// blending the texture in. The openings are found from the map, so without it nothing is cut.
void DrawRailTopRow(const ScanEdge& left, const ScanEdge& right, std::int32_t y, std::uint16_t* rowAddress,
    std::uint8_t coverageOnly)
{
    const std::int32_t xa = FloatToInt(left.x);
    const std::int32_t xb = FloatToInt(right.x);
    if (xb < 0 || xa >= kScanColumns || y < 0 || y >= kScanRows || !g_Camera)
        return;
    const std::int32_t x0 = std::max(xa, 0);
    const std::int32_t x1 = std::min(xb, kScanColumns - 1);
    if (x0 >= x1)
        return;
    const TextureMap map = RailsMap();
    if (!map.pixels)
        return;
    const bool draw = coverageOnly == 0 && rowAddress != nullptr;
    ProfileBegin("rail_row");
    // Row 200 is sampled at 199.75 and, when far, also at 200.25. The openings are judged by the
    // first line alone.
    PlaneRow near = IntersectPlaneRow(x0, x1, static_cast<float>(y) - 0.25f, kRailTop);
    const bool far = near.t > kFarRow;
    PlaneRow second;
    if (far && draw)
        second = IntersectPlaneRow(x0, x1, static_cast<float>(y) + 0.25f, kRailTop);
    bool inHole = false;
    std::int32_t holeStart = 0;
    for (std::int32_t x = x0; x <= x1; ++x) {
        // The mask wraps the position into the map, which needs a power-of-two map size.
        const std::int32_t tu = FloatToInt(near.u - 0.5f) & (kTableMapSize - 1);
        const std::int32_t tv = FloatToInt(near.v - 0.5f) & (kTableMapSize - 1);
        const std::uint8_t* texel = map.pixels + (static_cast<std::size_t>(tv) * kTableMapSize + tu) * 3;
        const bool black = texel[0] == 0 && texel[1] == 0 && texel[2] == 0;
        // Black texels are the pocket openings: they show what lies below
        // and hide nothing.
        if (black && !inHole) {
            inHole = true;
            holeStart = x;
        } else if (!black && inHole) {
            inHole = false;
            CutRowSpan(holeStart, x, y);
        }
        if (draw) {
            // A 4 by 4 pattern fixed to the screen: pixel (6, 9) uses entry 2 + 4 * 1 = 6.
            const float dither = g_BayerDiv24[(x & 3) + 4 * (y & 3)];
            std::int32_t bgr[3];
            SampleRows(map, near, far ? &second : nullptr, dither, bgr);
            if (bgr[0] != 0 || bgr[1] != 0 || bgr[2] != 0) {
                // Takes the unclipped ends, so a row cut off at the screen's border is not treated
                // as ending there.
                const float cov = EdgeCoverage(x, xa, xb, left, right);
                rowAddress[x] = CoverPixel(rowAddress[x], bgr[2], bgr[1], bgr[0], cov);
            }
        }
        near.u += near.du;
        near.v += near.dv;
        second.u += second.du;
        second.v += second.dv;
    }
    // An opening that lasts to the row's end met no coloured texel to close it.
    if (inHole)
        CutRowSpan(holeStart, x1, y);
    ProfileEnd("rail_row");
}

// Draws the outer walls, then the cushion faces, then the tops, which therefore land over both.
// The mask starts empty and gathers the walls and tops.
void DrawRails(std::uint8_t coverageOnly)
{
    ProfileBegin("side_rails");
    ClearRowSpans();
    bool dropVisible[kMaxCushionEdges] = {};
    for (std::int32_t k = 0; k < g_RailRecordCount; ++k)
        dropVisible[k] = DrawRailFace(g_RailRecords[k].drop, true, coverageOnly);
    // The cushion faces never enter the mask, so a mask-only pass skips them.
    if (coverageOnly == 0)
        for (std::int32_t k = 0; k < g_RailRecordCount; ++k)
            DrawRailFace(g_RailRecords[k].slope, false, 0);
    ProfileEnd("side_rails");
    ProfileBegin("top_rail");
    for (std::int32_t k = 0; k < g_RailRecordCount; ++k) {
        const RailRecord& rec = g_RailRecords[k];
        PolyVertex v[kMaxClipVertices] = {};
        // The third flag falls on an outer corner. It is cleared when the outer wall is visible,
        // since the wall then continues the rail below that rim.
        const std::int32_t flags[4] = {1, 0, dropVisible[k] ? 0 : 1, 0};
        for (int i = 0; i < 4; ++i) {
            const Vec3& p = rec.top[3 - i];
            v[i].x = p.x;
            v[i].y = p.y;
            v[i].z = p.z;
            v[i].shade = 1.0f;
            v[i].edgeFlag = flags[i];
        }
        const std::int32_t n = ProjectClipPolygon(v, 4, false);
        ScanTable scan;
        ScanConvertPolygon(n, v, &scan, false, false);
        // Must come before the rows are walked, as they cut the openings out of what is merged
        // here.
        MergeRowSpans(scan);
        std::uint16_t* pixels = coverageOnly == 0 ? g_TableBuffer.Lock() : nullptr;
        // Without the picture the holes are still cut.
        const std::uint8_t mode = pixels ? coverageOnly : 1;
        for (std::int32_t r = 0; r < scan.rows; ++r) {
            const std::int32_t y = scan.firstRow + r;
            DrawRailTopRow(scan.left[r], scan.right[r], y,
                pixels ? pixels + static_cast<std::ptrdiff_t>(y) * g_TablePitch : nullptr, mode);
        }
        if (coverageOnly == 0)
            g_TableBuffer.Unlock();
    }
    ProfileEnd("top_rail");
}

void RebuildOcclusion()
{
    BuildPocketMasks();
    DrawRails(1);
}

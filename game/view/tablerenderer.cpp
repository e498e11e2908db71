/*
 * Draws the billiard table's bed and the floor around it into a 16-bit background picture, and
 * keeps for the screen's rows the column intervals a projected shape covers. DrawTableAndFloor
 * drives the pass: the bed pieces go through ProjectClipPolygon, ScanConvertPolygon and
 * MergeRowSpans into g_RowSpans, then the rows are filled from left to right, DrawTableSpan inside
 * the spans and DrawFloorSpan in the gaps. Scans share one pair of edge arrays, so a ScanTable has
 * to be used up before the next polygon is scanned. Floor light is computed for one row in sixteen
 * and blended between, which ties the rows to being drawn from the top down. The camera is read
 * afresh at each step, and without one nothing is drawn.
 */
#include "game/view/tablerenderer.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/view/camera.h"
#include "game/view/rails.h"
#include "game/view/shaders.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

RowSpanList g_RowSpans[kScanRows];
TablePolygon g_TablePolygons[kMaxTablePolygons];
std::int32_t g_TablePolygonCount = 0;
// Records 0 and 16 hold computed light and 1 to 15 the blend between them; neighbouring columns
// stand 16 pixels apart.
float g_FloorLight[kFloorLightRecords][kFloorLightColumns];

namespace {

constexpr float kNearPlane = 5.0f;
constexpr float kProjection = 894.88f;
// The scale of a point lying exactly on the near plane; it has to change along with either of the
// two constants it comes from.
constexpr float kClipProjection = 178.976f; // kProjection / kNearPlane
constexpr float kCentreX = 400.0f;
constexpr float kCentreY = 300.0f;
// Compared with PlaneRow::t: rows whose bed lies farther ahead than this are sampled twice and
// averaged.
constexpr float kFarRow = 90.0f;
constexpr int kMaxChain = 40;

// Indexed by the row less the scan's firstRow, not by the screen row itself.
ScanEdge s_right[kScanRows];
ScanEdge s_left[kScanRows];

// The section profiler's switch: a development aid, kept off.
constexpr bool kProfileSections = false;

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// One chain's edges into its side's array.
void ScanChain(const PolyVertex* ring, int ringCount, int top, int direction, bool rightSide, int firstRow,
    bool textured, bool shaded, ScanEdge* out, int* lastRow)
{
    // The chain runs from the top vertex for as long as y strictly grows, so a flat edge at the
    // bottom belongs to neither side.
    int chain[kMaxChain];
    int length = 0;
    chain[length++] = top;
    int at = top;
    while (length < kMaxChain) {
        // Adding ringCount keeps the index from going negative when walking backwards: from 0 in a
        // ring of 5, (0 - 1 + 5) % 5 is 4.
        const int next = (at + direction + ringCount) % ringCount;
        if (!(ring[next].y > ring[at].y))
            break;
        chain[length++] = next;
        at = next;
    }
    *lastRow = firstRow - 1;
    // An edge fills rows y0 to y1 - 1 and leaves y1 to the next one. From (100, 10) to (106, 13),
    // m is 3 and dx is 2, so rows 10, 11 and 12 get 100, 102 and 104.
    for (int e = 0; e + 1 < length; ++e) {
        const PolyVertex& a = ring[chain[e]];
        const PolyVertex& b = ring[chain[e + 1]];
        std::int32_t y0 = FloatToInt(a.y);
        std::int32_t y1 = FloatToInt(b.y);
        // The chain goes down the screen, so the edges after this one start no higher and can be
        // dropped with it.
        if (y0 >= kScanRows - 1)
            break;
        // Skips edges wholly above the screen and those that start and end in the same row, which
        // also keeps m at 1 or more for the divisions below.
        if (y1 <= 0 || y1 <= y0)
            continue;
        const float m = static_cast<float>(y1 - y0);
        const float dx = (b.x - a.x) / m;
        float x = a.x;
        float U = a.u, V = a.v, W = a.w;
        float dU = 0.0f, dV = 0.0f, dW = 0.0f;
        if (textured) {
            dU = (b.u - a.u) / m;
            dV = (b.v - a.v) / m;
            dW = (b.w - a.w) / m;
        }
        float shade = shaded ? a.shade : 1.0f;
        const float dShade = shaded ? (b.shade - a.shade) / m : 0.0f;
        // An edge that starts above the screen is moved down to row 0 with its terms: from y0 = -4
        // they advance by four steps.
        if (y0 < 0) {
            const float k = static_cast<float>(-y0);
            x += k * dx;
            U += k * dU;
            V += k * dV;
            W += k * dW;
            shade += k * dShade;
            y0 = 0;
        }
        y1 = std::min<std::int32_t>(y1, kScanRows);
        // A vertex carries the flag of the edge to its successor in the ring. The right chain
        // walks forward, so a owns the edge; the left one walks backward, so b does.
        const std::int32_t flag = rightSide ? a.edgeFlag : b.edgeFlag;
        const float adx = std::fabs(dx);
        // True when the polygon grows wider on this side going down. The narrower neighbouring row
        // is then the one above, otherwise the one below, and the ramp of a flat edge reaches to
        // that row's column.
        const bool outward = rightSide ? dx >= 0.0f : dx < 0.0f;
        // Stands in for the row before the first, so the first row has a neighbour to measure its
        // ramp against.
        std::int32_t above = FloatToInt(x - dx);
        for (std::int32_t y = y0; y < y1; ++y) {
            ScanEdge& s = out[y - firstRow];
            const std::int32_t xi = FloatToInt(x);
            s.x = x;
            s.U = textured ? U : 0.0f;
            s.V = textured ? V : 0.0f;
            s.W = textured ? W : 0.0f;
            s.shade = shade;
            // A ramp length of 0 makes EdgeCoverage answer full coverage from this side.
            if (flag == 0) {
                s.rampStep = 1.0f;
                s.rampLength = 0;
            } else if (adx == 1.0f) {
                s.rampStep = 0.5f;
                s.rampLength = 1;
            } else if (adx < 1.0f) {
                // A steep edge crosses about one pixel per row, and the step is the share of that
                // pixel inside: at x = 100.25 with xi = 100, a right edge covers 0.75 and a left
                // edge 0.25.
                s.rampLength = 1;
                s.rampStep
                    = rightSide ? x + 0.5f - static_cast<float>(xi) : static_cast<float>(xi) + 0.5f - x;
            } else {
                // A flat edge spreads its ramp over the columns it crosses in one row. A right
                // edge going from column 100 to 103 gets length 4 and step 0.25, so columns 103
                // down to 100 are covered 0.25, 0.5, 0.75 and 1.
                const std::int32_t other = outward ? above : FloatToInt(x + dx);
                s.rampLength = std::abs(other - xi) + 1;
                s.rampStep = 1.0f / static_cast<float>(s.rampLength);
            }
            above = xi;
            *lastRow = y;
            x += dx;
            U += dU;
            V += dV;
            W += dW;
            shade += dShade;
        }
    }
}

// May be null; the callers here test it before use.
const Camera* ActiveCamera()
{
    return g_Camera;
}

} // namespace

// Adds sideways and upward offsets to the forward vector, so pixel (400, 300) gives the forward
// vector itself. Screen y grows downward, hence kCentreY - y. The forward part is not scaled,
// which lets a ray parameter be read as depth. Without a camera the output is left untouched.
bool ScreenRay(float x, float y, Vec3* ray)
{
    const Camera* c = ActiveCamera();
    if (!c)
        return false;
    *ray = Add3(Add3(c->m_forward, Scale3(c->m_right, (x - kCentreX) * c->m_pixelStep)),
        Scale3(c->m_up, (kCentreY - y) * c->m_pixelStep));
    return true;
}

// Begin and end are empty marks around the sections; turning kProfileSections on stops the build
// here.
void ProfileBegin(const char*)
{
    static_assert(!kProfileSections, "the profiler records nothing yet");
}

void ProfileEnd(const char*)
{
}

// Works in two passes: the first takes the vertices into camera space and projects those in front,
// the second walks the edges and emits the front vertices plus a new one wherever an edge crosses
// the plane. A triangle with one corner behind the plane comes out with four vertices. The cyclic
// order is kept, though the output starts from the last input vertex.
std::int32_t ProjectClipPolygon(PolyVertex* vertices, std::int32_t count, bool textured)
{
    const Camera* c = ActiveCamera();
    if (!c || count <= 0 || count > kMaxTablePolygonPoints)
        return 0;
    float r[kMaxTablePolygonPoints];
    float f[kMaxTablePolygonPoints];
    float h[kMaxTablePolygonPoints];
    for (int i = 0; i < count; ++i) {
        PolyVertex& p = vertices[i];
        const Vec3 d = Sub3({p.x, p.y, p.z}, c->m_eye);
        r[i] = Dot3(d, c->m_right);
        f[i] = Dot3(d, c->m_forward);
        h[i] = Dot3(d, c->m_up);
        // Vertices nearer than the plane are not divided by their depth, which may be zero or
        // negative. They keep their world position and serve below just as the far end of a cut
        // edge.
        if (f[i] >= kNearPlane) {
            const float k = kProjection / f[i];
            p.x = kCentreX + k * r[i];
            p.y = kCentreY - k * h[i];
            if (textured)
                p.w = kNearPlane / f[i];
        }
    }
    // An input vertex emits at most itself and one crossing, so twice the input limit is enough.
    PolyVertex out[kMaxClipVertices];
    int n = 0;
    int prev = count - 1;
    for (int cur = 0; cur < count; prev = cur, ++cur) {
        const bool prevIn = f[prev] >= kNearPlane;
        const bool curIn = f[cur] >= kNearPlane;
        if (prevIn) {
            // Multiplies a copy: the crossing below and the next edge still need the plain texels
            // of the source vertex.
            PolyVertex v = vertices[prev];
            if (textured) {
                v.u *= v.w;
                v.v *= v.w;
            }
            out[n++] = v;
        }
        if (prevIn != curIn) {
            // The two depths lie on different sides of the plane, so the divisor is never zero.
            // From depth 3 to depth 7, t is (5 - 3) / (7 - 3) = 0.5.
            const float t = (kNearPlane - f[prev]) / (f[cur] - f[prev]);
            const PolyVertex& a = vertices[prev];
            const PolyVertex& b = vertices[cur];
            PolyVertex v = a;
            // The blend is made in camera space and projected afterwards; blending projected
            // positions would bend the edge and fail for the end behind the plane.
            v.x = kCentreX + kClipProjection * (r[prev] + t * (r[cur] - r[prev]));
            v.y = kCentreY - kClipProjection * (h[prev] + t * (h[cur] - h[prev]));
            v.shade = Lerp(a.shade, b.shade, t);
            v.edgeFlag = a.edgeFlag;
            if (textured) {
                v.u = Lerp(a.u, b.u, t);
                v.v = Lerp(a.v, b.v, t);
                // At depth 5, w is 5 / 5 = 1, so the blended texels already equal their products
                // with w.
                v.w = 1.0f;
            }
            out[n++] = v;
        }
    }
    std::memcpy(vertices, out, sizeof(PolyVertex) * static_cast<std::size_t>(n));
    return n;
}

void ScanConvertPolygon(
    std::int32_t count, const PolyVertex* vertices, ScanTable* table, bool textured, bool shaded)
{
    // Set up as an empty scan first, so the early returns leave a table that can be merged without
    // effect.
    table->rows = 0;
    table->firstRow = 0;
    table->right = s_right;
    table->left = s_left;
    if (count <= 0 || count > kMaxClipVertices)
        return;
    // Drops a point equal to the one before it or to the first. ScanChain walks on only while y
    // grows, so a repeated point would end its chain early.
    PolyVertex ring[kMaxClipVertices];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const PolyVertex& v = vertices[i];
        if (n > 0
            && ((v.x == ring[n - 1].x && v.y == ring[n - 1].y) || (v.x == ring[0].x && v.y == ring[0].y)))
            continue;
        ring[n++] = v;
    }
    if (n < 3)
        return;
    // A flat top has two highest corners: the right chain starts from the rightmost and the left
    // chain from the leftmost, so the top edge itself is in neither.
    int topRight = 0;
    int topLeft = 0;
    for (int i = 1; i < n; ++i) {
        if (ring[i].y < ring[topRight].y || (ring[i].y == ring[topRight].y && ring[i].x > ring[topRight].x))
            topRight = i;
        if (ring[i].y < ring[topLeft].y || (ring[i].y == ring[topLeft].y && ring[i].x < ring[topLeft].x))
            topLeft = i;
    }
    const std::int32_t firstRow = std::max<std::int32_t>(FloatToInt(ring[topRight].y), 0);
    if (firstRow >= kScanRows)
        return;
    // A chain that writes no row reports firstRow - 1, which brings the row count below to 0.
    int lastRight = 0;
    int lastLeft = 0;
    // The ring runs clockwise on screen, so stepping forward from the top goes down the right side
    // and stepping back goes down the left.
    ScanChain(ring, n, topRight, 1, true, firstRow, textured, shaded, s_right, &lastRight);
    ScanChain(ring, n, topLeft, -1, false, firstRow, textured, shaded, s_left, &lastLeft);
    table->firstRow = firstRow;
    // Both chains meet at the bottom of a convex polygon; for any other the
    // shorter one bounds the rows, so no row reads an edge left from an
    // earlier scan.
    table->rows = std::max(0, std::min(lastLeft, lastRight) - firstRow + 1);
}

// Resetting the counts is enough; the intervals left behind in the arrays lie beyond count and are
// not read.
void ClearRowSpans()
{
    for (RowSpanList& row : g_RowSpans)
        row.count = 0;
}

void ResetTableRenderer()
{
    ClearRowSpans();
    std::fill(std::begin(g_TablePolygons), std::end(g_TablePolygons), TablePolygon{});
    g_TablePolygonCount = 0;
    for (auto& record : g_FloorLight)
        std::fill(std::begin(record), std::end(record), 0.0f);
}

void MergeRowSpans(const ScanTable& table)
{
    for (std::int32_t r = 0; r < table.rows; ++r) {
        const std::int32_t y = table.firstRow + r;
        if (y < 0 || y >= kScanRows)
            continue;
        float L = table.left[r].x;
        float R = table.right[r].x;
        if (R < 0.0f || L > plat::kDisplayWidth - 1.0f)
            continue;
        R = std::min(R, plat::kDisplayWidth - 1.0f);
        L = std::max(L, 0.0f);
        RowSpanList& row = g_RowSpans[y];
        bool changed = false;
        for (std::int32_t i = 0; i < row.count; ++i) {
            RowSpan& s = row.spans[i];
            // The spans before this one ended left of L, so the interval either fits wholly in the
            // gap before s or reaches into s.
            if (L < s.x0) {
                if (R < s.x0) {
                    if (row.count == kMaxRowSpans) {
                        // A full row is widened rather than split.
                        s.x0 = L;
                    } else {
                        std::memmove(&row.spans[i + 1], &row.spans[i],
                            sizeof(RowSpan) * static_cast<std::size_t>(row.count - i));
                        row.spans[i] = {L, R};
                        row.count++;
                    }
                } else {
                    s.x0 = L;
                    s.x1 = std::max(s.x1, R);
                }
                changed = true;
                break;
            }
            if (L <= s.x1) {
                s.x1 = std::max(s.x1, R);
                changed = true;
                break;
            }
        }
        // The interval starts to the right of the spans held. It is appended, or in a full row the
        // last span is stretched to take it in.
        if (!changed) {
            if (row.count == kMaxRowSpans)
                row.spans[row.count - 1].x1 = std::max(row.spans[row.count - 1].x1, R);
            else
                row.spans[row.count++] = {L, R};
        }
    }
}

void CutRowSpan(std::int32_t a, std::int32_t b, std::int32_t row)
{
    if (row < 0 || row >= kScanRows)
        return;
    RowSpanList& list = g_RowSpans[row];
    for (std::int32_t i = 0; i < list.count; ++i) {
        RowSpan& s = list.spans[i];
        const std::int32_t s0 = FloatToInt(s.x0);
        const std::int32_t s1 = FloatToInt(s.x1);
        if (a > s0 && a <= s1) {
            if (b < s1) {
                // A full row keeps the span whole: the hole still hides.
                if (list.count == kMaxRowSpans)
                    continue;
                // Makes room for the right-hand piece. The ends were copied to s0 and s1
                // beforehand, because writing the left piece overwrites s.
                std::memmove(&list.spans[i + 2], &list.spans[i + 1],
                    sizeof(RowSpan) * static_cast<std::size_t>(list.count - i - 1));
                list.spans[i] = {static_cast<float>(s0), static_cast<float>(a - 1)};
                list.spans[i + 1] = {static_cast<float>(b + 1), static_cast<float>(s1)};
                list.count++;
            } else {
                s.x1 = static_cast<float>(a - 1);
            }
        } else if (a <= s0 && b >= s0) {
            if (b < s1) {
                s.x0 = static_cast<float>(b + 1);
            } else {
                std::memmove(&list.spans[i], &list.spans[i + 1],
                    sizeof(RowSpan) * static_cast<std::size_t>(list.count - i - 1));
                list.count--;
                // The next span has moved into this place and must be looked at too.
                --i;
            }
        }
    }
}

// Answers from whatever g_RowSpans holds at the time: straight after DrawTableAndFloor that is the
// bed, until the spans are cleared and filled again.
bool IsRailCovered(std::int32_t x, std::int32_t y)
{
    if (y < 0 || y >= kScanRows)
        return false;
    const RowSpanList& row = g_RowSpans[y];
    for (std::int32_t i = 0; i < row.count; ++i)
        if (FloatToInt(row.spans[i].x0) <= x && x <= FloatToInt(row.spans[i].x1))
            return true;
    return false;
}

// ---- pictures ---------------------------------------------------------------

TextureMap TabletopMap()
{
    return {TexturePixels(g_TabletopTexture, kTableMapSize, kTableMapSize, 24), kTableMapSize, kTableMapSize};
}

TextureMap RailsMap()
{
    return {TexturePixels(g_RailsTexture, kTableMapSize, kTableMapSize, 24), kTableMapSize, kTableMapSize};
}

// Blends the four texels around the point, first along v, then along u. map.pixels is read without
// a check, so the caller has to rule out a null picture.
void SampleBilinear(const TextureMap& map, float u, float v, float dither, std::int32_t out[3])
{
    // Taking off a half before the conversion selects the lower texel: u = 10.75 becomes 10.25,
    // then 10, which leaves fu = 0.75.
    const std::int32_t ui = FloatToInt(u - 0.5f);
    const std::int32_t vi = FloatToInt(v - 0.5f);
    const float fu = u - static_cast<float>(ui);
    const float fv = v - static_cast<float>(vi);
    std::int32_t u0, u1, v0, v1;
    if (map.width == kTableMapSize && map.height == kTableMapSize) {
        // The masks need a power of two; they also wrap negative indices, so -1 becomes the last
        // column.
        u0 = ui & (kTableMapSize - 1);
        v0 = vi & (kTableMapSize - 1);
        u1 = (ui + 1) & (kTableMapSize - 1);
        v1 = (vi + 1) & (kTableMapSize - 1);
    } else {
        u0 = std::clamp(ui, 0, map.width - 1);
        v0 = std::clamp(vi, 0, map.height - 1);
        u1 = std::clamp(ui + 1, 0, map.width - 1);
        v1 = std::clamp(vi + 1, 0, map.height - 1);
    }
    // Three bytes per texel. In the names the first digit is the step in u and the second the step
    // in v.
    const std::uint8_t* t00 = map.pixels + (static_cast<std::size_t>(v0) * map.width + u0) * 3;
    const std::uint8_t* t01 = map.pixels + (static_cast<std::size_t>(v1) * map.width + u0) * 3;
    const std::uint8_t* t10 = map.pixels + (static_cast<std::size_t>(v0) * map.width + u1) * 3;
    const std::uint8_t* t11 = map.pixels + (static_cast<std::size_t>(v1) * map.width + u1) * 3;
    for (int c = 0; c < 3; ++c) {
        const float left = Lerp(t00[c], t01[c], fv);
        const float right = Lerp(t10[c], t11[c], fv);
        out[c] = std::clamp(FloatToInt(Lerp(left, right, fu) + dither), 0, 255);
    }
}

// Solves the two end columns and steps evenly between them. x0 and x1 must differ, since the steps
// are divided by their distance, and the row must not look level with the plane, where r.z would
// be 0. Without a camera the result stays zero.
PlaneRow IntersectPlaneRow(std::int32_t x0, std::int32_t x1, float row, float height)
{
    PlaneRow out;
    const Camera* c = ActiveCamera();
    Vec3 r0{}, r1{};
    if (!c || !ScreenRay(static_cast<float>(x0), row, &r0) || !ScreenRay(static_cast<float>(x1), row, &r1))
        return out;
    // The rays of one row share their height step: the camera's right is
    // level.
    out.t = -(c->m_eye.z - height) / r0.z;
    // Comes from eye.z + t * r.z = height: an eye at 60 over a plane at 0 with r.z = -0.5 gives t
    // = 120, which DrawTableSpan treats as far.
    const float t1 = -(c->m_eye.z - height) / r1.z;
    const Vec3 a = Add3(c->m_eye, Scale3(r0, out.t));
    const Vec3 b = Add3(c->m_eye, Scale3(r1, t1));
    out.u = a.x * kTableMapTexelsPerUnit + kTableMapCentre;
    out.v = a.y * kTableMapTexelsPerUnit + kTableMapCentre;
    const float span = static_cast<float>(x1 - x0);
    out.du = (b.x * kTableMapTexelsPerUnit + kTableMapCentre - out.u) / span;
    out.dv = (b.y * kTableMapTexelsPerUnit + kTableMapCentre - out.v) / span;
    return out;
}

void SampleRows(
    const TextureMap& map, const PlaneRow& first, const PlaneRow* second, float dither, std::int32_t out[3])
{
    SampleBilinear(map, first.u, first.v, dither, out);
    if (!second)
        return;
    std::int32_t other[3];
    SampleBilinear(map, second->u, second->v, dither, other);
    for (int k = 0; k < 3; ++k)
        out[k] = (out[k] + other[k]) / 2;
}

// ---- bed and floor ------------------------------------------------------------

void FloorPoints(float x0, float x1, std::int32_t row, Vec3* p0, Vec3* p1)
{
    const Camera* c = ActiveCamera();
    *p0 = *p1 = g_ZeroVector;
    if (!c)
        return;
    const float xs[2] = {x0, x1};
    Vec3* out[2] = {p0, p1};
    for (int i = 0; i < 2; ++i) {
        Vec3 r{};
        ScreenRay(xs[i], static_cast<float>(row), &r);
        // The same ray and plane solution as in IntersectPlaneRow, here for the floor's height.
        const float t = -(c->m_eye.z - kFloorPlaneZ) / r.z;
        *out[i] = Add3(c->m_eye, Scale3(r, t));
    }
}

// Row 0 fills record 0; any other row fills record 16 and then blends records 1 to 15 from 0 and
// 16. Record 0 must therefore be in place before a call with another row.
void ComputeFloorLight(std::int32_t row)
{
    Vec3 p0{}, p1{};
    FloorPoints(0.0f, plat::kDisplayWidth - 1.0f, row, &p0, &p1);
    // The first factor is about 1/799, one column's share of an 800-pixel row; times 16 it is the
    // distance between two light columns.
    const Vec3 step = Scale3(Scale3(Sub3(p1, p0), 0.0012515645f), 16.0f);
    const int k = row == 0 ? 0 : 16;
    for (int i = 0; i < kFloorLightColumns; ++i) {
        const Vec3 p = Add3(p0, Scale3(step, static_cast<float>(i)));
        const Vec3 d = Sub3(g_TableLight.position, p);
        // Light falls with the squared distance and with the slant: straight below the lamp the
        // bracket is 87 + 168 = 255, and it sinks toward 168 as the direction flattens.
        const float level = (FastNormalize3(d).z * 87.0f + 168.0f) * g_TableLight.intensity / LengthSq3(d);
        // The cap limits the stored factor to 255 * 0.0015625, about 0.398. It turns an 8-bit
        // texel straight into a channel value, which DrawFloorSpan limits to 31.
        g_FloorLight[k][i] = std::min(level, 255.0f) * 0.0015625f;
    }
    if (k == 16)
        for (int i = 0; i < kFloorLightColumns; ++i)
            for (int j = 1; j < 16; ++j)
                g_FloorLight[j][i] = g_FloorLight[0][i]
                    + static_cast<float>(j) * (g_FloorLight[16][i] - g_FloorLight[0][i]) * 0.0625f;
}

// Fills columns x0 to x1 inclusive. The test for x0 >= x1 also keeps IntersectPlaneRow from
// dividing by zero.
void DrawTableSpan(float x0f, float x1f, std::int32_t y, std::uint16_t* rowAddress)
{
    const std::int32_t x0 = FloatToInt(x0f);
    const std::int32_t x1 = FloatToInt(x1f);
    // The merge keeps spans on the screen's columns.
    if (x0 >= x1 || x0 < 0 || x1 >= kScanColumns)
        return;
    const TextureMap map = TabletopMap();
    const Camera* c = ActiveCamera();
    if (!map.pixels || !c)
        return;
    ProfileBegin("math");
    PlaneRow near = IntersectPlaneRow(x0, x1, static_cast<float>(y) - 0.25f, 0.0f);
    // Rows seen from far off are averaged over two sample rows.
    const bool far = near.t > kFarRow;
    // Stays zero for near rows: the loop still steps it, but SampleRows is handed a null pointer
    // and ignores it.
    PlaneRow second;
    if (far)
        second = IntersectPlaneRow(x0, x1, static_cast<float>(y) + 0.25f, 0.0f);
    ProfileEnd("math");
    ProfileBegin("trow");
    const bool is555 = g_TableBuffer.Is555();
    for (std::int32_t x = x0; x <= x1; ++x) {
        // The low two bits of column and row choose from a 4 x 4 pattern, so the dither stays
        // fixed to the screen.
        const float dither = g_BayerDiv24[(x & 3) + 4 * (y & 3)];
        std::int32_t bgr[3];
        SampleRows(map, near, far ? &second : nullptr, dither, bgr);
        const std::int32_t b = bgr[0], g = bgr[1], r = bgr[2];
        // In the 565 format far rows keep six bits of green and near rows five, with the lowest
        // green bit 0: green 255 packs as 63 when far and as 62 when near.
        std::uint16_t pixel;
        if (is555)
            pixel = static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        else if (far)
            pixel = static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        else
            pixel = static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
        rowAddress[x] = pixel;
        near.u += near.du;
        near.v += near.dv;
        second.u += second.du;
        second.v += second.dv;
    }
    ProfileEnd("trow");
}

// Unlike DrawTableSpan this leaves out column x1, since the caller passes the start of the next
// table span there. light is the record of this row from g_FloorLight.
void DrawFloorSpan(float x0f, float x1f, std::int32_t y, std::uint16_t* rowAddress, const float* light)
{
    const std::int32_t x0 = FloatToInt(x0f);
    const std::int32_t x1 = std::min<std::int32_t>(FloatToInt(x1f), kScanColumns);
    if (x0 >= x1 || x0 < 0)
        return;
    // The picture repeats every 416 rows, so a shorter one cannot be used; without a picture the
    // floor is drawn black.
    const std::uint8_t* floor = g_FloorTexture.m_height >= 416
        ? TexturePixels(g_FloorTexture, kFloorTextureWidth, g_FloorTexture.m_height, 24)
        : nullptr;
    const TextureMap top = TabletopMap();
    ProfileBegin("fmath");
    Vec3 p{}, p1{};
    FloorPoints(x0f, x1f, y, &p, &p1);
    const Vec3 step = Scale3(Sub3(p1, p), 1.0f / (x1f - x0f));
    // A span may begin between two light columns: x0 = 40 gives i = 2 and a remainder of 8, so L
    // starts halfway from light[2] to light[3].
    const std::int32_t i = x0 >> 4;
    float L = light[i];
    float dL = (light[i + 1] - light[i]) * 0.0625f;
    if ((x0 & 15) != 0)
        L += static_cast<float>(x0 & 15) * (light[i + 1] - light[i]) * 0.0625f;
    ProfileEnd("fmath");
    ProfileBegin("frow");
    const bool is555 = g_TableBuffer.Is555();
    for (std::int32_t x = x0; x < x1; ++x) {
        // The slope is aimed afresh at the next light column from the current L, so rounding
        // errors do not build up along the row.
        if ((x & 15) == 0)
            dL = (light[(x >> 4) + 1] - L) / 16.0f;
        float lit = L;
        const std::int32_t X = FloatToInt(p.x);
        const std::int32_t Y = FloatToInt(p.y);
        // World 0 maps to -512, which the mask turns into 512, the middle of the picture. Inside
        // the limits of 80 the index stays between 32 and 992, so the wrap cannot show the shadow
        // a second time.
        if (top.pixels && X > -80 && X < 80 && Y > -80 && Y < 80) {
            // The table's shadow: its picture seen twice the size.
            const std::int32_t su = FloatToInt(p.x * 6.0f - 512.0f) & 1023;
            const std::int32_t sv = FloatToInt(p.y * 6.0f - 512.0f) & 1023;
            const std::uint8_t* texel = top.pixels + (static_cast<std::size_t>(sv) * kTableMapSize + su) * 3;
            // Near-black texels count as outside the table. The fixed dim level goes into lit and
            // not L, so the running light carries on unbroken past the shadow.
            if (texel[0] + texel[1] + texel[2] >= 3)
                lit = 0.046875f;
        }
        std::int32_t r = 0, g = 0, b = 0;
        if (floor) {
            // The casts to unsigned keep the indices from being negative, as a signed remainder
            // could be.
            const std::uint32_t fu = static_cast<std::uint32_t>(FloatToInt(p.x * 4.0f - 256.0f)) & 511u;
            const std::uint32_t fv = static_cast<std::uint32_t>(FloatToInt(p.y * 4.0f - 208.0f)) % 416u;
            const std::uint8_t* texel = floor + (static_cast<std::size_t>(fv) * kFloorTextureWidth + fu) * 3;
            const float dither = g_BayerDiv128[(x & 3) + 4 * (y & 3)];
            // Limited to the five bits the channel has.
            b = std::clamp(FloatToInt(texel[0] * lit + dither), 0, 31);
            g = std::clamp(FloatToInt(texel[1] * lit + dither), 0, 31);
            r = std::clamp(FloatToInt(texel[2] * lit + dither), 0, 31);
        }
        rowAddress[x] = is555 ? static_cast<std::uint16_t>(r << 10 | g << 5 | b)
                              : static_cast<std::uint16_t>(r << 11 | g << 6 | b);
        L += dL;
        p = Add3(p, step);
    }
    ProfileEnd("frow");
}

void DrawTableAndFloor()
{
    if (!ActiveCamera())
        return;
    ProfileBegin("draw");
    BuildPocketMasks();
    ClearRowSpans();
    for (std::int32_t k = 0; k < g_TablePolygonCount; ++k) {
        const TablePolygon& poly = g_TablePolygons[k];
        // Zeroed so that z is 0, the height at which DrawTableSpan meets the bed, and sized for
        // the points that clipping may add.
        PolyVertex v[kMaxClipVertices] = {};
        const std::int32_t count
            = static_cast<std::int32_t>(std::min<std::uint32_t>(poly.count, kMaxTablePolygonPoints));
        for (std::int32_t i = 0; i < count; ++i) {
            v[i].x = poly.points[i].x;
            v[i].y = poly.points[i].y;
        }
        const std::int32_t n = ProjectClipPolygon(v, count, false);
        ProfileBegin("raster");
        ScanTable scan;
        ScanConvertPolygon(n, v, &scan, false, false);
        ProfileEnd("raster");
        ProfileBegin("merge");
        MergeRowSpans(scan);
        ProfileEnd("merge");
    }
    ProfileBegin("draw_edge");
    std::uint16_t* pixels = g_TableBuffer.Lock();
    // By now the row spans are already rebuilt for the bed, though nothing gets drawn.
    if (!pixels) {
        g_TableBuffer.Unlock();
        ProfileEnd("draw_edge");
        ProfileEnd("draw");
        return;
    }
    // In this order: the second call blends from the record the first one fills.
    ComputeFloorLight(0);
    ComputeFloorLight(16);
    for (std::int32_t y = 0; y < kScanRows; ++y) {
        // The lower end of the finished band becomes the upper end of the next, then a new lower
        // end is computed and the rows between are blended again.
        if (y > 0 && y % 16 == 0) {
            std::memcpy(g_FloorLight[0], g_FloorLight[16], sizeof g_FloorLight[0]);
            ComputeFloorLight(y + 15);
        }
        const float* light = g_FloorLight[y & 15];
        // The pitch counts 16-bit pixels, not bytes, since it is added to a pixel pointer.
        std::uint16_t* row = pixels + static_cast<std::ptrdiff_t>(y) * g_TablePitch;
        // The first column not yet filled. With one span 100..699, the floor takes 0 to 99, the
        // bed 100 to 699, and xprev moves to 700 for the floor that closes the row.
        float xprev = 0.0f;
        const RowSpanList& spans = g_RowSpans[y];
        for (std::int32_t i = 0; i < spans.count; ++i) {
            if (xprev < spans.spans[i].x0)
                DrawFloorSpan(xprev, spans.spans[i].x0, y, row, light);
            DrawTableSpan(spans.spans[i].x0, spans.spans[i].x1, y, row);
            xprev = spans.spans[i].x1 + 1.0f;
        }
        if (xprev <= plat::kDisplayWidth - 1.0f)
            DrawFloorSpan(xprev, static_cast<float>(plat::kDisplayWidth), y, row, light);
    }
    g_TableBuffer.Unlock();
    ProfileEnd("draw_edge");
    ProfileEnd("draw");
}

// With a left ramp of length 4 and step 0.25 from xl = 100, columns 100 to 103 give 0.25, 0.5,
// 0.75 and 1. In a row so narrow that the ramps overlap, the left one decides.
float EdgeCoverage(
    std::int32_t x, std::int32_t xl, std::int32_t xr, const ScanEdge& left, const ScanEdge& right)
{
    if (x - xl < left.rampLength)
        return static_cast<float>(x - xl + 1) * left.rampStep;
    if (x > xr - right.rampLength)
        return static_cast<float>(xr - x + 1) * right.rampStep;
    return 1.0f;
}

// Coverage 0.75 gives the old pixel a weight of 64 in 256, so old 100 and new 200 mix to (100 * 64
// + 200 * 192) / 256 = 175. From 1 upward the old pixel is not unpacked. g_TableBuffer must have
// its pack and unpack functions set.
std::uint16_t CoverPixel(
    std::uint16_t old, std::int32_t red, std::int32_t green, std::int32_t blue, float coverage)
{
    if (coverage < 1.0f) {
        std::int32_t r = 0, g = 0, b = 0;
        g_TableBuffer.m_unpack(old, &r, &g, &b);
        const std::int32_t a = FloatToInt((1.0f - coverage) * 256.0f);
        auto mix = [a](std::int32_t o, std::int32_t n) {
            return std::clamp(FloatToInt(static_cast<float>(o * a + n * (256 - a)) / 256.0f), 0, 255);
        };
        red = mix(r, red);
        green = mix(g, green);
        blue = mix(b, blue);
    }
    return g_TableBuffer.m_pack(red, green, blue);
}

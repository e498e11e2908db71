/*
 * Draws the lit pool table into g_TableBuffer in two ways. Bed and floor are drawn as screen
 * tiles: rays through a tile's corners decide what it shows, mixed tiles are split, and world
 * points are interpolated across the rest to sample a picture. Each cushion edge becomes three
 * wall faces, which are culled, squared up, scanned through g_EdgeTable into g_LitCellTable and
 * shaded in cells of 8 by 8 pixels. SetupWallQuad must run before PrepareWallQuad, which needs its
 * normal, and soft wall edges blend with pixels already in the buffer.
 */
#include "game/view/litrenderer.h"

#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/core/geometry.h"
#include "game/view/camera.h"
#include "game/view/shaders.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>

// Counts in cells instead of pixels: row c covers pixel rows 8c to 8c + 7, and left and right hold
// the first and last cell column. DrawFace refills it for each face.
EdgeTable g_LitCellTable;

namespace {

constexpr std::uint32_t kMapSize = 1024;
constexpr std::uint32_t kTexelBits = 24;
constexpr float kBedLimit = 44.0f;
constexpr float kShadowLimit = 80.0f;
constexpr float kShadowLight = 30.0f;
constexpr std::uint32_t kFloorRows = 416;
constexpr std::int32_t kCell = 8;
constexpr float kEdgeMargin = 0.15f;
constexpr float kSlopeDarkest = 0.6f;

struct Rgb {
    std::int32_t r;
    std::int32_t g;
    std::int32_t b;
};

// The direction from the eye through a screen point, (400, 300) giving m_forward itself. It is not
// normalised; users divide by its component along a plane's normal, so its length cancels out.
Vec3 RayThrough(const Camera& cam, float sx, float sy)
{
    return Add3(cam.m_forward,
        Add3(Scale3(cam.m_right, (sx - 400.0f) * cam.m_pixelStep),
            Scale3(cam.m_up, (300.0f - sy) * cam.m_pixelStep)));
}

Vec3 Lerp3(Vec3 a, Vec3 b, float f)
{
    return Add3(a, Scale3(Sub3(b, a), f));
}

// Weights are in 256ths: a = 100, b = 200, f = 0.25 gives (100 * 192 + 200 * 64) / 256 = 125.
std::int32_t Mix(std::int32_t a, std::int32_t b, float f)
{
    return FloatToInt(
        (static_cast<float>(a) * (256.0f - 256.0f * f) + static_cast<float>(b) * 256.0f * f) / 256.0f);
}

// Bytes lie in the order blue, green, red, with no padding between rows. Nothing is checked here,
// so x and y must already be inside the picture.
Rgb Texel(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = pixels + 3 * (static_cast<std::size_t>(y) * width + x);
    return {p[2], p[1], p[0]};
}

// The bilinear filter of a 24-bit picture at texel (tx, ty), the second
// column and row kept inside the picture.
Rgb Filtered(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, float tx, float ty)
{
    // Rounding down, not towards zero, keeps the fractions in 0..1 for negative coordinates too:
    // -0.25 gives texel -1, masked to 1023, and fraction 0.75.
    const float fx0 = std::floor(tx);
    const float fy0 = std::floor(ty);
    // The mask wraps at 1024 and the minimum then holds a smaller picture to its last column. A
    // width of 0 would make width - 1 wrap round, so callers must pass at least 1.
    const std::uint32_t ix
        = std::min(static_cast<std::uint32_t>(static_cast<std::int32_t>(fx0) & 1023), width - 1);
    const std::uint32_t iy
        = std::min(static_cast<std::uint32_t>(static_cast<std::int32_t>(fy0) & 1023), height - 1);
    const std::uint32_t ix1 = std::min(ix + 1, width - 1);
    const std::uint32_t iy1 = std::min(iy + 1, height - 1);
    const float fx = tx - fx0;
    const float fy = ty - fy0;
    const Rgb t00 = Texel(pixels, width, ix, iy);
    const Rgb t10 = Texel(pixels, width, ix1, iy);
    const Rgb t01 = Texel(pixels, width, ix, iy1);
    const Rgb t11 = Texel(pixels, width, ix1, iy1);
    const Rgb left{Mix(t00.r, t01.r, fy), Mix(t00.g, t01.g, fy), Mix(t00.b, t01.b, fy)};
    const Rgb right{Mix(t10.r, t11.r, fy), Mix(t10.g, t11.g, fy), Mix(t10.b, t11.b, fy)};
    return {Mix(left.r, right.r, fx), Mix(left.g, right.g, fx), Mix(left.b, right.b, fx)};
}

// Index 0..15 into a 4 by 4 dither pattern fixed to the screen, so tiles and cells that meet
// continue the same pattern. Pixel (5, 2) gives 1 + 8 = 9.
int Bayer(std::int32_t x, std::int32_t y)
{
    return (x & 3) + 4 * (y & 3);
}

std::int32_t Dithered(std::int32_t channel, float d)
{
    return std::min(255, channel + FloatToInt(d));
}

bool OnScreen(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < plat::kDisplayWidth && y >= 0 && y < plat::kDisplayHeight;
}

// The pitch counts 16-bit pixels, not bytes, because it is added to a pixel pointer.
std::uint16_t* PixelAt(std::uint16_t* base, std::int32_t x, std::int32_t y)
{
    return base + static_cast<std::ptrdiff_t>(y) * g_TablePitch + x;
}

// Face coordinates of a plane point and its distances to the four edges.
struct FacePoint {
    // Distance from corner 0 along q.u; t is the distance along q.v.
    float s;
    float t;
};
// Negative means outside that edge. Left and right are measured along s at the point's own height,
// not at right angles to a slanted side.
struct EdgeDistances {
    float left; // edge 3
    float right; // edge 1
    float bottom; // edge 0: t
    float top; // edge 2: L - t
};

// A side with negative slope meets the rectangle at t = L instead of t = 0, since PrepareWallQuad
// moved its lower corner outward. With leftSlope -0.5 and L = 4, the left edge is at s = 2 for t =
// 0 and at s = 0 for t = 4.
EdgeDistances Distances(const WallQuad& q, FacePoint p)
{
    const float tl = q.leftSlope < 0.0f ? p.t - q.l : p.t;
    const float tr = q.rightSlope < 0.0f ? p.t - q.l : p.t;
    return {p.s - q.leftSlope * tl, (q.s - q.rightSlope * tr) - p.s, p.t, q.l - p.t};
}

// Valid only after PrepareWallQuad, which sets u and v and may move corner 0.
FacePoint ToFace(const WallQuad& q, Vec3 p)
{
    const Vec3 d = Sub3(p, q.corners[0]);
    return {Dot3(d, q.u), Dot3(d, q.v)};
}

void DrawFace(WallQuad& face, std::int32_t kind)
{
    // Comes before the scan because it moves the corners, and the scan must cover the widened
    // rectangle.
    PrepareWallQuad(face);
    g_EdgeTable.ScanQuad(face.corners);
    CellsFromEdgeTable(g_EdgeTable, g_LitCellTable);
    for (std::int32_t c = g_LitCellTable.firstRow; c <= g_LitCellTable.lastRow; ++c) {
        // The cell range can include rows no pixel row reached; those are marked empty.
        if (c < 0 || c >= kEdgeTableRows || g_LitCellTable.left[c] == kEdgeEmpty)
            continue;
        for (auto k = static_cast<std::int32_t>(g_LitCellTable.left[c]);
             static_cast<float>(k) <= g_LitCellTable.right[c]; ++k)
            DrawLitWallCell(face, kind, kCell * k, kCell * c);
    }
}

} // namespace

// Sends a ray through one tile corner and stores where it meets the bed plane z = 0 and the floor
// plane, plus which of them is seen. g_Camera is used unchecked, so the caller must have tested
// it.
void ClassifyTileCorner(LitTileCorners& corners, int i, float sx, float sy)
{
    const Camera& cam = *g_Camera;
    const Vec3 d = RayThrough(cam, sx, sy);
    // Such a ray never comes down to either plane, and a level one would divide by zero below.
    if (!(d.z < 0.0f)) {
        // Looking level or up: the eye's own foot, on the floor.
        corners.kind[i] = kFloorCorner;
        corners.bed[i] = {cam.m_eye.x, cam.m_eye.y, 0.0f};
        corners.floor[i] = {cam.m_eye.x, cam.m_eye.y, kFloorPlaneZ};
        return;
    }
    // With the eye at z = 50 and d.z = -0.5, the ray is followed for 100 times its length.
    const Vec3 bed = Add3(cam.m_eye, Scale3(d, -cam.m_eye.z / d.z));
    corners.bed[i] = bed;
    corners.kind[i] = kFloorCorner;
    // Without this range test the 1023 mask would fold a distant hit back onto the picture, and
    // floor far away could pass for bed.
    if (bed.x > -kBedLimit && bed.x < kBedLimit && bed.y > -kBedLimit && bed.y < kBedLimit) {
        const std::int32_t mx = FloatToInt(bed.x * kTableMapTexelsPerUnit + kTableMapCentre) & 1023;
        const std::int32_t my = FloatToInt(bed.y * kTableMapTexelsPerUnit + kTableMapCentre) & 1023;
        const std::uint8_t* top = TexturePixels(g_TabletopTexture, kMapSize, kMapSize, kTexelBits);
        if (top && mx >= 13 && mx <= 1010 && my >= 13 && my <= 1010) {
            const Rgb t
                = Texel(top, kMapSize, static_cast<std::uint32_t>(mx), static_cast<std::uint32_t>(my));
            // Nearly black texels count as no table, so the picture's outline decides where the
            // bed ends.
            if (t.r + t.g + t.b > 2)
                corners.kind[i] = kBedCorner;
        }
    }
    // Stored for bed corners as well, because a tiny mixed tile is drawn as floor and needs four
    // floor points.
    corners.floor[i] = Add3(cam.m_eye, Scale3(d, -(cam.m_eye.z - kFloorPlaneZ) / d.z));
}

// Light falls with the square of the distance and is stronger from overhead: the angle factor runs
// from 168 for a level ray (l.z = 0) to 255 for a vertical one (l.z = 1). It is worked out at the
// corners only and interpolated between them.
void ShadeFloorPoints(LitTileCorners& corners)
{
    for (int i = 0; i < 4; ++i) {
        const Vec3 d = Sub3(g_TableLight.position, corners.floor[i]);
        const Vec3 l = FastNormalize3(d);
        const float intensity = (87.0f * l.z + 168.0f) * g_TableLight.intensity / LengthSq3(d);
        corners.light[i] = std::min(intensity, 255.0f);
    }
}

// Draws the tabletop picture as it is, with dithering but no light term. The right and bottom
// bounds are exclusive, so tiles sharing a border do not draw a pixel twice.
void DrawLitBedTile(
    std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const LitTileCorners& c)
{
    const std::uint8_t* top = TexturePixels(g_TabletopTexture, kMapSize, kMapSize, kTexelBits);
    if (!top)
        return;
    std::uint16_t* base = g_TableBuffer.Lock();
    if (!base)
        return;
    for (std::int32_t y = y0; y < y1; ++y) {
        const float v = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
        const Vec3 left = Lerp3(c.bed[0], c.bed[2], v);
        const Vec3 right = Lerp3(c.bed[1], c.bed[3], v);
        for (std::int32_t x = x0; x < x1; ++x) {
            if (!OnScreen(x, y))
                continue;
            const float u = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
            const Vec3 p = Lerp3(left, right, u);
            const Rgb t = Filtered(top, kMapSize, kMapSize, p.x * kTableMapTexelsPerUnit + kTableMapCentre,
                p.y * kTableMapTexelsPerUnit + kTableMapCentre);
            // Spreads the rounding loss of 16-bit pixels over neighbouring pixels, which would
            // otherwise show as bands.
            const float d = g_BayerDiv24[Bayer(x, y)];
            *PixelAt(base, x, y) = g_TableBuffer.m_pack(Dithered(t.r, d), Dithered(t.g, d), Dithered(t.b, d));
        }
    }
    g_TableBuffer.Unlock();
}

// Fills in the corner light itself, which is why it takes the corners as non-const.
void DrawLitFloorTile(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, LitTileCorners& c)
{
    ShadeFloorPoints(c);
    // An empty picture must stop here, since the height is a divisor in the row lookup below.
    const std::uint32_t rows = g_FloorTexture.m_height;
    const std::uint8_t* floor
        = rows ? TexturePixels(g_FloorTexture, kFloorTextureWidth, rows, kTexelBits) : nullptr;
    if (!floor)
        return;
    // May be null; the floor is then drawn without the table's shadow.
    const std::uint8_t* top = TexturePixels(g_TabletopTexture, kMapSize, kMapSize, kTexelBits);
    for (std::int32_t y = y0; y < y1; ++y) {
        const float v = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
        const float il = c.light[0] + v * (c.light[2] - c.light[0]);
        const float ir = c.light[1] + v * (c.light[3] - c.light[1]);
        const Vec3 left = Lerp3(c.floor[0], c.floor[2], v);
        const Vec3 right = Lerp3(c.floor[1], c.floor[3], v);
        // Locked afresh for each row, so a failed lock loses that row and not the rest of the
        // tile.
        std::uint16_t* base = g_TableBuffer.Lock();
        if (!base)
            continue;
        for (std::int32_t x = x0; x < x1; ++x) {
            if (!OnScreen(x, y))
                continue;
            const float u = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
            float light = il + u * (ir - il);
            const Vec3 p = Lerp3(left, right, u);
            // The table's shadow, from the table map at half its scale.
            if (top && p.x > -kShadowLimit && p.x < kShadowLimit && p.y > -kShadowLimit
                && p.y < kShadowLimit) {
                // Under the mask, -512 acts as +512, so x = 0 falls on texel 512. Positions within
                // 80 units stay between texels 32 and 992, so the table's outline is not repeated
                // across the floor.
                const auto sx = static_cast<std::uint32_t>(FloatToInt(p.x * 6.0f - 512.0f) & 1023);
                const auto sy = static_cast<std::uint32_t>(FloatToInt(p.y * 6.0f - 512.0f) & 1023);
                const Rgb t = Texel(top, kMapSize, sx, sy);
                if (t.r + t.g + t.b > 2)
                    light = kShadowLight;
            }
            std::uint32_t row = static_cast<std::uint32_t>(FloatToInt(p.y * 4.0f - 208.0f)) % kFloorRows;
            // A shorter floor picture tiles at its own height.
            row %= rows;
            const auto column = static_cast<std::uint32_t>(FloatToInt(p.x * 4.0f - 256.0f) & 511);
            const Rgb t = Texel(floor, kFloorTextureWidth, column, row);
            // Together with the factor 8 below this is light / 80: light 80 keeps the picture's
            // brightness, and the shadow's 30 gives 0.375 of it. The dither is added before that
            // factor, so results come in steps of 8.
            const float k = light * 0.0015625f;
            const float d = g_BayerDiv128[Bayer(x, y)];
            auto shade = [&](std::int32_t ch) {
                return std::min(255, 8 * FloatToInt(static_cast<float>(ch) * k + d));
            };
            *PixelAt(base, x, y) = g_TableBuffer.m_pack(shade(t.r), shade(t.g), shade(t.b));
        }
        g_TableBuffer.Unlock();
    }
}

// Splits a tile into quarters until its corners agree or it is tiny. Only corners are looked at,
// so a bed part that lies between four floor corners goes unnoticed; starting tiles must be small
// enough for that not to matter.
void DrawLitTile(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    if (!g_Camera || x1 <= x0 || y1 <= y0)
        return;
    LitTileCorners corners;
    ClassifyTileCorner(corners, 0, static_cast<float>(x0), static_cast<float>(y0));
    ClassifyTileCorner(corners, 1, static_cast<float>(x1), static_cast<float>(y0));
    ClassifyTileCorner(corners, 2, static_cast<float>(x0), static_cast<float>(y1));
    ClassifyTileCorner(corners, 3, static_cast<float>(x1), static_cast<float>(y1));
    int floors = 0;
    for (std::int32_t k : corners.kind)
        floors += k == kFloorCorner;
    if (floors == 0) {
        DrawLitBedTile(x0, y0, x1, y1, corners);
        return;
    }
    // Below 9 pixels, such as 2 by 4, a mixed tile is not split further and counts as floor. This
    // also ends the recursion.
    if (floors == 4 || (x1 - x0) * (y1 - y0) < 9) {
        DrawLitFloorTile(x0, y0, x1, y1, corners);
        return;
    }
    // Neighbouring quarters share this middle line, so they meet without a gap. A tile one pixel
    // wide has xm equal to x0; its left quarters are empty and skipped, and it is halved in height
    // only.
    const std::int32_t xm = (x0 + x1) >> 1;
    const std::int32_t ym = (y0 + y1) >> 1;
    if (ym != y0 && xm != x0)
        DrawLitTile(x0, y0, xm, ym);
    if (ym != y0 && x1 != xm)
        DrawLitTile(xm, y0, x1, ym);
    if (y1 != ym && xm != x0)
        DrawLitTile(x0, ym, xm, y1);
    if (y1 != ym && x1 != xm)
        DrawLitTile(xm, ym, x1, y1);
}

// p[0..3] is the rail's cross-section at one end and p[4..7] the same at the other. Edge 0 of each
// face runs along the rail; the top shares its edge 0 with the drop and its edge 2 with the slope,
// which the edge flags in DrawLitWalls depend on.
void BuildWallRecord(WallRecord& record, const Vec3 p[8])
{
    auto face = [&](WallQuad& q, int c0, int c1, int c2, int c3) {
        q.corners[0] = p[c0];
        q.corners[1] = p[c1];
        q.corners[2] = p[c2];
        q.corners[3] = p[c3];
    };
    face(record.drop, 0, 4, 5, 1);
    face(record.top, 1, 5, 6, 2);
    face(record.slope, 2, 6, 7, 3);
}

// Returns false, leaving the quad unchanged, when the eye is behind the face as seen from each
// corner. Bit k of mode asks for a soft edge k, so mode 4 softens edge 2 alone. Needs g_Camera.
bool SetupWallQuad(WallQuad& q, std::uint8_t mode)
{
    const Vec3 n = Cross3(Sub3(q.corners[1], q.corners[0]), Sub3(q.corners[3], q.corners[0]));
    bool facing = false;
    for (const Vec3& c : q.corners)
        facing = facing || !(Dot3(Sub3(c, g_Camera->m_eye), n) > 0.0f);
    if (!facing)
        return false;
    q.normal = Normalize3(n);
    for (int k = 0; k < 4; ++k)
        q.edgeFlags[k] = (mode >> k) & 1;
    q.textured = 1;
    q.texture = &g_RailsTexture;
    // First values for s and l; PrepareWallQuad measures them again once the corners have moved.
    q.s = std::sqrt(LengthSq3(Sub3(q.corners[1], q.corners[0])));
    q.l = std::sqrt(LengthSq3(Sub3(q.corners[3], q.corners[0])));
    return true;
}

// Widens a face with slanted ends to a rectangle and keeps the slant as two slopes, by which
// Distances later cuts the surplus off. It overwrites the corners, so a second run would find
// upright sides and lose the slopes: run it once for each setup.
void PrepareWallQuad(WallQuad& q)
{
    Vec3* c = q.corners;
    const Vec3 along = Sub3(c[1], c[0]);
    q.u = Normalize3(along);
    q.v = Normalize3(Cross3(q.normal, along));
    // Both sides are measured before a corner moves, as the steps below still need their original
    // lean.
    const Vec3 side0 = Sub3(c[3], c[0]);
    const Vec3 side1 = Sub3(c[2], c[1]);
    const float up0 = Dot3(side0, q.v);
    const float up1 = Dot3(side1, q.v);
    // A side along the face has no slope to speak of.
    q.leftSlope = std::fabs(up0) > 1.0e-6f ? Dot3(side0, q.u) / up0 : 0.0f;
    q.rightSlope = std::fabs(up1) > 1.0e-6f ? -Dot3(side1, q.u) / up1 : 0.0f;
    // The upper left corner lies outside the lower one, so the lower one moves out beneath it. A
    // side going -2 along and 4 up has slope -0.5 and moves the corner by 2.
    if (q.leftSlope < 0.0f)
        c[0] = Add3(c[0], Scale3(q.u, Dot3(side0, q.u)));
    c[3] = Add3(c[0], Scale3(q.v, up0));
    if (q.rightSlope < 0.0f)
        c[1] = Add3(c[1], Scale3(q.u, Dot3(side1, q.u)));
    c[2] = Add3(c[1], Scale3(q.v, up1));
    q.s = std::sqrt(LengthSq3(Sub3(c[1], c[0])));
    q.l = std::sqrt(LengthSq3(Sub3(c[3], c[0])));
}

// Reduces pixel spans to the cells they touch, taking the widest reach of the 8 rows in a cell
// row. Some cells may lie partly outside the face; the cell drawer tests its pixels.
void CellsFromEdgeTable(const EdgeTable& pixels, EdgeTable& cells)
{
    const std::int32_t first = std::max(pixels.firstRow, 0);
    const std::int32_t last = std::min(pixels.lastRow, kEdgeTableRows - 1);
    cells.firstRow = first / kCell;
    // Can reach one cell row too far: last = 599 gives 75, whose rows 600..607 are outside the
    // range, so it is marked empty below.
    cells.lastRow = (last + 7) / kCell;
    for (std::int32_t c = cells.firstRow; c <= cells.lastRow && c < kEdgeTableRows; ++c) {
        bool any = false;
        std::int32_t least = 0;
        std::int32_t greatest = 0;
        for (std::int32_t r = kCell * c; r < kCell * c + kCell; ++r) {
            if (r < first || r > last)
                continue;
            // Rounded outward so partly covered columns count. A span of 13.4 to 30.2 becomes 13
            // to 31, which is cells 1 to 3.
            const auto l = static_cast<std::int32_t>(std::floor(pixels.left[r]));
            const auto h = static_cast<std::int32_t>(std::ceil(pixels.right[r]));
            if (l < 0 || h < 0)
                continue;
            least = any ? std::min(least, l) : l;
            greatest = any ? std::max(greatest, h) : h;
            any = true;
        }
        cells.left[c] = any ? static_cast<float>(least / kCell) : kEdgeEmpty;
        cells.right[c] = any ? static_cast<float>(greatest / kCell) : kEdgeEmpty;
    }
}

// Rays are cast through the cell's four corners onto the face's plane only; its 64 pixels
// interpolate between these hits. Needs a quad that has been through SetupWallQuad and
// PrepareWallQuad.
void DrawLitWallCell(const WallQuad& q, std::int32_t kind, std::int32_t sx, std::int32_t sy)
{
    if (!g_Camera || !q.texture)
        return;
    const BallTexture& tex = *q.texture;
    const std::uint8_t* rails = TexturePixels(tex, tex.m_width, tex.m_height, kTexelBits);
    // Only 24-bit rails are drawn.
    if (!rails || tex.m_width == 0 || tex.m_height == 0)
        return;
    const Camera& cam = *g_Camera;
    Vec3 corner[4];
    const float offsets[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    // The eye's distance to the plane along the normal, the same for the four rays.
    const float reach = Dot3(Sub3(q.corners[0], cam.m_eye), q.normal);
    for (int i = 0; i < 4; ++i) {
        const Vec3 d
            = RayThrough(cam, static_cast<float>(sx) + offsets[i][0], static_cast<float>(sy) + offsets[i][1]);
        const float along = Dot3(d, q.normal);
        // A ray parallel to the plane has no hit to interpolate from, so the whole cell is given
        // up.
        if (along == 0.0f)
            return;
        corner[i] = Add3(cam.m_eye, Scale3(d, reach / along));
    }
    const float dx = corner[3].x - corner[0].x;
    const float dy = corner[3].y - corner[0].y;
    // The soft band grows with the ground a cell covers: a diagonal of 2 units gives a band of
    // 0.3.
    const float m = FastSqrt(dx * dx + dy * dy) * kEdgeMargin;
    const float margin[4] = {q.edgeFlags[0] ? m : 0.0f, q.edgeFlags[1] ? m : 0.0f, q.edgeFlags[2] ? m : 0.0f,
        q.edgeFlags[3] ? m : 0.0f};
    FacePoint face[4];
    // Edge distances vary linearly over the cell, so if its four corners lie deeper inside than
    // the margins, so do its pixels. The per-pixel edge tests and blending can then be skipped.
    // Slopes never qualify, as they need shading.
    bool fast = kind == kWallPlain;
    for (int i = 0; i < 4; ++i) {
        face[i] = ToFace(q, corner[i]);
        const EdgeDistances e = Distances(q, face[i]);
        fast = fast && e.left > margin[3] && e.right > margin[1] && e.bottom > margin[0] && e.top > margin[2];
    }
    for (std::int32_t r = 0; r < kCell; ++r) {
        const std::int32_t y = sy + r;
        if (y < 0 || y >= plat::kDisplayHeight)
            continue;
        std::uint16_t* base = g_TableBuffer.Lock();
        if (!base)
            continue;
        for (std::int32_t col = 0; col < kCell; ++col) {
            const std::int32_t x = sx + col;
            if (x < 0 || x >= plat::kDisplayWidth)
                continue;
            // Bilinear weights that add up to 1: column 2, row 4 gives 24, 8, 24 and 8
            // sixty-fourths.
            const float w[4]
                = {static_cast<float>((8 - col) * (8 - r)) / 64.0f, static_cast<float>(col * (8 - r)) / 64.0f,
                    static_cast<float>((8 - col) * r) / 64.0f, static_cast<float>(col * r) / 64.0f};
            Vec3 p{};
            FacePoint f{0.0f, 0.0f};
            for (int i = 0; i < 4; ++i) {
                p = Add3(p, Scale3(corner[i], w[i]));
                f.s += face[i].s * w[i];
                f.t += face[i].t * w[i];
            }
            // The rails picture is looked up by world x and y alone, so height does not matter and
            // an upright face repeats one texel from top to bottom.
            const float tx = p.x * kTableMapTexelsPerUnit + kTableMapCentre;
            const float ty = p.y * kTableMapTexelsPerUnit + kTableMapCentre;
            const float d = g_BayerDiv24[Bayer(x, y)];
            std::uint16_t* pixel = PixelAt(base, x, y);
            if (fast) {
                const std::int32_t ix = static_cast<std::int32_t>(std::floor(tx)) & 1023;
                const std::int32_t iy = static_cast<std::int32_t>(std::floor(ty)) & 1023;
                if (ix < 2 || ix > 1021 || iy < 2 || iy > 1021)
                    continue;
                const Rgb t = Filtered(rails, tex.m_width, tex.m_height, tx, ty);
                if (t.r == 0 && t.g == 0 && t.b == 0)
                    continue;
                *pixel = g_TableBuffer.m_pack(Dithered(t.r, d), Dithered(t.g, d), Dithered(t.b, d));
                continue;
            }
            const EdgeDistances e = Distances(q, f);
            // Drops the corners of the rectangle that lie outside the face's real, slanted
            // outline.
            if (e.left < 0.0f || e.right < 0.0f || f.t < 0.0f || f.t > q.l)
                continue;
            Rgb t = Filtered(rails, tex.m_width, tex.m_height, tx, ty);
            // A hole of the rails picture (a pocket's mouth) shows what is below.
            if (t.r == 0 && t.g == 0 && t.b == 0)
                continue;
            if (kind == kWallSlope && q.l > 0.0f) {
                // Edge 0 of a slope is its upper edge, so brightness falls from 1 there and stops
                // at 0.6, reached 40 percent of the way down.
                const float k = std::max(kSlopeDarkest, (q.l - f.t) / q.l);
                t = {static_cast<std::int32_t>(static_cast<float>(t.r) * k),
                    static_cast<std::int32_t>(static_cast<float>(t.g) * k),
                    static_cast<std::int32_t>(static_cast<float>(t.b) * k)};
            }
            // Dithered before the blend, so the pixel already in the buffer does not get a second
            // dither.
            t = {Dithered(t.r, d), Dithered(t.g, d), Dithered(t.b, d)};
            if (e.left <= margin[3] || e.right <= margin[1] || e.bottom <= margin[0] || e.top <= margin[2]) {
                const bool leftNearer = e.left <= e.right;
                const float side = leftNearer ? e.left : e.right;
                const float sideMargin = leftNearer ? margin[3] : margin[1];
                const bool bottomNearer = e.bottom <= e.top;
                const float across = bottomNearer ? e.bottom : e.top;
                const float acrossMargin = bottomNearer ? margin[0] : margin[2];
                // The nearest edge alone decides, and its own margin goes with it; a hard edge
                // nearby therefore wins over a soft one further off.
                const float dist = side < across ? side : across;
                const float me = side < across ? sideMargin : acrossMargin;
                // A margin of 0 marks a hard edge, and it would also be a divisor below.
                if (me != 0.0f) {
                    std::int32_t br = 0;
                    std::int32_t bg = 0;
                    std::int32_t bb = 0;
                    g_TableBuffer.m_unpack(*pixel, &br, &bg, &bb);
                    // The wall's share in 256ths: 0 on the edge, 128 at half the margin, 256 from
                    // the margin inward.
                    const float a = std::clamp(256.0f * dist / me, 0.0f, 256.0f);
                    auto blend = [&](std::int32_t under, std::int32_t over) {
                        return FloatToInt(
                            (static_cast<float>(under) * (256.0f - a) + static_cast<float>(over) * a)
                            / 256.0f);
                    };
                    t = {blend(br, t.r), blend(bg, t.g), blend(bb, t.b)};
                }
            }
            *pixel = g_TableBuffer.m_pack(t.r, t.g, t.b);
        }
        g_TableBuffer.Unlock();
    }
}

void DrawLitWalls()
{
    if (!g_Camera)
        return;
    const std::int32_t n = std::clamp(g_CushionEdgeCount, 0, kMaxCushionEdges);
    // Reused by each call, but an entry is reset before it is filled, so no moved corner or old
    // flag carries over.
    static WallRecord records[kMaxCushionEdges];
    // The faces' corners go round counter-clockwise seen from above, so
    // their normals point out of the rail; a table listed the other way
    // round is walked backward.
    float area = 0.0f;
    // Sums twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1) gives +2, which means
    // counter-clockwise.
    for (std::int32_t i = 0; i < n; ++i) {
        const Vec2 p = g_CushionEdges[i].m_corner;
        const Vec2 q = g_CushionEdges[(i + 1) % n].m_corner;
        area += p.x * q.y - q.x * p.y;
    }
    const bool counterClockwise = area >= 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t j = counterClockwise ? (i + 1) % n : (i + n - 1) % n;
        const Vec2 ai = g_CushionEdges[i].m_corner;
        const Vec2 bi = g_CushionEdges[i].m_inner;
        const Vec2 aj = g_CushionEdges[j].m_corner;
        const Vec2 bj = g_CushionEdges[j].m_inner;
        // Four points for each end, in the order BuildWallRecord expects: drop foot, outer top,
        // inner top, slope foot. The slope's foot lies an eighth of the way back to the outer
        // corner, so the cushion overhangs it: with a = 8 and b = 0 it is at 1.
        const Vec3 p[8] = {
            {ai.x, ai.y, -3.0f},
            {ai.x, ai.y, 1.0f},
            {bi.x, bi.y, 1.0f},
            {bi.x + (ai.x - bi.x) * 0.125f, bi.y + (ai.y - bi.y) * 0.125f, 0.0f},
            {aj.x, aj.y, -3.0f},
            {aj.x, aj.y, 1.0f},
            {bj.x, bj.y, 1.0f},
            {bj.x + (aj.x - bj.x) * 0.125f, bj.y + (aj.y - bj.y) * 0.125f, 0.0f},
        };
        WallRecord& rec = records[i];
        rec = WallRecord{};
        BuildWallRecord(rec, p);
        // Slope and drop go first because the top's flags depend on whether they are visible.
        // Their own soft edge is the foot: edge 2 of the slope, edge 0 of the drop.
        rec.slopeVisible = SetupWallQuad(rec.slope, 4);
        rec.dropVisible = SetupWallQuad(rec.drop, 1);
        // The top is softened only along a hidden neighbour, where it borders the background.
        // Against a visible face the edge stays hard, or what lies behind would show through the
        // joint.
        rec.topVisible = SetupWallQuad(
            rec.top, static_cast<std::uint8_t>((rec.slopeVisible ? 0 : 4) + (rec.dropVisible ? 0 : 1)));
    }
    // No depth is kept, so order decides what covers what. Tops are the highest faces and wait for
    // a pass of their own, after the drops and slopes of the whole table.
    for (std::int32_t i = 0; i < n; ++i) {
        if (records[i].dropVisible)
            DrawFace(records[i].drop, kWallPlain);
        if (records[i].slopeVisible)
            DrawFace(records[i].slope, kWallSlope);
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (records[i].topVisible)
            DrawFace(records[i].top, kWallPlain);
}

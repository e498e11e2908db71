#include "game/core/physics.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/soundmgr.h"
#include "game/core/util.h"
#include "rigkit/random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::uint32_t s_framesRun = 0;

std::optional<bool> s_movingOverride;

// The rules through the match record's slots. Outside a match no plug-in
// fills them: a contact then gets the normal exchange and a query answers 0.
int RulesBallContact(int a, int b)
{
    return g_Match.m_onBallContact ? g_Match.m_onBallContact(&g_Balls[a], &g_Balls[b]) : 1;
}
void RulesBallPocketed(int i)
{
    if (g_Match.m_onBallPocketed)
        g_Match.m_onBallPocketed(&g_Balls[i]);
}
void RulesCushionHit(int i)
{
    if (g_Match.m_onCushionHit)
        g_Match.m_onCushionHit(&g_Balls[i]);
}
std::intptr_t RulesQuery(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    return g_Match.m_queryRules ? g_Match.m_queryRules(code, a, b) : 0;
}
bool RulesTestFlags(std::uint32_t bits)
{
    return g_Match.m_testFlags && g_Match.m_testFlags(bits) != 0;
}
void RulesSetFlags(std::uint32_t bits)
{
    if (g_Match.m_setFlags)
        g_Match.m_setFlags(bits);
}
bool RackOver()
{
    return g_Match.m_rackOver != 0;
}

void PlaySfx(std::int32_t id, int volume)
{
    if (g_SoundManager)
        g_SoundManager->PlaySfx(id, volume);
}
void PlayVoice(std::int32_t id)
{
    if (g_SoundManager)
        g_SoundManager->Play(id, -1);
}
void RunNetworkFrameHooks(std::uint32_t frame)
{
    if (!g_NetworkMode)
        return;
    g_FrontEnd.BuildSyncPackets(frame);
    g_FrontEnd.ApplySyncPackets(frame);
}
// A computer player in the game may remark on a ball that fell to the floor.
void BallOnFloorChat()
{
    if (g_NetworkMode)
        BotChat(LocalPlayerShoots() ? kChatOwnBallOnFloor : kChatOtherBallOnFloor);
}

constexpr float kSpeedLimitSq = 9.0f;
constexpr float kSpeedLimit = 3.0f;
constexpr float kGravity = 0.0185f;
constexpr float kRollingResistance = 0.00035f;
constexpr float kSpinDecay = 0.995f;
constexpr float kSpinCutOff = 0.000115f;
constexpr float kStopSpeedSq = 0.0000022500001f;
constexpr float kStopSpinSq = 0.0005f;
constexpr float kStopVerticalSpeed = 0.037f;
constexpr float kTurnThreshold = 0.0001f;
constexpr float kFloorZ = -9.0f;
constexpr float kPocketedZ = -5.0f;

bool IsZero(Vec3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The outline's segments with what every sweep reads of them, made once per
// table rather than once per segment per sweep. Tables are read, and tests
// write the outline directly, so the points it was made from are kept and
// compared: a changed outline is prepared again before the next use.
struct OutlineSegment {
    Segment2 seg;
    float factor; // of the segment's first point
    float height; // of its nose above the cloth
    // The segment's bounding box: its distance from a point is a cheap
    // lower bound of the segment's.
    float minX, maxX, minY, maxY;
};

float BoxDistanceSq(const OutlineSegment& s, float x, float y)
{
    const float dx = x < s.minX ? s.minX - x : x > s.maxX ? x - s.maxX : 0.0f;
    const float dy = y < s.minY ? s.minY - y : y > s.maxY ? y - s.maxY : 0.0f;
    return dx * dx + dy * dy;
}

// Whether a box distance rules out a segment distance of at most limit: the
// slack is far more than the rounding of either, so no segment the exact
// test would take is ruled out.
bool BeyondLimit(float boxDistanceSq, float limit)
{
    return boxDistanceSq > limit * 1.001f + 0.001f;
}

// A grid over the outline: each cell lists, in order, the segments whose box
// comes within kGridReach of it, so a point's sweep looks only at those. A
// segment left out of a point's cell is farther than kGridReach from the
// point; sweeps that look farther (limits past kGridLimit) take every
// segment.
constexpr float kGridCell = 4.0f;
constexpr float kGridReach = 4.5f;
constexpr float kGridLimit = 4.4f * 4.4f;
constexpr int kMaxGridCells = 4096;

struct PreparedOutline {
    std::int32_t pointCount = -1;
    CushionPoint points[kMaxCushionPoints] = {};
    int segments = 0;
    OutlineSegment seg[kMaxCushionPoints] = {};
    std::uint8_t every[kMaxCushionPoints] = {}; // 0, 1, 2, ...
    bool grid = false;
    float gridX = 0.0f, gridY = 0.0f;
    int columns = 0, rows = 0;
    std::vector<std::uint32_t> cellStart; // columns * rows + 1
    std::vector<std::uint8_t> cellSegments;
};

// The segments a sweep from (x, y) looking limit (squared, before
// BeyondLimit's slack) around it must test, in outline order.
struct SegmentSpan {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

SegmentSpan SegmentsNear(const PreparedOutline& o, float x, float y, float limit)
{
    const SegmentSpan all{o.every, o.every + std::max(o.segments, 0)};
    if (!o.grid || !(limit * 1.001f + 0.001f < kGridLimit))
        return all;
    const float fx = (x - o.gridX) / kGridCell;
    const float fy = (y - o.gridY) / kGridCell;
    // Not a number: every segment, as the plain sweep would.
    if (fx != fx || fy != fy)
        return all;
    // Off the grid: no segment within kGridReach.
    if (!(fx >= 0.0f && fx < static_cast<float>(o.columns) && fy >= 0.0f && fy < static_cast<float>(o.rows)))
        return SegmentSpan{o.every, o.every};
    const int cell = static_cast<int>(fy) * o.columns + static_cast<int>(fx);
    const std::uint8_t* list = o.cellSegments.data();
    return SegmentSpan{list + o.cellStart[cell], list + o.cellStart[cell + 1]};
}

void BuildGrid(PreparedOutline& o)
{
    o.grid = false;
    o.cellStart.clear();
    o.cellSegments.clear();
    if (o.segments <= 0)
        return;
    float minX = o.seg[0].minX, maxX = o.seg[0].maxX, minY = o.seg[0].minY, maxY = o.seg[0].maxY;
    for (int i = 1; i < o.segments; ++i) {
        minX = std::min(minX, o.seg[i].minX);
        maxX = std::max(maxX, o.seg[i].maxX);
        minY = std::min(minY, o.seg[i].minY);
        maxY = std::max(maxY, o.seg[i].maxY);
    }
    const float spanX = (maxX - minX + 2.0f * kGridReach) / kGridCell;
    const float spanY = (maxY - minY + 2.0f * kGridReach) / kGridCell;
    // An outline too wide for the grid, or with points not numbers or
    // infinite, is swept whole.
    if (!(spanX >= 0.0f && spanY >= 0.0f && (spanX + 1.0f) * (spanY + 1.0f) <= kMaxGridCells))
        return;
    o.gridX = minX - kGridReach;
    o.gridY = minY - kGridReach;
    o.columns = static_cast<int>(spanX) + 1;
    o.rows = static_cast<int>(spanY) + 1;
    o.cellStart.reserve(static_cast<std::size_t>(o.columns * o.rows) + 1);
    for (int r = 0; r < o.rows; ++r) {
        for (int c = 0; c < o.columns; ++c) {
            o.cellStart.push_back(static_cast<std::uint32_t>(o.cellSegments.size()));
            const float x0 = o.gridX + static_cast<float>(c) * kGridCell - kGridReach;
            const float y0 = o.gridY + static_cast<float>(r) * kGridCell - kGridReach;
            const float x1 = x0 + kGridCell + 2.0f * kGridReach;
            const float y1 = y0 + kGridCell + 2.0f * kGridReach;
            for (int i = 0; i < o.segments; ++i) {
                const OutlineSegment& s = o.seg[i];
                if (s.minX <= x1 && s.maxX >= x0 && s.minY <= y1 && s.maxY >= y0)
                    o.cellSegments.push_back(static_cast<std::uint8_t>(i));
            }
        }
    }
    o.cellStart.push_back(static_cast<std::uint32_t>(o.cellSegments.size()));
    o.grid = true;
}

PreparedOutline s_outline;

const PreparedOutline& Outline()
{
    PreparedOutline& o = s_outline;
    const int points = std::clamp(g_CushionPointCount, 0, kMaxCushionPoints);
    const std::size_t bytes = static_cast<std::size_t>(points) * sizeof(CushionPoint);
    if (o.pointCount == g_CushionPointCount && std::memcmp(o.points, g_CushionOutline, bytes) == 0)
        return o;
    o.pointCount = g_CushionPointCount;
    std::memcpy(o.points, g_CushionOutline, bytes);
    o.segments = points - 1;
    for (int i = 0; i < o.segments; ++i) {
        OutlineSegment& out = o.seg[i];
        out.seg = Segment2{g_CushionOutline[i].m_position.x, g_CushionOutline[i].m_position.y,
            g_CushionOutline[i + 1].m_position.x, g_CushionOutline[i + 1].m_position.y, 0.0f};
        out.seg.lengthSq = SegmentLengthSq(out.seg);
        out.factor = g_CushionOutline[i].m_factor;
        out.height = 1.61f - out.factor;
        out.minX = std::min(out.seg.x0, out.seg.x1);
        out.maxX = std::max(out.seg.x0, out.seg.x1);
        out.minY = std::min(out.seg.y0, out.seg.y1);
        out.maxY = std::max(out.seg.y0, out.seg.y1);
        o.every[i] = static_cast<std::uint8_t>(i);
    }
    BuildGrid(o);
    return o;
}

bool CushionTouch(const Segment2& seg, Vec3 q, float height, Vec3& offset)
{
    const Vec2 k = SegmentClosestPoint(seg, q.x, q.y);
    const float dx = q.x - k.x;
    const float dy = q.y - k.y;
    if (dx * dx + dy * dy >= 1.1f)
        return false;
    const Vec3 o{dx, dy, q.z - std::min(q.z, height)};
    if (LengthSq3(o) > 1.0f)
        return false;
    offset = o;
    return true;
}

std::optional<Vec3> RimContact(const BallState& ball, const Pocket& pocket)
{
    const Vec3 n = Add3(ball.m_position, ball.m_velocity);
    if (n.z > 1.0f)
        return std::nullopt;
    const Vec2 d{n.x - pocket.m_centre.x, n.y - pocket.m_centre.y};
    if (std::sqrt(Dot2(d, d)) + 1.0f < pocket.m_radius)
        return std::nullopt;
    const Vec2 e = Add2(pocket.m_centre, SetLength2(d, pocket.m_radius));
    if (n.z <= 0.0f)
        return Vec3{e.x, e.y, (n.z + ball.m_position.z) * 0.5f};
    const float dx = n.x - e.x;
    const float dy = n.y - e.y;
    if (dx * dx + dy * dy + n.z * n.z > 1.0f)
        return std::nullopt;
    return Vec3{e.x, e.y, 0.0f};
}

// The cushion nose's sound: louder for a faster ball.
int CushionVolume(float speed)
{
    if (speed > 1.5f)
        return 65;
    if (speed > 0.1f)
        return 55;
    if (speed > 0.025f)
        return 45;
    return 0;
}

} // namespace

void Bounce(int ball, Vec3 n, float restitution, float grip, float spinToVelocity)
{
    Bounce(g_Balls[ball], n, restitution, grip, spinToVelocity);
}

void Bounce(BallState& b, Vec3 n, float restitution, float grip, float spinToVelocity)
{
    const float vn = Dot3(b.m_velocity, n);
    const Vec3 t = Cross3(n, b.m_velocity);
    const Vec3 minusN = Scale3(n, -1.0f);
    float cosTheta = 0.0f;
    if (!IsZero(b.m_spin))
        cosTheta = Dot3(minusN, Normalize3(b.m_spin));
    float k = 1.0f - cosTheta * cosTheta;
    if (k < 0.0f)
        k = 1.0f;
    const float sinTheta = FastSqrt(k);
    const Vec3 d = Sub3(t, Scale3(b.m_spin, sinTheta));
    Vec3 r = g_ZeroVector;
    if (!IsZero(d)) {
        const Vec3 dPrime = SetLength3(d, sinTheta * (-vn * grip));
        b.m_spin = Add3(b.m_spin, dPrime);
        r = AxisCross(dPrime, minusN);
    }
    b.m_velocity = Sub3(b.m_velocity, Scale3(n, (1.0f + restitution) * vn));
    b.m_velocity = Sub3(b.m_velocity, Scale3(r, spinToVelocity * FastSqrt(LengthSq3(r)) + 0.19f));
}

namespace {

// A sample touches a cushion within sqrt(1.1) of it in the plane.
constexpr float kTouchReach = 1.0488089f;

// A trace sweeps from points a step apart, so a segment found far from one
// point cannot come near for a number of steps: it is looked at again only
// then. The bound takes the step 1 % longer than it is, far more than the
// sum of x's rounding over a trace.
struct TraceSchedule {
    int step = 0;
    float stepReach = 0.0f;
    int next[kMaxCushionPoints] = {};

    bool Skips(int i) const { return next[i] > step; }
    // distanceSq: the segment's from this step's point, or less.
    void Schedule(int i, float distanceSq, float reach)
    {
        const float ahead = (std::sqrt(distanceSq) - reach) / stepReach;
        // A near, unknown or immeasurably far segment is looked at again next step.
        int steps = 1;
        if (ahead > 1.0f && ahead < 1e6f)
            steps = static_cast<int>(ahead);
        next[i] = step + steps;
    }
};

CushionContact Sweep(const PreparedOutline& outline, Vec3 p, Vec3 v, TraceSchedule* schedule = nullptr)
{
    CushionContact contact{0, g_ZeroVector, 0.0f, -1};
    float best = 11.0f;
    // Compared with squared distances, as the table was tuned with.
    const float margin = FastSqrt(p.x * p.x + p.y * p.y) + 2.0f;
    // Every sample lies within |v| of p, so a segment farther than this from
    // p cannot be touched by any of them; the slack covers rounding many
    // times over, so the samples skipped are ones that would have missed.
    const float reach = kTouchReach + std::sqrt(LengthSq3(v)) * 1.001f + 0.01f;
    const float reachSq = reach * reach;
    int found = -1;
    const SegmentSpan near = SegmentsNear(outline, p.x, p.y, margin < reachSq ? margin : reachSq);
    for (const std::uint8_t* at = near.begin; at != near.end; ++at) {
        const int i = *at;
        if (schedule && schedule->Skips(i))
            continue;
        const OutlineSegment& seg = outline.seg[i];
        const float boxSq = BoxDistanceSq(seg, p.x, p.y);
        if (BeyondLimit(boxSq, reachSq) || BeyondLimit(boxSq, margin)) {
            if (schedule)
                schedule->Schedule(i, boxSq, reach);
            continue;
        }
        const float distanceSq = SegmentDistanceSq(seg.seg, p.x, p.y);
        if (schedule)
            schedule->Schedule(i, distanceSq, reach);
        if (!(distanceSq <= margin) || distanceSq > reachSq)
            continue;
        for (float s = 0.5f; s < 10.1f && s <= best; s += 0.5f) {
            Vec3 offset;
            if (CushionTouch(seg.seg, Add3(p, Scale3(v, s * 0.1f)), seg.height, offset)) {
                best = s;
                found = i;
                contact = {1, offset, seg.factor, i};
                break;
            }
        }
    }
    if (found < 0)
        return contact;
    const OutlineSegment& seg = outline.seg[found];
    float lo = best - 0.5f;
    float hi = best;
    for (int n = 0; n < 8; ++n) {
        const float mid = (lo + hi) * 0.5f;
        Vec3 offset;
        if (CushionTouch(seg.seg, Add3(p, Scale3(v, mid * 0.1f)), seg.height, offset)) {
            hi = mid;
            contact.m_offset = offset;
        } else {
            lo = mid;
        }
    }
    return contact;
}

float DistanceSq(const PreparedOutline& outline, float x, float y)
{
    // Without a segment no cushion is near.
    float best = FLT_MAX;
    for (int i = 0; i < outline.segments; ++i)
        best = std::min(best, SegmentDistanceSq(outline.seg[i].seg, x, y));
    return best;
}

// Whether DistanceSq(outline, x, y) <= limit, without the segments that are
// plainly farther.
bool CushionWithin(const PreparedOutline& outline, float x, float y, float limit)
{
    const SegmentSpan near = SegmentsNear(outline, x, y, limit);
    for (const std::uint8_t* at = near.begin; at != near.end; ++at) {
        const OutlineSegment& seg = outline.seg[*at];
        if (!BeyondLimit(BoxDistanceSq(seg, x, y), limit) && SegmentDistanceSq(seg.seg, x, y) <= limit)
            return true;
    }
    return false;
}

} // namespace

CushionContact SweepToCushion(Vec3 p, Vec3 v)
{
    return Sweep(Outline(), p, v);
}

float DistanceSqToCushion(float x, float y)
{
    return DistanceSq(Outline(), x, y);
}

namespace {

void Move(const PreparedOutline& outline, int i)
{
    BallState& b = g_Balls[i];
    if (LengthSq3(b.m_velocity) > kSpeedLimitSq)
        b.m_velocity = SetLength3(b.m_velocity, kSpeedLimit);

    const Vec3 p0 = b.m_position;
    const Vec3 p1 = Add3(b.m_position, b.m_velocity);
    const std::int32_t cell0 = TableMapAt(p0.x, p0.y);
    // A ball standing still asks about the same place twice.
    const std::int32_t cell1 = p1.x == p0.x && p1.y == p0.y ? cell0 : TableMapAt(p1.x, p1.y);
    bool inPocket = false;
    bool moves = true;

    if (b.m_kind == kBallKindGlow) {
        if (b.m_driveFlag == 1) {
            const float s = FastSqrt(LengthSq3(b.m_velocity));
            if (s < 0.01f)
                b.m_velocity.x = 0.075f;
            if (s < 0.45f)
                b.m_velocity = Scale3(b.m_velocity, 1.075f);
        }
        if (cell0 == kTableMapOff && b.m_position.z < 0.0f)
            b.m_driveFlag = 0;
    }

    if (cell0 != kTableMapOff) {
        if (cell0 == kTableMapRail && b.m_position.z < 2.5f) {
            // A ball on a rail is thrown off the table.
            b.m_velocity.z = std::fabs(b.m_velocity.z * 0.5f) + 0.075f;
            if (b.m_velocity.x * b.m_velocity.x + b.m_velocity.y * b.m_velocity.y < 0.5f) {
                b.m_velocity.x = b.m_velocity.x + b.m_position.x * 0.001f;
                b.m_velocity.y = b.m_velocity.y + b.m_position.y * 0.001f;
            }
        }
        if (p0.z < kPocketedZ) {
            // Over cloth or rail only a pocket mouth lets a ball sink this far.
            b.m_onTable = 0;
            b.m_droppedOut = 1;
            if (b.m_kind == kBallKindCue)
                PlaySfx(3023, -1);
            RulesBallPocketed(i);
            return;
        }
        if (p0.z <= 1.0f || p1.z <= 1.0f) {
            const int pockets = std::clamp(g_PocketCount, 0, kMaxPockets);
            for (int k = 0; k < pockets; ++k) {
                const Pocket& pk = g_Pockets[k];
                const float r2 = pk.m_radius * pk.m_radius;
                const float ax = p1.x - pk.m_centre.x;
                const float ay = p1.y - pk.m_centre.y;
                const float bx = p0.x - pk.m_centre.x;
                const float by = p0.y - pk.m_centre.y;
                if (!(ax * ax + ay * ay <= r2 && bx * bx + by * by <= r2))
                    continue;
                b.m_pocket = k + 1;
                inPocket = true;
                if (const std::optional<Vec3> rim = RimContact(b, pk))
                    Bounce(i, Normalize3(Sub3(b.m_position, *rim)), 0.3f, 0.41f, 0.1f);
                break;
            }
        }
        if (b.m_onTable && !(IsZero(b.m_velocity) && IsZero(b.m_spin))) {
            const CushionContact c = Sweep(outline, b.m_position, b.m_velocity);
            if (c.m_hit) {
                Bounce(i, Normalize3(c.m_offset), c.m_factor, 0.9f, 0.01f);
                // A centre below the cloth is in a pocket jaw: no sound.
                if (b.m_position.z >= 1.0f)
                    PlaySfx(3012, CushionVolume(FastSqrt(LengthSq3(b.m_velocity))));
                RulesCushionHit(i);
                moves = false;
            }
        }
    } else if (p1.z < kFloorZ) {
        b.m_velocity.z = std::fabs(b.m_velocity.z);
        b.m_position.z = kFloorZ;
        b.m_velocity = Scale3(b.m_velocity, 0.3f);
        if (LengthSq3(b.m_velocity) < 0.001f) {
            b.m_velocity = g_ZeroVector;
            b.m_onTable = 0;
            RulesQuery('5', b.m_number, -1);
            PlaySfx(3039 + static_cast<std::int32_t>(Random() % 5u), -1);
            BallOnFloorChat();
            if (!RulesTestFlags(2048)) {
                PlayVoice(5033);
                RulesSetFlags(2048);
            }
        }
    } else if (p0.z > 1.0f && p1.z < 1.0f) {
        PlaySfx(3038, -1);
    }

    if (moves)
        b.m_position = Add3(b.m_position, b.m_velocity);

    b.m_velocity.z = b.m_velocity.z - kGravity;
    b.m_velocity = Sub3(b.m_velocity, SetLength3(b.m_velocity, kRollingResistance));
    b.m_spin = Scale3(b.m_spin, kSpinDecay);
    if (LengthSq3(b.m_spin) < kSpinCutOff)
        b.m_spin = g_ZeroVector;

    if (cell1 != kTableMapOff && b.m_position.z < 1.1f) {
        if (!inPocket && b.m_position.z < 1.0f && b.m_velocity.z < 0.0f) {
            Bounce(i, Vec3{0.0f, 0.0f, 1.0f}, 0.2f, 0.41f, 0.2f);
            if (b.m_velocity.z > 0.1f)
                PlaySfx(3037, -1);
            // A ball pressed against a cushion stays where it is.
            if (!CushionWithin(outline, b.m_position.x, b.m_position.y, 1.0f))
                b.m_position.z = 1.0f;
        }
        if (b.m_velocity.x * b.m_velocity.x + b.m_velocity.y * b.m_velocity.y <= kStopSpeedSq
            && LengthSq3(b.m_spin) < kStopSpinSq) {
            b.m_velocity.x = 0.0f;
            b.m_velocity.y = 0.0f;
            if (std::fabs(b.m_velocity.z) < kStopVerticalSpeed) {
                b.m_spin = g_ZeroVector;
                b.m_driveFlag = 0;
                b.m_velocity.z = 0.0f;
            }
        }
    }

    const float spinSq = LengthSq3(b.m_spin);
    if (spinSq > kTurnThreshold)
        b.m_orientation = RotateAboutAxis(b.m_orientation, Normalize3(b.m_spin), ApproxSqrt(spinSq));
}

} // namespace

void MoveBall(int i)
{
    Move(Outline(), i);
}

void CollideBalls(int a, int b)
{
    BallState& A = g_Balls[a];
    BallState& B = g_Balls[b];
    if (IsZero(A.m_velocity) && IsZero(B.m_velocity))
        return;
    const float apart = FastSqrt(LengthSq3(Sub3(B.m_position, A.m_position))) - 2.0f - 1.0f;
    if (apart > FastSqrt(LengthSq3(A.m_velocity)) + FastSqrt(LengthSq3(B.m_velocity)))
        return;
    // Positions are the frame's end; t counts back in frames. In single
    // precision the tenth sample is just under 0.1 and 0 is never reached.
    float t = 1.0f;
    bool touch = false;
    for (; t >= 0.0f; t -= 0.1f) {
        const Vec3 pa = Sub3(A.m_position, Scale3(A.m_velocity, t));
        const Vec3 pb = Sub3(B.m_position, Scale3(B.m_velocity, t));
        if (LengthSq3(Sub3(pa, pb)) <= 4.0f) {
            touch = true;
            break;
        }
    }
    if (!touch)
        return;
    t = t + 0.1f;
    const Vec3 n = FastNormalize3(
        Sub3(Sub3(B.m_position, Scale3(B.m_velocity, t)), Sub3(A.m_position, Scale3(A.m_velocity, t))));
    const float u = Dot3(Sub3(A.m_velocity, B.m_velocity), n);
    if (u <= 0.0f)
        return;
    if (u > 0.5f) {
        const Vec3 w = Add3(AxisCross(A.m_spin, n), AxisCross(B.m_spin, Scale3(n, -1.0f)));
        A.m_velocity = Add3(A.m_velocity, Scale3(w, u * 0.01f));
        B.m_velocity = Sub3(B.m_velocity, Scale3(w, u * 0.01f));
    }
    // Damping grows with the impact and turns the spin round past 5.
    A.m_spin = Scale3(A.m_spin, 1.0f - u * 0.2f);
    B.m_spin = Scale3(B.m_spin, 1.0f - u * 0.2f);
    const int response = RulesBallContact(a, b);
    if (response == 0)
        return;
    if (response == 3) {
        B.m_velocity = Add3(B.m_velocity, SetLength3(n, 1.5f * u));
        return;
    }
    if (response == 2) {
        A.m_velocity = Sub3(A.m_velocity, SetLength3(n, 1.5f * u));
        return;
    }
    const Vec3 j = SetLength3(n, u);
    B.m_velocity = Add3(B.m_velocity, j);
    A.m_velocity = Sub3(A.m_velocity, j);
    A.m_flashTimer = 20.0f;
    B.m_flashTimer = 20.0f;
    if (u > 1.5f)
        PlaySfx(3001 + static_cast<std::int32_t>(RKRandom() % 3u), -1);
    else if (u > 0.1f)
        PlaySfx(3004, -1);
    else if (u > 0.025f)
        PlaySfx(3005, -1);
}

void StepPhysics()
{
    LogicClock& clock = g_LogicClock;
    while (clock.m_pendingFrames > 0) {
        // Looked at once a frame: the rules run between frames.
        const PreparedOutline& outline = Outline();
        for (int i = 0; i < kBallCount; ++i) {
            if (!g_Balls[i].m_onTable)
                continue;
            if (g_Balls[i].m_flashTimer != 0.0f)
                g_Balls[i].m_flashTimer -= 1.0f;
            Move(outline, i);
        }
        // Two balls at rest never collide, and only a collision sets a ball
        // moving here: a frame with every ball at rest has no pair to test.
        bool anyMoving = false;
        for (const BallState& b : g_Balls)
            anyMoving = anyMoving || (b.m_onTable && !IsZero(b.m_velocity));
        for (int a = 0; anyMoving && a < kBallCount - 1; ++a) {
            for (int b = a + 1; b < kBallCount; ++b) {
                const BallState& A = g_Balls[a];
                const BallState& B = g_Balls[b];
                if (A.m_onTable && B.m_onTable && !(IsZero(A.m_velocity) && IsZero(B.m_velocity)))
                    CollideBalls(a, b);
            }
        }
        RulesQuery('.', -1, -1);
        RunNetworkFrameHooks(clock.m_framesAccounted - clock.m_pendingFrames);
        clock.m_pendingFrames--;
        s_framesRun++;
    }
}

bool AnyBallMoving()
{
    if (s_movingOverride)
        return *s_movingOverride;
    if (RackOver())
        return false;
    for (const BallState& b : g_Balls) {
        if (b.m_onTable && !(IsZero(b.m_velocity) && IsZero(b.m_spin)))
            return true;
    }
    return RulesQuery('3', -1, -1) != 0;
}

Vec3 TraceToCushion(Vec3 p, Vec3 q)
{
    const Vec3 step = SetLength3(Sub3(q, p), 0.1f);
    // From q itself there is no path to follow.
    if (IsZero(step))
        return q;
    const PreparedOutline& outline = Outline();
    TraceSchedule schedule;
    schedule.stepReach = std::sqrt(LengthSq3(step)) * 1.01f;
    Vec3 x = p;
    CushionContact c = Sweep(outline, x, step, &schedule);
    std::optional<float> previous;
    while (!c.m_hit) {
        const float d = LengthSq3(Sub3(q, x));
        if (previous && *previous != 0.0f && d >= *previous)
            return q;
        previous = d;
        x = Add3(x, step);
        ++schedule.step;
        c = Sweep(outline, x, step, &schedule);
    }
    if (c.m_segment < 0 || c.m_segment >= outline.segments)
        return x;
    const Vec2 k = SegmentClosestPoint(outline.seg[c.m_segment].seg, x.x, x.y);
    const Vec2 front = Add2(k, SetLength2(Vec2{x.x - k.x, x.y - k.y}, 1.1f));
    return Vec3{front.x, front.y, 1.0f};
}

std::uint32_t PhysicsFramesRunForTest()
{
    return s_framesRun;
}

void ResetPhysicsFramesRunForTest()
{
    s_framesRun = 0;
}

void SetAnyBallMovingForTest(bool moving)
{
    s_movingOverride = moving;
}

void ClearAnyBallMovingForTest()
{
    s_movingOverride.reset();
}

/*
 * Works out legal resting places on the table. SpotBall resets a ball and searches along x for a
 * free place, while ConstrainCueBallPlacement corrects a wanted cue ball place in the caller's own
 * vector. Both work on the shared ball table, but only SpotBall writes to it.
 */
#include "game/core/spotting.h"

#include "game/core/frontend.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/pathtests.h"
#include "game/core/soundmgr.h"

namespace {

constexpr std::int32_t kCueSpotSound = 3034;
constexpr float kSpotStep = 0.1f;
constexpr float kSpotClearanceSq = 4.0f;
constexpr float kSpotDrop = 30.0f;
// Spotting gives up after this many passes: a table full of balls on both
// sides of the foot spot must not keep the program stepping for ever.
constexpr int kSpotPasses = 2000;
constexpr float kHeadStringReach = 100.0f;

} // namespace

Vec3 SpotBall(std::int32_t n, Vec3 p)
{
    if (!IsBallIndex(n))
        return p;
    if (n == kCueBall && g_SoundManager)
        g_SoundManager->PlaySfx(kCueSpotSound, -1);
    ResetBall(n);
    BallState& ball = g_Balls[n];
    ball.m_onTable = 1;
    ball.m_droppedOut = 0;
    ball.m_pocket = 0;
    ball.m_velocity = g_ZeroVector;
    g_FrontEnd.InvalidateBallPicture(n);

    const Vec3 footSpot = g_RackPositions[1];
    // The cue ball searches towards +x, the others towards -x.
    float step = n == kCueBall ? kSpotStep : -kSpotStep;
    for (int pass = 0; pass < kSpotPasses; ++pass) {
        bool moved = false;
        for (int j = 0; j < kBallCount; ++j) {
            if (j == n || !g_Balls[j].m_onTable)
                continue;
            // Closer than 2 units counts as occupied; a ball exactly on the place takes about 20
            // steps of 0.1 to clear. Each step restarts the scan, since it may near a ball already
            // passed.
            const Vec3 d = Sub3(g_Balls[j].m_position, p);
            if (Dot3(d, d) < kSpotClearanceSq) {
                p.x += step;
                moved = true;
                break;
            }
        }
        Vec3 end;
        if (CushionBetween(footSpot, p, end)) {
            // Ran into a cushion: try the other way from the foot spot.
            p = footSpot;
            step = -step;
            p.x += step;
            continue;
        }
        if (!moved)
            break;
    }
    // Only the stored position is raised; the caller gets the unraised place.
    ball.m_position = Vec3{p.x, p.y, p.z + kSpotDrop};
    return p;
}

std::int32_t ConstrainCueBallPlacement(Vec3& p)
{
    if (!IsBallInHand())
        return 0;
    if (g_Match.m_ballInHand == 1 && !IsBehindHeadString(p.x, p.y, p.z)) {
        const Vec3& a = g_HeadString[0];
        Segment2 s{a.x, a.y - kHeadStringReach, a.x, a.y + kHeadStringReach, 0.0f};
        // SegmentClosestPoint divides by this, so it must be filled first: 200 units long gives
        // 40000, and a point level with the middle has t = 20000, k = 0.5.
        s.lengthSq = SegmentLengthSq(s);
        const Vec2 q = SegmentClosestPoint(s, p.x, p.y);
        p = Vec3{q.x, q.y, 1.0f};
    }
    const Vec3 cue = g_Balls[kCueBall].m_position;
    Vec3 end = p;
    const BallState* hit = FirstBallOnPath(kCueBall, cue, p, 0.0f, end);
    if (hit || end.x != p.x || end.y != p.y)
        p = Vec3{end.x, end.y, 1.0f};
    // Tested last, because the corrections above may themselves have moved p.
    if (PocketNear(p.x, p.y) != 0) {
        p = cue;
        return 0;
    }
    p.z = 1.0f;
    return 1;
}

#pragma once
// The shot guide: the ghost ball where the cue ball would first touch a
// ball or a cushion, the dotted lines of the cue ball, the struck ball and
// the cue ball's deflection, and aiming by dragging the cue or the ghost.
// The methods are GameScreen's (gamescreen.h); this is what they share.

#include "game/core/balls.h"

#include <cstdint>

// The cue ball's record moved to where it would touch: rendered as the
// ghost, the start of the deflection line, and what the view behind the
// cue ball looks at.
extern BallState g_GhostBall;
// The pointer where the last drag of the cue picture changed the aim.
extern float g_AimDragMouse[2];
// The dots' colour ramp: 15 colours and back again.
inline constexpr int kGuideRampSize = 29;
extern const RgbColour g_GuideRamp[kGuideRampSize];

// The guide by the play-mode preference (GamePlayMode, NetPlayMode in a
// network game): how far from the cue ball the struck ball may lie for the
// guide to draw its lines, and how many dots a line gets. A mode outside
// 0..2 plays as mode 1.
struct GuidePlayMode {
    float lineReach;
    std::uint16_t dots;
};
const GuidePlayMode& CurrentGuidePlayMode();
const GuidePlayMode& GuidePlayModeOf(std::int32_t mode);

// The ghost's opacity at game time t (ms): it breathes between 0.65 and
// 0.15 every 2048 ms.
float GhostBallFactor(std::uint32_t t);
// The ramp entry of dot i of a line at time t (the line's own time, 1000
// ms ahead for lines that do not start at the cue ball), and its colour.
std::uint32_t GuideDotRampIndex(std::uint32_t i, std::uint32_t t);
RgbColour GuideDotColour(std::uint32_t i, std::uint32_t t);

// Where the cue ball, shot from cueBall toward aimPoint, first touches a
// ball or, with none in the way, a cushion (contact, z that of the far end);
// that ball when it lies within reach of the cue ball, else null.
BallState* GhostContact(Vec3 cueBall, Vec3 aimPoint, float reach, Vec3& contact);

class Camera;
// A ball record of the play screen's own (the ghost, a carried ball) seen
// through the camera as the ball pass sees a ball: its view position,
// screen centre, radius and diameter.
void ProjectOwnBall(BallState& ball, const Camera& camera);

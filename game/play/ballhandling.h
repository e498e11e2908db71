#pragma once
// Handling the balls with the mouse, beside aiming: the ball mover (with
// the preference "MoveBalls", Shift + drag lifts a ball, carries it and
// drops it), the cue ball in hand placed where the rules allow, and the
// target pick (hover marks a ball, a click or double click names it the
// target, Tab steps the target). The steps are GameScreen's (gamescreen.h);
// this is the state they keep between frames.

#include "game/core/balls.h"

#include <cstdint>

// The ball under the pointer with Shift held or carried, -1 none.
extern std::int32_t g_MovedBall;
// A ball is carried: the left button held since it was picked up.
extern std::uint8_t g_BallMoverDragging;
// The picked ball as it was; its place starts the cushion trace.
extern BallState g_MovedBallSaved;
// The picked ball's glow before the mover lit it.
extern std::uint8_t g_MovedBallGlow;
// A carried ball is lifted to this height; it lands where it would rest.
inline constexpr float kCarriedBallHeight = 5.0f;

// The pointer has the cue ball in hand this frame.
extern std::uint32_t g_CueBallHeld;

// The ball under the pointer at the previous step and the one the press
// went down on (-1 none), the hovered ball was seen with the button up, a
// press on a ball is under way.
extern std::int32_t g_PickHover;
extern std::int32_t g_PickPressed;
extern std::uint8_t g_PickArmed;
extern std::uint8_t g_PickDown;

// Where a ball carried to (x, y) from height z would come to rest: on the
// cloth (1.0) or on top of the last ball, in index order, that it would
// touch there. The lowering stops at the cloth at the latest.
float BallLandingHeight(float x, float y, float z);

// Shift by the asynchronous or the queued key state.
bool ShiftHeld();

// The ball mover's state and pictures as the program starts.
void ResetBallHandling();

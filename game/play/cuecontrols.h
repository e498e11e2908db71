#pragma once
// The cue-ball (spin) control at the top right and the stick (stroke
// slider) control at the right edge: their hit tests and steps for
// HotSprite, the spin crosshair they keep and the pictures they share with
// the screen.
//
// The cue-ball control shows where the tip meets the cue ball; opened, the
// player drags the crosshair over the large ball (or moves it with Ctrl and
// the arrows) and the tip offset follows. The stick control is a slider:
// dragging it pulls the cue (the stroke input does the pulling), letting go
// shoots with the pull, Escape or a right click cancels; in keyboard stroke
// mode Space shoots.

#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/view/sprite.h"

#include <cstdint>

class HotSprite;

void QballHitTest(HotSprite* control, std::uint32_t* hover);
bool QballStep(HotSprite* control, int phase);
void QballHide(HotSprite* control);
void StickHitTest(HotSprite* control, std::uint32_t* hover);
bool StickStep(HotSprite* control, int phase);

// The spin crosshair's positions on the large and the small ball picture
// (where their frames are drawn).
struct SpinCross {
    Vec2 large{0.0f, 0.0f};
    Vec2 small{0.0f, 0.0f};
};
extern SpinCross g_SpinCross;
// Back to the centre of both pictures.
void ResetSpinCross();

// Where the crosshairs sit with the tip at the ball's centre, and how far
// the large one goes (40 of the large ball's 55 pixels: never a miscue).
inline constexpr Vec2 kLargeCrossCentre{732.0f, 50.0f};
inline constexpr Vec2 kSmallCrossCentre{758.0f, 25.0f};
inline constexpr float kLargeCrossReach = 40.0f;

// The pictures the two controls share with the screen: the spin
// crosshair (frame 0 large, 1 small), the stroke slider's ticks and its
// ball. The screen loads and frees them.
extern Sprite g_BallCrossSprite;
extern Sprite g_StickTickSprite;
extern Sprite g_StickBallSprite;

// The slider is being dragged or keyed.
extern std::uint8_t g_StickEngaged;
// The slider's hint text while it is engaged; null when none.
extern Sprite* g_StickHint;
// Frees the hint (when the match ends with the slider engaged).
void FreeStickHint();

// The slider's offset for the cue's pull: 300 k - 25, at least -25, where
// k = ((p - tip) . (p - butt)) / 1300 and p is the struck ball's rear
// surface point on the aim line.
float StickPower(const CueStick* cue);

#pragma once
// The cue-ball (spin) and stick (stroke slider) controls' handlers and the
// spin they keep. Stand-in until those controls land: the hit tests add no
// bits, so neither control opens, and the steps let the update go on.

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

// The spin crosshair's positions on the large and the small ball picture.
struct SpinCross {
    Vec2 large{0.0f, 0.0f};
    Vec2 small{0.0f, 0.0f};
};
extern SpinCross g_SpinCross;
// Back to the centre of both pictures.
void ResetSpinCross();

// The pictures the two controls share with the screen: the spin
// crosshair, the stroke slider's tick and its ball.
extern Sprite g_BallCrossSprite;
extern Sprite g_StickTickSprite;
extern Sprite g_StickBallSprite;

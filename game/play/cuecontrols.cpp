#include "game/play/cuecontrols.h"

SpinCross g_SpinCross;
Sprite g_BallCrossSprite;
Sprite g_StickTickSprite;
Sprite g_StickBallSprite;

void QballHitTest(HotSprite*, std::uint32_t*)
{
}

bool QballStep(HotSprite*, int)
{
    return true;
}

void QballHide(HotSprite*)
{
}

void StickHitTest(HotSprite*, std::uint32_t*)
{
}

bool StickStep(HotSprite*, int)
{
    return true;
}

void ResetSpinCross()
{
    g_SpinCross = SpinCross{};
}

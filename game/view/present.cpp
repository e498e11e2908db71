#include "game/view/present.h"

PresentRoutine g_PresentFrame = PresentNothing;

void PresentNothing(std::uint8_t)
{
}

void FreePresentSpans()
{
}

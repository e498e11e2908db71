#include "game/view/present.h"

PresentRoutine g_PresentFrame = PresentNothing;

void PresentNothing(std::uint8_t)
{
}

// Stand-in until the present lands: nothing is recorded or shown.
void InitPresentSpans()
{
}

void FreePresentSpans()
{
}

void ChoosePresentRoutine()
{
}

void AddPresentRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
}

void AddPresentSpan(std::int32_t, std::int32_t, std::int32_t)
{
}

void MarkSpriteFramePresent(Sprite*, std::int32_t, std::int32_t, std::int32_t)
{
}

void InvalidateScreen()
{
}

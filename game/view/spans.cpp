#include "game/view/spans.h"

namespace {

int s_restoreCalls = 0;
int s_invalidateCalls = 0;

} // namespace

void RestoreDirtySpans()
{
    s_restoreCalls++;
}

void FreeDirtySpans()
{
}

void CopyTableBufferToBackBuffer()
{
}

void InvalidateScreen()
{
    s_invalidateCalls++;
}

int InvalidateScreenCallsForTest()
{
    return s_invalidateCalls;
}

int RestoreDirtySpansCallsForTest()
{
    return s_restoreCalls;
}

void ResetRestoreDirtySpansCallsForTest()
{
    s_restoreCalls = 0;
    s_invalidateCalls = 0;
}

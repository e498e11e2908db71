#include "game/view/spans.h"

namespace {

int s_restoreCalls = 0;

} // namespace

void RestoreDirtySpans()
{
    s_restoreCalls++;
}

int RestoreDirtySpansCallsForTest()
{
    return s_restoreCalls;
}

void ResetRestoreDirtySpansCallsForTest()
{
    s_restoreCalls = 0;
}

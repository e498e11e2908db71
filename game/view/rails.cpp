#include "game/view/rails.h"

namespace {
int s_prepareCalls = 0;
}

void PrepareRailGeometry()
{
    s_prepareCalls++;
}

void DrawRails(std::uint8_t)
{
}

int PrepareRailGeometryCallsForTest()
{
    return s_prepareCalls;
}

void ResetPrepareRailGeometryCallsForTest()
{
    s_prepareCalls = 0;
}

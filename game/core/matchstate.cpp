#include "game/core/matchstate.h"

namespace {

int s_updateCalls = 0;

} // namespace

void UpdateMatch(PoolMatch& /*match*/)
{
    s_updateCalls++;
}

int UpdateMatchCallsForTest()
{
    return s_updateCalls;
}

void ResetUpdateMatchCallsForTest()
{
    s_updateCalls = 0;
}

#include "game/view/shaders.h"

namespace {

int s_initShadowDirectionsCalls = 0;

} // namespace

void InitShadowDirections()
{
    // Nothing to fill until the shadow renderer exists.
    ++s_initShadowDirectionsCalls;
}

int InitShadowDirectionsCallsForTest()
{
    return s_initShadowDirectionsCalls;
}

void ResetInitShadowDirectionsCallsForTest()
{
    s_initShadowDirectionsCalls = 0;
}

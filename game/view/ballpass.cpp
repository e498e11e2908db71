#include "game/view/ballpass.h"

#include "game/view/tableobjects.h"

namespace {

BallPassCalls s_calls;

} // namespace

void RedrawTable()
{
    s_calls.redrawTable++;
}

void RenderBalls()
{
    s_calls.renderBalls++;
}

void InvalidateBallSprites()
{
    for (int i = 0; i < kBallCount; ++i) {
        g_BallSprites[i].m_valid = 0;
        g_ShadowSprites[i].m_valid = 0;
    }
}

const BallPassCalls& BallPassCallsForTest()
{
    return s_calls;
}

void ResetBallPassCallsForTest()
{
    s_calls = BallPassCalls{};
}

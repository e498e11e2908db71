#include "game/view/ballpass.h"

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

const BallPassCalls& BallPassCallsForTest()
{
    return s_calls;
}

void ResetBallPassCallsForTest()
{
    s_calls = BallPassCalls{};
}

#include "game/view/ballpass.h"

#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"

namespace {

BallPassCalls s_calls;

} // namespace

void RedrawTable()
{
    DrawBackground();
    CopyTableBufferToBackBuffer();
    InvalidateScreen();
    g_PresentFrame(1);
    // Every cached picture belongs to the old background.
    InvalidateBallSprites();
    g_CueSprite.m_valid = 0;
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

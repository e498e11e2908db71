#include "game/view/spans.h"

namespace {

int s_restoreCalls = 0;

} // namespace

void InitDirtySpans()
{
}

void AddDirtySpan(std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
}

void MarkSpriteFrameDirty(Sprite*, std::uint8_t, std::int32_t, std::int32_t, std::int32_t)
{
}

void MarkSpriteDirty(Sprite*, std::uint8_t)
{
}

void RestoreRowSpan(std::int32_t, std::int32_t, std::int32_t, const std::uint16_t*, std::uint16_t*)
{
}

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

int RestoreDirtySpansCallsForTest()
{
    return s_restoreCalls;
}

void ResetRestoreDirtySpansCallsForTest()
{
    s_restoreCalls = 0;
}

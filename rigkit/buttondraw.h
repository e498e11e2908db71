#pragma once
// What buttons and interfaces ask of animations and buffers that those
// classes cannot answer yet. Stands in until the animation reader and the
// buffers' clip rectangle land: then each call goes straight to RKAnim
// (Load, TagFirstFrame, TagFrameCount, GetFrameRect, DrawFrame, Delete) or
// RKBuffer (GetClipRect, SetClipRect). Meanwhile no animation is read, so
// buttons have no frames, and a buffer's clip is its whole area.

#include <cstdint>

class RKAnim;
class RKBuffer;
struct RKRect;

namespace RKButtonDraw {

RKAnim* LoadAnim(const char* fileName);
void ReleaseAnim(RKAnim* anim);
std::uint32_t TagFirstFrame(RKAnim* anim, std::int32_t tag);
std::uint32_t TagFrameCount(RKAnim* anim, std::int32_t tag);
bool GetFrameRect(RKAnim* anim, std::int32_t frame, RKRect* out);
bool DrawFrame(RKAnim* anim, std::int32_t frame, std::int32_t x, std::int32_t y, std::uint32_t flags);

RKRect GetClipRect(RKBuffer* buffer);
void SetClipRect(RKBuffer* buffer, const RKRect& clip);

// An animation stand-in for tests: every call above that takes an
// animation goes to these when they are installed (null removes them).
struct AnimOps {
    RKAnim* (*load)(const char* fileName);
    void (*release)(RKAnim* anim);
    std::uint32_t (*tagFirstFrame)(RKAnim* anim, std::int32_t tag);
    std::uint32_t (*tagFrameCount)(RKAnim* anim, std::int32_t tag);
    bool (*getFrameRect)(RKAnim* anim, std::int32_t frame, RKRect* out);
    bool (*drawFrame)(RKAnim* anim, std::int32_t frame, std::int32_t x, std::int32_t y, std::uint32_t flags);
};
void SetAnimOpsForTest(const AnimOps* ops);

} // namespace RKButtonDraw

/*
 * Routes animation calls through an installed table of functions. Without one, loading and
 * releasing go to RKAnim, while frame queries answer 0 or false and nothing is drawn.
 */
#include "rigkit/buttondraw.h"
#include "rigkit/anim.h"
#include "rigkit/buffer.h"
#include "rigkit/hotspot.h"

namespace {

const RKButtonDraw::AnimOps* s_ops = nullptr;

} // namespace

namespace RKButtonDraw {

RKAnim* LoadAnim(const char* fileName)
{
    return s_ops ? s_ops->load(fileName) : RKAnim::Load(fileName);
}

// An animation must be released under the same table that loaded it, since the choice is made anew
// at each call.
void ReleaseAnim(RKAnim* anim)
{
    if (!anim)
        return;
    if (s_ops)
        s_ops->release(anim);
    else
        anim->Delete();
}

std::uint32_t TagFirstFrame(RKAnim* anim, std::int32_t tag)
{
    return anim && s_ops ? s_ops->tagFirstFrame(anim, tag) : 0;
}

std::uint32_t TagFrameCount(RKAnim* anim, std::int32_t tag)
{
    return anim && s_ops ? s_ops->tagFrameCount(anim, tag) : 0;
}

bool GetFrameRect(RKAnim* anim, std::int32_t frame, RKRect* out)
{
    return anim && s_ops && s_ops->getFrameRect(anim, frame, out);
}

bool DrawFrame(RKAnim* anim, std::int32_t frame, std::int32_t x, std::int32_t y, std::uint32_t flags)
{
    return anim && s_ops && s_ops->drawFrame(anim, frame, x, y, flags);
}

RKRect GetClipRect(RKBuffer* buffer)
{
    RKRect r;
    r.m_width = buffer->m_width;
    r.m_height = buffer->m_height;
    return r;
}

void SetClipRect(RKBuffer*, const RKRect&)
{
}

// Only the pointer is kept, so the table has to outlive its use.
void SetAnimOpsForTest(const AnimOps* ops)
{
    s_ops = ops;
}

} // namespace RKButtonDraw

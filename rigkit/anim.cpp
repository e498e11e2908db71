#include "rigkit/anim.h"

namespace {

std::uint32_t s_animFlags = 0;

} // namespace

RKAnim* RKAnim::Load(const char*)
{
    return nullptr;
}

bool RKAnim::Delete()
{
    if (!Remove())
        return false;
    delete this;
    return true;
}

void RKAnim::Preload(std::int32_t)
{
}

void RKAnim::Unload(std::int32_t)
{
}

std::uint32_t RKBitmapTable::SetAnimFlags(std::uint32_t flags)
{
    const std::uint32_t previous = s_animFlags;
    s_animFlags = flags;
    return previous;
}

std::uint32_t RKBitmapTable::AnimFlags()
{
    return s_animFlags;
}

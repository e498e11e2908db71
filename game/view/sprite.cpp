#include "game/view/sprite.h"

namespace {

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

SpriteFrameHeader ReadSpriteFrameHeader(const std::uint8_t* frame)
{
    return SpriteFrameHeader{ReadU32(frame), ReadU32(frame + 4), ReadU32(frame + 8), ReadU32(frame + 16),
        ReadU32(frame + 20), ReadU32(frame + 24)};
}

std::size_t SpriteRunPixelBytes(std::uint32_t type, int section)
{
    if (type == kSpriteFrameColour)
        return section == 1 ? 2 : 3;
    return section == 1 ? 0 : 1;
}

// Stand-in until sprites land: no sprite file is read and nothing is drawn,
// so a sprite never holds a picture and has no frames.
void Sprite::Init()
{
    m_data = nullptr;
    m_frame = -1;
    m_x = 0;
    m_y = 0;
    m_frameCount = 0;
    m_valid = 0;
    m_cachedFrame = -1;
    m_file = nullptr;
    m_frameSizes = nullptr;
    m_streamed = 0;
}

Sprite* Sprite::CreateFrame(std::uint32_t)
{
    return this;
}

void Sprite::Free()
{
}

void Sprite::TakeOver(Sprite&)
{
}

void Sprite::Load(const char*, std::uint8_t)
{
    Init();
}

const std::uint8_t* Sprite::GetFrame(std::int32_t)
{
    return nullptr;
}

void Sprite::Draw(std::int32_t, std::int32_t, float, std::int32_t, std::uint8_t, std::uint8_t)
{
}

void Sprite::DrawClipped(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
    float, std::int32_t, std::uint8_t, std::uint8_t)
{
}

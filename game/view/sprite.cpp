#include "game/view/sprite.h"

void Sprite::Init()
{
    m_frameCount = 0;
    m_frame = -1;
    m_valid = 0;
}

void Sprite::Free()
{
    Init();
}

bool Sprite::Load(const char*)
{
    Init();
    return false;
}

#include "rigkit/winbuffer.h"

RKWinBuffer::RKWinBuffer(int width, int height, int bitsPerPixel, bool allocate)
    : RKBuffer(width, height, bitsPerPixel, allocate)
{
    m_kind = 2;
}

RKWinBuffer::~RKWinBuffer() = default;

RKWinBuffer* RKWinBuffer::FindByWindow(plat::HWND window)
{
    if (!window)
        return nullptr;
    RKBuffer* b = g_RKCurrentBuffer;
    do {
        if (b->m_kind == 2 && b->GetWindow() == window)
            return static_cast<RKWinBuffer*>(b);
        b = b->m_next;
    } while (b && b != g_RKCurrentBuffer);
    return nullptr;
}

#include "rigkit/buffer.h"

RKBuffer g_RKNullBuffer{RKBuffer::NullTag{}};
RKBuffer* g_RKCurrentBuffer = &g_RKNullBuffer;

RKBuffer::RKBuffer(NullTag)
    : m_width(1)
    , m_height(1)
{
    m_next = this;
}

RKBuffer::RKBuffer(int width, int height, int bitsPerPixel, bool)
    : m_width(width)
    , m_height(height)
    , m_bytesPerPixel(bitsPerPixel / 8)
{
    m_stride = (m_bytesPerPixel * width + 3) & ~3;
    // Into the ring right after the null buffer.
    m_next = g_RKNullBuffer.m_next;
    g_RKNullBuffer.m_next = this;
}

RKBuffer::~RKBuffer()
{
    if (this == &g_RKNullBuffer)
        return;
    RKBuffer* prev = &g_RKNullBuffer;
    while (prev->m_next != this && prev->m_next != &g_RKNullBuffer)
        prev = prev->m_next;
    if (prev->m_next == this)
        prev->m_next = m_next;
    if (g_RKCurrentBuffer == this)
        g_RKCurrentBuffer = &g_RKNullBuffer;
}

void RKBuffer::Present(int, int, int, int)
{
}

void RKBuffer::RealizePalette(int)
{
}

plat::HWND RKBuffer::GetWindow()
{
    return nullptr;
}

void RKBuffer::Paint(plat::HWND, std::uintptr_t)
{
}

std::uint32_t RKBuffer::SetFlags(std::uint32_t bits)
{
    if (m_flags & ~0xFFFu)
        return m_flags;
    std::uint32_t was = m_flags & bits;
    m_flags |= bits;
    return was;
}

std::uint32_t RKBuffer::ClearFlags(std::uint32_t bits)
{
    if (bits & ~0xFFFu)
        return m_flags;
    std::uint32_t was = m_flags & bits;
    m_flags &= ~bits;
    return was;
}

void RKBuffer::SetViewOrigin(int x, int y)
{
    m_viewX = x;
    m_viewY = y;
}

void RKBuffer::Clear(std::uint32_t)
{
}

void RKBuffer::FlushDirty(bool)
{
}

RKBuffer* RKBuffer::SetCurrent(RKBuffer* buffer)
{
    RKBuffer* old = g_RKCurrentBuffer;
    g_RKCurrentBuffer = buffer;
    return old;
}

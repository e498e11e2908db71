/*
 * Packs colour channels into 16-bit pixels and back, and lets drawing code lock and fill a display
 * surface or a plain memory buffer through one view. Attaching a target stores its pitch and depth
 * and picks the pack and unpack pair; locking and filling then branch on m_kind, which attaching
 * leaves unchanged. The pitch counts bytes for a surface but pixels for memory, so each branch
 * computes addresses its own way.
 */
#include "game/view/surface.h"

#include "game/view/tableobjects.h"
#include "platform/display.h"

#include <algorithm>

std::int32_t g_RenderPitch = plat::kDisplayWidth;
std::int32_t g_PrimaryPitch = plat::kDisplayWidth;
std::int32_t g_TablePitch = plat::kDisplayWidth;

namespace {

} // namespace

std::uint16_t Pack565(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // The masks drop the low bits of each channel: 255, 128, 8 gives 0xF800 | 0x0400 | 0x0001 =
    // 0xFC01, and unpacking that returns 248, 128, 8.
    return static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | ((blue & 0xFF) >> 3));
}

void Unpack565(std::uint16_t pixel, std::int32_t* red, std::int32_t* green, std::int32_t* blue)
{
    *red = (pixel >> 8) & 0xF8;
    *green = (pixel >> 3) & 0xFC;
    *blue = (pixel & 0x1F) << 3;
}

std::uint16_t Pack555(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // Green keeps five bits here and the top bit stays clear, so white packs to 0x7FFF.
    return static_cast<std::uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | ((blue & 0xFF) >> 3));
}

void Unpack555(std::uint16_t pixel, std::int32_t* red, std::int32_t* green, std::int32_t* blue)
{
    *red = (pixel >> 7) & 0xF8;
    *green = (pixel >> 2) & 0xF8;
    *blue = (pixel & 0x1F) << 3;
}

void SurfaceView::AttachSurface(DDSurface* surface)
{
    m_surface = surface;
    if (!surface)
        return;
    const bool is555 = surface->m_pixelFormat.redMask == kRedMask555;
    m_pack = is555 ? Pack555 : Pack565;
    m_unpack = is555 ? Unpack555 : Unpack565;
    // The surface counts its pitch in 16-bit units, so a pitch of 800 is stored as 1600 bytes.
    m_pitch = surface->m_pitch * 2;
    m_bitsPerPixel = surface->m_pixelFormat.bitCount;
}

void SurfaceView::AttachMemory(std::uint16_t* buffer, std::int32_t rowLength, std::int32_t bits)
{
    m_pixels = buffer;
    m_pitch = rowLength;
    m_bitsPerPixel = bits;
    m_pack = Pack555;
    m_unpack = Unpack555;
}

std::uint16_t* SurfaceView::Lock()
{
    if (m_kind == kViewMemory) {
        m_locked = 1;
        return m_pixels;
    }
    if (m_kind != kViewSurface || !m_surface)
        return nullptr;
    std::uint16_t* base = m_surface->Lock();
    if (!base)
        return nullptr;
    m_locked = 1;
    return base;
}

std::uint16_t* SurfaceView::LockAt(std::int32_t x, std::int32_t y)
{
    if (m_kind == kViewMemory) {
        m_locked = 1;
        if (!m_pixels)
            return nullptr;
        // The pixel pitch is scaled by the depth: with pitch 800 and 16 bits, (3, 2) lies 3200 + 6
        // bytes in.
        auto* bytes = reinterpret_cast<std::uint8_t*>(m_pixels) + y * m_pitch * m_bitsPerPixel / 8
            + x * m_bitsPerPixel / 8;
        return reinterpret_cast<std::uint16_t*>(bytes);
    }
    if (m_kind != kViewSurface || !m_surface)
        return nullptr;
    std::uint16_t* base = m_surface->Lock();
    if (!base)
        return nullptr;
    m_locked = 1;
    // The pitch is already in bytes here, so only x is scaled by the depth.
    auto* bytes = reinterpret_cast<std::uint8_t*>(base) + y * m_pitch + x * m_bitsPerPixel / 8;
    return reinterpret_cast<std::uint16_t*>(bytes);
}

void SurfaceView::Unlock()
{
    // m_locked is a flag, not a count: after a failed lock or a second Unlock the surface is not
    // called.
    if (m_kind == kViewSurface && m_surface && m_locked)
        m_surface->Unlock();
    m_locked = 0;
}

void SurfaceView::FillRect(std::uint32_t colour, const plat::Rect& rect)
{
    if (m_kind == kViewSurface) {
        if (m_surface)
            m_surface->FillColor(colour, rect);
        return;
    }
    if (m_kind != kViewMemory || !m_pixels)
        return;
    const std::uint16_t pixel = m_pack(static_cast<std::int32_t>(colour & 0xFF),
        static_cast<std::int32_t>((colour >> 8) & 0xFF), static_cast<std::int32_t>((colour >> 16) & 0xFF));
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::uint16_t* row = m_pixels + static_cast<std::ptrdiff_t>(y) * m_pitch;
        std::fill(row + rect.left, row + rect.right, pixel);
    }
}

void FillTableBufferRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    // Moving the corner leaves the size as it was: x -5 with w 10 fills columns 0 to 9.
    x = std::clamp(x, 0, plat::kDisplayWidth - 1);
    y = std::clamp(y, 0, plat::kDisplayHeight - 1);
    if (x + w > plat::kDisplayWidth || y + h > plat::kDisplayHeight)
        return;
    g_TableBuffer.FillRect(0, plat::Rect{x, y, x + w, y + h});
}

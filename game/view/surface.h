#pragma once
// The 16-bit drawing targets of the table view: a display surface, or a
// plain memory buffer, behind one description with its pitch, depth and
// pixel format. Three views live for the whole run (the screen, the
// background picture and the back buffer; game/view/tableobjects.h) and the
// display set-up binds them.
//
// DDSurface is the display's surface as the views use it; the display
// (game/view/display) creates and recovers it.

#include "platform/display.h"
#include "platform/types.h"

#include <cstdint>

// How a surface stores its pixels: depth and channel masks.
struct SurfacePixelFormat {
    std::int32_t bitCount = 16;
    std::uint32_t redMask = 0x7C00;
    std::uint32_t greenMask = 0x03E0;
    std::uint32_t blueMask = 0x001F;
};

// A 5-5-5 format has this red mask; any other 16-bit format is 5-6-5.
inline constexpr std::uint32_t kRedMask555 = 0x7C00;

// Capabilities of a surface to create: a plain surface in system memory,
// or the screen's own.
inline constexpr std::uint32_t kSurfaceOffscreen = 0x40;
inline constexpr std::uint32_t kSurfacePrimary = 0x200;

class DDSurface {
public:
    DDSurface() = default;
    ~DDSurface() { Release(); }
    DDSurface(const DDSurface&) = delete;
    DDSurface& operator=(const DDSurface&) = delete;

    // Makes the surface anew: width and height 0 take the main window's
    // client size; an offscreen surface has the display's 16-bit back
    // format. False after the fatal box (text 6008).
    bool Create(std::int32_t width, std::int32_t height, std::int32_t backBuffers, std::uint32_t caps);
    // The address of pixel (0, 0), the surface locked; null when it cannot
    // be locked (a lost surface is restored and the lock tried once more).
    std::uint16_t* Lock();
    void Unlock();
    // Fills the rectangle (right and bottom exclusive; the whole surface
    // without one) with colour 0x00BBGGRR in the surface's format.
    void FillColor(std::uint32_t colour, const plat::Rect& rect);
    void FillColor(std::uint32_t colour);
    void Release();
    bool IsCreated() const { return m_handle != nullptr; }

    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    std::int32_t m_pitch = 0; // row pitch in 16-bit units
    std::uint8_t m_isPrimary = 0;
    SurfacePixelFormat m_pixelFormat;

    // The platform's surface; null when not created.
    plat::DisplaySurface* m_handle = nullptr;
};

using PackPixel = std::uint16_t (*)(std::int32_t red, std::int32_t green, std::int32_t blue);
using UnpackPixel = void (*)(std::uint16_t pixel, std::int32_t* red, std::int32_t* green, std::int32_t* blue);

std::uint16_t Pack565(std::int32_t red, std::int32_t green, std::int32_t blue);
void Unpack565(std::uint16_t pixel, std::int32_t* red, std::int32_t* green, std::int32_t* blue);
std::uint16_t Pack555(std::int32_t red, std::int32_t green, std::int32_t blue);
void Unpack555(std::uint16_t pixel, std::int32_t* red, std::int32_t* green, std::int32_t* blue);

// Kinds of view.
inline constexpr std::uint8_t kViewUnbound = 0;
inline constexpr std::uint8_t kViewSurface = 1;
inline constexpr std::uint8_t kViewMemory = 2;

class SurfaceView {
public:
    SurfaceView() = default;

    // Binds a surface view (the caller sets m_kind to kViewSurface first):
    // the format by the surface's red mask, the pitch in bytes.
    void AttachSurface(DDSurface* surface);
    // Binds a memory view (the caller sets m_kind to kViewMemory first):
    // row length in pixels, always 5-5-5.
    void AttachMemory(std::uint16_t* buffer, std::int32_t rowLength, std::int32_t bits);
    // The address of pixel (0, 0), locked; null when it cannot be locked or
    // the view is unbound. The primary is the window's own picture, so it
    // starts at its corner.
    std::uint16_t* Lock();
    // The address of pixel (x, y), locked as by Lock.
    std::uint16_t* LockAt(std::int32_t x, std::int32_t y);
    void Unlock();
    // Fills the rectangle (right and bottom exclusive) with colour
    // 0x00BBGGRR; nothing on an unbound view.
    void FillRect(std::uint32_t colour, const plat::Rect& rect);
    // Whether the view's pixels are 5-5-5 (else 5-6-5).
    bool Is555() const { return m_pack == Pack555; }

    DDSurface* m_surface = nullptr;
    std::uint16_t* m_pixels = nullptr;
    std::uint8_t m_kind = kViewUnbound;
    std::int32_t m_pitch = 0; // surface: bytes; memory: pixels
    std::int32_t m_bitsPerPixel = 0;
    std::int32_t m_locked = 0;
    PackPixel m_pack = Pack555;
    UnpackPixel m_unpack = Unpack555;
};

// Row pitches in 16-bit pixels that all drawing code steps rows by: of the
// back buffer, the screen and the background.
extern std::int32_t g_RenderPitch;
extern std::int32_t g_PrimaryPitch;
extern std::int32_t g_TablePitch;

// Fills a rectangle of the background with black: x kept within 0..799 and
// y within 0..599; nothing when the rectangle then reaches past the picture.
void FillTableBufferRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

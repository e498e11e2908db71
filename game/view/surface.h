#pragma once
// Drawing surfaces: the display's off-screen surface and the views through
// which the renderers reach a surface's pixels. Stand-in until the display
// lands: no surface is ever created and a view is bound to nothing.

#include <cstdint>

// An off-screen surface of the display.
class DDSurface {
public:
    DDSurface() = default;
    ~DDSurface() { Release(); }
    DDSurface(const DDSurface&) = delete;
    DDSurface& operator=(const DDSurface&) = delete;

    // Gives the surface back to the display; nothing when none was made.
    void Release();
    bool IsCreated() const { return m_created; }

private:
    bool m_created = false;
};

// A view of a surface's pixels: where they are and how far apart the rows.
class SurfaceView {
public:
    std::uint16_t* m_pixels = nullptr;
    std::int32_t m_pitch = 0; // pixels from one row to the next
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

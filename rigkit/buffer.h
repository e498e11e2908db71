#pragma once
// The library's drawing surface and the ring of all buffers. Stand-in until
// the drawing code lands: it keeps the state the window layer reads (size,
// flags, view origin, the ring and the current buffer) and draws nothing.

#include "platform/types.h"

#include <cstdint>

inline constexpr std::uint32_t RKB_TRANSPARENT = 0x001;
inline constexpr std::uint32_t RKB_STIPPLE = 0x004;
inline constexpr std::uint32_t RKB_FILLED = 0x008;
inline constexpr std::uint32_t RKB_DIRTY = 0x010;
inline constexpr std::uint32_t RKB_STRETCH = 0x040;
inline constexpr std::uint32_t RKB_BEHIND = 0x080;
inline constexpr std::uint32_t RKB_TRANSLATE = 0x100;
inline constexpr std::uint32_t RKB_XOR = 0x200;

class RKBuffer {
public:
    RKBuffer(int width, int height, int bitsPerPixel, bool allocate);
    virtual ~RKBuffer();
    RKBuffer(const RKBuffer&) = delete;
    RKBuffer& operator=(const RKBuffer&) = delete;

    virtual void Present(int x, int y, int w, int h);
    virtual void RealizePalette(int mode);
    virtual plat::HWND GetWindow();
    virtual void Paint(plat::HWND window, std::uintptr_t dc);

    // Answer the requested bits that were set before, for the caller to
    // hand back when restoring.
    std::uint32_t SetFlags(std::uint32_t bits);
    std::uint32_t ClearFlags(std::uint32_t bits);
    void SetViewOrigin(int x, int y);
    void Clear(std::uint32_t colour);
    void FlushDirty(bool empty);
    bool HasPalette() const { return false; }

    static RKBuffer* SetCurrent(RKBuffer* buffer);

    std::int32_t m_kind = 1; // 1 plain buffer, 2 window buffer
    RKBuffer* m_next = nullptr;
    std::int32_t m_stride = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_bytesPerPixel = 0;
    std::int32_t m_viewX = 0;
    std::int32_t m_viewY = 0;
    std::uint32_t m_colour = 0;
    std::uint32_t m_flags = RKB_TRANSPARENT;

    // Only the null buffer is made this way.
    struct NullTag { };
    explicit RKBuffer(NullTag);
};

// The first buffer made: it starts the ring and is current until another is.
extern RKBuffer g_RKNullBuffer;
extern RKBuffer* g_RKCurrentBuffer;

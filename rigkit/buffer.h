#pragma once
// The library's drawing surface: 8-bit (palette index) or 16-bit (5-5-5)
// pixels with a clip rectangle, a current colour, drawing flags, a font and
// a list of dirty rectangles. Every buffer lies on one ring; one of them is
// the current buffer. The pixel loops are the kernels of rigkit/blit.
//
// Colours: below 0x10000 a palette index (low 8 bits used); 0x10000 | c a
// 5-5-5 colour c. Rectangles passed by pointer are four i32: x, y, w, h,
// unless a call says left, top, right, bottom.

#include "platform/types.h"
#include "platform/window.h"
#include "rigkit/bitmap.h"

#include <cstdint>

class RKDirty;
class RKFont;
class RKPalette;

inline constexpr std::uint32_t RKB_TRANSPARENT = 0x001; // source 0 is not drawn
inline constexpr std::uint32_t RKB_STIPPLE = 0x004; // every other pixel
inline constexpr std::uint32_t RKB_FILLED = 0x008; // DrawRect fills
inline constexpr std::uint32_t RKB_DIRTY = 0x010; // draws add their area to the dirty list
inline constexpr std::uint32_t RKB_STRETCH = 0x040; // presents stretch to the target
inline constexpr std::uint32_t RKB_BEHIND = 0x080; // only destination 0 is written
inline constexpr std::uint32_t RKB_TRANSLATE = 0x100; // 8-bit values through the translate table
inline constexpr std::uint32_t RKB_XOR = 0x200; // the destination is XORed

// Orientation flags of Draw and DrawScaled.
inline constexpr std::uint32_t RKDRAW_MIRROR_X = 0x1;
inline constexpr std::uint32_t RKDRAW_MIRROR_Y = 0x2;
inline constexpr std::uint32_t RKDRAW_QUARTER = 0x4; // clockwise, after the mirrors
inline constexpr std::uint32_t RKDRAW_HALF = 0x8;

class RKBuffer {
public:
    RKBuffer(int width, int height, int bitsPerPixel, bool allocate);
    // Nothing for the null buffer.
    virtual ~RKBuffer();
    RKBuffer(const RKBuffer&) = delete;
    RKBuffer& operator=(const RKBuffer&) = delete;

    virtual void Present(int x, int y, int w, int h);
    // The drawing calls lock with false, presents with true.
    virtual void LockDC(bool window);
    virtual void UnlockDC(bool window);
    virtual void RealizePalette(int mode);
    virtual void SetPalette(const RKPalette* palette);
    virtual void DrawRect(const std::int32_t* rect);
    virtual plat::HDC GetMemoryDC();
    virtual void ReleaseMemoryDC(plat::HDC dc);
    virtual plat::HWND GetWindow();
    virtual void Paint(plat::HWND window, plat::HDC dc);
    // This buffer the source: s into d's rectangle t, scaled when the sizes
    // differ, with every flag of d but RKB_DIRTY off meanwhile.
    virtual void Blit(const std::int32_t* s, RKBuffer* d, const std::int32_t* t);

    // Stride times height bytes, and the palette of an 8-bit buffer.
    void AllocateImage();
    static RKBuffer* SetCurrent(RKBuffer* buffer);
    // One shared record, refilled by every call.
    RKBitmap* AsBitmap();

    // The setters with a pointer write their corrections back.
    void SetClipRect(std::int32_t* rect);
    void SetClipRectXYWH(int x, int y, int w, int h);
    void SetClipRectLTRB(std::int32_t* ltrb);
    void GetClipRect(std::int32_t* rect) const;
    void GetClipRectLTRB(std::int32_t* ltrb) const;

    std::uint32_t SetColor(std::uint32_t colour);
    // Both answer the requested bits that were set before, for the caller to
    // hand back when restoring; bits above 0xFFF are refused (the flags come
    // back unchanged).
    std::uint32_t SetFlags(std::uint32_t bits);
    std::uint32_t ClearFlags(std::uint32_t bits);
    RKFont* SetFont(RKFont* font);
    void SetViewOrigin(int x, int y);

    void Draw(const RKBitmap* bitmap, int x, int y, std::uint32_t orientation);
    void DrawScaled(const RKBitmap* bitmap, int x, int y, int w, int h, std::uint32_t orientation);
    void DrawRotated(const RKBitmap* bitmap, int x, int y, std::uint32_t orientation);
    void DrawRotatedScaled(const RKBitmap* bitmap, int x, int y, int w, int h, std::uint32_t orientation);
    // x0, y0, x1, y1, both ends drawn, one pixel wide, whatever the mode.
    void DrawLine(const std::int32_t* line);
    void DrawString(const char* text, int x, int y);
    void Clear(std::uint32_t colour);

    void AddDirtyRect(int x, int y, int w, int h, bool clip);
    void FlushDirty(bool empty);
    bool HasPalette() const { return m_palette != nullptr; }

    std::int32_t m_kind = 1; // 1 plain buffer, 2 window buffer
    RKBuffer* m_next = nullptr; // the ring
    // Rows top to bottom, m_stride bytes each; owned by a plain buffer, the
    // window bitmap's in a window buffer.
    std::uint8_t* m_pixels = nullptr;
    RKPalette* m_palette = nullptr; // 8-bit buffers only
    RKBuffer* m_presentTarget = nullptr; // what Present copies into; null: nothing
    RKDirty* m_dirty = nullptr; // made on first need
    // The clip rectangle; right = x + w and bottom = y + h are exclusive.
    std::int32_t m_clipX = 0;
    std::int32_t m_clipY = 0;
    std::int32_t m_clipW = 0;
    std::int32_t m_clipH = 0;
    std::int32_t m_stride = 0; // bytes per row, a multiple of 4
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_bytesPerPixel = 0;
    // The buffer pixel a present puts at the target's top-left.
    std::int32_t m_viewX = 0;
    std::int32_t m_viewY = 0;
    std::uint32_t m_colour = 0;
    std::uint32_t m_flags = RKB_TRANSPARENT;
    RKFont* m_font = nullptr; // not owned

protected:
    // Cuts x, y, w, h to width x height (negative x or y moves the edge);
    // false when nothing is left.
    static bool CutToSize(std::int32_t* rect, int width, int height);

private:
    bool IsNull() const;
    void UpdateCache();
    int DrawMode() const;
};

// The first buffer made: 1 x 1, no pixels. It starts the ring, is current
// until another is, and every setter and draw on it returns at once.
extern RKBuffer g_RKNullBuffer;
extern RKBuffer* g_RKCurrentBuffer;
// Copies of the current buffer's state, kept by the setters.
struct RKCurrentBufferCache {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t colour = 0;
    std::uint32_t flags = 0;
};
extern RKCurrentBufferCache g_RKCurrentBufferCache;

// The spans of DrawLine: 2048 nodes in one block made at start.
struct RKSpan;
struct RKLineScratch {
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
    std::int32_t capacity = 2048;
    std::int32_t freeCount = 2048;
    std::int32_t reserved = 0;
    RKSpan* spans = nullptr;
};
extern RKLineScratch g_RKLineScratch;

// Liang-Barsky in 16.16 fixed point against the inclusive bounds left, top,
// right, bottom; the line is cut in place. False when nothing is left.
bool RKClipLine(std::int32_t* line, const std::int32_t* bounds);

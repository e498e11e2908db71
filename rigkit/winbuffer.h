#pragma once
// A drawing buffer whose pixels are a device-independent bitmap in a memory
// device context, bound to a window: presents copy (or stretch) rectangles
// into the window with the program's palette selected. The bitmap calls go
// to the platform's GDI.

#include "platform/gdi.h"
#include "rigkit/buffer.h"
#include "rigkit/palette.h"

class RKWinBuffer : public RKBuffer {
public:
    RKWinBuffer(int width, int height, int bitsPerPixel, bool allocate);
    // The window's client size; bitsPerPixel 0 takes the screen's depth.
    RKWinBuffer(plat::HWND window, int bitsPerPixel, bool allocate);
    ~RKWinBuffer() override;

    // The memory device context and the bitmap whose bits are m_pixels.
    void AllocateImage();

    void Present(int x, int y, int w, int h) override;
    // With true: the window lock (the window's device context, the palette
    // selected); nested locks only count. With false nothing.
    void LockDC(bool window) override;
    void UnlockDC(bool window) override;
    void RealizePalette(int mode) override;
    void SetPalette(const RKPalette* palette) override;
    plat::HDC GetMemoryDC() override { return m_memoryDC; }
    plat::HWND GetWindow() override { return m_window; }
    // For WM_PAINT: presents the whole buffer through dc.
    void Paint(plat::HWND window, plat::HDC dc) override;

    void SetWindow(plat::HWND window) { m_window = window; }

    // The first window buffer on the ring, from the current buffer on, bound
    // to the window; null when none or the window is null.
    static RKWinBuffer* FindByWindow(plat::HWND window);

    plat::HWND m_window = nullptr;
    plat::HDC m_memoryDC = 0;
    plat::HBITMAP m_bitmap = 0;
    plat::HGDIOBJ m_oldBitmap = 0;
    plat::HDC m_windowDC = 0; // while the window lock is held
    plat::HPALETTE m_oldPalette = 0;
    std::int32_t m_lockCount = 0;
};

// The six bitmap entry points, bound once at start. There is no WinG here:
// they are always the platform's GDI calls.
struct RKWinGEntries {
    plat::HDC (*CreateDC)() = nullptr;
    plat::HBITMAP (*CreateBitmap)(plat::HDC dc, const plat::BitmapInfo* info, void** bits) = nullptr;
    unsigned (*SetDIBColorTable)(plat::HDC dc, unsigned start, unsigned count, const plat::RgbQuad* colours)
        = nullptr;
    unsigned (*GetDIBColorTable)(plat::HDC dc, unsigned start, unsigned count, plat::RgbQuad* colours)
        = nullptr;
    bool (*BitBlt)(plat::HDC dst, int x, int y, int w, int h, plat::HDC src, int sx, int sy) = nullptr;
    bool (*StretchBlt)(
        plat::HDC dst, int x, int y, int w, int h, plat::HDC src, int sx, int sy, int sw, int sh)
        = nullptr;
};
extern RKWinGEntries g_RKWinG;
// Binds the entry points (nothing when bound already); at exit they are
// cleared.
void RKLoadWinG();
void RKUnloadWinG();

// The copy of the palette g_RKWindowPalette was last made from.
extern RKPalette g_RKRealizedPalette;

// Builds g_RKWindowPalette from the palette when it changed and applies it
// to the main window and its children and popups: mode bits 1 black, 2
// select and realise, 4 redraw, 8 update colours; 0 means 7.
void RKRealizePalette(const RKPalette* palette, int mode);
// A new logical palette of the palette with the static colours, the free
// entries made distinct from the upper ones; RKFree it. Null without
// palette or memory.
plat::LogPalette* RKBuildLogPalette(const RKPalette* palette);
// Reverses the bytes of each of count 32-bit words.
void RKSwapBytes32(std::uint32_t* words, int count);

// Its destructor deletes the window buffers still alive at exit.
class RKWinBufferManager {
public:
    RKWinBufferManager() = default;
    ~RKWinBufferManager();
    RKWinBufferManager(const RKWinBufferManager&) = delete;
    RKWinBufferManager& operator=(const RKWinBufferManager&) = delete;
};

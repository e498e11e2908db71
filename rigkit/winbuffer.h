#pragma once
// A drawing buffer bound to a window. Stand-in until window buffers land: it
// keeps the binding the window layer looks up; painting shows nothing.

#include "rigkit/buffer.h"

class RKWinBuffer : public RKBuffer {
public:
    RKWinBuffer(int width, int height, int bitsPerPixel, bool allocate);
    ~RKWinBuffer() override;

    plat::HWND GetWindow() override { return m_window; }
    void SetWindow(plat::HWND window) { m_window = window; }

    // The first window buffer on the ring, from the current buffer on, bound
    // to the window; null when none or the window is null.
    static RKWinBuffer* FindByWindow(plat::HWND window);

private:
    plat::HWND m_window = nullptr;
};

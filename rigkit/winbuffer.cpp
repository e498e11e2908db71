/*
 * Keeps an image in a GDI bitmap selected into a memory device context and copies rectangles of it
 * to a bound window. AllocateImage builds context and bitmap through the g_RKWinG table, which
 * therefore has to be bound first; Present then draws inside a LockDC and UnlockDC pair, and Paint
 * runs the same path with a context it is handed. The buffers share one logical palette,
 * g_RKWindowPalette, which RKRealizePalette rebuilds through RKBuildLogPalette and spreads over
 * the program's windows. SetPalette uses the same builder for a bitmap's colour table, so equal
 * palettes give equal entries in both places.
 */
#include "rigkit/winbuffer.h"

#include "rigkit/input.h"
#include "rigkit/memory.h"
#include "rigkit/report.h"
#include "rigkit/window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

RKPalette g_RKRealizedPalette;
RKWinGEntries g_RKWinG;

void RKLoadWinG()
{
    // CreateDC stands for the whole table: once it is set nothing is bound again, and RKUnloadWinG
    // clears it with the rest, so a later call binds anew.
    if (g_RKWinG.CreateDC)
        return;
    g_RKWinG.CreateDC = [] { return plat::CreateCompatibleDC(0); };
    g_RKWinG.CreateBitmap = [](plat::HDC dc, const plat::BitmapInfo* info, void** bits) {
        return plat::CreateDIBSection(dc, info, bits);
    };
    g_RKWinG.SetDIBColorTable = plat::SetDIBColorTable;
    g_RKWinG.GetDIBColorTable = plat::GetDIBColorTable;
    g_RKWinG.BitBlt = [](plat::HDC dst, int x, int y, int w, int h, plat::HDC src, int sx, int sy) {
        return plat::BitBlt(dst, x, y, w, h, src, sx, sy, plat::SRCCOPY);
    };
    g_RKWinG.StretchBlt
        = [](plat::HDC dst, int x, int y, int w, int h, plat::HDC src, int sx, int sy, int sw, int sh) {
              return plat::StretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, plat::SRCCOPY);
          };
}

void RKUnloadWinG()
{
    g_RKWinG = RKWinGEntries{};
}

namespace {

// Bound before the entry point, cleared after the window buffers left at
// exit are gone.
struct WinGBinding {
    WinGBinding() { RKLoadWinG(); }
    ~WinGBinding() { RKUnloadWinG(); }
} s_winGBinding;
// Has to stay declared after s_winGBinding: statics of one source file are destroyed in reverse
// order, so the buffers left over are deleted while the table is still bound.
RKWinBufferManager s_manager;

int ClientWidth(plat::HWND window)
{
    plat::Rect r;
    return plat::GetClientRect(window, &r) ? r.right - r.left : 0;
}

int ClientHeight(plat::HWND window)
{
    plat::Rect r;
    return plat::GetClientRect(window, &r) ? r.bottom - r.top : 0;
}

int WindowBits(plat::HWND window, int bitsPerPixel)
{
    plat::HDC dc = plat::GetDC(window);
    if (!dc) {
        RKReportError("RKWinBuffer : Invalid window handle specified! - %p", static_cast<void*>(window));
        return 0;
    }
    // Not only 0 asks for the screen's depth: the division also gives 0 for 1 to 7, so 4 is
    // replaced while 8 is kept.
    if (bitsPerPixel / 8 == 0)
        bitsPerPixel = plat::GetDeviceCaps(dc, plat::BITSPIXEL);
    plat::ReleaseDC(window, dc);
    return bitsPerPixel;
}

// The colour table wants blue first, the palette entry has red first; the entry's flags are
// dropped.
plat::RgbQuad Quad(const plat::PaletteEntry& e)
{
    return {e.blue, e.green, e.red, 0};
}

} // namespace

RKWinBuffer::RKWinBuffer(int width, int height, int bitsPerPixel, bool allocate)
    : RKBuffer(width, height, bitsPerPixel, false)
{
    // The tag by which FindByWindow and the manager's destructor pick window buffers out of the
    // ring; FindByWindow casts on the strength of it.
    m_kind = 2;
    if (allocate)
        AllocateImage();
}

RKWinBuffer::RKWinBuffer(plat::HWND window, int bitsPerPixel, bool allocate)
    : RKBuffer(ClientWidth(window), ClientHeight(window), WindowBits(window, bitsPerPixel), false)
{
    m_kind = 2;
    m_window = window;
    if (allocate)
        AllocateImage();
}

RKWinBuffer::~RKWinBuffer()
{
    RKInput::ForgetBuffer(this);
    if (m_memoryDC) {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back in first, then the context goes, then the bitmap.
        plat::SelectObject(m_memoryDC, m_oldBitmap);
        plat::DeleteDC(m_memoryDC);
        m_memoryDC = 0;
    }
    if (m_bitmap)
        plat::DeleteObject(m_bitmap);
    m_bitmap = 0;
    // The bits died with the bitmap.
    m_pixels = nullptr;
}

void RKWinBuffer::AllocateImage()
{
    // A second call with pixels in place changes nothing, and a buffer without an area gets
    // neither context nor bitmap.
    if (m_pixels || !m_width || !m_height || !m_stride)
        return;
    m_memoryDC = g_RKWinG.CreateDC ? g_RKWinG.CreateDC() : 0;
    if (!m_memoryDC) {
        RKReportError("RKWinBuffer::AllocateImage - Unable to allocate WinG device context");
        return;
    }
    plat::PaletteEntry system[256];
    plat::GetSystemPaletteEntries(plat::GetDC(nullptr), 0, 256, system);
    auto info = std::make_unique<plat::BitmapInfo>();
    plat::BitmapInfoHeader& h = info->header;
    h.width = m_width;
    // A negative height makes the bitmap top-down: for 480 rows the header holds -480 and m_pixels
    // points at the top row, not the bottom one.
    h.height = -m_height;
    h.planes = 1;
    h.bitCount = static_cast<std::uint16_t>(8 * m_bytesPerPixel);
    switch (m_bytesPerPixel) {
    case 1: {
        h.compression = plat::BI_RGB;
        h.clrUsed = 256;
        std::uint32_t entries[256];
        for (int i = 0; i < 256; ++i) {
            info->colours[i] = Quad(system[i]);
            // Packed with red in the lowest byte: red 1, green 2, blue 3 and flags 4 give
            // 0x04030201.
            entries[i] = system[i].red | (system[i].green << 8) | (system[i].blue << 16)
                | (static_cast<std::uint32_t>(system[i].flags) << 24);
        }
        // A palette already there is refilled, not replaced. If none can be allocated the bitmap
        // is still made, with the system colours in its table.
        if (!m_palette)
            m_palette = new (std::nothrow) RKPalette;
        if (m_palette) {
            m_palette->InitFromEntries(entries, 0, 256);
            m_palette->AddSystemColours();
        }
        break;
    }
    case 2:
        h.compression = plat::BI_BITFIELDS;
        // Five bits a channel, red in bits 10 to 14, green in 5 to 9, blue in 0 to 4; white is
        // 0x7FFF and the top bit belongs to no channel.
        info->masks[0] = 0x7C00;
        info->masks[1] = 0x03E0;
        info->masks[2] = 0x001F;
        break;
    case 3:
        h.compression = plat::BI_RGB;
        break;
    default:
        RKReportError("RKWinBuffer::AllocateImage : %d bit depth mode not support.", 8 * m_bytesPerPixel);
        break;
    }
    void* bits = nullptr;
    m_bitmap = g_RKWinG.CreateBitmap ? g_RKWinG.CreateBitmap(m_memoryDC, info.get(), &bits) : 0;
    if (!m_bitmap) {
        RKReportError("RKWinBuffer::AllocateImage - Unable to allocate WinG bitmap");
        // With the context gone and the handle cleared, a later call can start afresh and the
        // destructor has nothing to undo.
        plat::DeleteDC(m_memoryDC);
        m_memoryDC = 0;
        return;
    }
    m_pixels = static_cast<std::uint8_t*>(bits);
    // This has to come before the colour table is set, because SetDIBColorTable works on the
    // bitmap selected into the context. The previous bitmap is kept for the destructor.
    m_oldBitmap = plat::SelectObject(m_memoryDC, m_bitmap);
    if (m_bytesPerPixel == 1 && g_RKWinG.SetDIBColorTable)
        g_RKWinG.SetDIBColorTable(m_memoryDC, 0, 256, info->colours);
    if (!m_pixels)
        RKReportError("RKBuffer::AllocateImage : Unable to allocate image for buffer!");
}

void RKWinBuffer::LockDC(bool window)
{
    if (!window)
        return;
    // The count rises even without a window, so that each unlock has its lock to match; only the
    // step from 0 to 1 fetches the context.
    if (m_lockCount++ == 0 && m_window) {
        m_windowDC = plat::GetDC(m_window);
        m_oldPalette = plat::SelectPalette(m_windowDC, g_RKWindowPalette, false);
    }
}

void RKWinBuffer::UnlockDC(bool window)
{
    // An unlock without a lock is ignored, so the count does not fall below 0.
    if (!window || m_lockCount <= 0)
        return;
    // Only the last unlock lets go, and the old palette is selected back while the context is
    // still held.
    if (--m_lockCount == 0 && m_window && m_windowDC) {
        plat::SelectPalette(m_windowDC, m_oldPalette, false);
        plat::ReleaseDC(m_window, m_windowDC);
        m_windowDC = 0;
    }
}

void RKWinBuffer::Present(int x, int y, int w, int h)
{
    if (!m_window || !m_pixels) {
        RKBuffer::Present(x, y, w, h);
        return;
    }
    std::int32_t r[4] = {x, y, w, h};
    if (!CutToSize(r, m_width, m_height))
        return;
    x = r[0];
    y = r[1];
    w = r[2];
    h = r[3];
    // 64 bits, because the products of client size and coordinate below may not fit 32.
    std::int64_t tx = x, ty = y, tw = w, th = h;
    if (m_flags & RKB_STRETCH) {
        plat::Rect client;
        plat::GetClientRect(m_window, &client);
        const std::int64_t cw = client.right - client.left, ch = client.bottom - client.top;
        // Scales from buffer to client size, rounding towards zero: with a 640 wide buffer in a
        // 1280 wide client, x 10 and w 100 become 20 and 200.
        tx = cw * x / m_width;
        ty = ch * y / m_height;
        tw = cw * w / m_width;
        th = ch * h / m_height;
    }
    // Subtracted after the scaling, so the view offset counts window pixels, not buffer pixels.
    tx -= m_viewX;
    ty -= m_viewY;
    LockDC(true);
    // The source stays in buffer pixels; without RKB_STRETCH both rectangles have the same size
    // and this is a plain copy.
    if (g_RKWinG.StretchBlt)
        g_RKWinG.StretchBlt(m_windowDC, static_cast<int>(tx), static_cast<int>(ty), static_cast<int>(tw),
            static_cast<int>(th), m_memoryDC, x, y, w, h);
    UnlockDC(true);
}

void RKWinBuffer::Paint(plat::HWND window, plat::HDC dc)
{
    if (!window || !dc || window != m_window)
        return;
    const plat::HDC own = m_windowDC;
    m_windowDC = dc;
    // Makes the lock inside Present a nested one. From 0 the count goes 1, 2, 1 and back to 0
    // here, so LockDC does not replace the caller's dc and UnlockDC does not release it. An outer
    // lock's own context is put back afterwards.
    ++m_lockCount;
    const plat::HPALETTE old = plat::SelectPalette(dc, g_RKWindowPalette, false);
    Present(0, 0, m_width, m_height);
    --m_lockCount;
    m_windowDC = own;
    plat::SelectPalette(dc, old, false);
}

void RKWinBuffer::SetPalette(const RKPalette* palette)
{
    if (!m_palette || !palette || m_palette->Equals(*palette))
        return;
    m_palette->Assign(*palette);
    // Deeper buffers keep the copy of the palette but have no colour table to update.
    if (m_bytesPerPixel != 1)
        return;
    // Taken through the logical palette, not straight from m_palette, so the table carries the
    // same static colours and adjusted entries as the window palette.
    plat::LogPalette* log = RKBuildLogPalette(m_palette);
    if (!log)
        return;
    plat::RgbQuad colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = Quad(log->entries[i]);
    if (g_RKWinG.SetDIBColorTable)
        g_RKWinG.SetDIBColorTable(m_memoryDC, 0, 256, colours);
    RKFree(log);
}

void RKWinBuffer::RealizePalette(int mode)
{
    RKRealizePalette(m_palette, mode);
}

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

namespace {

// The windows the palette goes to, bottom of the z-order first; the main
// window's children come just before it.
std::vector<plat::HWND> PaletteWindows()
{
    const plat::HWND main = plat::GetMainWindow();
    std::vector<plat::HWND> top;
    for (plat::HWND w = plat::GetTopWindow(nullptr); w; w = plat::GetNextWindow(w))
        top.push_back(w);
    std::vector<plat::HWND> out;
    // Takes the main window, windows whose parent or owner it is, and its deeper descendants;
    // other programs' windows on the desktop are passed over.
    auto treated = [&](plat::HWND w) {
        return w == main || plat::GetParent(w) == main || (main && plat::IsChild(main, w));
    };
    // Walks the list backwards. With popup, main from the top and children listed as A, B, the
    // result is B, A, main, popup.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        if (*it == main) {
            std::vector<plat::HWND> children = plat::GetChildWindows(main);
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                out.push_back(*c);
        }
        if (treated(*it))
            out.push_back(*it);
    }
    return out;
}

} // namespace

void RKRealizePalette(const RKPalette* palette, int mode)
{
    if (!palette)
        return;
    // An unchanged palette is not rebuilt: mode 0 then ends here, while any other mode is still
    // applied with the existing one. If the build fails, the old palette stays and is applied.
    if (!(g_RKWindowPalette && palette->Equals(g_RKRealizedPalette))) {
        if (plat::LogPalette* log = RKBuildLogPalette(palette)) {
            if (g_RKWindowPalette)
                plat::DeleteObject(g_RKWindowPalette);
            g_RKWindowPalette = plat::CreatePalette(log);
            RKFree(log);
            g_RKRealizedPalette.Assign(*palette);
        }
    } else if (mode == 0) {
        return;
    }
    if (!g_RKWindowPalette)
        return;
    if (mode == 0)
        mode = 7;
    // Without a 256 entry hardware palette only select and realise is left: 7 becomes 2, and 4
    // becomes 0, which ends the call.
    if (plat::GetDeviceCaps(plat::GetDC(nullptr), plat::SIZEPALETTE) != 256)
        mode &= 2;
    if (!mode)
        return;
    const std::vector<plat::HWND> windows = PaletteWindows();
    // The bits are the outer loop, so each step is done for the whole list before the next begins:
    // with mode 7 all are blacked out, then all get the palette, and only then is anything
    // redrawn.
    for (int bit = 1; bit <= 8; bit <<= 1) {
        if (!(mode & bit))
            continue;
        for (plat::HWND w : windows) {
            // The list was taken once, and an immediate redraw runs window procedures that may
            // destroy a window on it.
            if (!plat::IsWindow(w))
                continue;
            plat::HDC dc = plat::GetDC(w);
            if (bit == 1) {
                plat::Rect client;
                plat::GetClientRect(w, &client);
                plat::PatBlt(
                    dc, 0, 0, client.right - client.left, client.bottom - client.top, plat::BLACKNESS);
            } else if (bit == 2) {
                plat::SelectPalette(dc, g_RKWindowPalette, false);
                plat::RealizePalette(dc);
            } else if (bit == 4) {
                plat::RedrawWindow(
                    w, plat::RDW_INVALIDATE | plat::RDW_ERASE | plat::RDW_UPDATENOW | plat::RDW_FRAME);
            } else {
                plat::UpdateColors(dc);
            }
            plat::ReleaseDC(w, dc);
        }
    }
}

plat::LogPalette* RKBuildLogPalette(const RKPalette* palette)
{
    if (!palette)
        return nullptr;
    void* block = RKAlloc(sizeof(plat::LogPalette), 0);
    if (!block)
        return nullptr;
    auto* log = new (block) plat::LogPalette;
    log->version = 0x300;
    log->count = 256;
    // AddSystemColours changes the palette it is called on, so it works on a copy and the caller's
    // stays as it was.
    auto copy = std::make_unique<RKPalette>();
    copy->InitCopy(*palette);
    copy->AddSystemColours();
    for (int i = 0; i < 256; ++i) {
        const RKPaletteEntry& e = copy->m_entries[i];
        log->entries[i] = {e.red, e.green, e.blue, e.flags};
    }
    // No free entry may duplicate one of the upper static colours.
    for (int i = 10; i < 246; ++i) {
        plat::PaletteEntry& e = log->entries[i];
        e.flags = plat::PC_NOCOLLAPSE;
        for (int j = 246; j < 256; ++j) {
            const plat::PaletteEntry& s = log->entries[j];
            if (e.red != s.red || e.green != s.green || e.blue != s.blue)
                continue;
            // Lowers the first channel that is not 0, by one step: 255, 0, 0 becomes 254, 0, 0,
            // and 0, 0, 255 becomes 0, 0, 254. Black has nothing to lower and stays.
            if (e.red)
                --e.red;
            else if (e.green)
                --e.green;
            else if (e.blue)
                --e.blue;
        }
    }
    return log;
}

void RKSwapBytes32(std::uint32_t* words, int count)
{
    if (!words || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t v = words[i];
        // 0x11223344 gives 0x11, 0x2200, 0x330000 and 0x44000000, together 0x44332211.
        words[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
}

RKWinBufferManager::~RKWinBufferManager()
{
    RKBuffer* b = g_RKCurrentBuffer;
    if (!b)
        return;
    do {
        // Read before the delete, after which b can no longer be asked for its neighbour.
        RKBuffer* next = b->m_next;
        if (b->m_kind == 2) {
            RKReportError(
                "RKWinBufferManager : Cleaning up a window buffer (%p) at exit.", static_cast<void*>(b));
            delete b;
        }
        b = next;
    } while (b && b != g_RKCurrentBuffer);
}

// Bitmaps, memory device contexts and window surfaces. Handles of memory
// device contexts, bitmaps and palettes come from ranges that window ids
// (the window device contexts) never reach.
#include "platform/gdi.h"

#include "platform/charset.h"
#include "platform/display.h"
#include "platform/font.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Keeps GDI-style drawing in process memory and composites the result into one 5-5-5 frame for the
// display. Callers draw into a bitmap selected in a memory device context, or into a window's
// surface; TargetOf decides which from the handle. Drawing into a window only widens a span of
// pending frame rows, and nothing appears until GdiFlush hands that span to ShowRows, which
// repaints it from the window surfaces and presents it. All bookkeeping sits in the single
// GdiState behind G(), where handles are looked up in maps, so an unknown handle gives a failure
// result or a default instead of a stray pointer.
constexpr std::uintptr_t kDcBase = 0x40000000;
constexpr std::uintptr_t kObjectBase = 0x50000000;

// A bitmap with 8, 16 or 24 bits per pixel. The selected flag is true while a device context holds
// it, which blocks both deletion and selection into a second context. The stock flag marks the
// placeholder made together with a context.
struct Bitmap {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    // Bytes from one row to the next, padded to a multiple of four, so it can exceed width times
    // bytes per pixel.
    int stride = 0;
    bool topDown = true;
    bool selected = false;
    bool stock = false;
    std::vector<std::uint8_t> bits;
    // Read only for 8-bit pixels, at the moment a pixel is looked up, so changing an entry
    // recolours existing pixels without touching bits.
    RgbQuad colours[256] = {};

    // Takes y counted from the top whatever the storage order: in a bottom-up bitmap of height 10,
    // y 0 is stored row 9. There is no range check, so callers clip first.
    const std::uint8_t* Row(int y) const
    {
        int row = topDown ? y : height - 1 - y;
        return bits.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    }
    std::uint8_t* Row(int y) { return const_cast<std::uint8_t*>(static_cast<const Bitmap*>(this)->Row(y)); }
    // The pixel as 5-5-5.
    std::uint16_t Pixel555(int x, int y) const
    {
        const std::uint8_t* p = Row(y);
        switch (bitCount) {
        case 8: {
            // Keeps the top five bits of each channel: red 255, green 128, blue 0 gives 0x7C00 |
            // 0x0200 = 0x7E00.
            const RgbQuad& c = colours[p[x]];
            return static_cast<std::uint16_t>(
                ((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | (c.blue >> 3));
        }
        case 16:
            // The low byte comes first; the mask drops the top bit, which 5-5-5 leaves unused.
            return static_cast<std::uint16_t>((p[2 * x] | (p[2 * x + 1] << 8)) & 0x7FFF);
        default: {
            const std::uint8_t* q = p + 3 * x; // blue, green, red
            return static_cast<std::uint16_t>(((q[2] & 0xF8) << 7) | ((q[1] & 0xF8) << 2) | (q[0] >> 3));
        }
        }
    }
};

struct MemoryDc {
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
};

// A created font is only a file path and a size; glyphs are fetched through CachedGlyph when text
// is measured or drawn.
struct Font {
    std::string path;
    int pixelHeight = 0; // the character height FreeType is asked for
};

// What text calls use of a device context, memory or window.
struct TextState {
    HFONT font = 0; // 0: the stock font
    COLORREF text = 0;
    // Used only while mode is OPAQUE, when TextOut fills the text cell before drawing.
    COLORREF back = 0xFFFFFF;
    int mode = OPAQUE;
};

constexpr int kDefaultCharHeight = 12;

// A window's own pixels, the size of its client area.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;
};

struct GdiState {
    // Both counters only grow, so a deleted handle is not handed out again and a stale one finds
    // nothing in the maps.
    std::uintptr_t nextDc = 1;
    std::uintptr_t nextObject = 1;
    std::map<HDC, MemoryDc> dcs;
    // Each bitmap lives on the heap behind its pointer, so its address stays the same while other
    // handles come and go.
    std::map<HGDIOBJ, std::unique_ptr<Bitmap>> bitmaps;
    std::map<HGDIOBJ, LogPalette> palettes;
    std::map<HGDIOBJ, Font> fonts;
    std::map<HGDIOBJ, COLORREF> brushes;
    // Entries appear when a context's text settings are first touched; a context without one uses
    // the stock font.
    std::map<HDC, TextState> texts;
    std::map<HDC, HPALETTE> windowPalettes;
    std::map<HWND, Surface> surfaces;
    // The last composited picture in 5-5-5. It persists between presents, so rows outside the span
    // being shown keep their pixels.
    std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(kDisplayWidth * kDisplayHeight, 0);
    // The display's present count after the last present made here.
    std::uint64_t ownPresent = 0;
    // Frame rows drawn into and not shown yet; empty when top >= bottom.
    int pendingTop = kDisplayHeight;
    int pendingBottom = 0;
};

// Never destroyed: window buffers still alive at exit are deleted by a
// static object that may outlive any other.
GdiState& G()
{
    static GdiState* g = new GdiState;
    return *g;
}

// The stock default palette's twenty colours.
constexpr PaletteEntry kStockPalette[20] = {{0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0},
    {0, 0, 128, 0}, {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0},
    {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0}, {255, 255, 0, 0}, {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
// Both stock handles lie just below kObjectBase, while NewObject starts at kObjectBase + 1, so no
// created object can share their value. They have no map entries, so DeleteObject returns false
// for them.
constexpr HGDIOBJ kStockPaletteHandle = kObjectBase - 1;
constexpr HGDIOBJ kStockFontHandle = kObjectBase - 2;

HGDIOBJ NewObject()
{
    return kObjectBase + G().nextObject++;
}

MemoryDc* Dc(HDC dc)
{
    auto it = G().dcs.find(dc);
    return it == G().dcs.end() ? nullptr : &it->second;
}

Bitmap* BitmapOf(HGDIOBJ handle)
{
    auto it = G().bitmaps.find(handle);
    return it == G().bitmaps.end() ? nullptr : it->second.get();
}

Bitmap* SelectedBitmap(HDC dc)
{
    MemoryDc* m = Dc(dc);
    return m ? BitmapOf(m->bitmap) : nullptr;
}

// Gives a new memory context something to hold: one 16-bit pixel, its two bytes padded to a stride
// of 4. It starts out selected because the context takes it at once.
HBITMAP NewStockBitmap()
{
    auto b = std::make_unique<Bitmap>();
    b->width = b->height = 1;
    b->bitCount = 16;
    b->stride = 4;
    b->bits.assign(4, 0);
    b->stock = true;
    b->selected = true;
    HGDIOBJ h = NewObject();
    G().bitmaps[h] = std::move(b);
    return h;
}

// Drops the surfaces of windows that are gone.
void ForgetDeadWindows()
{
    auto& s = G().surfaces;
    for (auto it = s.begin(); it != s.end();)
        it = IsWindow(it->first) ? std::next(it) : s.erase(it);
}

// Finds or creates the surface of a window and fits it to the current client area. A size change
// discards the old pixels and leaves the surface black. Null means the window is gone or has no
// client rectangle. The pointer should not be kept across calls, since a later call may drop
// surfaces of dead windows.
Surface* SurfaceOf(HWND hwnd)
{
    Rect client;
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &client))
        return nullptr;
    ForgetDeadWindows();
    Surface& s = G().surfaces[hwnd];
    int w = std::max(client.right - client.left, 0);
    int h = std::max(client.bottom - client.top, 0);
    if (s.width != w || s.height != h) {
        s.width = w;
        s.height = h;
        s.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    }
    return &s;
}

// Position of a window's client area in the frame, whose origin is the main window's client
// corner. With the main client at (100, 50) on screen and a popup's at (140, 80), the result is
// (40, 30); it may be negative.
Point FrameOrigin(HWND hwnd)
{
    Point p;
    ClientToScreen(hwnd, &p);
    Point main;
    ClientToScreen(GetMainWindow(), &main);
    return {p.x - main.x, p.y - main.y};
}

// Windows painted over the frame, bottom first: the main window and its
// children, then the top-level windows above it with theirs.
void AddWithChildren(HWND hwnd, std::vector<HWND>& out)
{
    // Returning here leaves out the children as well, so hiding a parent hides its whole subtree.
    if (!IsWindowVisible(hwnd))
        return;
    out.push_back(hwnd);
    std::vector<HWND> children = GetChildWindows(hwnd);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        AddWithChildren(*it, out);
}

std::vector<HWND> PaintOrder()
{
    std::vector<HWND> top;
    // The walk starts at the topmost window and stops at the main one, so windows below the main
    // window are not composited. The list is then reversed, because later windows must overwrite
    // earlier ones.
    for (HWND w = GetTopWindow(nullptr); w; w = GetNextWindow(w)) {
        top.push_back(w);
        if (w == GetMainWindow())
            break;
    }
    std::vector<HWND> order;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        AddWithChildren(*it, order);
    return order;
}

// Rebuilds rows top..bottom - 1 of the frame from the surfaces and shows them.
void ShowRows(int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, kDisplayHeight);
    if (top >= bottom || !GetMainWindow())
        return;
    GdiState& g = G();
    // A picture presented by other means since (the game's own frames) is
    // what the main window shows now: windows composite over it.
    if (DisplayPresentCount() != g.ownPresent) {
        std::vector<std::uint32_t> shown;
        if (ReadPresentedFrame(shown)) {
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const std::uint32_t c = shown[i];
                // Packs the top five bits of each 8-bit channel: 0xFF8000 becomes red 31, green
                // 16, blue 0, that is 0x7E00.
                g.frame[i] = static_cast<std::uint16_t>(
                    ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
            }
            // The main window's surface must take over the picture too, or its older pixels would
            // be copied over the frame again below. That works only when the surface has exactly
            // the frame's size.
            auto main = g.surfaces.find(GetMainWindow());
            if (main != g.surfaces.end() && main->second.width == kDisplayWidth
                && main->second.height == kDisplayHeight)
                main->second.pixels = g.frame;
        }
    }
    // Blackens the rows only when the main window has a surface. Without one the frame keeps the
    // picture read back above, and the other windows are laid over it.
    if (g.surfaces.find(GetMainWindow()) != g.surfaces.end()) {
        for (int y = top; y < bottom; ++y)
            std::fill_n(g.frame.begin() + static_cast<std::ptrdiff_t>(y) * kDisplayWidth, kDisplayWidth, 0);
    }
    for (HWND w : PaintOrder()) {
        // A window nobody has drawn into has no surface and leaves what lies beneath it visible.
        auto it = g.surfaces.find(w);
        if (it == g.surfaces.end())
            continue;
        const Surface& s = it->second;
        Point o = FrameOrigin(w);
        // Clips the window to the rows being rebuilt and to the frame's width. A window 100 wide
        // at x -10 gives x0 = 0 and x1 = 90, and its copy starts at source column 10.
        int y0 = std::max(top, o.y);
        int y1 = std::min(bottom, o.y + s.height);
        int x0 = std::max(0, o.x);
        int x1 = std::min(kDisplayWidth, o.x + s.width);
        for (int y = y0; y < y1 && x0 < x1; ++y) {
            const std::uint16_t* src
                = s.pixels.data() + static_cast<std::size_t>(y - o.y) * s.width + (x0 - o.x);
            std::copy(
                src, src + (x1 - x0), g.frame.begin() + static_cast<std::ptrdiff_t>(y) * kDisplayWidth + x0);
        }
    }
    // Flags just the rebuilt rows for the present call.
    std::uint8_t rows[kDisplayHeight] = {};
    std::fill(rows + top, rows + bottom, std::uint8_t{1});
    PresentFrameRows(g.frame.data(), kDisplayWidth, kDisplayFormat555, rows);
    // Must follow the present, so that our own picture is not mistaken for a foreign one next
    // time.
    g.ownPresent = DisplayPresentCount();
}

// Where a device context's pixels go: a window's surface or a bitmap.
struct Target {
    HWND window = nullptr;
    Surface* surface = nullptr;
    Bitmap* bitmap = nullptr;
    int width = 0;
    int height = 0;
};

Target TargetOf(HDC dc)
{
    Target t;
    // A memory context is tried first; any other handle is taken as a window's device context.
    if (Bitmap* b = SelectedBitmap(dc)) {
        t.bitmap = b;
        t.width = b->width;
        t.height = b->height;
    } else if (HWND w = WindowFromDC(dc)) {
        t.window = w;
        t.surface = SurfaceOf(w);
        if (t.surface) {
            t.width = t.surface->width;
            t.height = t.surface->height;
        }
    }
    return t;
}

// Writes one 5-5-5 pixel without checking bounds, so x and y must already be clipped and the
// target must have a surface or a bitmap.
void Put(Target& t, int x, int y, std::uint16_t c555)
{
    if (t.surface) {
        t.surface->pixels[static_cast<std::size_t>(y) * t.surface->width + x] = c555;
        return;
    }
    std::uint8_t* row = t.bitmap->Row(y);
    int r = (c555 >> 10) & 31, g = (c555 >> 5) & 31, b = c555 & 31;
    switch (t.bitmap->bitCount) {
    case 8: // nearest is not asked for: only black is ever written here
        row[x] = 0;
        break;
    case 16:
        row[2 * x] = static_cast<std::uint8_t>(c555);
        row[2 * x + 1] = static_cast<std::uint8_t>(c555 >> 8);
        break;
    default:
        // Widening by a shift loses precision: 31 becomes 248, not 255. Blend therefore writes
        // 24-bit pixels itself.
        row[3 * x] = static_cast<std::uint8_t>(b << 3);
        row[3 * x + 1] = static_cast<std::uint8_t>(g << 3);
        row[3 * x + 2] = static_cast<std::uint8_t>(r << 3);
        break;
    }
}

// Rows of the frame a copy into a window touched wait for the device
// context's release, so a run of copies is shown once.
void Finish(const Target& t, int top, int bottom)
{
    if (!t.window)
        return;
    GdiState& g = G();
    const int y = FrameOrigin(t.window).y;
    // The span may reach outside the frame here; ShowRows clamps it.
    g.pendingTop = std::min(g.pendingTop, y + top);
    g.pendingBottom = std::max(g.pendingBottom, y + bottom);
}

} // namespace

void GdiFlush()
{
    GdiState& g = G();
    if (g.pendingTop >= g.pendingBottom)
        return;
    // The span is copied and emptied before showing, so rows recorded from then on begin a new
    // span.
    const int top = g.pendingTop, bottom = g.pendingBottom;
    g.pendingTop = kDisplayHeight;
    g.pendingBottom = 0;
    ShowRows(top, bottom);
}

int GetDeviceCaps(HDC, int index)
{
    switch (index) {
    case BITSPIXEL:
        return GetScreenDepth();
    // A palette size of zero fits RealizePalette and GetSystemPaletteEntries, which also report no
    // system palette.
    case SIZEPALETTE:
        return 0;
    default:
        return 0;
    }
}

HDC CreateCompatibleDC(HDC)
{
    GdiState& g = G();
    HDC dc = kDcBase + g.nextDc++;
    g.dcs[dc].bitmap = NewStockBitmap();
    return dc;
}

bool DeleteDC(HDC dc)
{
    MemoryDc* m = Dc(dc);
    if (!m)
        return false;
    // A stock bitmap still held goes away with its context. A caller's bitmap is merely released,
    // so it survives and can be selected elsewhere or deleted.
    if (Bitmap* b = BitmapOf(m->bitmap)) {
        if (b->stock)
            G().bitmaps.erase(m->bitmap);
        else
            b->selected = false;
    }
    G().dcs.erase(dc);
    G().texts.erase(dc);
    return true;
}

HBITMAP CreateDIBSection(HDC, const BitmapInfo* info, void** bits)
{
    // Cleared before any check, so every failure with a valid bits pointer leaves null there.
    if (bits)
        *bits = nullptr;
    if (!info || !bits)
        return 0;
    const BitmapInfoHeader& h = info->header;
    // The sign of the height gives the row order: negative is top-down, positive bottom-up. From
    // here on only the magnitude is used.
    int height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || height <= 0 || h.width > 16384 || height > 16384 || h.planes != 1)
        return 0;
    // Accepts uncompressed 8, 16 and 24 bits, and 16 bits with masks only when these spell out
    // 5-5-5, because Pixel555 and Put assume that layout.
    bool ok = (h.bitCount == 8 && h.compression == BI_RGB) || (h.bitCount == 24 && h.compression == BI_RGB)
        || (h.bitCount == 16
            && (h.compression == BI_RGB
                || (h.compression == BI_BITFIELDS && info->masks[0] == 0x7C00 && info->masks[1] == 0x03E0
                    && info->masks[2] == 0x001F)));
    if (!ok)
        return 0;
    auto b = std::make_unique<Bitmap>();
    b->width = h.width;
    b->height = height;
    b->bitCount = h.bitCount;
    b->topDown = h.height < 0;
    // Rounds the row up to four bytes: 5 pixels at 24 bits are 15 bytes, (15 + 3) & ~3 = 16.
    b->stride = (h.width * (h.bitCount / 8) + 3) & ~3;
    // The caller receives a pointer into this buffer, so it must not be resized for as long as the
    // bitmap lives.
    b->bits.assign(static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(height), 0);
    if (h.bitCount == 8) {
        // Zero stands for a full table, and a larger count is held to the 256 entries that exist.
        unsigned used = h.clrUsed == 0 || h.clrUsed > 256 ? 256 : h.clrUsed;
        std::copy(info->colours, info->colours + used, b->colours);
    }
    *bits = b->bits.data();
    HGDIOBJ handle = NewObject();
    G().bitmaps[handle] = std::move(b);
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    // Fonts are handled first because they can go into window contexts as well; bitmaps below need
    // a memory context.
    if (object == kStockFontHandle || G().fonts.count(object)) {
        if (!Dc(dc) && !WindowFromDC(dc))
            return 0;
        TextState& t = G().texts[dc];
        // The stock font is stored as 0 but reported by its handle, so the caller can select it
        // back and can tell it from the failure value 0.
        const HFONT old = t.font ? t.font : kStockFontHandle;
        t.font = object == kStockFontHandle ? 0 : object;
        return old;
    }
    MemoryDc* m = Dc(dc);
    Bitmap* b = BitmapOf(object);
    // Refuses a bitmap held by another context. Selecting the one this context already holds is
    // allowed.
    if (!m || !b || (b->selected && m->bitmap != object))
        return 0;
    HGDIOBJ old = m->bitmap;
    // The old bitmap is released before the new one is marked; with the same bitmap on both sides
    // the reverse order would leave it unmarked while still held.
    if (Bitmap* was = BitmapOf(old))
        was->selected = false;
    b->selected = true;
    m->bitmap = object;
    return old;
}

bool DeleteObject(HGDIOBJ object)
{
    GdiState& g = G();
    // A bitmap still selected is refused, since a context goes on drawing through its handle.
    // Select another one or delete the context first.
    if (Bitmap* b = BitmapOf(object)) {
        if (b->selected)
            return false;
        g.bitmaps.erase(object);
        return true;
    }
    if (g.fonts.count(object)) {
        for (auto& [dc, t] : g.texts)
            if (t.font == object)
                t.font = 0; // Windows would refuse; falling back to the stock font is safer
        g.fonts.erase(object);
        return true;
    }
    // The handle can be in only one of the maps, as all objects share one counter. False means it
    // was in none.
    return g.palettes.erase(object) != 0 || g.brushes.erase(object) != 0;
}

unsigned SetDIBColorTable(HDC dc, unsigned start, unsigned count, const RgbQuad* colours)
{
    Bitmap* b = SelectedBitmap(dc);
    // Rejecting a start of 256 or more also keeps the unsigned 256 - start below from reaching
    // zero or wrapping. A start of 250 with a count of 20 sets 6 entries.
    if (!b || b->bitCount != 8 || !colours || start >= 256)
        return 0;
    count = std::min(count, 256 - start);
    std::copy(colours, colours + count, b->colours + start);
    return count;
}

unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, RgbQuad* colours)
{
    Bitmap* b = SelectedBitmap(dc);
    if (!b || b->bitCount != 8 || !colours || start >= 256)
        return 0;
    // The return value is the number actually copied; entries of the caller's array past it are
    // left as they were.
    count = std::min(count, 256 - start);
    std::copy(b->colours + start, b->colours + start + count, colours);
    return count;
}

bool StretchBlt(
    HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, std::uint32_t rop)
{
    // The source must be a memory context with a bitmap; a window's context cannot be copied from.
    Bitmap* from = SelectedBitmap(src);
    if (rop != SRCCOPY || !from || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    Target t = TargetOf(dst);
    if (!t.surface && !t.bitmap)
        return false;
    // Only the destination is clipped here. The source keeps its original offsets, so clipping the
    // left or top edge doesn't shift or rescale the picture.
    int top = std::max(y, 0);
    int bottom = std::min(y + h, t.height);
    int left = std::max(x, 0);
    int right = std::min(x + w, t.width);
    // Only a surface and a 16-bit source share the 5-5-5 format; other pairs and changes of size
    // go pixel by pixel below.
    if (t.surface && from->bitCount == 16 && sw == w && sh == h) {
        // A window shown at its own size: rows of 5-5-5 as they are.
        top = std::max(top, y - sy);
        // y - sy is the target row where source row 0 falls. With y 0 and sy -5 the first row
        // painted is 5, so Row is never asked for a row outside the source.
        bottom = std::min(bottom, y - sy + from->height);
        left = std::max(left, x - sx);
        right = std::min(right, x - sx + from->width);
        for (int ty = top; ty < bottom && left < right; ++ty) {
            const std::uint8_t* src = from->Row(sy + ty - y) + 2 * (sx + left - x);
            std::uint16_t* dst
                = t.surface->pixels.data() + static_cast<std::size_t>(ty) * t.surface->width + left;
            for (int i = 0; i < right - left; ++i)
                dst[i] = static_cast<std::uint16_t>((src[2 * i] | (src[2 * i + 1] << 8)) & 0x7FFF);
        }
        if (top < bottom && left < right)
            Finish(t, top, bottom);
        return true;
    }
    for (int ty = top; ty < bottom; ++ty) {
        // Picks the nearest source row without filtering: shrinking 100 rows to 50, target row 10
        // reads source row 20. The product is formed in 64 bits so that large sizes do not
        // overflow.
        long long row = sy + static_cast<long long>(ty - y) * sh / h;
        if (row < 0 || row >= from->height)
            continue;
        for (int tx = left; tx < right; ++tx) {
            long long col = sx + static_cast<long long>(tx - x) * sw / w;
            // Target pixels that map outside the source keep their old colour.
            if (col < 0 || col >= from->width)
                continue;
            Put(t, tx, ty, from->Pixel555(static_cast<int>(col), static_cast<int>(row)));
        }
    }
    if (top < bottom)
        Finish(t, top, bottom);
    return true;
}

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop)
{
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

bool PatBlt(HDC dc, int x, int y, int w, int h, std::uint32_t rop)
{
    // Blackening is the only pattern operation supported; other codes fail without drawing.
    if (rop != BLACKNESS || w <= 0 || h <= 0)
        return false;
    Target t = TargetOf(dc);
    if (!t.surface && !t.bitmap)
        return false;
    int top = std::max(y, 0);
    int bottom = std::min(y + h, t.height);
    for (int ty = top; ty < bottom; ++ty) {
        for (int tx = std::max(x, 0); tx < std::min(x + w, t.width); ++tx)
            Put(t, tx, ty, 0);
    }
    if (top < bottom)
        Finish(t, top, bottom);
    return true;
}

HPALETTE CreatePalette(const LogPalette* palette)
{
    // Keeps the count within 1 to 256, which GetPaletteEntries relies on as its upper bound when
    // it reads the stored copy.
    if (!palette || palette->version != 0x300 || palette->count == 0 || palette->count > 256)
        return 0;
    HGDIOBJ h = NewObject();
    G().palettes[h] = *palette;
    return h;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool)
{
    if (!dc || (palette && palette != kStockPaletteHandle && !G().palettes.count(palette)))
        return 0;
    // A held value of 0 stands for the stock palette and is reported by its handle, since a
    // returned 0 means failure. Passing 0 as the palette goes back to stock.
    HPALETTE& held = G().windowPalettes[dc];
    HPALETTE old = held ? held : kStockPaletteHandle;
    held = palette;
    return old;
}

unsigned RealizePalette(HDC)
{
    return 0;
}

bool UpdateColors(HDC dc)
{
    return dc != 0;
}

unsigned GetSystemPaletteEntries(HDC, unsigned start, unsigned count, PaletteEntry* entries)
{
    // Blanks the caller's entries although the result is 0, so a caller that ignores the count
    // reads black instead of leftover memory.
    if (entries) {
        for (unsigned i = 0; i < count && start + i < 256; ++i)
            entries[i] = PaletteEntry{};
    }
    return 0;
}

HGDIOBJ GetStockObject(int index)
{
    switch (index) {
    case DEFAULT_PALETTE:
        return kStockPaletteHandle;
    case DEFAULT_GUI_FONT:
        return kStockFontHandle;
    default:
        return 0;
    }
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PaletteEntry* entries)
{
    if (!entries)
        return 0;
    const PaletteEntry* from = nullptr;
    unsigned size = 0;
    if (palette == kStockPaletteHandle) {
        from = kStockPalette;
        size = 20;
    } else if (auto it = G().palettes.find(palette); it != G().palettes.end()) {
        from = it->second.entries;
        size = it->second.count;
    }
    // Stops at the palette's end: asking the 20 stock colours for 10 from index 18 copies 2. A
    // start past the end or an unknown handle copies none.
    unsigned n = 0;
    for (; n < count && start + n < size; ++n)
        entries[n] = from[start + n];
    return n;
}

std::uint32_t GetSysColor(int index)
{
    switch (index) {
    case COLOR_BTNSHADOW:
        return 0x808080;
    case COLOR_BTNHIGHLIGHT:
        return 0xFFFFFF;
    case COLOR_3DLIGHT:
        return 0xE0E0E0;
    default:
        return 0;
    }
}

bool RedrawWindow(HWND hwnd, std::uint32_t flags)
{
    if (!IsWindow(hwnd))
        return false;
    // Invalidating comes before updating, so that an immediate update covers the area just marked.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hwnd, nullptr, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hwnd);
    return true;
}

// ---- text ----------------------------------------------------------------

namespace {

const Font& FontOf(HDC dc)
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. A reference to a created font lasts only until DeleteObject removes it.
    static const Font stock{SystemFontPath("DejaVuSans.ttf"), kDefaultCharHeight};
    auto t = G().texts.find(dc);
    if (t == G().texts.end() || !t->second.font)
        return stock;
    auto f = G().fonts.find(t->second.font);
    return f == G().fonts.end() ? stock : f->second;
}

// Creates the default settings on first use, so callers check the handle first to avoid leaving
// entries for handles that are no context.
TextState& TextOf(HDC dc)
{
    return G().texts[dc];
}

bool IsDc(HDC dc)
{
    return Dc(dc) || WindowFromDC(dc);
}

// Number of characters to use: a negative n means the whole string, a larger n is cut to its
// length. The text must end in a zero byte even when n is given, because strlen runs first.
int Count(const char* text, int n)
{
    if (!text)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    return n < 0 ? length : std::min(n, length);
}

const GlyphCoverage* Glyph(const Font& f, char c)
{
    // The cast matters where char is signed: without it, bytes from 128 up would arrive as
    // negative values.
    return CachedGlyph(f.path, f.pixelHeight, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
}

// Ascent and descent of the font: those of its space glyph.
void Metrics(const Font& f, int* ascent, int* height)
{
    *ascent = 0;
    *height = 0;
    // If the face cannot be read both results stay 0, so text then has no height and marks no
    // rows.
    if (const GlyphCoverage* g = Glyph(f, ' ')) {
        *ascent = g->ascent;
        *height = g->ascent + g->descent;
    }
}

// COLORREF holds red in its low byte and blue in its third, the reverse of 5-5-5. RGB(255, 128, 0)
// is 0x80FF and gives 0x7C00 | 0x0200 = 0x7E00.
std::uint16_t To555(COLORREF c)
{
    return static_cast<std::uint16_t>(((c & 0xF8) << 7) | ((c >> 6) & 0x3E0) | ((c >> 19) & 0x1F));
}

// The colour under a pixel, as 8-bit channels.
void ReadRgb(const Target& t, int x, int y, int* r, int* g, int* b)
{
    std::uint16_t c;
    if (t.surface) {
        c = t.surface->pixels[static_cast<std::size_t>(y) * t.surface->width + x];
    } else {
        c = t.bitmap->Pixel555(x, y);
        // Reads 24-bit pixels at full precision; going through 5-5-5 would lose the low three bits
        // of each channel with every blend.
        if (t.bitmap->bitCount == 24) {
            const std::uint8_t* q = t.bitmap->Row(y) + 3 * x;
            *b = q[0];
            *g = q[1];
            *r = q[2];
            return;
        }
    }
    *r = ((c >> 10) & 31) << 3;
    *g = ((c >> 5) & 31) << 3;
    *b = (c & 31) << 3;
}

// Linear search by squared distance over all 256 entries, including those the caller never set,
// which are black.
int NearestIndex(const Bitmap& b, int r, int g, int bl)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& q = b.colours[i];
        const long d = static_cast<long>(q.red - r) * (q.red - r)
            + static_cast<long>(q.green - g) * (q.green - g) + static_cast<long>(q.blue - bl) * (q.blue - bl);
        // The strict comparison lets the lowest index win among equal colours; the -1 makes the
        // first entry count as best.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Blends colour over the pixel by coverage 0..255; an 8-bit bitmap takes the
// nearest entry of its colour table where the coverage is at least half.
void Blend(Target& t, int x, int y, COLORREF colour, int coverage)
{
    // The bounds check sits here so that text may hang over any edge of the target.
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || coverage <= 0)
        return;
    const int cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
    // Table indices cannot be mixed like colours, so an 8-bit pixel is either replaced or left
    // alone.
    if (t.bitmap && t.bitmap->bitCount == 8) {
        if (coverage >= 128)
            t.bitmap->Row(y)[x] = static_cast<std::uint8_t>(NearestIndex(*t.bitmap, cr, cg, cb));
        return;
    }
    int r, g, b;
    ReadRgb(t, x, y, &r, &g, &b);
    // Moves each channel by its share of the distance: from 0 towards 200 at coverage 128 gives
    // 200 * 128 / 255 = 100. At 255 the result is exactly the new colour.
    r += (cr - r) * coverage / 255;
    g += (cg - g) * coverage / 255;
    b += (cb - b) * coverage / 255;
    if (t.bitmap && t.bitmap->bitCount == 24) {
        std::uint8_t* q = t.bitmap->Row(y) + 3 * x;
        q[0] = static_cast<std::uint8_t>(b);
        q[1] = static_cast<std::uint8_t>(g);
        q[2] = static_cast<std::uint8_t>(r);
        return;
    }
    Put(t, x, y,
        To555(RGB(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b))));
}

// Fills a rectangle whose right and bottom edges are excluded. It goes through Blend at full
// coverage because Put writes only index 0 to 8-bit bitmaps, while Blend finds the nearest table
// entry.
void Fill(Target& t, const Rect& r, COLORREF colour)
{
    const int top = std::max(r.top, 0), bottom = std::min(r.bottom, t.height);
    for (int y = top; y < bottom; ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, t.width); ++x)
            Blend(t, x, y, colour, 255);
    if (top < bottom)
        Finish(t, top, bottom);
}

} // namespace

HFONT CreateFont(int height, int weight, const char* faceName)
{
    const std::string face = faceName ? faceName : "";
    // The match is case-sensitive and Mono is tested before Serif. A null or unmatched name falls
    // back to the sans face.
    std::string file = face.find("Mono") != std::string::npos ? "DejaVuSansMono"
        : face.find("Serif") != std::string::npos             ? "DejaVuSerif"
                                                              : "DejaVuSans";
    if (weight >= FW_BOLD)
        file += "-Bold";
    // A cell of DejaVu is about 1.16 character heights.
    int pixels = height < 0 ? -height : height > 0 ? std::max(1, height * 86 / 100) : kDefaultCharHeight;
    // A negative height is the character height itself, a positive one the cell height: -16 gives
    // 16, 20 gives 20 * 86 / 100 = 17, and 0 gives 12. Results above 512 are capped.
    pixels = std::min(pixels, 512);
    HGDIOBJ h = NewObject();
    G().fonts[h] = Font{SystemFontPath(file + ".ttf"), pixels};
    return h;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    if (!IsDc(dc))
        return CLR_INVALID;
    // Returns the previous colour. The mask clears the top byte, so a stored colour can never look
    // like CLR_INVALID.
    return std::exchange(TextOf(dc).text, colour & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (!IsDc(dc))
        return CLR_INVALID;
    return std::exchange(TextOf(dc).back, colour & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode)
{
    // Zero reports failure, as neither accepted mode has that value.
    if (!IsDc(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(TextOf(dc).mode, mode);
}

bool GetTextExtentPoint32(HDC dc, const char* text, int n, Size* out)
{
    if (!IsDc(dc) || !out)
        return false;
    // The height comes from the font alone, so an empty string still has one. The width is the sum
    // of the advances, the same steps TextOut's pen takes.
    const Font& f = FontOf(dc);
    int ascent;
    Metrics(f, &ascent, &out->cy);
    out->cx = 0;
    const int count = Count(text, n);
    for (int i = 0; i < count; ++i)
        if (const GlyphCoverage* g = Glyph(f, text[i]))
            out->cx += g->advance;
    return true;
}

bool TextOut(HDC dc, int x, int y, const char* text, int n)
{
    Target t = TargetOf(dc);
    if (!t.surface && !t.bitmap)
        return false;
    const Font& f = FontOf(dc);
    // A copy of the settings, with defaults created if the context had none. TargetOf has already
    // shown that the handle is a real context.
    const TextState state = TextOf(dc);
    Size extent;
    GetTextExtentPoint32(dc, text, n, &extent);
    // The background has to be filled before the glyphs, whose soft edges blend with whatever is
    // already there. In transparent mode they blend with the existing picture.
    if (state.mode == OPAQUE)
        Fill(t, Rect{x, y, x + extent.cx, y + extent.cy}, state.back);
    int ascent, height;
    Metrics(f, &ascent, &height);
    int pen = x;
    const int count = Count(text, n);
    for (int i = 0; i < count; ++i) {
        const GlyphCoverage* g = Glyph(f, text[i]);
        if (!g)
            continue;
        const int left = pen + g->left;
        // y is the top of the text cell and the baseline lies at y + ascent. With y 20, ascent 11
        // and a glyph top of 9, the bitmap starts at row 22.
        const int top = y + ascent - g->top;
        for (int row = 0; row < g->height; ++row)
            for (int col = 0; col < g->width; ++col)
                Blend(t, left + col, top + row, state.text,
                    g->coverage[static_cast<std::size_t>(row) * g->width + col]);
        pen += g->advance;
    }
    const int top = std::max(y, 0), bottom = std::min(y + height, t.height);
    if (top < bottom)
        Finish(t, top, bottom);
    return true;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    HGDIOBJ h = NewObject();
    // The handle stands for nothing but this colour, which FillRect passes to Fill.
    G().brushes[h] = colour & 0xFFFFFF;
    return h;
}

bool FillRect(HDC dc, const Rect* rect, HBRUSH brush)
{
    auto b = G().brushes.find(brush);
    Target t = TargetOf(dc);
    // Every argument is checked before drawing, so a failed call changes no pixel.
    if (!rect || b == G().brushes.end() || (!t.surface && !t.bitmap))
        return false;
    Fill(t, *rect, b->second);
    return true;
}

HPALETTE SelectedPaletteForTest(HDC dc)
{
    auto it = G().windowPalettes.find(dc);
    // Returns the raw stored value, so a context on the default palette gives 0 here, while
    // SelectPalette would report the stock handle.
    return it == G().windowPalettes.end() ? 0 : it->second;
}

std::uint16_t WindowPixelForTest(HWND hwnd, int x, int y)
{
    // Looks in the map directly instead of calling SurfaceOf, so reading a pixel neither creates
    // nor resizes a surface. Outside it, or without one, the answer is 0, the same as black.
    auto it = G().surfaces.find(hwnd);
    if (it == G().surfaces.end() || x < 0 || y < 0 || x >= it->second.width || y >= it->second.height)
        return 0;
    return it->second.pixels[static_cast<std::size_t>(y) * it->second.width + x];
}

int LiveGdiObjectsForTest()
{
    // Stock bitmaps are left out because they come with a context, which is itself counted; a new
    // context thus adds one, not two.
    int stock = 0;
    for (const auto& [h, b] : G().bitmaps)
        stock += b->stock ? 1 : 0;
    return static_cast<int>(G().bitmaps.size()) - stock + static_cast<int>(G().palettes.size())
        + static_cast<int>(G().dcs.size()) + static_cast<int>(G().fonts.size())
        + static_cast<int>(G().brushes.size());
}

void ForgetGdiWindowsForTest()
{
    GdiState& g = G();
    g.surfaces.clear();
    g.windowPalettes.clear();
    // Window contexts have handles below kDcBase, so this drops their text settings and keeps
    // those of memory contexts.
    std::erase_if(g.texts, [](const auto& t) { return t.first < kDcBase; });
    g.pendingTop = kDisplayHeight;
    g.pendingBottom = 0;
}

void ResetGdiForTest()
{
    // Handles are never given twice, also across resets.
    GdiState& g = G();
    // Saved first because the assignment below sets both counters back to 1. It also frees all
    // bitmaps, so pixel pointers handed out earlier become invalid.
    const std::uintptr_t nextDc = g.nextDc, nextObject = g.nextObject;
    g = GdiState{};
    g.nextDc = nextDc;
    g.nextObject = nextObject;
}

} // namespace plat

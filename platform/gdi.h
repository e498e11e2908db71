#pragma once
// The bitmap side of the old desktop API over the display: memory device
// contexts holding device-independent bitmaps (8-bit with a colour table,
// 16-bit 5-5-5, 24-bit), copies into a window's device context, and the
// palette calls. The screen has no palette, so palettes are only kept as
// handles. Each window drawn into gets its own 16-bit surface: the main
// window's is the frame, the others are composited over it at their place
// in the z-order. What copies into windows drew is shown when the device
// context is released (ReleaseDC, EndPaint) or at GdiFlush, in one present.
// Main thread only.

#include "platform/types.h"
#include "platform/window.h"

#include <cstdint>

namespace plat {

using HGDIOBJ = std::uintptr_t;
using HBITMAP = std::uintptr_t;
using HPALETTE = std::uintptr_t;

struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};
inline constexpr std::uint8_t PC_NOCOLLAPSE = 4;

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows top to bottom
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

// The header and its colour part: the three channel masks of BI_BITFIELDS,
// or the colour table of an 8-bit bitmap.
struct BitmapInfo {
    BitmapInfoHeader header;
    std::uint32_t masks[3] = {};
    RgbQuad colours[256] = {};
};

// A logical palette: version 0x300, the count and its entries.
struct LogPalette {
    std::uint16_t version = 0x300;
    std::uint16_t count = 0;
    PaletteEntry entries[256];
};

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;

// Shows what copies into windows drew since the last time.
void GdiFlush();

// Device capabilities.
inline constexpr int BITSPIXEL = 12;
inline constexpr int SIZEPALETTE = 104;
int GetDeviceCaps(HDC dc, int index);

// Memory device contexts; null dc means the screen.
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// 8, 16 (5-5-5 by BI_RGB or by BI_BITFIELDS with the 5-5-5 masks) and 24
// bits; rows padded to 4 bytes. *bits receives the pixels, which live as
// long as the bitmap.
HBITMAP CreateDIBSection(HDC dc, const BitmapInfo* info, void** bits);
// Bitmaps into memory device contexts, fonts into any device context:
// answers the object held before (every memory device context starts with
// a 1 x 1 stock bitmap, every device context with the stock font).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Bitmaps (not while selected), palettes, fonts and brushes.
bool DeleteObject(HGDIOBJ object);
// The colour table of the 8-bit bitmap selected into dc; answers the
// entries set or read.
unsigned SetDIBColorTable(HDC dc, unsigned start, unsigned count, const RgbQuad* colours);
unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, RgbQuad* colours);

// Copies from a memory device context into a window's or another memory
// device context, stretching by truncation; only SRCCOPY.
bool StretchBlt(
    HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, std::uint32_t rop);
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop);
// Only BLACKNESS.
bool PatBlt(HDC dc, int x, int y, int w, int h, std::uint32_t rop);

// Palettes: kept as handles, nothing is mapped.
HPALETTE CreatePalette(const LogPalette* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
unsigned RealizePalette(HDC dc);
bool UpdateColors(HDC dc);
// The screen has no palette: every entry answers black, and the count 0.
unsigned GetSystemPaletteEntries(HDC dc, unsigned start, unsigned count, PaletteEntry* entries);
// The stock default palette of 20 colours.
inline constexpr int DEFAULT_PALETTE = 15;
HGDIOBJ GetStockObject(int index);
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PaletteEntry* entries);

// The desktop scheme's colours, as 0x00BBGGRR.
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DLIGHT = 22;
std::uint32_t GetSysColor(int index);

inline constexpr std::uint32_t RDW_INVALIDATE = 0x0001;
inline constexpr std::uint32_t RDW_ERASE = 0x0004;
inline constexpr std::uint32_t RDW_UPDATENOW = 0x0100;
inline constexpr std::uint32_t RDW_FRAME = 0x0400;
bool RedrawWindow(HWND hwnd, std::uint32_t flags);

// Text. Fonts are faces of the system's DejaVu family rasterised by
// platform/font; every device context starts with the default font (DejaVu
// Sans, 15-pixel cells), black text on white, opaque. A window's device
// context keeps what was selected and set into it between GetDC calls.
// Characters are Windows-1252; the pen starts at the top-left of the cell.
using HFONT = std::uintptr_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR; the palette-relative bit is ignored
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr COLORREF PALETTERGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return 0x02000000u | RGB(r, g, b);
}
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct Size {
    int cx = 0;
    int cy = 0;
};

// height > 0: the cell height in pixels; < 0: the character height; 0: the
// default. A face name holding "Mono" or "Serif" picks those faces, any
// other (or null) DejaVu Sans; weights from FW_BOLD up are bold. The stock
// font (GetStockObject (DEFAULT_GUI_FONT)) is never deleted.
HFONT CreateFont(int height, int weight, const char* faceName);
COLORREF SetTextColor(HDC dc, COLORREF colour); // answers the previous one
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
// The cell of the first n characters (n < 0: the whole text) in the
// selected font: the sum of the advances by the font's height.
bool GetTextExtentPoint32(HDC dc, const char* text, int n, Size* out);
// Draws n characters (n < 0: the whole text) with the cell's top-left at
// (x, y) in the text colour, anti-aliased over what is there; opaque mode
// first fills the cell with the background colour.
bool TextOut(HDC dc, int x, int y, const char* text, int n);

HBRUSH CreateSolidBrush(COLORREF colour);
// Fills left..right-1, top..bottom-1 with the brush's colour.
bool FillRect(HDC dc, const Rect* rect, HBRUSH brush);

// Test seams: the 16-bit 5-5-5 pixels a window was given, 0 outside it;
// live GDI objects; ResetGdiForTest drops every object and surface.
std::uint16_t WindowPixelForTest(HWND hwnd, int x, int y);
// The palette last selected into a window's device context.
HPALETTE SelectedPaletteForTest(HDC dc);
int LiveGdiObjectsForTest();
// The windows' surfaces and what waits to be shown (ResetWindowsForTest).
void ForgetGdiWindowsForTest();
void ResetGdiForTest();

} // namespace plat

/*
 * Gives the windowing code its shared vocabulary: pointer-sized handle and parameter types, small
 * geometry and message structs, and the numbers of messages, styles, commands and answers. A
 * sender packs two 16-bit values into one message parameter with MakeLParam, and the receiver
 * takes them apart with LoWord and HiWord or, where a value can be negative, with GetXLParam and
 * GetYLParam. The constants follow the Win32 values, so their bits and gaps matter and must not be
 * renumbered. Several families reuse the same small numbers, so a value has meaning only together
 * with the message or call that carries it.
 */
#pragma once
// Basic types of the desktop layer the game is written against: window
// handles, message parameters and the classic message numbers.

#include <cstdint>

namespace plat {

// The game's one frame size: the main window's client area, the display and
// every drawn frame (scaled to the desktop in full screen).
inline constexpr int kDisplayWidth = 800;
inline constexpr int kDisplayHeight = 600;

// Only declared here, so HWND is a pointer type of its own that neither mixes with other pointers
// nor can be dereferenced by code that sees just this header.
struct HWND__;
// Opaque window handle; its value is a window id, never a pointer to memory,
// so a stale handle is simply unknown to the layer.
using HWND = HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Dialog procedures answer non-zero when they handled the message.
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, std::uint32_t);

// Holds either client or screen coordinates and does not record which; ClientToScreen and
// ScreenToClient convert between the two in place.
struct Point {
    int x = 0;
    int y = 0;
};

// Half-open rectangle: left and top belong to it, right and bottom do not. Rect{10, 10, 20, 20} is
// 10 wide and contains x from 10 to 19. Nothing reorders the edges, so right < left gives a
// negative Width and Contains is then false for every point.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// One message with its target and two parameters, whose meaning depends entirely on the message
// number.
struct Msg {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0;
    Point pt;
};

// Drops everything above bit 15, so 0x00050003 gives 3. The result is unsigned; a packed negative
// coordinate must go through GetXLParam instead.
inline constexpr std::uint16_t LoWord(std::uintptr_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
inline constexpr std::uint16_t HiWord(std::uintptr_t v)
{
    // The mask is needed after the shift because the argument is pointer-sized and can carry bits
    // above bit 31.
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
inline constexpr LPARAM MakeLParam(int lo, int hi)
{
    // Masking each half keeps a negative lo from flooding the high word: (-1, 2) packs to
    // 0x0002FFFF. Going through uint32_t zero-extends the result on a 64-bit build, so a negative
    // hi does not set the upper 32 bits. Values outside 16 bits lose their upper part.
    return static_cast<LPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed in a mouse message's lParam.
inline constexpr int GetXLParam(LPARAM l)
{
    // The int16_t cast restores the sign: 0xFFFF comes back as -1, where LoWord would give 65535.
    // This matters for points left of the client area or of the screen's origin.
    return static_cast<std::int16_t>(l & 0xFFFF);
}
inline constexpr int GetYLParam(LPARAM l)
{
    return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
// An answer of -1 refuses the window: CreateWindow then destroys it and returns null.
inline constexpr UINT WM_CREATE = 0x0001;
// Sent while the window's children still exist; WM_NCDESTROY follows once they are gone.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
// wParam is one of the SIZE_ kinds; lParam packs the client width (low) and height (high), not the
// outer size.
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
// wParam is the window under the pointer and the low word of lParam its hit-test code. A non-zero
// answer means the cursor has been set.
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
// lParam packs screen coordinates, unlike the client mouse messages, which use client ones.
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
// Edit-window messages.
inline constexpr UINT EM_GETSEL = 0x00B0; // wParam, lParam: DWORD* start, end (may be null)
inline constexpr UINT EM_SETSEL = 0x00B1; // start, end (-1: the end); end < start swaps
inline constexpr UINT EM_GETRECT = 0x00B2; // lParam: Rect* of the formatting rectangle
inline constexpr UINT EM_REPLACESEL = 0x00C2; // lParam: the text
inline constexpr UINT EM_LIMITTEXT = 0x00C5; // characters; 0 the largest
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
// By Win32 convention, numbers from here up are free for a program's own messages.
inline constexpr UINT WM_USER = 0x0400;

// Mouse-message key flags (wParam).
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
// Sent with a zero size in lParam, so a handler should look at the kind before it lays anything
// out.
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Non-client hit-test codes.
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCLOSE = 20;

// System commands.
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;

// Scroll bar requests.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
// Not a bit mask of the two bars and not an index: ShowScrollBar expands it, while the range and
// position calls refuse it.
inline constexpr int SB_BOTH = 3;
inline constexpr int SB_LINEUP = 0;
// Shares its number with SB_LINEUP; whether it means left or up follows from WM_HSCROLL or
// WM_VSCROLL. The pairs below work the same way.
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

// Window styles.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
// The layer keeps this bit as a separate flag instead of in the stored style word, and
// GetWindowStyle merges it back in. The same goes for WS_DISABLED, WS_MINIMIZE and WS_MAXIMIZE.
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
// Equals WS_BORDER | WS_DLGFRAME, so a test for a caption must compare the whole mask; a non-zero
// AND is also true for a window with just a border.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;

// Class styles.
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
inline constexpr std::uint32_t CS_BYTEALIGNCLIENT = 0x1000;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Edit-window notifications (the high word of WM_COMMAND's wParam) and styles.
inline constexpr WPARAM EN_SETFOCUS = 0x0100;
inline constexpr WPARAM EN_KILLFOCUS = 0x0200;
inline constexpr WPARAM EN_CHANGE = 0x0300;
inline constexpr std::uint32_t ES_MULTILINE = 0x0004;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t ES_WANTRETURN = 0x1000;
// The same bit as WS_MAXIMIZEBOX: it is read as a tab stop on controls and as a maximise box on
// framed top-level windows.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;

// Dialog codes answered to WM_GETDLGCODE.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// These codes are separate bits, so one answer can combine several with OR.
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Answers of dialogs and message boxes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// WM_ENTERIDLE source.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;

// Key-message lParam bits.
inline constexpr std::uint32_t KF_ALTDOWN_BIT = 1u << 29;
inline constexpr std::uint32_t KF_PREVSTATE_BIT = 1u << 30;
// The unsigned 1u keeps bit 31 from becoming a sign bit, which would spread through the upper half
// when widened to a 64-bit LPARAM.
inline constexpr std::uint32_t KF_UP_BIT = 1u << 31;

} // namespace plat

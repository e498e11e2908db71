/*
 * Builds the buffers a match is drawn in and points the surface views at them, either surfaces of
 * the display library or two plain memory arrays. SetupGameDisplay picks one of the two, and
 * drawing code then reaches the pixels through g_RenderTarget and g_TableBuffer with the matching
 * pitch globals. Each set-up first takes down what it replaces, so SwitchDisplayMode can call it
 * mid-match, carrying the background across in a copy. Views are unbound before the display or the
 * arrays behind them are freed, and the display library stays loaded until ReleaseDirectDraw.
 */
#include "game/view/display.h"

#include "game/core/balls.h"
#include "game/core/errorbox.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/window.h"
#include "rigkit/window.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

bool g_DDrawModule = false;
bool g_DirectDraw = false;
bool g_DDrawAvailable = false;
std::uint8_t g_IsWindowed = 1;
std::uint8_t g_WindowedAllowed = 1;
// Starts as 5-6-5. DDDisplay::Create replaces it before making the back surface, because
// DDSurface::Create gives every off-screen surface this format.
SurfacePixelFormat g_BackPixelFormat{16, 0xF800, 0x07E0, 0x001F};
DDDisplay* g_DDDisplay = nullptr;
std::uint16_t* g_GdiBackPixels = nullptr;
std::uint16_t* g_GdiTablePixels = nullptr;

namespace {

constexpr std::size_t kFramePixels = static_cast<std::size_t>(plat::kDisplayWidth) * plat::kDisplayHeight;

// Its callbacks start as empty functions, so they are called without a null test.
DisplayPlayScreen s_playScreen;

constexpr std::uint32_t kTextNoSurface = 6008;
constexpr std::uint32_t kTextNoDisplay = 6009;
constexpr std::uint32_t kTextNoDisplayLibrary = 6030;
constexpr const char* kNoDeviceContext = "very bad boy!";
constexpr const char* kNeedsSixteenBits = "Clackton requires at least 16 bit video mode";

constexpr std::uint32_t kWindowedStyle = 0x90CA0000; // popup, visible, caption, system menu, minimise box

SurfacePixelFormat ToSurfaceFormat(const plat::DisplayFormat& f)
{
    return {f.bitCount, f.redMask, f.greenMask, f.blueMask};
}

plat::DisplayFormat ToDisplayFormat(const SurfacePixelFormat& f)
{
    return {f.bitCount, f.redMask, f.greenMask, f.blueMask};
}

// Loads the display library and opens its display when not yet done.
bool OpenDisplay()
{
    // Repeated calls load nothing more; after ReleaseDirectDraw clears the flag, the next call
    // loads the library again.
    if (!g_DDrawModule) {
        if (!plat::LoadDisplay())
            return false;
        g_DDrawModule = true;
    }
    g_DirectDraw = true;
    return true;
}

// Callers unbind the views first, since those still point into these arrays. Clearing the pointers
// makes a second call harmless.
void FreeGdiBuffers()
{
    delete[] g_GdiBackPixels;
    delete[] g_GdiTablePixels;
    g_GdiBackPixels = nullptr;
    g_GdiTablePixels = nullptr;
}

// Starts from a fresh view so that nothing of an earlier binding, memory or surface, is left in
// it.
void BindSurfaceView(SurfaceView& view, DDSurface& surface)
{
    view = SurfaceView{};
    view.m_kind = kViewSurface;
    view.AttachSurface(&surface);
}

void BindMemoryView(SurfaceView& view, std::uint16_t* pixels)
{
    view = SurfaceView{};
    view.m_kind = kViewMemory;
    view.AttachMemory(pixels, plat::kDisplayWidth, 16);
}

// Sizes the window so that its client area, not its outer frame, is 800 x 600, then centres it. An
// outer size of 806 x 632 on a 1920 x 1080 screen goes to x = (1920 - 806) / 2 = 557, y = 224.
// `menu` must tell whether the window has a menu bar, or the client height comes out wrong.
void MoveMainWindow(std::uint32_t style, bool menu)
{
    const plat::HWND main = g_RKMainWindow;
    if (!main)
        return;
    plat::SetWindowStyle(main, style);
    plat::Rect outer{0, 0, plat::kDisplayWidth, plat::kDisplayHeight};
    plat::AdjustWindowRect(&outer, style, menu);
    const std::int32_t w = outer.Width();
    const std::int32_t h = outer.Height();
    const std::int32_t x = (plat::GetSystemMetrics(plat::SM_CXSCREEN) - w) / 2;
    const std::int32_t y = (plat::GetSystemMetrics(plat::SM_CYSCREEN) - h) / 2;
    plat::MoveWindow(main, x, y, w, h, true);
    plat::UpdateWindow(main);
}

// The preference stays the player's choice, which only the mode switch
// changes: the shutdown (and an error box) leave full screen before the
// display goes, and its mode then is no choice at all.
void DeleteDisplay()
{
    if (!g_DDDisplay)
        return;
    // The primary and back views hold addresses of surfaces inside the display object, so they are
    // let go before it is deleted.
    UnbindSurfaceViews();
    delete g_DDDisplay;
    g_DDDisplay = nullptr;
}

// Red mask of a 16-bit view: memory views always hold 5-5-5.
bool ViewIs555(const SurfaceView& view)
{
    return view.m_kind == kViewMemory
        || (view.m_surface && view.m_surface->m_pixelFormat.redMask == kRedMask555);
}

// The background's rows, copied out of the locked view.
bool SaveTableBuffer(std::vector<std::uint16_t>& out)
{
    std::uint16_t* pixels = g_TableBuffer.Lock();
    if (!pixels) {
        g_TableBuffer.Unlock();
        return false;
    }
    out.resize(kFramePixels);
    // Row by row, because the view's rows lie g_TablePitch pixels apart, which may be more than
    // the width; the copy is packed with no gaps and so fits a buffer of another pitch.
    for (std::int32_t y = 0; y < plat::kDisplayHeight; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * plat::kDisplayWidth],
            pixels + static_cast<std::ptrdiff_t>(y) * g_TablePitch,
            plat::kDisplayWidth * sizeof(std::uint16_t));
    g_TableBuffer.Unlock();
    return true;
}

// Expects a full frame as SaveTableBuffer packs it, already in the pixel format of the buffer now
// bound.
bool LoadTableBuffer(const std::vector<std::uint16_t>& in)
{
    std::uint16_t* pixels = g_TableBuffer.Lock();
    if (!pixels) {
        g_TableBuffer.Unlock();
        return false;
    }
    for (std::int32_t y = 0; y < plat::kDisplayHeight; ++y)
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * g_TablePitch,
            &in[static_cast<std::size_t>(y) * plat::kDisplayWidth],
            plat::kDisplayWidth * sizeof(std::uint16_t));
    g_TableBuffer.Unlock();
    return true;
}

} // namespace

void SetDisplayPlayScreen(const DisplayPlayScreen& playScreen)
{
    s_playScreen = playScreen;
}

// ---- surfaces --------------------------------------------------------------

bool DDSurface::Create(std::int32_t width, std::int32_t height, std::int32_t, std::uint32_t caps)
{
    // Lets the same object be created again; after a failure it holds no surface.
    Release();
    // A zero size means the main window's client area. The primary ignores the size asked for;
    // either kind records the size the surface really has.
    if (width == 0 || height == 0) {
        plat::Rect client{0, 0, plat::kDisplayWidth, plat::kDisplayHeight};
        if (g_RKMainWindow)
            plat::GetClientRect(g_RKMainWindow, &client);
        width = client.Width();
        height = client.Height();
    }
    plat::DisplaySurface* s = nullptr;
    if (caps & kSurfacePrimary)
        s = g_DirectDraw ? plat::CreatePrimarySurface() : nullptr;
    else if (g_DirectDraw)
        s = plat::CreateMemorySurface(width, height, ToDisplayFormat(g_BackPixelFormat));
    if (!s) {
        FatalErrorBoxText(1, LookupText(kTextNoSurface));
        return false;
    }
    m_handle = s;
    m_isPrimary = (caps & kSurfacePrimary) ? 1 : 0;
    m_width = plat::SurfaceWidth(s);
    m_height = plat::SurfaceHeight(s);
    m_pixelFormat = ToSurfaceFormat(plat::SurfaceFormat(s));
    // Kept in 16-bit units whatever the depth: a 32-bit row of 800 pixels is 3200 bytes, so 1600
    // here.
    m_pitch = plat::SurfacePitchBytes(s) / 2;
    return true;
}

// Gives the first pixel, or null when there is no surface or it cannot be locked. A lost surface
// is restored and tried once more. The pitch is taken again on each lock, so read m_pitch after
// this call; a successful lock needs a matching Unlock.
std::uint16_t* DDSurface::Lock()
{
    if (!m_handle)
        return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    plat::SurfaceLock result = plat::LockSurface(m_handle, &pixels, &pitch);
    if (result == plat::SurfaceLock::Lost && plat::RestoreSurface(m_handle))
        result = plat::LockSurface(m_handle, &pixels, &pitch);
    if (result != plat::SurfaceLock::Locked)
        return nullptr;
    m_pitch = pitch / 2;
    return static_cast<std::uint16_t*>(pixels);
}

void DDSurface::Unlock()
{
    if (m_handle)
        plat::UnlockSurface(m_handle);
}

void DDSurface::FillColor(std::uint32_t colour)
{
    FillColor(colour, plat::Rect{0, 0, m_width, m_height});
}

// `colour` holds red in its low byte, then green, then blue, and is repacked for the surface. Red,
// 0x0000FF, becomes 0xFF0000 on a 32-bit surface with that red mask and is stored low byte first
// as 00 00 FF 00. In a layout not handled here the value is written as it stands.
void DDSurface::FillColor(std::uint32_t colour, const plat::Rect& rect)
{
    const std::uint32_t r = colour & 0xFF;
    const std::uint32_t g = (colour >> 8) & 0xFF;
    const std::uint32_t b = (colour >> 16) & 0xFF;
    const SurfacePixelFormat& f = m_pixelFormat;
    std::uint32_t pixel = colour;
    if (f.bitCount == 16)
        pixel = f.redMask == 0xF800 ? Pack565(
                    static_cast<std::int32_t>(r), static_cast<std::int32_t>(g), static_cast<std::int32_t>(b))
                                    : Pack555(static_cast<std::int32_t>(r), static_cast<std::int32_t>(g),
                                        static_cast<std::int32_t>(b));
    else if ((f.bitCount == 24 || f.bitCount == 32) && f.redMask == 0xFF0000)
        pixel = (r << 16) | (g << 8) | b;
    // Depths under 16 bits give fewer than 2 bytes and are left unfilled.
    const std::int32_t bytes = f.bitCount / 8;
    if (bytes < 2 || bytes > 4)
        return;
    // The fill stays inside the surface whatever the rectangle.
    const std::int32_t left = std::max(rect.left, 0);
    const std::int32_t top = std::max(rect.top, 0);
    const std::int32_t right = std::min(rect.right, m_width);
    const std::int32_t bottom = std::min(rect.bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    auto* base = reinterpret_cast<std::uint8_t*>(Lock());
    if (!base)
        return;
    const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(m_pitch) * 2;
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint8_t* p = base + y * pitch + left * bytes;
        for (std::int32_t x = left; x < right; ++x, p += bytes)
            for (std::int32_t i = 0; i < bytes; ++i)
                p[i] = static_cast<std::uint8_t>(pixel >> (8 * i));
    }
    Unlock();
}

// May be called repeatedly or on a surface never made; size, pitch and format keep their last
// values.
void DDSurface::Release()
{
    if (m_handle)
        plat::DestroySurface(m_handle);
    m_handle = nullptr;
}

// ---- the display of a match ------------------------------------------------

DDDisplay::DDDisplay()
    : m_ddraw(g_DirectDraw)
{
}

DDDisplay::~DDDisplay()
{
    m_back.Release();
    m_primary.Release();
}

bool DDDisplay::Create(
    plat::HWND window, bool windowed, std::int32_t width, std::int32_t height, std::int32_t bits)
{
    g_IsWindowed = windowed ? 1 : 0;
    m_window = window;
    if (!OpenDisplay()) {
        FatalErrorBoxText(1, LookupText(kTextNoDisplayLibrary));
        return false;
    }
    m_ddraw = true;
    if (windowed) {
        plat::SetDisplayFullscreen(false);
        if (!m_primary.Create(0, 0, 0, kSurfacePrimary))
            return false;
        // The drawing code works in 16-bit pixels, so a shallower desktop is refused before any
        // back surface is made.
        if (m_primary.m_pixelFormat.bitCount < 16) {
            FatalErrorBox(1, "%s", kNeedsSixteenBits);
            return false;
        }
        // A deeper desktop: the first 16-bit mode's format, which the
        // present converts from.
        g_BackPixelFormat = m_primary.m_pixelFormat.bitCount == 16
            ? m_primary.m_pixelFormat
            : ToSurfaceFormat(plat::FullscreenDisplayFormat());
        // Comes after the format is chosen, as Create reads g_BackPixelFormat; the zero size takes
        // the window's client area.
        if (!m_back.Create(0, 0, 0, kSurfaceOffscreen))
            return false;
    } else {
        g_IsWindowed = 0;
        if (bits != 16 || width != plat::kDisplayWidth || height != plat::kDisplayHeight
            || !plat::SetDisplayFullscreen(true))
            return false;
        // Made after the mode switch, so that the format handed on to the back surface is that of
        // full screen.
        if (!m_primary.Create(0, 0, 0, kSurfacePrimary))
            return false;
        g_BackPixelFormat = m_primary.m_pixelFormat;
        if (!m_back.Create(width, height, 0, kSurfaceOffscreen))
            return false;
    }
    m_primary.FillColor(0);
    m_back.FillColor(0);
    return true;
}

// Writes a single rectangle whatever the capacity; -1 means there was no room for it.
std::int32_t DDDisplay::GetClipRects(plat::Rect* rects, std::int32_t capacity) const
{
    if (!rects || capacity < 1)
        return -1;
    rects[0] = plat::Rect{0, 0, plat::kDisplayWidth, plat::kDisplayHeight};
    return 1;
}

// ---- life cycle ------------------------------------------------------------

void SetupGameDisplay()
{
    if (g_Prefs.UseDirectDraw)
        SetupDirectDraw(g_Prefs.Fullscreen == 0);
    else
        SetupGdiDisplay();
    // The spans are prepared after the display, whichever kind was set up, and before the play
    // screen's callback builds on it.
    InitPresentSpans();
    ChoosePresentRoutine();
    InitDirtySpans();
    s_playScreen.setUp();
    ShowSystemCursor(false);
    g_CursorSprite.Load("cursor.kla");
}

// Also used to change mode: the old background and display go first, then the new ones are made.
// On failure the views stay unbound, so nothing may draw through them.
bool SetupDirectDraw(bool windowed)
{
    g_TableSurface.Release();
    DeleteDisplay();
    // Must precede Create, which in a window sizes the back surface from the client area this
    // sets.
    SetMainWindowStyle(!windowed);
    g_DDDisplay = new (std::nothrow) DDDisplay;
    if (!g_DDDisplay) {
        FatalErrorBoxText(1, LookupText(kTextNoDisplay));
        return false;
    }
    const bool made = windowed
        ? g_DDDisplay->Create(g_RKMainWindow, true, 0, 0, 0)
        : g_DDDisplay->Create(g_RKMainWindow, false, plat::kDisplayWidth, plat::kDisplayHeight, 16);
    if (!made)
        return false;
    // Comes after the display is created, which opens the library and settles the format this
    // surface takes.
    if (!g_TableSurface.Create(plat::kDisplayWidth, plat::kDisplayHeight, 0, kSurfaceOffscreen))
        return false;
    g_TableSurface.FillColor(0);
    // Copied from the new surfaces, because their rows may be spaced differently from those of the
    // display before.
    g_RenderPitch = g_DDDisplay->m_back.m_pitch;
    g_PrimaryPitch = g_DDDisplay->m_primary.m_pitch;
    g_TablePitch = g_TableSurface.m_pitch;
    ChoosePresentRoutine();
    BindSurfaceView(g_PrimaryView, g_DDDisplay->m_primary);
    BindSurfaceView(g_RenderTarget, g_DDDisplay->m_back);
    BindSurfaceView(g_TableBuffer, g_TableSurface);
    return true;
}

// Leaves the views unbound and no buffers allocated when any step fails.
void SetupGdiDisplay()
{
    UnbindSurfaceViews();
    FreeGdiBuffers();
    // Obtained only to find out whether the window can give one, and released again at once.
    const plat::HDC dc = g_RKMainWindow ? plat::GetDC(g_RKMainWindow) : 0;
    if (!dc) {
        FatalErrorBox(1, "%s", kNoDeviceContext);
        return;
    }
    const int bits = plat::GetScreenDepth();
    plat::ReleaseDC(g_RKMainWindow, dc);
    if (bits < 16) {
        FatalErrorBox(1, "%s", kNeedsSixteenBits);
        return;
    }
    // The plain display is never full screen.
    plat::SetDisplayFullscreen(false);
    MoveMainWindow(kWindowedStyle, true);
    // The trailing parentheses zero the pixels, so both buffers start black.
    g_GdiBackPixels = new (std::nothrow) std::uint16_t[kFramePixels]();
    g_GdiTablePixels = new (std::nothrow) std::uint16_t[kFramePixels]();
    if (!g_GdiBackPixels || !g_GdiTablePixels) {
        // One of the two may have been allocated, so both go.
        FreeGdiBuffers();
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        return;
    }
    BindMemoryView(g_RenderTarget, g_GdiBackPixels);
    BindMemoryView(g_TableBuffer, g_GdiTablePixels);
    // The arrays have no padding, so each pitch is simply the width.
    g_RenderPitch = plat::kDisplayWidth;
    g_PrimaryPitch = plat::kDisplayWidth;
    g_TablePitch = plat::kDisplayWidth;
    ChoosePresentRoutine();
}

// Takes down the surfaces but leaves the library loaded, so the next match need not load it again.
void ShutdownDirectDraw()
{
    TraceStartup("ShutdownDirectDraw");
    g_TableSurface.Release();
    DeleteDisplay();
}

void ShutdownGdiDisplay()
{
    TraceStartup("ShutdownGdiDisplay");
    // Unbinds only when plain buffers exist; otherwise the views may belong to the hardware
    // display and must stay bound.
    if (g_GdiBackPixels || g_GdiTablePixels)
        UnbindSurfaceViews();
    FreeGdiBuffers();
}

void ReleaseDirectDraw()
{
    TraceStartup("ReleaseDirectDraw");
    // With this off, DDSurface::Create makes no surface until OpenDisplay has run again.
    g_DirectDraw = false;
    if (g_DDrawModule)
        plat::UnloadDisplay();
    g_DDrawModule = false;
}

void SetMainWindowStyle(bool fullscreen)
{
    TraceStartup(fullscreen ? "SetMainWindowStyle fullscreen" : "SetMainWindowStyle window");
    const plat::HWND main = g_RKMainWindow;
    if (!main)
        return;
    if (fullscreen) {
        plat::SetWindowStyle(main, plat::WS_POPUP | plat::WS_VISIBLE);
        plat::MoveWindow(main, 0, 0, plat::kDisplayWidth, plat::kDisplayHeight, true);
        plat::UpdateWindow(main);
        return;
    }
    MoveMainWindow(kWindowedStyle, false);
}

void SwitchDisplayMode()
{
    if (!g_IsWindowed && !g_WindowedAllowed)
        return;
    // The background lives in a buffer that the switch frees, so it is copied out first and put
    // back once the new one is bound.
    std::vector<std::uint16_t> saved;
    if (!SaveTableBuffer(saved)) {
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        return;
    }
    // Read before the old buffer goes; afterwards the view describes the new one.
    const bool was555 = ViewIs555(g_TableBuffer);
    // The plain display goes to hardware full screen and turns the UseDirectDraw preference on;
    // the hardware display toggles between full screen and window.
    if (!g_Prefs.UseDirectDraw) {
        ShutdownGdiDisplay();
        g_Prefs.UseDirectDraw = 1;
        SetupDirectDraw(false);
    } else if (!g_IsWindowed) {
        LeaveFullscreen();
        SetupDirectDraw(true);
    } else {
        SetupDirectDraw(false);
    }
    const bool now555 = ViewIs555(g_TableBuffer);
    // Pixels are repacked only when the layout changed: full red goes from 0x7C00 in 5-5-5 to
    // 0xF800 in 5-6-5. Otherwise the saved bits go back untouched.
    if (now555 != was555) {
        const UnpackPixel unpack = was555 ? Unpack555 : Unpack565;
        const PackPixel pack = now555 ? Pack555 : Pack565;
        for (std::uint16_t& p : saved) {
            std::int32_t r = 0, g = 0, b = 0;
            unpack(p, &r, &g, &b);
            p = pack(r, g, b);
        }
    }
    if (!LoadTableBuffer(saved)) {
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        return;
    }
    // The new surfaces start black, so the whole frame is marked for redrawing before the play
    // screen adds its controls.
    AddDirtySpan(1, 0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight);
    InvalidateScreen();
    s_playScreen.modeSwitched();
    // Recorded last, from the mode really in use; the early returns leave the preference as it
    // was.
    g_Prefs.Fullscreen = g_IsWindowed ? 0 : 1;
}

// ---- the display's library ----------------------------------------------------

bool DirectDrawAvailable()
{
    // Only success is remembered; after a failure the next call tries again.
    if (g_DDrawModule || g_DDrawAvailable)
        return true;
    // A desktop 800 wide rules the window out, one of 801 does not.
    if (plat::GetSystemMetrics(plat::SM_CXSCREEN) <= plat::kDisplayWidth)
        g_WindowedAllowed = 0;
    // A trial load, undone at once, so g_DDrawModule stays false and OpenDisplay does the real
    // one.
    if (plat::LoadDisplay()) {
        plat::UnloadDisplay();
        g_DDrawAvailable = true;
    }
    return g_DDrawAvailable;
}

// Changes the mode without making surfaces; those come with SetupDirectDraw. Opening the display
// also sets g_DirectDraw, without which LeaveFullscreen does nothing.
bool EnterFullscreen(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    if (!OpenDisplay())
        return false;
    g_IsWindowed = 0;
    return width == plat::kDisplayWidth && height == plat::kDisplayHeight && bits == 16
        && plat::SetDisplayFullscreen(true);
}

bool LeaveFullscreen()
{
    TraceStartup("LeaveFullscreen");
    if (!g_DirectDraw)
        return false;
    // When already in a window, the platform is not asked and the call succeeds. A refused switch
    // leaves g_IsWindowed at 0.
    if (!g_IsWindowed && !plat::SetDisplayFullscreen(false))
        return false;
    g_IsWindowed = 1;
    return true;
}

#pragma once
// The screen of a match: the hardware display (its 16-bit primary surface
// with a back surface and a background surface in system memory, full
// screen or in a window) or the plain one (two memory buffers, the whole
// frame shown each time). The set-up binds the three surface views, picks
// the present and switches between full screen and the window keeping the
// picture.

#include "game/view/surface.h"
#include "platform/types.h"

#include <cstdint>

// The display of a match.
class DDDisplay {
public:
    DDDisplay();
    ~DDDisplay();
    DDDisplay(const DDDisplay&) = delete;
    DDDisplay& operator=(const DDDisplay&) = delete;

    // Opens the display on the window: full screen in width x height x bits,
    // or (windowed) on the desktop with a back surface of the window's
    // size. False when a surface cannot be made (after its fatal box).
    bool Create(plat::HWND window, bool windowed, std::int32_t width, std::int32_t height, std::int32_t bits);
    // The parts of the screen the window shows, at most capacity of them;
    // the count, -1 on failure. The window is never covered: the whole
    // 800 x 600 frame.
    std::int32_t GetClipRects(plat::Rect* rects, std::int32_t capacity) const;

    bool m_ddraw = false; // the display was open when this was made
    plat::HWND m_window = nullptr;
    DDSurface m_primary;
    DDSurface m_back;
};

// Set while the display library is loaded and its display open.
extern bool g_DDrawModule;
extern bool g_DirectDraw;
// The availability test passed (it is not asked again).
extern bool g_DDrawAvailable;
// 1 while the display is in a window, 0 in full screen.
extern std::uint8_t g_IsWindowed;
// 0 when the desktop is too narrow for the window.
extern std::uint8_t g_WindowedAllowed;
// The format of the back and background surfaces.
extern SurfacePixelFormat g_BackPixelFormat;
extern DDDisplay* g_DDDisplay;
// The buffers of the plain display (800 x 600 pixels each), or null.
extern std::uint16_t* g_GdiBackPixels;
extern std::uint16_t* g_GdiTablePixels;

// Sets up the display of a match: the hardware one (windowed unless
// Fullscreen) when UseDirectDraw is set, else the plain one; then the
// present and dirty spans, the player-name plates (through the play
// screen), the hidden system pointer and the cursor's sprite.
void SetupGameDisplay();
// The hardware display, in a window or full screen; false after a fatal
// box.
bool SetupDirectDraw(bool windowed);
// The plain display: always in a window.
void SetupGdiDisplay();
// At match end and at shutdown; Fullscreen keeps the mode last used.
void ShutdownDirectDraw();
void ShutdownGdiDisplay();
// Closes the display and lets its library go; at program exit.
void ReleaseDirectDraw();

// Gives the main window the style of full screen (a bare window over the
// whole 800 x 600 screen, topmost) or of a window (caption, system menu,
// minimise box, centred).
void SetMainWindowStyle(bool fullscreen);

// Switches between full screen and a window during a match, keeping the
// picture; nothing in full screen when the desktop has no room for the
// window.
void SwitchDisplayMode();

// The play screen's side of the display: once the display of a match is set
// up it builds its player-name plates afresh, once the mode switched it
// draws all its controls again (while it has a game screen). The play
// screen installs them; until then the display tells nobody.
struct DisplayPlayScreen {
    void (*setUp)() = [] {};
    void (*modeSwitched)() = [] {};
};
void SetDisplayPlayScreen(const DisplayPlayScreen& playScreen);

// Whether the hardware display can be used; the preferences take the default
// of UseDirectDraw from it. Clears g_WindowedAllowed on a desktop at most
// 800 pixels wide.
bool DirectDrawAvailable();

// Enters full screen (the menus ask for 800 x 600 x 16); false when refused.
bool EnterFullscreen(std::int32_t width, std::int32_t height, std::int32_t bits);
// Leaves full screen for the window; false when there was nothing to leave
// or the switch was refused.
bool LeaveFullscreen();

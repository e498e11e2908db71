#pragma once
// The display under the game's picture: an 800 x 600 primary surface in the
// screen's format, 16-bit surfaces in system memory, and the present that
// shows the primary (or a whole 16-bit frame) in the main window. Full
// screen is the desktop's own full screen with the frame scaled to it; the
// window is the fixed 800 x 600 one. Main thread only.

#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace plat {

// Depth and channel masks of a surface's pixels (24 bits: three bytes, the
// masks over their little-endian value).
struct DisplayFormat {
    int bitCount = 16;
    std::uint32_t redMask = 0xF800;
    std::uint32_t greenMask = 0x07E0;
    std::uint32_t blueMask = 0x001F;
};
inline constexpr DisplayFormat kDisplayFormat565{16, 0xF800, 0x07E0, 0x001F};
inline constexpr DisplayFormat kDisplayFormat555{16, 0x7C00, 0x03E0, 0x001F};

class DisplaySurface;

enum class SurfaceLock {
    Locked,
    Lost, // restore the surface and lock again
    Failed,
};

// The display's library: loading fails only when a test says it is missing.
// Loads count; each LoadDisplay is matched by an UnloadDisplay.
bool LoadDisplay();
void UnloadDisplay();
bool IsDisplayLoaded();

// Full screen or the window; remembered without a main window and applied
// to it. False when the host refuses.
bool SetDisplayFullscreen(bool fullscreen);
bool IsDisplayFullscreen();
// The primary's format in a window (the desktop's) and in full screen.
DisplayFormat DesktopDisplayFormat();
DisplayFormat FullscreenDisplayFormat();

// An 800 x 600 primary in the format of the mode now set.
DisplaySurface* CreatePrimarySurface();
// A surface in system memory; 16-bit formats only, 1..4096 pixels a side.
DisplaySurface* CreateMemorySurface(int width, int height, const DisplayFormat& format);
void DestroySurface(DisplaySurface* surface);
// The pixels and the row pitch in bytes of a surface, until UnlockSurface.
SurfaceLock LockSurface(DisplaySurface* surface, void** pixels, int* pitchBytes);
void UnlockSurface(DisplaySurface* surface);
// Makes a lost surface usable again (its pixels kept); false when not lost.
bool RestoreSurface(DisplaySurface* surface);
int SurfaceWidth(const DisplaySurface* surface);
int SurfaceHeight(const DisplaySurface* surface);
int SurfacePitchBytes(const DisplaySurface* surface);
DisplayFormat SurfaceFormat(const DisplaySurface* surface);

// Shows the rows of the primary whose flag is set (kDisplayHeight flags),
// paced to the display's refresh.
void PresentPrimaryRows(const DisplaySurface* primary, const std::uint8_t* changedRows);
// Shows a whole 800 x 600 frame of 16-bit pixels in the given format.
void PresentFrame(const std::uint16_t* pixels, int pitchPixels, const DisplayFormat& format);
// The same for the rows of such a frame whose flag is set (kDisplayHeight
// flags).
void PresentFrameRows(const std::uint16_t* pixels, int pitchPixels, const DisplayFormat& format,
    const std::uint8_t* changedRows);

// What the screen shows: the last presented 800 x 600 picture as 0x00RRGGBB
// pixels, row by row; false before the first present.
bool ReadPresentedFrame(std::vector<std::uint32_t>& out);
// Presents since the program started, of every kind.
std::uint64_t DisplayPresentCount();
// Rows the last present brought to the screen.
int LastPresentedRowCount();
// Times the window was shown the picture since the display was reset.
int WindowShowsForTest();

// Test fakes: presents without waiting for the refresh; a desktop or
// full-screen mode of another format; every surface lost; the library
// missing. ResetDisplayForTest drops the fakes, the loads, the full screen
// and the presented picture (surfaces stay until destroyed) and leaves
// pacing off.
void SetPresentPacedForTest(bool paced);
void SetDesktopFormatForTest(const DisplayFormat& format);
void SetFullscreenFormatForTest(const DisplayFormat& format);
void LoseSurfacesForTest();
void SetDisplayMissingForTest(bool missing);
void ResetDisplayForTest();

} // namespace plat

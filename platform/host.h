#pragma once
// The host window system under the window layer (SDL). Internal to platform/.

#include "platform/input.h"

#include <cstdint>
#include <vector>

namespace plat::host {

bool InitEvents();
bool CreateMainWindow(const char* titleUtf8, int width, int height);
void DestroyMainWindow();
bool HasMainWindow();
void SetTitle(const char* titleUtf8);
void Show(bool visible);
void Minimize();
void Restore();
void Raise();
void Flash();
bool IsMinimized();
// Appends the events waiting at the host.
void PollEvents(std::vector<HostEvent>& out);
// Blocks until an event arrives, Wake is called, or timeoutMs passed.
void WaitEvent(std::uint32_t timeoutMs);
// Any thread: ends a WaitEvent.
void Wake();
void DesktopSize(int* width, int* height);
// Shows the display's last picture again, or a black frame before it drew
// any.
void PresentBlank();
// The host window, for message boxes (a pointer the layer passes on), and
// its renderer, for the display.
void* NativeWindow();
void* NativeRenderer();
// Makes the main window's renderer, the one that shows the display's frames
// at least cost (display.cpp).
void* CreateDisplayRenderer(void* window);
// Lets go of the display's texture before its renderer goes, and shows its
// last picture again (false when it has none) (display.cpp).
void DropDisplayTexture();
bool ShowDisplayPicture();
// Moves the pointer inside the main window (logical frame coordinates).
void WarpMouse(int x, int y);
void SetStandardCursor(int shape); // 0 arrow, 1 ibeam, 2 wait, 3 cross, 4 hand
void ShowCursor(bool show);

} // namespace plat::host

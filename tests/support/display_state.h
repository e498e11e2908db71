#pragma once
// The display's state back to how the program starts, with the platform
// display's fakes dropped; a display left set up is shut down first.

#include "game/view/display.h"
#include "game/view/present.h"
#include "platform/display.h"

namespace testsupport {

inline void ResetDisplayState()
{
    ShutdownDirectDraw();
    ShutdownGdiDisplay();
    ReleaseDirectDraw();
    FreePresentSpans();
    g_PresentFrame = PresentNothing;
    g_DDrawAvailable = false;
    g_IsWindowed = 1;
    g_WindowedAllowed = 1;
    plat::ResetDisplayForTest();
}

} // namespace testsupport

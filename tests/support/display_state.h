#pragma once
// The display's state back to how the program starts, with the platform
// display's fakes dropped; a display left set up is shut down first, and the
// table view's state goes with it as at a match's end.

#include "game/view/display.h"
#include "game/view/present.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

namespace testsupport {

inline void ResetDisplayState()
{
    ShutdownDirectDraw();
    ShutdownGdiDisplay();
    ReleaseDirectDraw();
    ResetTableView();
    g_PresentFrame = PresentNothing;
    g_DDrawAvailable = false;
    g_IsWindowed = 1;
    g_WindowedAllowed = 1;
    plat::ResetDisplayForTest();
}

} // namespace testsupport

#include "game/view/display.h"

#include "game/view/cursor.h"

#include "game/core/startup.h"

namespace {

// Our display can always go full screen, so the hardware display is there
// unless a test says otherwise.
bool s_directDrawAvailable = true;
int s_switchDisplayModeCalls = 0;

} // namespace

// A stand-in until the display lands: nothing enters full screen yet, so
// there is never anything to leave.
bool LeaveFullscreen()
{
    TraceStartup("LeaveFullscreen");
    return false;
}

// Stand-ins until the display lands: the window keeps the style it was made
// with, and no match display is ever set up, so there is nothing to shut down
// or release.
void SetMainWindowStyle(bool fullscreen)
{
    TraceStartup(fullscreen ? "SetMainWindowStyle fullscreen" : "SetMainWindowStyle window");
}

void ShutdownDirectDraw()
{
    TraceStartup("ShutdownDirectDraw");
}

void ShutdownGdiDisplay()
{
    TraceStartup("ShutdownGdiDisplay");
}

void ReleaseDirectDraw()
{
    TraceStartup("ReleaseDirectDraw");
}

// A stand-in until the display lands.
bool DirectDrawAvailable()
{
    return s_directDrawAvailable;
}

// A stand-in until the display lands: there is no match picture to keep and
// no mode to change yet, so it only counts the call.
void SwitchDisplayMode()
{
    ++s_switchDisplayModeCalls;
}

void SetDirectDrawAvailableForTest(bool available)
{
    s_directDrawAvailable = available;
}

int SwitchDisplayModeCallsForTest()
{
    return s_switchDisplayModeCalls;
}

void SetupGameDisplay()
{
    ShowSystemCursor(false);
}

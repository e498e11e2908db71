#include "game/view/display.h"

// A stand-in until the display lands: nothing enters full screen yet, so
// there is never anything to leave.
bool LeaveFullscreen()
{
    return false;
}

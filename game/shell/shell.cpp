#include "game/shell/shell.h"

namespace {

int s_applyDisplayModeChangeCalls = 0;

} // namespace

// A stand-in until the menu shell lands: there is no menu to repaint and no
// mode to change yet, so it only counts the call.
void ApplyDisplayModeChange()
{
    ++s_applyDisplayModeChangeCalls;
}

int ApplyDisplayModeChangeCallsForTest()
{
    return s_applyDisplayModeChangeCalls;
}

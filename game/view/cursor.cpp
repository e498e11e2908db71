#include "game/view/cursor.h"

#include "platform/window.h"
#include "rigkit/window.h"

MousePosition g_MousePos;

namespace {

int s_drawCalls = 0;

} // namespace

void ReadMousePosition()
{
    plat::Point p;
    if (!g_RKMainWindow || !plat::GetCursorPos(&p) || !plat::ScreenToClient(g_RKMainWindow, &p))
        return;
    g_MousePos.x = static_cast<float>(p.x);
    g_MousePos.y = static_cast<float>(p.y);
}

bool g_SystemCursorShown = true;
bool g_SoftCursorOn = false;

void ShowSystemCursor(bool show)
{
    if (show == g_SystemCursorShown)
        return;
    plat::SetCursor(show ? plat::IDC_ARROW : plat::HCURSOR{0});
    g_SoftCursorOn = !show;
    g_SystemCursorShown = show;
}

void FreeCursorSprite()
{
}

void DrawCursor()
{
    s_drawCalls++;
}

int DrawCursorCallsForTest()
{
    return s_drawCalls;
}

void ResetDrawCursorCallsForTest()
{
    s_drawCalls = 0;
}

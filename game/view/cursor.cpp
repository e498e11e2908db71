#include "game/view/cursor.h"

#include "game/core/geometry.h"
#include "game/view/camera.h"
#include "game/view/sprite.h"

#include "platform/window.h"
#include "rigkit/window.h"

#include <cmath>

MousePosition g_MousePos;
Sprite g_CursorSprite;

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

std::int32_t PocketUnderMouse()
{
    if (!g_Camera)
        return 0;
    constexpr float kReach = 10.0f;
    for (std::int32_t i = 0; i < g_PocketCount && i < kMaxPockets; ++i) {
        const Vec2 p = g_Camera->Project({g_Pockets[i].m_centre.x, g_Pockets[i].m_centre.y, 0.0f});
        if (std::fabs(p.x - g_MousePos.x) < kReach && std::fabs(p.y - g_MousePos.y) < kReach)
            return i + 1;
    }
    return 0;
}

void FreeCursorSprite()
{
    g_CursorSprite.Free();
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

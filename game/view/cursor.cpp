/*
 * Reads the mouse, finds the pocket under it and draws the game's pointer, which changes between
 * four kinds through timed runs of frames looked up in tables. DrawCursor starts a change when the
 * asked kind differs from the shown one, lets Animate pick the frame from the game time, draws it,
 * then decides through ShowSystemCursor who owns the pointer on the next call. Positions come from
 * g_MousePos, which is only as fresh as the last ReadMousePosition.
 */
#include "game/view/cursor.h"

#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/soundmgr.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"

#include "platform/window.h"
#include "rigkit/window.h"

#include <algorithm>
#include <cmath>

MousePosition g_MousePos;
Sprite g_CursorSprite;

std::uint16_t g_CursorShape = 0;
std::uint8_t g_CursorVisible = 1;
CursorAnimation g_CursorAnimation;

namespace {

constexpr std::int32_t kTipX = 26;
constexpr std::int32_t kEraseSize = 80;
constexpr float kOpacity = 0.6f;
constexpr float kFrameMs = 25.0f;
constexpr std::int32_t kKinds = 4;
constexpr std::int32_t kSoundToDragging = 3035;
constexpr std::int32_t kSoundFromDragging = 3036;

// The resting picture of a kind; `offset` is added to the mouse's y to give the y the sprite is
// drawn at.
struct Kind {
    std::int32_t frame;
    std::int32_t offset;
};
constexpr Kind kKindFrames[kKinds] = {{0, -15}, {5, -15}, {6, -6}, {11, -10}};

// A transition's frame is base + step x f; it ends on reaching `last`.
struct Transition {
    std::uint16_t to;
    std::int32_t base;
    std::int32_t step;
    std::int32_t last;
    std::int32_t offset;
};
// `last` itself is not drawn: the resting frame of `to` replaces it. Entry 2 draws 12 to 16, then
// kind 2's frame 6. Entry 0 stands for no transition.
constexpr Transition kTransitions[7] = {
    {0, 0, 0, 0, 0},
    {1, 0, 1, 5, -15},
    {2, 12, 1, 17, -6},
    {3, 6, 1, 11, -6},
    {0, 5, -1, 0, -15},
    {2, 11, -1, 6, -6},
    {0, 17, -1, 12, -15},
};

struct Change {
    std::uint16_t transition;
    std::uint16_t followUp;
    std::int32_t sound;
};
// By shown and asked kind. 1 and 3 have no change of their own: they go
// through 2 and 0 (1 -> 2 then 2 -> 3, 3 -> 0 then 0 -> 1).
constexpr Change kChanges[kKinds][kKinds] = {
    {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 3, 0}},
    {{4, 0, 0}, {0, 0, 0}, {4, 2, 0}, {4, 2, 0}},
    {{6, 0, 0}, {6, 1, 0}, {0, 0, 0}, {3, 0, kSoundToDragging}},
    {{5, 6, 0}, {5, 6, 0}, {5, 0, kSoundFromDragging}, {0, 0, 0}},
};

void StartChange(CursorAnimation& a, std::uint16_t asked)
{
    const Change& c = kChanges[a.shown][asked];
    if (!c.transition)
        return;
    a.animating = 1;
    a.transition = c.transition;
    a.followUp = c.followUp;
    a.startTime = g_LogicClock.m_gameTime;
    if (c.sound && g_SoundManager)
        g_SoundManager->PlaySfx(c.sound, -1);
}

// Steps the running transition; answers the frame and offset to draw.
Kind Animate(CursorAnimation& a)
{
    const Transition& t = kTransitions[a.transition];
    // Twice as fast while another step waits, so a two-step change takes
    // about as long as one.
    const float rate = a.followUp ? kFrameMs / 2.0f : kFrameMs;
    // A start time just ahead of the clock wraps to a huge unsigned difference; the cap makes it
    // 60000 ms, f = 2400 at 25 ms a frame, which ends any transition.
    const std::uint32_t elapsed = std::min<std::uint32_t>(g_LogicClock.m_gameTime - a.startTime, 60000);
    const auto f = static_cast<std::int32_t>(static_cast<float>(elapsed) / rate);
    const std::int32_t frame = t.base + t.step * f;
    if (t.step > 0 ? frame < t.last : frame > t.last)
        return {frame, t.offset};
    a.shown = t.to;
    // The follow-up keeps the start time and runs on from the frame the
    // time elapsed gives it.
    a.transition = a.followUp;
    // From 1 to 2, entry 4 ends at 63 ms (f = 5 at 12.5 ms); entry 2 then counts 25 ms a frame
    // from the same start, so at 80 ms it draws 12 + 3 = 15 and at 125 ms it ends.
    a.followUp = 0;
    if (!a.transition)
        a.animating = 0;
    return kKindFrames[a.shown];
}

// True when the window or its rectangle cannot be had, which keeps the game's own pointer.
bool MouseInClient()
{
    plat::Rect r;
    if (!g_RKMainWindow || !plat::GetClientRect(g_RKMainWindow, &r))
        return true;
    return g_MousePos.x >= static_cast<float>(r.left) && g_MousePos.x <= static_cast<float>(r.right)
        && g_MousePos.y >= static_cast<float>(r.top) && g_MousePos.y <= static_cast<float>(r.bottom);
}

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

// Moves both flags together, so the game's pointer is on while the system's is off.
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
    CursorAnimation& a = g_CursorAnimation;
    if (g_SystemCursorShown) {
        // The system's pointer took over: erase the game's.
        AddDirtySpan(0, a.lastX, a.lastY, a.lastX + kEraseSize - 1, a.lastY + kEraseSize);
        AddPresentRect(a.lastX, a.lastY, a.lastX + kEraseSize - 1, a.lastY + kEraseSize);
    } else {
        // An unknown kind becomes 0, which keeps the index into kChanges in range.
        const std::uint16_t asked = g_CursorShape < kKinds ? g_CursorShape : 0;
        // A kind asked for during a transition waits until that one and its follow-up have ended.
        if (!a.animating && asked != a.shown)
            StartChange(a, asked);
        // Animate runs even while the pointer is hidden, so a change still finishes on time.
        const Kind drawn = a.animating ? Animate(a) : kKindFrames[a.shown];
        if (g_SoftCursorOn && g_CursorVisible) {
            const auto x = static_cast<std::int32_t>(g_MousePos.x) - kTipX;
            const auto y = static_cast<std::int32_t>(g_MousePos.y) + drawn.offset;
            g_CursorSprite.Draw(x, y, kOpacity, drawn.frame, kBlendNormal, 1);
            a.lastX = x;
            a.lastY = y;
            a.lastFrame = drawn.frame;
        }
    }
    // Tested after drawing: the pointer is still drawn on the call that finds the mouse outside,
    // and the next call erases it at lastX, lastY.
    const bool inside = MouseInClient();
    if (inside && g_SystemCursorShown)
        ShowSystemCursor(false);
    else if (!inside && !g_SystemCursorShown)
        ShowSystemCursor(true);
}

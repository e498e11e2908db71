/*
 * Handles a push or toggle button from mouse to picture. Update arms the button while the pointer
 * is over it with the mouse button up, notes a press and reports the click on release. Under the
 * pointer the picture is drawn at full strength on every update, while away from it the dimmed
 * picture is drawn only when dirty is set. Track runs after the other drawing and sets dirty for
 * the next Update when something overlapped the button.
 */
#include "game/play/hudbutton.h"

#include "game/core/inputstate.h"
#include "game/core/pathtests.h"
#include "game/core/soundmgr.h"
#include "game/play/hotsprite.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"

namespace {
constexpr float kDimmed = 0.45f;
} // namespace

HudButton::HudButton(std::int32_t px, std::int32_t py, const char* file)
    : x(px)
    , y(py)
    , sprite(new Sprite)
{
    sprite->Load(file);
}

HudButton::~HudButton()
{
    sprite->Free();
    delete sprite;
    sprite = nullptr;
}

void HudButton::SetHitRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    hitRect[0] = x0;
    hitRect[1] = y0;
    hitRect[2] = x1;
    hitRect[3] = y1;
}

bool HudButton::HitTest(float mouseX, float mouseY) const
{
    return visible && static_cast<float>(hitRect[0]) <= mouseX && mouseX <= static_cast<float>(hitRect[2])
        && static_cast<float>(hitRect[1]) <= mouseY && mouseY <= static_cast<float>(hitRect[3]);
}

bool HudButton::Update()
{
    if (kind == kHudPushButton)
        return UpdateButton(false);
    if (kind == kHudToggleButton)
        return UpdateButton(true);
    return false;
}

bool HudButton::UpdateButton(bool toggle)
{
    if (!visible) {
        // shown is cleared by Erase, so a hidden button is erased once and not on each later
        // frame.
        if (shown)
            Erase();
        armed = 0;
        pressed = 0;
        return false;
    }
    const bool leftDown = g_MouseLeftDown != 0;
    const bool hover = HitTest(g_MousePos.x, g_MousePos.y);
    if (hover) {
        g_CursorShape = 1;
        if (!leftDown)
            armed = 1;
    } else {
        // Leaving drops a press in progress: letting go outside is no click, and coming back with
        // the button still held does not arm it again.
        armed = 0;
        pressed = 0;
    }
    if (!pressed)
        pressed = leftDown && armed ? 1 : 0;
    bool clicked = false;
    // pressed was set on an earlier update with the mouse button down, so this is the release over
    // the button. Both flags are cleared so that one press gives one click.
    if (!leftDown && pressed) {
        armed = 0;
        pressed = 0;
        PlayControlSound(kSoundClick);
        if (toggle)
            toggled = toggled ? 0 : 1;
        clicked = true;
    }
    // A push button shows its own three frames; a toggle its frames
    // table, the on frame while on.
    const bool on = pressed || (toggle && toggled);
    // With the default table 0, 1, 2 a toggle that is off shows 1 under the pointer and 0 away
    // from it; when on it shows 2 in both places.
    const std::int32_t lit = toggle ? frames[on ? 2 : 1] : (pressed ? 2 : 1);
    const std::int32_t dim = toggle ? frames[on ? 2 : 0] : 0;
    if (hover) {
        sprite->Draw(x, y, 1.0f, lit, kBlendNormal, 1);
        // Restored away behind the pointer: when it leaves, the dimmed
        // picture is drawn again.
        dirty = 1;
        return clicked;
    }
    if (dirty) {
        sprite->Draw(x, y, kDimmed, dim, kBlendNormal, 0);
        MarkSpriteFramePresent(sprite, x, y, 0);
        if (covered)
            MarkSpriteFrameDirty(sprite, 1, x, y, 0);
        dirty = 0;
        shown = 1;
    }
    return clicked;
}

void HudButton::Track(bool force)
{
    if (force) {
        dirty = 1;
        covered = 0;
        return;
    }
    if (SpanRowsOverlap(hitRect[0], hitRect[2], hitRect[1], hitRect[3], sprite, nullptr)) {
        // The erase mark is made on the first covered frame alone, but dirty is set on each one so
        // the picture keeps coming back.
        if (!covered)
            MarkSpriteFrameDirty(sprite, 1, x, y, 0);
        dirty = 1;
        covered = 1;
    } else if (covered) {
        covered = 0;
        dirty = 1;
    }
}

void HudButton::Erase()
{
    MarkSpriteFrameDirty(sprite, 1, x, y, 0);
    shown = 0;
    // Update does not draw while the button is hidden, so dirty waits here until it is visible
    // again.
    dirty = 1;
}

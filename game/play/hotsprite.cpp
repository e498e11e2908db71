/*
 * Drives a picture control that opens under the mouse, closes when the mouse leaves and leaves the
 * screen when a press starts elsewhere. Update takes the hover word and goes through its cases in
 * order: disabled, pushed aside by a press, animating, then the open and close logic and the
 * drawing. A closed control at rest is drawn only while redraw is set, so its picture otherwise
 * stands untouched. Refresh comes after the other drawing and sets redraw when another picture
 * overlaps the control, which the next Update acts on.
 */
#include "game/play/hotsprite.h"

#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/soundmgr.h"
#include "game/view/present.h"
#include "game/view/spans.h"

#include <algorithm>

bool LocalPlayerMayAct()
{
    return !g_NetworkMode || LocalPlayerShoots();
}

void PlayControlSound(std::int32_t id)
{
    if (g_SoundManager)
        g_SoundManager->PlaySfx(id, -1);
}

HotSprite::HotSprite(const char* fileName, bool streamed)
{
    Load(fileName, streamed ? 1 : 0);
    // Without the guard an empty picture would give -1, which Update casts to unsigned and would
    // take as a huge last frame.
    openFrame = m_frameCount > 0 ? static_cast<std::int32_t>(m_frameCount) - 1 : 0;
}

void HotSprite::DrawMarked(std::int32_t i)
{
    Draw(drawX, drawY, 1.0f, i, 0, 1);
}

void HotSprite::TakeOffScreen()
{
    // drawn is set by an idle draw and cleared here, so repeated calls while the control stays
    // hidden do not erase again or call hide again.
    if (!drawn)
        return;
    MarkSpriteDirty(this, 1);
    overlapped = 0;
    drawn = 0;
    redraw = 1;
    if (hide)
        hide(this);
}

void HotSprite::Update(std::uint32_t hover)
{
    const bool mayAct = LocalPlayerMayAct();
    const bool leftDown = g_MouseLeftDown != 0;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    if (!enabled) {
        TakeOffScreen();
        return;
    }
    // Hover bits in keepMask protect the control too: with controlBit 4 and keepMask 8, a press at
    // hover 8 leaves it standing, one at hover 2 hides it.
    if (!(hover & (controlBit | keepMask)) && leftDown && mayAct) {
        TakeOffScreen();
        return;
    }
    if (animating) {
        // With frameTime 50 and openFrame 6, 120 ms give n = 2: frame 2 while opening, 6 - 2 = 4
        // while closing. At 350 ms n = 7 is cut to 6 and the animation ends. A frameTime of 0 ends
        // it at once instead of dividing by zero.
        std::uint32_t n
            = frameTime ? (now - animStart) / frameTime : static_cast<std::uint32_t>(openFrame) + 1;
        if (n > static_cast<std::uint32_t>(openFrame)) {
            n = static_cast<std::uint32_t>(openFrame);
            animating = 0;
        }
        if (!open)
            n = static_cast<std::uint32_t>(openFrame) - n;
        DrawMarked(static_cast<std::int32_t>(n));
        return;
    }
    lastHover = hover;
    if (step && !step(this, 1))
        return;

    const bool over = (hover & controlBit) != 0;
    if (clickToOpen) {
        if (!over) {
            armed = 0;
            pressArmed = 0;
        } else if (!open) {
            // The button must first be seen up over the control, so a press begun elsewhere and
            // dragged here does not count as a click.
            if (!leftDown)
                armed = 1;
            if (!pressArmed) {
                pressArmed = leftDown && armed;
                if (pressArmed)
                    PlayControlSound(kSoundClick);
            }
        }
    } else {
        pressArmed = 1;
    }

    // Opening waits for the button to be up, so a click control opens on release. Without a
    // frameTime the code runs on and draws the open frame in this same call.
    if (over && !open && !leftDown && pressArmed) {
        open = 1;
        redraw = 1;
        frame = openFrame;
        if (frameTime) {
            animating = 1;
            animStart = now;
            DrawMarked(closedFrame);
            PlayControlSound(kSoundControlOpen);
        }
        pressArmed = 0;
        armed = 0;
        if (frameTime)
            return;
    }
    if (!over && open && !leftDown) {
        open = 0;
        frame = closedFrame;
        if (frameTime) {
            animating = 1;
            animStart = now;
            DrawMarked(openFrame);
            PlayControlSound(kSoundControlClose);
            return;
        }
    }

    const bool wasRedraw = redraw != 0;
    if (open) {
        DrawMarked(frame);
    } else if (redraw) {
        Draw(drawX, drawY, idleFactor, frame, 0, 0);
        MarkSpriteFramePresent(this, drawX, drawY, frame);
        if (overlapped)
            MarkSpriteFrameDirty(this, 1, drawX, drawY, frame);
    }
    if (step)
        step(this, 0);
    // redraw stays set while the control is open, so the idle picture is sure to be drawn once it
    // has closed.
    if (!open && wasRedraw) {
        redraw = 0;
        drawn = 1;
    }
}

void HotSprite::Refresh(bool force, const Sprite* ignored)
{
    if (force) {
        redraw = 1;
        overlapped = 0;
        return;
    }
    if (open)
        return;
    const bool covered = SpanRowsOverlap(hitRect[0], hitRect[2], hitRect[1], hitRect[3], this, ignored);
    if (covered) {
        if (!overlapped) {
            MarkSpriteFrameDirty(this, 1, drawX, drawY, frame);
            if (hide)
                hide(this);
        }
        redraw = 1;
        overlapped = 1;
    } else if (overlapped) {
        overlapped = 0;
        redraw = 1;
    }
}

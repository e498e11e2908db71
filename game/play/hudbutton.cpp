#include "game/play/hudbutton.h"

#include "game/core/inputstate.h"
#include "game/core/pathtests.h"
#include "game/core/vecmath.h"
#include "game/view/present.h"
#include "game/view/spans.h"

HudButton::HudButton(const char* fileName, bool streamed, std::int32_t px, std::int32_t py, std::int32_t left,
    std::int32_t top, std::int32_t right, std::int32_t bottom)
    : x(px)
    , y(py)
    , rect{left, top, right, bottom}
{
    picture.Load(fileName, streamed ? 1 : 0);
}

bool HudButton::Contains(float mouseX, float mouseY) const
{
    const std::int32_t mx = FloatToInt(mouseX);
    const std::int32_t my = FloatToInt(mouseY);
    return mx >= rect[0] && mx <= rect[2] && my >= rect[1] && my <= rect[3];
}

void HudButton::Track(bool over)
{
    const bool leftDown = g_MouseLeftDown != 0;
    if (over != (m_over != 0))
        dirty = 1;
    m_over = over ? 1 : 0;
    if (!visible || !over) {
        if (m_down)
            dirty = 1;
        m_down = 0;
        return;
    }
    if (leftDown && !m_down) {
        m_down = 1;
        dirty = 1;
    } else if (!leftDown && m_down) {
        m_down = 0;
        m_clicked = 1;
        if (toggle)
            pressed = pressed ? 0 : 1;
        dirty = 1;
    }
}

bool HudButton::TakeClick()
{
    const bool clicked = m_clicked != 0;
    m_clicked = 0;
    return clicked;
}

void HudButton::Draw(bool force)
{
    if (!visible)
        return;
    // Under another picture it is drawn again every frame, and once more
    // when that picture has gone (its last frame's restore erased it).
    const bool covered = shown && SpanRowsOverlap(rect[0], rect[2], rect[1], rect[3], &picture, nullptr);
    if (covered || m_overlapped)
        dirty = 1;
    m_overlapped = covered ? 1 : 0;
    if (!(dirty || force))
        return;
    const std::int32_t frame = (m_down || pressed) ? 2 : (m_over ? 1 : 0);
    // Every frame covers the same pixels: drawn over the last one.
    picture.Draw(x, y, 1.0f, frame, 0, 0);
    MarkSpriteFramePresent(&picture, x, y, frame);
    shown = 1;
    dirty = 0;
}

void HudButton::Erase()
{
    if (shown)
        MarkSpriteFrameDirty(&picture, 1, x, y, 0);
    shown = 0;
    dirty = 1;
}

void HudButton::SetVisible(bool show)
{
    if (show == (visible != 0))
        return;
    if (!show)
        Erase();
    visible = show ? 1 : 0;
    dirty = 1;
}

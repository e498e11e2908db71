/*
 * Turns interface records into clickable, animated hotspots. A button is built from its record and
 * looks up its tag's frame range in the interface's animation; after that, calls to Step move
 * m_frame within that range, raise m_redraw and return state bits such as RKHS_NOTIFY. Draw paints
 * the frame Step left behind. Actions that last several steps hold g_RKCapturedHotspot until they
 * finish, and push buttons also share g_RKPushReleasedInside. With RKHF_REDRAW_BEHIND set, Draw
 * first has RKRedrawBehindButton repaint what lies under the frame drawn last.
 */
#include "rigkit/button.h"
#include "platform/window.h"
#include "rigkit/anim.h"
#include "rigkit/buffer.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "rigkit/record.h"
#include "rigkit/window.h"

#include <algorithm>

// One flag serves every push button because g_RKCapturedHotspot names a single hotspot at a time.
bool g_RKPushReleasedInside = false;

namespace {

// Includes the double-click bit so that the second of two quick clicks counts as a click too.
constexpr std::uint32_t kLeftClicked = RKMB_PRESSED | RKMB_DOUBLE;
constexpr std::uint32_t kPushFocusState = 0x4; // a keyboard focus request: push buttons ignore it

std::uint32_t Left()
{
    return g_RKMouseButtons[0];
}

bool Captured(const RKHotspot* h)
{
    return g_RKCapturedHotspot == h;
}

// Releasing takes effect only when h is the holder, so a button that steps while another is
// captured cannot drop the other's capture.
void Capture(RKHotspot* h, bool on)
{
    if (on)
        g_RKCapturedHotspot = h;
    else if (g_RKCapturedHotspot == h)
        g_RKCapturedHotspot = nullptr;
}

// Edges that merely touch count as overlapping: a rectangle ending at x 10 overlaps one starting
// at 10. At worst a hotspot is redrawn needlessly, and the clip rectangle hides that.
bool Overlaps(const RKRect& a, const RKRect& b)
{
    return a.m_x <= b.m_x + b.m_width && b.m_x <= a.m_x + a.m_width && a.m_y <= b.m_y + b.m_height
        && b.m_y <= a.m_y + a.m_height;
}

// Unlike Overlaps, an intersection without area gives false and leaves out untouched. The result
// is stored only after all four edges are computed, so out may be one of the inputs, as
// RKRedrawBehindButton uses it.
bool Intersect(const RKRect& a, const RKRect& b, RKRect* out)
{
    const std::int32_t left = std::max(a.m_x, b.m_x);
    const std::int32_t top = std::max(a.m_y, b.m_y);
    const std::int32_t right = std::min(a.m_x + a.m_width, b.m_x + b.m_width);
    const std::int32_t bottom = std::min(a.m_y + a.m_height, b.m_y + b.m_height);
    if (right <= left || bottom <= top)
        return false;
    *out = RKRect{left, top, right - left, bottom - top};
    return true;
}

// The drawn rectangle of a frame: the hotspot's own without a tag or an
// animation to measure it.
bool ButtonRect(RKIButton* b, std::uint32_t frame, RKRect* out)
{
    if (!b || !b->m_interface)
        return false;
    RKRect r;
    if (b->m_tag && b->Anim()
        && b->Anim()->GetFrameRect(
            static_cast<std::int32_t>(frame), &r.m_x, &r.m_y, &r.m_width, &r.m_height)) {
        // The animation measures a frame from its own origin, and Draw puts that origin at
        // position plus offset. A frame at x 2, with m_x 100 and m_offsetX 5, is therefore on
        // screen at 107.
        r.m_x += b->m_x + b->m_offsetX;
        r.m_y += b->m_y + b->m_offsetY;
        *out = r;
    } else {
        *out = RKRect{b->m_x, b->m_y, b->m_width, b->m_height};
    }
    return true;
}

} // namespace

RKIButton::RKIButton(RKInterface* iface, std::uint32_t type, RKFile* file)
    : m_interface(iface)
{
    m_type = type;
    m_redraw = 1;
    if (!file)
        return;
    const std::uint32_t version = g_RKInterfaceVersion;
    // The fields have no markers, so they must be read in exactly this order, with the version
    // deciding which are present. A read left out or added shifts all that follow.
    RKRecordReader in(file);
    m_id = in.U16();
    if (version >= 2001)
        m_flags = in.U32();
    m_cursor = in.I16();
    m_x = in.I16();
    m_y = in.I16();
    m_width = in.U16();
    m_height = in.U16();
    if (version >= 2002)
        m_tabOrder = in.U16();
    if (version >= 1103 && version <= 1999)
        in.Skip(2);
    m_tag = in.U16();
    if (version >= 1102) {
        m_offsetX = in.I16();
        m_offsetY = in.I16();
    } else {
        // These records carry no offset. Negating the position makes position plus offset zero, so
        // the frames are drawn at the animation's own coordinates: m_x 40 gives offset -40 and
        // Draw passes 0.
        m_offsetX = -m_x;
        m_offsetY = -m_y;
    }
    if (version >= 2000)
        m_startAtEnd = in.I16();
    // The frame range is looked up only here, so the interface's animation has to be in place
    // before its buttons are built. Otherwise both values stay 0 and LastFrame equals
    // m_firstFrame.
    if (RKAnim* anim = Anim()) {
        m_firstFrame = static_cast<std::uint32_t>(anim->TagFirstFrame(static_cast<std::int32_t>(m_tag)));
        m_frameCount = static_cast<std::uint32_t>(anim->TagFrameCount(static_cast<std::int32_t>(m_tag)));
    }
    // A toggle saved in its on state starts on its last frame, without playing the frames in
    // between.
    m_frame = m_startAtEnd ? LastFrame() : m_firstFrame;
}

RKAnim* RKIButton::Anim() const
{
    return m_interface ? m_interface->m_anim : nullptr;
}

void RKIButton::Draw()
{
    RKAnim* anim = Anim();
    if ((m_flags & RKHF_HIDDEN) || !m_buffer || !anim)
        return;
    // Must precede DrawFrame, which would otherwise be painted over. RKRedrawBehindButton measures
    // the old frame through m_lastDrawn, so that is reset only afterwards.
    if ((m_flags & RKHF_REDRAW_BEHIND) && m_lastDrawn >= 0) {
        RKRedrawBehindButton(m_id);
        m_lastDrawn = -1;
    }
    // The stipple flag belongs to the buffer, which other hotspots share. The earlier flags are
    // kept in was, and the stipple state is put back after drawing.
    const std::uint32_t was
        = (m_flags & RKHF_DISABLED) ? m_buffer->SetFlags(RKB_STIPPLE) : m_buffer->ClearFlags(RKB_STIPPLE);
    // Frame 0 without a tag means the button has no picture, which leaves m_lastDrawn as it was.
    if (m_frame || m_tag) {
        RKBuffer* previous = RKBuffer::SetCurrent(m_buffer);
        anim->DrawFrame(static_cast<std::int32_t>(m_frame), m_x + m_offsetX, m_y + m_offsetY, 0);
        RKBuffer::SetCurrent(previous);
        m_lastDrawn = static_cast<std::int32_t>(m_frame);
    }
    if (was & RKB_STIPPLE)
        m_buffer->SetFlags(RKB_STIPPLE);
    else
        m_buffer->ClearFlags(RKB_STIPPLE);
}

std::uint32_t RKIButton::Step(std::uint32_t state)
{
    if ((state & RKHS_INSIDE) && (Left() & kLeftClicked))
        state |= RKHS_CONSUMED | RKHS_NOTIFY;
    // Buttons with several frames loop without regard to the mouse: with frames 10 to 12 the
    // sequence is 10, 11, 12, 10. A single frame needs no redraw.
    if (m_frameCount >= 2) {
        m_frame = m_frame >= LastFrame() ? m_firstFrame : m_frame + 1;
        ++m_redraw;
    }
    return state;
}

// Sends the button's id to the window its buffer is attached to, or to the main window when there
// is none. In a dialog run by DefaultDialogProc this message ends the dialog, with the id as its
// result. Without any window the parameter comes back unchanged.
std::uint32_t RKIButton::Notify(std::uint32_t parameter)
{
    plat::HWND window = m_buffer ? m_buffer->GetWindow() : nullptr;
    if (!window)
        window = g_RKMainWindow;
    if (!window)
        return parameter;
    return static_cast<std::uint32_t>(
        plat::SendMessage(window, RKM_NOTIFY, m_id, static_cast<plat::LPARAM>(parameter)));
}

void RKIButton::Delete(std::uint32_t flags)
{
    if (flags & 1)
        delete this;
}

void RKIButton::Move(std::int32_t dx, std::int32_t dy, bool movePicture)
{
    m_x += dx;
    m_y += dy;
    // Taking the movement out of the offset keeps position plus offset constant, so only the
    // hotspot moves. With m_x 100, m_offsetX 5 and dx 10, they become 110 and -5, and the picture
    // stays at 105.
    if (!movePicture) {
        m_offsetX -= dx;
        m_offsetY -= dy;
    }
}

void RKIButton::Resize(std::int32_t dw, std::int32_t dh, std::uint32_t)
{
    m_width += dw;
    m_height += dh;
}

// The rectangle is in the animation's coordinates, without the position and offset that ButtonRect
// adds. A null out overwrites the hotspot's own position and size.
bool RKIButton::GetFrameRect(std::int32_t frame, RKRect* out)
{
    RKAnim* anim = Anim();
    if (!anim)
        return false;
    const std::int32_t f = frame ? frame : static_cast<std::int32_t>(m_firstFrame);
    RKRect* r = out ? out : this;
    return anim->GetFrameRect(f, &r->m_x, &r->m_y, &r->m_width, &r->m_height);
}

void RKIButton::Enable(bool)
{
}

bool RKIButton::GetClassInfo(RKIButtonPage*)
{
    return false;
}

// The order must match what the constructor reads for version 2002, whatever version was loaded.
// Values are cut to 16 bits; a negative coordinate survives because it is read back as signed: -5
// is stored as 0xFFFB and returns as -5.
bool RKIButton::Save(RKFile* file)
{
    RKRecordWriter out(file);
    out.U16(static_cast<std::uint16_t>(m_id));
    out.U32(m_flags);
    out.U16(static_cast<std::uint16_t>(m_cursor));
    out.U16(static_cast<std::uint16_t>(m_x));
    out.U16(static_cast<std::uint16_t>(m_y));
    out.U16(static_cast<std::uint16_t>(m_width));
    out.U16(static_cast<std::uint16_t>(m_height));
    out.U16(static_cast<std::uint16_t>(m_tabOrder));
    out.U16(static_cast<std::uint16_t>(m_tag));
    out.U16(static_cast<std::uint16_t>(m_offsetX));
    out.U16(static_cast<std::uint16_t>(m_offsetY));
    out.U16(static_cast<std::uint16_t>(m_startAtEnd));
    return out.Ok();
}

// ---- push buttons ----------------------------------------------------------

RKIPushButton::RKIPushButton(RKInterface* iface, std::uint32_t type, RKFile* file)
    : RKIButton(iface, type, file)
{
    // The base constructor may assign m_flags from the record, so the bit has to be added after it
    // has run.
    if (type == RKBT_ANIMATING || type == RKBT_ROLLOVER)
        m_flags |= RKHF_EVERY_FRAME;
}

// Asks for a redraw only on a real change, so a button resting on one frame is not repainted at
// each step.
void RKIPushButton::ShowFrame(std::uint32_t frame)
{
    if (frame != m_frame) {
        m_frame = frame;
        m_redraw = 1;
    }
}

std::uint32_t RKIPushButton::Step(std::uint32_t state)
{
    if (state & kPushFocusState)
        return 0;
    if (g_RKMouseClicked) {
        state &= RKHS_INSIDE;
        if (g_RKLastPress.buffer == m_buffer && Holds(g_RKLastPress.x, g_RKLastPress.y))
            state |= RKHS_INSIDE;
    }
    // Handed on as a separate value because StepRollover may override it and then writes the
    // outcome back into the state.
    const bool inside = (state & RKHS_INSIDE) != 0;
    switch (m_type) {
    case RKBT_PUSH:
        return StepDefault(state, inside);
    case RKBT_ANIMATING:
        return StepAnimating(state, inside);
    case RKBT_AUTO_REPEAT:
        return StepAutoRepeat(state, inside);
    case RKBT_ROLLOVER:
        return StepRollover(state, inside);
    default:
        return state;
    }
}

// While the left button is down over it, the picture advances one frame a step and stops at the
// last: frames 10 to 13 show 11, 12, 13, 13. Leaving the button or letting go returns it to the
// first frame.
std::uint32_t RKIPushButton::StepDefault(std::uint32_t state, bool inside)
{
    // The release is recognised by the capture left from an earlier step, so this test must come
    // before Capture below, which gives the capture up as soon as the left button is up.
    const std::uint32_t left = Left();
    if (left)
        g_RKPushReleasedInside = false;
    else if (inside && Captured(this))
        g_RKPushReleasedInside = true;
    if (inside && left)
        ShowFrame(m_frame < LastFrame() ? m_frame + 1 : LastFrame());
    else
        ShowFrame(m_firstFrame);
    Capture(this, left != 0);
    if (left)
        return state | RKHS_CONSUMED;
    if (inside)
        return state | RKHS_NOTIFY;
    return state;
}

std::uint32_t RKIPushButton::StepAnimating(std::uint32_t state, bool inside)
{
    if (!inside) {
        ShowFrame(m_firstFrame);
        return state;
    }
    // The first frame is the resting picture and is left out of the loop: frames 10 to 13 run 11,
    // 12, 13, 11. With a single frame the loop stays on it.
    const std::uint32_t second = m_frameCount >= 2 ? m_firstFrame + 1 : m_firstFrame;
    m_frame = m_frame < LastFrame() ? m_frame + 1 : second;
    m_redraw = 1;
    state |= RKHS_CONSUMED;
    if (Left() & RKMB_PRESSED)
        state |= RKHS_NOTIFY;
    return state;
}

std::uint32_t RKIPushButton::StepAutoRepeat(std::uint32_t state, bool inside)
{
    if (!inside && !Captured(this))
        return state;
    if (m_frame < LastFrame())
        ++m_frame;
    m_redraw = 1;
    // Capturing keeps the steps going until the last frame, even when the pointer leaves, because
    // the test at the top lets a captured button through.
    if (m_frame < LastFrame()) {
        Capture(this, true);
        return state;
    }
    const std::uint32_t left = Left();
    // Rewinding to the second frame sets the repeat rate. With frames 10 to 13, a held button
    // notifies on reaching 13 and goes straight back to 11, so later notifications come every two
    // steps.
    if (left & RKMB_HELD) {
        m_frame = m_frameCount >= 2 ? m_firstFrame + 1 : m_firstFrame;
        return state | RKHS_CONSUMED | RKHS_NOTIFY;
    }
    // A button that is down but not yet held waits on the last frame; only when it is up does the
    // picture rest and the capture end.
    if (!(left & RKMB_DOWN)) {
        Capture(this, false);
        m_frame = m_firstFrame;
    }
    return state;
}

// Hovering shows the second frame, a press captures, and the captured button plays to its last
// frame. It notifies once it is there with the left button up, so a quick click still shows the
// whole animation. With frames 10 to 13, a press at 11 released before the next step gives 12,
// then 13 and the notification.
std::uint32_t RKIPushButton::StepRollover(std::uint32_t state, bool inside)
{
    const std::uint32_t left = Left();
    if (left) {
        g_RKPushReleasedInside = false;
    } else if (Captured(this)) {
        // A release over the button is remembered, so the remaining frames play and the
        // notification follows even if the pointer moves away meanwhile. A release outside leaves
        // inside false, which cancels the press below.
        if (inside)
            g_RKPushReleasedInside = true;
        else if (g_RKPushReleasedInside)
            inside = true;
    }
    if (!inside) {
        ShowFrame(m_firstFrame);
        // While the left button stays down the capture is kept, so dragging back onto the button
        // resumes the press.
        if (!left)
            Capture(this, false);
    } else if (Captured(this)) {
        ShowFrame(m_frame < LastFrame() ? m_frame + 1 : LastFrame());
        if (m_frame == LastFrame() && !left) {
            ShowFrame(m_firstFrame);
            Capture(this, false);
            state |= RKHS_CONSUMED | RKHS_NOTIFY;
        }
    } else {
        if (!left)
            ShowFrame(m_frameCount >= 2 ? m_firstFrame + 1 : m_firstFrame);
        if (left & RKMB_PRESSED)
            Capture(this, true);
    }
    if (inside)
        state |= RKHS_INSIDE;
    if (Captured(this))
        state |= RKHS_CONSUMED;
    return state;
}

bool RKIPushButton::GetClassInfo(RKIButtonPage* page)
{
    page->templateName = "RKIPushButton";
    page->iconName = "RKIPushButton";
    page->proc = &RKIPushButton::PropertyProc;
    page->button = this;
    return true;
}

plat::LRESULT RKIPushButton::PropertyProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)
{
    // The page belongs to an interface editor; the program never shows it.
    return 0;
}

// ---- toggle buttons --------------------------------------------------------

std::uint32_t RKIToggleButton::Step(std::uint32_t state)
{
    bool toggled = false;
    // Clicks are ignored while the button is captured, that is, while it is still moving to its
    // new end.
    if ((Left() & kLeftClicked) && !Captured(this) && (state & RKHS_INSIDE)) {
        m_startAtEnd = !m_startAtEnd;
        toggled = true;
    }
    // m_startAtEnd changes at the click, and the picture follows by one frame a step in either
    // direction. With frames 10 to 13, switching on gives 11, 12, 13, and switching off runs back
    // to 10.
    const std::uint32_t target = m_startAtEnd ? LastFrame() : m_firstFrame;
    if (m_frame != target) {
        m_frame = m_frame < target ? m_frame + 1 : m_frame - 1;
        m_redraw = 1;
    }
    if (m_frame != target) {
        Capture(this, true);
        return state | RKHS_CONSUMED;
    }
    // The notification comes when the target is reached, not at the click. With one or two frames
    // that is the same step, before any capture was taken, which is why toggled is tested as well.
    if (!Captured(this) && !toggled)
        return state | RKHS_CONSUMED;
    Capture(this, false);
    return state | RKHS_CONSUMED | RKHS_NOTIFY;
}

// ---- free functions --------------------------------------------------------

RKIButton* RKFindButton(std::uint32_t id)
{
    RKHotspot* h = RKFindHotspot(id, 0);
    // Not every hotspot is a button, so the flag must be tested before the downcast.
    return h && (h->m_flags & RKHF_BUTTON) ? static_cast<RKIButton*>(h) : nullptr;
}

bool RKGetButtonRect(std::uint32_t id, RKRect* out)
{
    RKIButton* b = RKFindButton(id);
    return b && ButtonRect(b, b->m_frame, out);
}

void RKRedrawBehindButton(std::uint32_t id)
{
    RKIButton* b = RKFindButton(id);
    if (!b || !b->m_buffer)
        return;
    RKRect area;
    // The area to restore is that of the frame on screen, which may be larger than the frame about
    // to be drawn.
    const std::uint32_t frame = b->m_lastDrawn >= 0 ? static_cast<std::uint32_t>(b->m_lastDrawn) : b->m_frame;
    if (!ButtonRect(b, frame, &area))
        return;
    RKBuffer* buffer = b->m_buffer;
    std::int32_t saved[4];
    buffer->GetClipRect(saved);
    const RKRect clip{saved[0], saved[1], saved[2], saved[3]};
    // Staying within the present clip matters when calls nest: a hotspot drawn below may itself
    // redraw what is behind it, and must not paint outside the outer area.
    if (!Intersect(area, clip, &area))
        return;
    std::int32_t inside[4] = {area.m_x, area.m_y, area.m_width, area.m_height};
    buffer->SetClipRect(inside);
    RKBuffer* previous = RKBuffer::SetCurrent(buffer);
    // Walks from the tail and stops at the button itself, so hotspots in front of it are not
    // drawn.
    for (RKHotspot* h = g_RKHotspotTail; h && h != b; h = h->m_prev) {
        if (h->m_group != b->m_group || h->m_buffer != buffer || !Overlaps(*h, area))
            continue;
        if (h->m_drawCallback)
            h->m_drawCallback(h);
        else
            h->Draw();
    }
    // The clip goes back only after the last hotspot is drawn.
    buffer->SetClipRect(saved);
    RKBuffer::SetCurrent(previous);
}

/*
 * Lays a system edit control over a button and keeps the two in step. The control is made on the
 * first Draw, Step or Enable that finds a buffer, and carries the button's id so that its
 * notifications lead back to it. g_RKCapturedHotspot names the button being edited: Step sets and
 * clears it and moves the focus, while HandleParentMessage turns the control's focus messages into
 * Step and Notify calls, so the two can re-enter each other. The parent's window procedure has to
 * pass its messages to HandleParentMessage, and EditProc sees the control's keys first.
 */
#include "rigkit/editbutton.h"

#include "platform/dialog.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "rigkit/buffer.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "rigkit/palette.h"
#include "rigkit/record.h"
#include "rigkit/rkstring.h"
#include "rigkit/window.h"

#include <cstring>

using namespace plat;

namespace {

constexpr std::uint32_t kOldClassDataSize = 18;
constexpr const char* kOldProcProp = "RigkitDefaultEditProc";
constexpr std::uint32_t kEndState = 0x2;
constexpr std::uint32_t kFocusState = 0x4;
constexpr std::uint32_t kDestroyState = 0x8;
// Taken out of the stored style before kEditBits go in, so the control is a visible child whatever
// the file says.
constexpr std::uint32_t kEditStripBits = WS_POPUP | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kEditBits = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr WPARAM kMenuNotification = 0;
constexpr WPARAM kAcceleratorNotification = 1;

// One brush of the last background colour asked for, dropped when an edit
// loses the focus.
HBRUSH g_brush = 0;
COLORREF g_brushColour = 0;

void DropBrush()
{
    if (g_brush)
        DeleteObject(g_brush);
    g_brush = 0;
}

RKIEditButton* EditButton(RKHotspot* h)
{
    if (!h || !(h->m_flags & RKHF_BUTTON) || h->m_type != RKBT_EDIT)
        return nullptr;
    return dynamic_cast<RKIEditButton*>(h);
}

RKIEditButton* EditButtonById(std::uint32_t id)
{
    return id ? EditButton(RKFindHotspot(id, 0)) : nullptr;
}

std::uint32_t StepOf(RKHotspot* h, std::uint32_t state)
{
    return h->m_stepCallback ? h->m_stepCallback(h, state) : h->Step(state);
}

std::uint32_t NotifyOf(RKHotspot* h, std::uint32_t state)
{
    return h->m_notifyCallback ? h->m_notifyCallback(h->m_id, state) : h->Notify(state);
}

// A buffer colour as RGB: 5-5-5 for a 16-bit buffer, else a palette index.
COLORREF RgbOf(const RKBuffer* b, std::uint32_t colour)
{
    // Five bits shifted up by 3 reach 248 at most, so 0x7FFF becomes 248, 248, 248.
    if (b->m_bytesPerPixel == 2)
        return RGB(static_cast<std::uint8_t>(((colour >> 10) & 31) << 3),
            static_cast<std::uint8_t>(((colour >> 5) & 31) << 3),
            static_cast<std::uint8_t>((colour & 31) << 3));
    const RKPaletteEntry e = b->m_palette ? b->m_palette->m_entries[colour & 0xFF] : RKPaletteEntry{};
    return RGB(e.red, e.green, e.blue);
}

// The drawing colour of a buffer colour value.
std::uint32_t DrawColour(const RKBuffer* b, std::uint32_t colour)
{
    return b->m_bytesPerPixel == 2 ? 0x10000 | (colour & 0x7FFF) : colour & 0xFF;
}

} // namespace

RKIEditButton::RKIEditButton(RKInterface* iface, std::uint32_t type, RKFile* file)
    : RKIButton(iface, type, file)
{
    // The start-at-end field marks the attempt to make the window.
    m_startAtEnd = 0;
    if (!file)
        return;
    RKRecordReader in(file);
    // Versions before 2000 carry 18 bytes that are skipped, leaving the defaults; 2000 to 2002
    // hold the style as a sign-extended 16-bit value, later ones as 32 bits. The colours follow in
    // the order Save writes them.
    if (g_RKInterfaceVersion < 2000) {
        in.Skip(kOldClassDataSize);
        return;
    }
    if (g_RKInterfaceVersion < 2003)
        m_style = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.I16()));
    else
        m_style = in.U32();
    m_textColour = in.U32();
    m_backColour = in.U32();
}

RKIEditButton::~RKIEditButton()
{
    if (m_window)
        RKWindow::Destroy(m_window);
}

void RKIEditButton::Delete(std::uint32_t flags)
{
    RKIButton::Delete(flags);
}

void RKIEditButton::CreateEditWindow()
{
    // Without a buffer the marker stays 0 and a later call tries again. Once it is set, a failed
    // CreateWindow is not repeated by Draw, Step or Enable.
    if (m_window || !m_buffer)
        return;
    m_startAtEnd = 1;
    HWND parent = m_buffer->GetWindow();
    if (!parent)
        parent = g_RKMainWindow;
    const std::uint32_t style = (m_style & ~kEditStripBits) | kEditBits;
    m_window = CreateWindow("Edit", m_text ? m_text : "", style, m_x - m_buffer->m_viewX,
        m_y - m_buffer->m_viewY, m_width, m_height, parent);
    if (!m_window)
        return;
    // WM_COMMAND returns the id in 16 bits, so a larger one would not find its button.
    SetDlgCtrlID(m_window, static_cast<int>(m_id));
    // EditProc needs the property to reach the old procedure, so it is installed only once the
    // property is stored.
    if (SetProp(m_window, kOldProcProp, reinterpret_cast<std::uintptr_t>(GetWindowProc(m_window))))
        SetWindowProc(m_window, &RKIEditButton::EditProc);
    // The line in the middle of the button.
    Rect format;
    SendMessage(m_window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // A 30-high button with a 16-high text area gives a margin of 7: the window moves down 7 and
    // becomes 16 high.
    const int margin = (m_height - format.Height()) / 2;
    Rect r;
    GetWindowRect(m_window, &r);
    Point topLeft{r.left, r.top};
    ScreenToClient(parent, &topLeft);
    MoveWindow(m_window, topLeft.x, topLeft.y + margin, r.Width(), r.Height() - 2 * margin, true);
    EnableWindow(m_window, !(m_style & ES_READONLY));
    if (m_text) {
        // One place is kept for the terminating zero; a limit of 0 asks the control for its
        // default maximum.
        SendMessage(m_window, EM_LIMITTEXT, m_limit ? m_limit - 1 : 0, 0);
        SetWindowText(m_window, m_text);
    }
}

void RKIEditButton::Draw()
{
    if (!m_startAtEnd)
        CreateEditWindow();
    RKIButton::Draw();
    if (!m_window)
        return;
    if (m_flags & RKHF_HIDDEN) {
        ShowWindow(m_window, SW_HIDE);
        return;
    }
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    if (RKBuffer* b = m_buffer) {
        // Paints the whole button, including the bands above and below the centred control. The
        // fill flag is cleared afterwards only if it was not set before.
        const std::uint32_t wasFilled = b->SetFlags(RKB_FILLED);
        const std::uint32_t old = b->SetColor(DrawColour(b, m_backColour));
        const std::int32_t rect[4] = {m_x, m_y, m_width, m_height};
        b->DrawRect(rect);
        b->SetColor(old);
        if (!wasFilled)
            b->ClearFlags(RKB_FILLED);
    }
}

std::uint32_t RKIEditButton::Step(std::uint32_t state)
{
    // Compared whole and handled first, so that a button being destroyed does not make a window
    // here.
    if (state == kDestroyState) {
        if (m_window)
            RKWindow::Destroy(m_window);
        m_window = nullptr;
        return 0;
    }
    if (!m_startAtEnd)
        CreateEditWindow();
    // The edit window's own cursor shows over it.
    RKSetCursor(RKC_DEFAULT, static_cast<int>(m_group));
    if (state & kEndState) {
        if (g_RKCapturedHotspot == this) {
            HWND bufferWindow = m_buffer ? m_buffer->GetWindow() : nullptr;
            if (bufferWindow && g_RKCurrentDialog && IsDialogRunning(g_RKCurrentDialog)) {
                // Disabling hands the keyboard back to the dialog.
                EnableWindow(m_window, false);
                EnableWindow(m_window, true);
            } else {
                SetFocus(g_RKMainWindow);
            }
            state |= RKHS_NOTIFY;
        }
        m_redraw = 1;
        // Moving the focus may already have run the EN_KILLFOCUS handler, which clears the
        // capture, hence the second test.
        if (g_RKCapturedHotspot == this)
            g_RKCapturedHotspot = nullptr;
    } else if ((g_RKMouseButtons[0] & (RKMB_PRESSED | RKMB_DOUBLE)) || (state & kFocusState)) {
        if (!(state & (RKHS_INSIDE | kFocusState)))
            return Step(kEndState); // a click elsewhere ends the edit
        // SetFocus brings EN_SETFOCUS, which calls Step again with kFocusState; by then the
        // control has the focus and this test ends the recursion. The selection covers all the
        // text, so typing replaces it.
        if (m_window && GetFocus() != m_window) {
            SetFocus(m_window);
            SendMessage(m_window, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        }
        g_RKCapturedHotspot = this;
        m_redraw = 1;
    }
    if (g_RKCapturedHotspot == this)
        state |= RKHS_CONSUMED;
    return state;
}

void RKIEditButton::Move(std::int32_t dx, std::int32_t dy, bool movePicture)
{
    RKIButton::Move(dx, dy, movePicture);
    if (m_window)
        MoveWindow(m_window, m_x, m_y, m_width, m_height, true);
}

void RKIEditButton::Resize(std::int32_t dw, std::int32_t dh, std::uint32_t reserved)
{
    RKIButton::Resize(dw, dh, reserved);
    if (m_window)
        MoveWindow(m_window, m_x, m_y, m_width, m_height, true);
}

void RKIEditButton::Enable(bool enable)
{
    // Made now because creation sets the enabled state from ES_READONLY and would later undo the
    // caller's choice.
    if (!m_startAtEnd)
        CreateEditWindow();
    if (m_window)
        EnableWindow(m_window, enable);
}

bool RKIEditButton::GetClassInfo(RKIButtonPage* page)
{
    if (!page)
        return false;
    page->templateName = "RKIEditButton";
    page->iconName = "RKIEditButton";
    page->proc = &RKIEditButton::PropertyProc;
    page->button = this;
    return true;
}

bool RKIEditButton::Save(RKFile* file)
{
    const std::int32_t attempted = m_startAtEnd;
    // The marker is run-time state; it is zeroed so the base cannot write it out, then put back.
    m_startAtEnd = 0;
    RKIButton::Save(file);
    m_startAtEnd = attempted;
    RKRecordWriter out(file);
    out.U32(m_style);
    out.U32(m_textColour);
    out.U32(m_backColour);
    return true;
}

LRESULT RKIEditButton::HandleParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLOREDIT) {
        const auto edit = reinterpret_cast<HWND>(lParam);
        RKIEditButton* e = nullptr;
        for (RKHotspot* h = g_RKHotspotList; h && !e; h = h->m_next)
            if (RKIEditButton* candidate = EditButton(h); candidate && candidate->m_window == edit)
                e = candidate;
        // Both colours at 0 count as none set, so no brush is offered.
        if (!e || !e->m_buffer || (!e->m_textColour && !e->m_backColour))
            return 0;
        const auto dc = static_cast<HDC>(wParam);
        if (g_RKWindowPalette)
            SelectPalette(dc, g_RKWindowPalette, false);
        const COLORREF text = RgbOf(e->m_buffer, e->m_textColour);
        const COLORREF back = RgbOf(e->m_buffer, e->m_backColour);
        // The system does not free the returned brush, so one is kept here and remade only when
        // the colour changes or it was dropped.
        if (!g_brush || g_brushColour != back) {
            DropBrush();
            g_brush = CreateSolidBrush(PALETTERGB(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
            g_brushColour = back;
        }
        SetBkColor(dc, 0x02000000 | back);
        SetTextColor(dc, 0x02000000 | text);
        return static_cast<LRESULT>(g_brush);
    }
    if (message != WM_COMMAND)
        return 0;
    const auto id = static_cast<std::uint32_t>(LoWord(wParam));
    const WPARAM notification = HiWord(wParam);
    switch (notification) {
    case EN_SETFOCUS:
        if (RKIEditButton* e = EditButtonById(id))
            StepOf(e, kFocusState);
        return 0;
    case EN_KILLFOCUS:
        if (RKIEditButton* e = EditButtonById(id); e && g_RKCapturedHotspot == e) {
            g_RKCapturedHotspot = nullptr;
            NotifyOf(e, 0);
        }
        DropBrush();
        return 0;
    case EN_CHANGE:
        if (RKIEditButton* e = EditButtonById(id); e && e->m_window) {
            if (e->m_text && e->m_limit) {
                // The limit counts the terminating zero.
                const std::string text = GetWindowText(e->m_window);
                // A limit of 16 copies at most 15 characters and then the zero.
                const std::size_t n = std::min<std::size_t>(text.size(), e->m_limit - 1);
                std::memcpy(e->m_text, text.data(), n);
                e->m_text[n] = 0;
            }
            if (e->m_flags & RKEF_NOTIFY_CHANGES)
                NotifyOf(e, 0);
        }
        return 0;
    case kMenuNotification:
    case kAcceleratorNotification:
        if ((id == IDOK || id == IDCANCEL) && EditButton(g_RKCapturedHotspot)) {
            // Kept in a local because Step clears g_RKCapturedHotspot.
            RKHotspot* e = g_RKCapturedHotspot;
            StepOf(e, kEndState);
            NotifyOf(e, kEndState);
            SendMessage(window, RKM_NOTIFY, id, 0);
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT RKIEditButton::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto own = reinterpret_cast<WNDPROC>(GetProp(hwnd, kOldProcProp));
    if (!own)
        own = EditWindowProc;
    switch (message) {
    case WM_KILLFOCUS: {
        const LRESULT r = CallWindowProc(own, hwnd, message, wParam, lParam);
        // A null wParam means no window receives the focus; the parent takes it so that keys still
        // arrive somewhere. The window is checked first because handling the message may have
        // destroyed it.
        if (wParam == 0 && IsWindow(hwnd))
            SetFocus(GetParent(hwnd));
        return r;
    }
    case WM_GETDLGCODE:
        // Otherwise a dialog would keep Tab, Enter and Escape for itself and they would not reach
        // RKInputFilter below.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        RKInputFilter(hwnd, message, wParam, lParam);
        // These keys have the same codes as characters and as virtual keys (9, 13, 27), so one
        // test serves all three messages. The control's own procedure does not get them; the input
        // filter already has.
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE)
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProc(own, hwnd, message, wParam, lParam);
}

LRESULT RKIEditButton::PropertyProc(HWND, UINT, WPARAM, LPARAM)
{
    // The page belongs to an interface editor; the program never shows it.
    return 0;
}

void RKSetEditColours(std::uint32_t id, std::uint32_t textColour, std::uint32_t backColour)
{
    RKIEditButton* e = EditButtonById(id);
    if (!e)
        return;
    e->m_textColour = textColour;
    e->m_backColour = backColour;
    // The repaint makes the control ask for its colours again through WM_CTLCOLOREDIT.
    if (e->m_window)
        InvalidateRect(e->m_window, nullptr, false);
    e->m_redraw = 1;
}

int RKParseNumber(const char* text)
{
    if (!text)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t value = 0;
        for (const char* p = text + 2;; ++p) {
            int digit;
            if (*p >= '0' && *p <= '9')
                digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                digit = *p - 'A' + 10;
            else
                break;
            // "0x1F" gives 1 * 16 + 15 = 31. Unsigned arithmetic wraps, so beyond eight digits the
            // last eight count, and "0xFFFFFFFF" comes back as -1.
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return static_cast<int>(value);
    }
    return RKAtoi(text);
}

// Modal dialogs whose client area is an interface's drawing buffer.
#include "platform/dialog.h"
#include "platform/charset.h"
#include "platform/keys.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/editbutton.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "rigkit/memory.h"
#include "rigkit/winbuffer.h"
#include "rigkit/window.h"

using namespace plat;

namespace {

constexpr std::size_t kTemplateSize = 512;
constexpr std::uint32_t kTemplateStyleBits = 0x92000001; // popup, visible, clip children, absolute
constexpr const char* kOldProcProp = "RigkitDefaultDialogProc";
constexpr const char* kStubProp = "StubWnd";
constexpr std::uint32_t kIdleTickMs = 50;

// The earliest time of the next dialog idle tick.
std::uint32_t g_dialogIdleTime = 0;

// Writes low byte first and moves pos on, so consecutive calls lay out the template without gaps.
void Put16(unsigned char* p, std::size_t& pos, std::uint32_t v)
{
    p[pos++] = static_cast<unsigned char>(v & 0xFF);
    p[pos++] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void Put32(unsigned char* p, std::size_t& pos, std::uint32_t v)
{
    Put16(p, pos, v & 0xFFFF);
    Put16(p, pos, v >> 16);
}

// The kind has to be tested before the downcast, as an interface may draw into another sort of
// buffer.
RKWinBuffer* DialogWindowBuffer()
{
    if (!g_RKDialogInterface || !g_RKDialogInterface->m_buffer || g_RKDialogInterface->m_buffer->m_kind != 2)
        return nullptr;
    return static_cast<RKWinBuffer*>(g_RKDialogInterface->m_buffer);
}

// The old procedure is stored on the window itself, so DialogSubclassProc can serve the dialog and
// its stub alike.
void Subclass(HWND window)
{
    WNDPROC old = SetWindowProc(window, RKWindow::DialogSubclassProc);
    SetProp(window, kOldProcProp, reinterpret_cast<std::uintptr_t>(old));
}

void InitDialog(HWND dialog)
{
    SetFocus(dialog);
    Subclass(dialog);
    if (GetChildWindows(dialog).empty()) {
        // Keys need a focus window to arrive as ordinary key messages.
        HWND stub = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, dialog);
        if (stub) {
            Subclass(stub);
            SetProp(dialog, kStubProp, reinterpret_cast<std::uintptr_t>(stub));
        }
        // Posted rather than sent, so it arrives after initialisation; DialogSubclassProc then
        // moves the focus to the stub, whose property must already be set.
        PostMessage(dialog, WM_ACTIVATE, 0, 0);
    }
    if (RKWinBuffer* b = DialogWindowBuffer()) {
        b->SetFlags(RKB_DIRTY);
        b->SetWindow(dialog);
        b->Clear(0);
        Rect client, outer;
        GetClientRect(dialog, &client);
        GetWindowRect(dialog, &outer);
        // Enlarges the window until its client area matches the buffer, keeping it centred. For a
        // 640x480 buffer and a 634x455 client, dx is 6 and dy 25: 3 pixels go to each side, 12 to
        // the top and 13 to the bottom. Subtracting the half keeps the odd pixel.
        int dx = b->m_width - client.Width();
        int dy = b->m_height - client.Height();
        outer.left -= dx / 2;
        outer.top -= dy / 2;
        outer.right += dx - dx / 2;
        outer.bottom += dy - dy / 2;
        MoveWindow(dialog, outer.left, outer.top, outer.Width(), outer.Height(), true);
    }
    g_RKCurrentDialog = dialog;
}

void DestroyDialog(HWND dialog)
{
    // Buffers let go of the window before anything else, so the search below cannot find one still
    // tied to the closing dialog.
    RKWindow::DetachBuffers(dialog);
    if (g_RKActiveDialog == dialog)
        g_RKActiveDialog = nullptr;
    HWND top = GetTopWindow(GetParent(dialog));
    if (!top)
        return;
    BringWindowToTop(top);
    // Goes down the stacking order and stops at the first window with a palette, so the frontmost
    // one decides the colours.
    for (HWND w = top; w; w = GetNextWindow(w)) {
        RKWinBuffer* b = RKWinBuffer::FindByWindow(w);
        if (b && b->HasPalette()) {
            b->RealizePalette(0);
            break;
        }
    }
}

void IdleTick(HWND dialog)
{
    RKWinBuffer* b = RKWinBuffer::FindByWindow(dialog);
    if (!b)
        return;
    // Tracking runs even for a hidden dialog; only drawing is skipped. It precedes drawing so that
    // frames changed by this tick appear at once.
    RKTrackHotspots(g_RKDialogInterface ? g_RKDialogInterface->m_groupId : g_RKNextGroupId);
    if (IsWindowVisible(dialog)) {
        RKDrawHotspots(0, 0);
        b->FlushDirty(true);
    }
}

bool IsClientOrNcMouse(UINT m)
{
    return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

} // namespace

// Builds the in-memory dialog template Windows expects, with sizes converted from pixels to dialog
// units. The caller owns the block and frees it with RKFree; null means the allocation failed.
void* RKWindow::BuildDialogTemplate(
    const char* title, std::uint32_t style, int x, int y, int width, int height)
{
    auto* t = static_cast<unsigned char*>(RKAlloc(kTemplateSize, kRKAllocZeroFill));
    if (!t)
        return nullptr;
    std::int32_t units = GetDialogBaseUnits();
    int bx = units & 0xFFFF;
    int by = (units >> 16) & 0xFFFF;
    std::size_t pos = 0;
    Put32(t, pos, style | kTemplateStyleBits);
    Put32(t, pos, 0); // extended style
    Put16(t, pos, 0); // no controls
    Put16(t, pos, static_cast<std::uint32_t>(4 * x / bx));
    Put16(t, pos, static_cast<std::uint32_t>(8 * y / by));
    // Sizes round up so that the dialog is not made too small: with bx 8, a width of 101 gives 51
    // units, which is 102 pixels. InitDialog later corrects the difference.
    Put16(t, pos, static_cast<std::uint32_t>((4 * width + bx - 1) / bx));
    Put16(t, pos, static_cast<std::uint32_t>((8 * height + by - 1) / by));
    Put16(t, pos, 0); // no menu
    Put16(t, pos, 0); // the default dialog class
    // The title in 16-bit characters, cut to fit with its terminating zero.
    for (const char* c = title ? title : ""; *c && pos + 4 <= kTemplateSize; ++c)
        Put16(t, pos, Cp1252ToCodePoint(static_cast<unsigned char>(*c)));
    Put16(t, pos, 0);
    return t;
}

// Blocks until the dialog ends and returns the value given to EndDialog. With the default
// procedure that is the id of the button that notified. 0 also stands for a missing buffer or a
// dialog that could not be created.
int RKWindow::RunDialog(RKInterface* iface, DLGPROC proc, std::uint32_t style, int x, int y)
{
    if (!iface || !iface->m_buffer)
        return 0;
    int width = iface->m_buffer->m_width;
    int height = iface->m_buffer->m_height;
    if (x == RK_CENTRE)
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    if (y == RK_CENTRE)
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    void* tmpl = BuildDialogTemplate("", style, x, y, width, height);
    if (!tmpl)
        return 0;
    RKSetCursor(0, -1);

    // Dialogs can nest, so the outer one's state is saved and put back afterwards, and it becomes
    // the owner of the new one. The interface must be set before the dialog is created, because
    // InitDialog reads it during creation.
    HWND savedDialog = g_RKCurrentDialog;
    RKInterface* savedInterface = g_RKDialogInterface;
    g_RKDialogInterface = iface;
    HWND owner = savedDialog ? savedDialog : g_RKMainWindow;

    std::intptr_t result
        = DialogBoxIndirect(tmpl, kTemplateSize, owner, proc ? proc : RKWindow::DefaultDialogProc, 0);

    g_RKDialogInterface = savedInterface;
    g_RKCurrentDialog = savedDialog ? owner : nullptr;
    RKFree(tmpl);
    return result < 0 ? 0 : static_cast<int>(result);
}

LRESULT RKWindow::DefaultDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return 1;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
        return RKIEditButton::HandleParentMessage(dialog, msg, wParam, lParam);
    case WM_ENTERIDLE:
        if (wParam != MSGF_DIALOGBOX)
            return 1;
        // Windows sends this message to the owner of the idle dialog. An owner that is itself a
        // dialog passes it on to the one named in lParam, which then does the work here.
        if (reinterpret_cast<HWND>(lParam) == dialog) {
            std::uint32_t now = timeGetTime();
            // The signed difference stays right when the millisecond counter wraps: a due time of
            // 0xFFFFFFF0 and a clock of 0x10 give 32, so the tick is due. Input is updated first,
            // so the hotspots see the current mouse state.
            if (static_cast<std::int32_t>(now - g_dialogIdleTime) >= 0) {
                g_dialogIdleTime = now + kIdleTickMs;
                RKInput::Update();
                SendMessage(dialog, RKM_DIALOG_IDLE, 0, 0);
            }
        } else {
            PostMessage(reinterpret_cast<HWND>(lParam), WM_ENTERIDLE, 0, lParam);
        }
        return 1;
    case RKM_DIALOG_IDLE:
        IdleTick(dialog);
        return 1;
    case WM_SYSKEYDOWN:
        if (!(static_cast<std::uint32_t>(lParam) & KF_ALTDOWN_BIT)) {
            if (wParam == VK_RETURN) {
                SendMessage(dialog, RKM_NOTIFY, 1, 0);
                return 1;
            }
            if (wParam == VK_ESCAPE) {
                SendMessage(dialog, RKM_NOTIFY, 2, 0);
                return 1;
            }
        }
        RKInputFilter(dialog, msg, wParam, lParam);
        return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        RKInputFilter(dialog, msg, wParam, lParam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_SETCURSOR: {
        RKInputFilter(dialog, msg, wParam, lParam);
        UINT mouse = HiWord(static_cast<WPARAM>(lParam));
        // Hit-test codes can be negative, hence the signed type; values below 1 lie outside the
        // client area and other window parts.
        auto hit = static_cast<std::int16_t>(LoWord(static_cast<WPARAM>(lParam)));
        if (mouse == WM_MOUSEMOVE || hit < 1) {
            Point p;
            GetCursorPos(&p);
            // The message carries no position, so the cursor is looked up and converted to the
            // client coordinates a mouse message would have.
            ScreenToClient(dialog, &p);
            RKInputFilter(dialog, mouse, 0, MakeLParam(p.x, p.y));
        }
        return 0;
    }
    case WM_DESTROY:
        DestroyDialog(dialog);
        return 1;
    case WM_ACTIVATE:
        g_RKActiveDialog = dialog;
        return 1;
    case WM_PAINT:
        RKWindow::PaintBuffers(dialog);
        return 0;
    case WM_CLOSE:
        // Without a system menu the dialog can only be left through its buttons or its own code.
        if (GetWindowStyle(dialog) & WS_SYSMENU)
            EndDialog(dialog, static_cast<std::intptr_t>(wParam));
        return 1;
    case WM_ERASEBKGND:
        // Claims the background as erased, so that it is not painted before the buffer's picture.
        return 1;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        // 16-bit screens have no palette entries to change.
        return 1;
    // Arrives from RKIButton::Notify with the button's id in wParam.
    case RKM_NOTIFY:
        EndDialog(dialog, static_cast<std::intptr_t>(wParam));
        return lParam;
    default:
        if (IsClientOrNcMouse(msg)) {
            RKInputFilter(dialog, msg, wParam, lParam);
            return 0;
        }
        return 0;
    }
}

LRESULT RKWindow::DialogSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetProp(window, kOldProcProp));
    switch (msg) {
    case WM_ACTIVATE:
        if (auto stub = reinterpret_cast<HWND>(GetProp(window, kStubProp)))
            SetFocus(stub);
        break;
    case WM_SETFOCUS:
        // No window lost the focus to this one; returning here keeps the old procedure from acting
        // on it.
        if (wParam == 0)
            return 0;
        break;
    case WM_ACTIVATEAPP:
        // The application's window procedure is told as well, and the message still continues to
        // the old one.
        RKWindow::WindowProc(window, msg, wParam, lParam);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        // Keys stop here, so the standard dialog handling of Tab, Enter and arrows does not take
        // them.
        RKInputFilter(window, msg, wParam, lParam);
        return 0;
    default:
        break;
    }
    // Covers messages that arrive before Subclass has stored the property.
    return old ? CallWindowProc(old, window, msg, wParam, lParam)
               : DefWindowProc(window, msg, wParam, lParam);
}

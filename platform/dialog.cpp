/*
 * Runs a modal dialog on top of the ordinary window calls. DialogBoxIndirect reads the template,
 * creates a hidden window, registers a record for it in a map shared by the whole file, and pumps
 * messages until that record is marked ended or disappears. EndDialog only stores the result and
 * the mark, so the window is destroyed by the loop's own function once it has left the loop. The
 * window procedure and IsDialogMessage look the record up by handle, so a window without one is no
 * dialog to them.
 */
#include "platform/dialog.h"

#include "platform/charset.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/window.h"

#include <map>
#include <string>

namespace plat {

namespace {

constexpr const char* kDialogClass = "#32770";
// While idle the modal loop waits this long before it tells the owner, so
// an owner that keeps re-posting idle ticks does not spin the processor.
constexpr std::uint32_t kIdleSliceMs = 5;

struct DialogRec {
    // Gets each message before the default handling, except WM_NCDESTROY; null leaves everything
    // to the default.
    DLGPROC proc = nullptr;
    std::intptr_t result = 0;
    bool ended = false;
    bool running = false;
};

std::map<HWND, DialogRec>& Dialogs()
{
    static std::map<HWND, DialogRec> d;
    return d;
}

// Look the record up again after anything that can run a window procedure: destroying the window
// erases it, and a kept pointer would dangle.
DialogRec* Rec(HWND h)
{
    auto it = Dialogs().find(h);
    return it == Dialogs().end() ? nullptr : &it->second;
}

LRESULT DialogDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        return 0; // a dialog ends through EndDialog, never by being destroyed here
    // With the record gone, the modal loop stops even if EndDialog was never called.
    case WM_NCDESTROY:
        Dialogs().erase(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogRec* rec = Rec(hwnd);
    if (rec && rec->proc && msg != WM_NCDESTROY) {
        // A nonzero answer counts as handled and becomes the message's result; zero falls through
        // to the default.
        if (LRESULT r = rec->proc(hwnd, msg, wParam, lParam))
            return r;
    }
    return DialogDefault(hwnd, msg, wParam, lParam);
}

struct Reader {
    const unsigned char* p;
    std::size_t size;
    std::size_t pos = 0;
    bool ok = true;

    std::uint16_t U16()
    {
        // A short read clears ok for good and yields 0, so the caller can read every field and
        // test ok once at the end.
        if (pos + 2 > size) {
            ok = false;
            return 0;
        }
        std::uint16_t v = static_cast<std::uint16_t>(p[pos] | (p[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::uint32_t U32()
    {
        std::uint32_t lo = U16();
        std::uint32_t hi = U16();
        return lo | (hi << 16);
    }
    // A string or ordinal field: 0 none, 0xFFFF an ordinal, else UTF-16 text.
    std::string SzOrOrd()
    {
        std::uint16_t first = U16();
        if (first == 0)
            return {};
        if (first == 0xFFFF) {
            U16();
            return {};
        }
        std::string out;
        // A read past the end yields 0 and clears ok, so an unterminated string stops here too.
        // Characters with no Windows-1252 code are dropped.
        for (std::uint16_t c = first; ok && c != 0; c = U16()) {
            int b = CodePointToCp1252(c);
            if (b >= 0)
                out += static_cast<char>(b);
        }
        return out;
    }
};

void EnsureClass()
{
    if (IsClassRegistered(kDialogClass))
        return;
    WindowClass wc;
    wc.name = kDialogClass;
    wc.proc = DialogWndProc;
    wc.style = CS_DBLCLKS;
    RegisterClass(wc);
}

} // namespace

std::int32_t GetDialogBaseUnits()
{
    // 8 in the low word and 16 in the high word give 0x00100008.
    return kDialogBaseUnitX | (kDialogBaseUnitY << 16);
}

std::intptr_t DialogBoxIndirect(const void* tmpl, std::size_t size, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!tmpl)
        return -1;
    Reader r{static_cast<const unsigned char*>(tmpl), size};
    std::uint32_t style = r.U32();
    r.U32(); // extended style
    r.U16(); // item count: these dialogs have no controls
    // Coordinates are signed words: 0xFFF6 means -10.
    int x = static_cast<std::int16_t>(r.U16());
    int y = static_cast<std::int16_t>(r.U16());
    int cx = static_cast<std::int16_t>(r.U16());
    int cy = static_cast<std::int16_t>(r.U16());
    r.SzOrOrd(); // menu
    r.SzOrOrd(); // class
    std::string title = r.SzOrOrd();
    if (!r.ok || cx < 0 || cy < 0)
        return -1;

    // Template units are quarters of the base width and eighths of the base height: x = 10 gives
    // 10 * 8 / 4 = 20 pixels, y = 10 gives 10 * 16 / 8 = 20.
    Rect client{x * kDialogBaseUnitX / 4, y * kDialogBaseUnitY / 8, 0, 0};
    client.right = client.left + cx * kDialogBaseUnitX / 4;
    client.bottom = client.top + cy * kDialogBaseUnitY / 8;
    // Without DS_ABSALIGN the position counts from the owner's client corner.
    if (!(style & DS_ABSALIGN) && IsWindow(owner)) {
        Point o{0, 0};
        ClientToScreen(owner, &o);
        client.left += o.x;
        client.right += o.x;
        client.top += o.y;
        client.bottom += o.y;
    }
    Rect outer = client;
    AdjustWindowRect(&outer, style, false);

    EnsureClass();
    // Created hidden whatever the template says, so WM_INITDIALOG can prepare the dialog before it
    // is seen.
    std::uint32_t createStyle = (style | WS_POPUP) & ~(WS_VISIBLE | WS_CHILD);
    HWND dlg = CreateWindow(kDialogClass, title.c_str(), createStyle, outer.left, outer.top, outer.Width(),
        outer.Height(), owner, 0);
    if (!dlg)
        return -1;
    // The record is added only after creation, so messages sent during CreateWindow bypass proc.
    Dialogs()[dlg] = DialogRec{proc, 0, false, true};
    SendMessage(dlg, WM_INITDIALOG, 0, param);

    bool ownerWasEnabled = false;
    // Remembers whether the owner was enabled, so one that was already disabled stays so
    // afterwards.
    if (IsWindow(owner))
        ownerWasEnabled = !EnableWindow(owner, false);
    // WM_INITDIALOG may already have ended or destroyed the dialog; then it is never shown and the
    // loop does not start.
    if (IsWindow(dlg) && (style & WS_VISIBLE) && !(Rec(dlg) && Rec(dlg)->ended))
        ShowWindow(dlg, SW_SHOWNORMAL);

    while (IsWindow(dlg) && Rec(dlg) && !Rec(dlg)->ended) {
        Msg m;
        if (PeekMessage(&m, true)) {
            if (m.message == WM_QUIT) {
                // Leaves with result 0, since EndDialog has not been called.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            if (!IsDialogMessage(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            continue;
        }
        if (!WaitMessageTimeout(kIdleSliceMs) && IsWindow(owner))
            SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
    }

    std::intptr_t result = 0;
    if (DialogRec* rec = Rec(dlg)) {
        result = rec->result;
        rec->running = false;
    }
    if (IsWindow(owner)) {
        if (ownerWasEnabled)
            EnableWindow(owner, true);
        SetActiveWindow(owner);
    }
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    // Does nothing when WM_NCDESTROY has already removed the record.
    Dialogs().erase(dlg);
    return result;
}

bool EndDialog(HWND dialog, std::intptr_t result)
{
    DialogRec* rec = Rec(dialog);
    if (!rec)
        return false;
    rec->result = result;
    rec->ended = true;
    return true;
}

bool IsDialog(HWND hwnd)
{
    return Rec(hwnd) != nullptr;
}

bool IsDialogRunning(HWND dialog)
{
    DialogRec* rec = Rec(dialog);
    return rec && rec->running && !rec->ended;
}

bool IsDialogMessage(HWND dialog, Msg* msg)
{
    if (!msg || !IsWindow(dialog) || !Rec(dialog))
        return false;
    // Messages for other windows are left to the caller to dispatch.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return false;
    if (msg->message == WM_KEYDOWN) {
        int vk = static_cast<int>(msg->wParam);
        if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB) {
            LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            // A window that wants all keys gets these three through the normal dispatch below.
            // Otherwise Return and Escape become IDOK and IDCANCEL commands, and Tab is swallowed.
            if (!(code & DLGC_WANTALLKEYS)) {
                if (vk == VK_RETURN)
                    SendMessage(dialog, WM_COMMAND, IDOK, 0);
                else if (vk == VK_ESCAPE)
                    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return true;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    // Already dispatched here, so the caller must not dispatch it again.
    return true;
}

} // namespace plat

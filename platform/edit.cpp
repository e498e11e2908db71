/*
 * Runs a one-line text field as a window procedure. The text itself is the window's own text,
 * while caret, selection, limit, scroll and font sit in an EditState kept per window in a map.
 * Typing, deleting and pasting end in ReplaceSelection, which stores the new text, moves the caret
 * through MoveCaret and then tells the parent. MoveCaret also serves keys and mouse, and ends by
 * scrolling and invalidating, so the drawing happens later in Paint. Hit testing, scrolling and
 * painting share the same measuring helpers, which keeps the caret, the pointer and the drawn text
 * in agreement.
 */
#include "platform/edit.h"

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/window.h"

#include <algorithm>
#include <map>
#include <string>

namespace plat {

namespace {

constexpr const char* kClassName = "Edit";
// Pixels kept free at the left and right of the text; the top has no margin.
constexpr int kMargin = 1;
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;
constexpr std::size_t kDefaultLimit = 30000;
constexpr COLORREF kWindowColour = RGB(255, 255, 255);
constexpr COLORREF kGreyColour = RGB(192, 192, 192);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr COLORREF kGreyTextColour = RGB(128, 128, 128);
constexpr COLORREF kHighlightColour = RGB(0, 0, 128);
constexpr COLORREF kHighlightTextColour = RGB(255, 255, 255);

// Caret and anchor are byte offsets between 0 and the text length, and either one may be the
// larger. When they are equal nothing is selected.
struct EditState {
    std::size_t caret = 0;
    std::size_t anchor = 0; // the other end of the selection
    std::size_t limit = kDefaultLimit;
    int scroll = 0; // pixels of text left of the formatting rectangle
    HFONT font = 0; // 0: the stock font
};

std::map<HWND, EditState>& States()
{
    // The map is never destroyed, so windows torn down during static destruction can still reach
    // it.
    static auto* states = new std::map<HWND, EditState>;
    return *states;
}

// Makes the entry on first use and pulls both offsets back into the text, which may have been
// changed elsewhere: caret 8 in a text now five bytes long becomes 5. The reference stays good
// while other windows come and go, because map entries do not move, and ends with WM_NCDESTROY.
EditState& StateOf(HWND hwnd)
{
    EditState& e = States()[hwnd];
    const std::size_t length = GetWindowText(hwnd).size();
    e.caret = std::min(e.caret, length);
    e.anchor = std::min(e.anchor, length);
    return e;
}

bool ReadOnly(HWND hwnd)
{
    return (GetWindowStyle(hwnd) & ES_READONLY) != 0;
}

void Notify(HWND hwnd, WPARAM code)
{
    if (HWND parent = GetParent(hwnd)) {
        // The id is cut to 16 bits so that a negative one cannot spill into the code above it. Id
        // 5 with code 2 gives 0x00020005.
        const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(hwnd)) & 0xFFFF;
        SendMessage(parent, WM_COMMAND, id | (code << 16), reinterpret_cast<LPARAM>(hwnd));
    }
}

// Measures in the window's font: in dc when given (while painting, so
// nothing is shown half drawn), else in a device context of its own.
Size Extent(HWND hwnd, const char* text, std::size_t n, HDC dc = 0)
{
    const bool own = dc == 0;
    if (own)
        dc = GetDC(hwnd);
    // This must be the same choice of font as in Paint, or measured positions drift from the drawn
    // ones. The old font goes back afterwards, so a caller's dc keeps its selection.
    HGDIOBJ old
        = SelectObject(dc, StateOf(hwnd).font ? StateOf(hwnd).font : GetStockObject(DEFAULT_GUI_FONT));
    Size size;
    GetTextExtentPoint32(dc, text, static_cast<int>(n), &size);
    SelectObject(dc, old);
    if (own)
        ReleaseDC(hwnd, dc);
    return size;
}

// Gives the pixel offset of boundary n from the start of the text, by measuring the first n bytes
// as one run. n must not exceed the text's length.
int TextWidth(HWND hwnd, const std::string& text, std::size_t n, HDC dc = 0)
{
    return Extent(hwnd, text.c_str(), n, dc).cx;
}

// Measured on a space, so an empty field has a height too.
int LineHeight(HWND hwnd, HDC dc = 0)
{
    return Extent(hwnd, " ", 1, dc).cy;
}

// A client area of 100 by 20 with a line height of 13 gives left 1, top 0, right 99, bottom 13. In
// a window narrower than its margins, right is held at left, so the width is 0 and not negative.
Rect FormattingRect(HWND hwnd, HDC dc = 0)
{
    Rect client;
    GetClientRect(hwnd, &client);
    return Rect{
        kMargin, 0, std::max(kMargin, client.right - kMargin), std::min(client.bottom, LineHeight(hwnd, dc))};
}

// The character boundary nearest to a client x.
std::size_t HitTest(HWND hwnd, int x)
{
    const std::string text = GetWindowText(hwnd);
    // Turns the client x into an offset within the text, undoing the margin and scroll that Paint
    // applies.
    const int target = x - kMargin + StateOf(hwnd).scroll;
    std::size_t best = 0;
    // Negative means nothing has been measured yet, so boundary 0 is accepted first and an empty
    // text answers 0.
    int bestDistance = -1;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const int d = std::abs(TextWidth(hwnd, text, i) - target);
        // A tie stays with the earlier boundary. With boundaries at 0, 6 and 12, target 4 picks
        // the second and target 3 the first.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Keeps the caret inside the formatting rectangle.
void ScrollToCaret(HWND hwnd)
{
    EditState& e = StateOf(hwnd);
    const Rect f = FormattingRect(hwnd);
    const int x = TextWidth(hwnd, GetWindowText(hwnd), e.caret);
    // One column is held back for the caret line, which is a pixel wide. A width of 98 leaves 97:
    // a caret at 120 with scroll 0 moves the scroll to 23 and lands in the last column.
    const int visible = std::max(1, f.Width() - 1);
    if (x - e.scroll > visible)
        e.scroll = x - visible;
    // The opposite case: a caret at 10 under scroll 23 brings the scroll back to 10. A caret
    // already in view leaves the scroll alone.
    if (x < e.scroll)
        e.scroll = x;
    // No erase is asked for, since Paint fills the whole client area itself.
    InvalidateRect(hwnd, nullptr, false);
}

// With extend the anchor stays and the selection stretches to the new caret; without it the
// selection collapses. The position must lie within the current text, so new text has to be stored
// before this is called.
void MoveCaret(HWND hwnd, std::size_t to, bool extend)
{
    EditState& e = StateOf(hwnd);
    e.caret = to;
    if (!extend)
        e.anchor = to;
    ScrollToCaret(hwnd);
}

// Replaces the selection; the text limit cuts what goes in.
void ReplaceSelection(HWND hwnd, const std::string& with)
{
    // Read-only is not tested here. The keyboard, cut, clear and paste paths test it first, while
    // EM_REPLACESEL changes a read-only field as well.
    std::string text = GetWindowText(hwnd);
    EditState& e = StateOf(hwnd);
    const std::size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
    std::string insert = with;
    // Control bytes are dropped, so pasted line breaks and tabs vanish and the text stays on one
    // line. The cast keeps bytes from 0x80 up, which a signed char would make negative.
    std::erase_if(insert, [](char c) { return static_cast<unsigned char>(c) < ' '; });
    // The selected bytes count as free, since they are about to go: limit 10, length 9 and 3
    // selected leave room for 4. The comparison comes before the subtraction because WM_SETTEXT
    // can store more than the limit, and an unsigned difference would wrap to a huge room.
    const std::size_t room = e.limit > text.size() - (to - from) ? e.limit - (text.size() - (to - from)) : 0;
    insert.resize(std::min(insert.size(), room));
    // Nothing would change, so the parent gets no EN_CHANGE. An empty insert over a selection
    // still goes on and deletes it.
    if (from == to && insert.empty())
        return;
    text.replace(from, to - from, insert);
    // The text goes in before the caret moves, because StateOf clamps to the stored length. Typing
    // at the end of five bytes moves the caret to 6, which the old text would cut back to 5.
    SetWindowText(hwnd, text.c_str());
    MoveCaret(hwnd, from + insert.size(), false);
    // Comes last, as the parent's handler may itself change the text or destroy the window.
    Notify(hwnd, EN_CHANGE);
}

std::string Selection(HWND hwnd)
{
    EditState& e = StateOf(hwnd);
    const std::size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
    return GetWindowText(hwnd).substr(from, to - from);
}

// Whatever lies above a space counts, punctuation included, so "foo,bar" is one word.
bool IsWordChar(char c)
{
    return static_cast<unsigned char>(c) > ' ';
}

void KeyDown(HWND hwnd, int vk)
{
    EditState& e = StateOf(hwnd);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const std::size_t length = GetWindowText(hwnd).size();
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to its left edge and the caret takes no further
        // step. Caret 5 with anchor 2 goes to 2, or to 4 with Shift held. At 0 it stays.
        MoveCaret(hwnd,
            !shift && e.caret != e.anchor ? std::min(e.caret, e.anchor)
                : e.caret                 ? e.caret - 1
                                          : 0,
            shift);
        break;
    case VK_RIGHT:
        // The mirror case: a selection collapses to its right edge, and a single step stops at the
        // end of the text.
        MoveCaret(hwnd,
            !shift && e.caret != e.anchor ? std::max(e.caret, e.anchor) : std::min(e.caret + 1, length),
            shift);
        break;
    case VK_HOME:
        MoveCaret(hwnd, 0, shift);
        break;
    case VK_END:
        MoveCaret(hwnd, length, shift);
        break;
    case VK_DELETE:
        if (ReadOnly(hwnd))
            break;
        if (shift) {
            // Sent as a message and not called directly, so a procedure that subclasses the window
            // sees keyboard cuts too. The copy and paste keys below do the same.
            SendMessage(hwnd, WM_CUT, 0, 0);
            break;
        }
        // With no selection the caret steps over the next character, leaving the anchor behind, so
        // that one character becomes the selection to delete. At the end of the text nothing is
        // selected and ReplaceSelection returns early.
        if (e.caret == e.anchor && e.caret < length)
            e.caret += 1;
        ReplaceSelection(hwnd, "");
        break;
    case VK_INSERT:
        if (control)
            SendMessage(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessage(hwnd, WM_PASTE, 0, 0);
        break;
    default:
        if (!control)
            break;
        // Letter keys carry their upper-case code whether or not Shift is down, so one comparison
        // each is enough.
        if (vk == 'C')
            SendMessage(hwnd, WM_COPY, 0, 0);
        else if (vk == 'X')
            SendMessage(hwnd, WM_CUT, 0, 0);
        else if (vk == 'V')
            SendMessage(hwnd, WM_PASTE, 0, 0);
        else if (vk == 'A')
            SendMessage(hwnd, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        break;
    }
}

void Char(HWND hwnd, unsigned char c)
{
    // Characters typed with Control held are ignored, as KeyDown has handled those shortcuts.
    if (ReadOnly(hwnd) || GetKeyState(VK_CONTROL) < 0)
        return;
    EditState& e = StateOf(hwnd);
    if (c == 8) {
        // Backspace selects the character before the caret by moving the anchor, then deletes it
        // like any selection. Other control characters, such as Enter and Tab, fall through both
        // branches and insert nothing.
        if (e.caret == e.anchor && e.caret > 0)
            e.anchor = e.caret - 1;
        ReplaceSelection(hwnd, "");
    } else if (c >= ' ') {
        ReplaceSelection(hwnd, std::string(1, static_cast<char>(c)));
    }
}

void FillWith(HDC dc, const Rect& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Paint(HWND hwnd)
{
    PaintInfo p;
    HDC dc = BeginPaint(hwnd, &p);
    EditState& e = StateOf(hwnd);
    const bool grey = !IsWindowEnabled(hwnd) || ReadOnly(hwnd);
    // The default colours are set before the parent is asked, so its WM_CTLCOLOREDIT handler only
    // has to change what it wants different.
    SetTextColor(dc, grey ? kGreyTextColour : kTextColour);
    SetBkColor(dc, grey ? kGreyColour : kWindowColour);
    HGDIOBJ oldFont = SelectObject(dc, e.font ? e.font : GetStockObject(DEFAULT_GUI_FONT));
    Rect client;
    GetClientRect(hwnd, &client);
    HWND parent = GetParent(hwnd);
    auto brush = parent
        ? static_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOREDIT, dc, reinterpret_cast<LPARAM>(hwnd)))
        : HBRUSH{0};
    // Setting a colour returns the one before it. A dummy 0 is set to read what the parent left in
    // the dc, and the real values go back right after.
    const COLORREF text = SetTextColor(dc, 0);
    const COLORREF back = SetBkColor(dc, 0);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    // Without a usable brush from the parent, the background colour read above fills the area.
    if (!brush || !FillRect(dc, &client, brush))
        FillWith(dc, client, back);

    const std::string s = GetWindowText(hwnd);
    const Rect f = FormattingRect(hwnd, dc);
    const std::size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
    // Scrolled text starts left of the rectangle: with scroll 23 the drawing begins at x -22.
    const int x0 = f.left - e.scroll;
    const int xFrom = x0 + TextWidth(hwnd, s, from, dc), xTo = x0 + TextWidth(hwnd, s, to, dc);
    const bool focused = GetFocus() == hwnd;
    // Transparent text leaves the highlight bar and the parent's background visible behind the
    // letters.
    SetBkMode(dc, TRANSPARENT);
    // The text is drawn in up to three runs: before, inside and after the selection. With no
    // selection the first and last runs meet at the caret.
    TextOut(dc, x0, f.top, s.c_str(), static_cast<int>(from));
    if (from < to) {
        // The bar has to be filled before its text is drawn over it. Without focus a selection is
        // kept but looks like ordinary text.
        if (focused)
            FillWith(dc, Rect{xFrom, f.top, xTo, f.bottom}, kHighlightColour);
        SetTextColor(dc, focused ? kHighlightTextColour : text);
        TextOut(dc, xFrom, f.top, s.c_str() + from, static_cast<int>(to - from));
        SetTextColor(dc, text);
    }
    TextOut(dc, xTo, f.top, s.c_str() + to, -1);
    if (focused) {
        const int x = x0 + TextWidth(hwnd, s, e.caret, dc);
        // The caret is a plain one-pixel column painted with the text, so showing or hiding it
        // takes a repaint.
        FillWith(dc, Rect{x, f.top, x + 1, f.bottom}, text);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &p);
}

} // namespace

LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        StateOf(hwnd);
        return 0;
    case WM_NCDESTROY:
        // Without this the entry would outlive the window, and a new window given the same handle
        // value would inherit its caret, limit and font.
        States().erase(hwnd);
        return 0;
    case WM_SETFOCUS:
        // Caret and highlight show only with focus, so gaining or losing it needs a redraw.
        InvalidateRect(hwnd, nullptr, false);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, false);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
        // The text limit is not applied here; it bounds only what goes through ReplaceSelection.
        SetWindowText(hwnd, reinterpret_cast<const char*>(lParam));
        MoveCaret(hwnd, 0, false);
        Notify(hwnd, EN_CHANGE);
        return 1;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(GetWindowText(hwnd).size());
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        const std::string s = GetWindowText(hwnd);
        // wParam is the buffer size including the terminator: size 4 with "hello" copies "hel" and
        // returns 3. The test for 0 above keeps this subtraction from wrapping.
        const std::size_t n = std::min<std::size_t>(s.size(), wParam - 1);
        s.copy(out, n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_SETFONT:
        StateOf(hwnd).font = static_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(StateOf(hwnd).font);
    case EM_GETSEL: {
        EditState& e = StateOf(hwnd);
        // The lower offset is reported first, whichever way the selection was made. Either pointer
        // may be null.
        const auto from = static_cast<std::uint32_t>(std::min(e.caret, e.anchor));
        const auto to = static_cast<std::uint32_t>(std::max(e.caret, e.anchor));
        if (auto* p = reinterpret_cast<std::uint32_t*>(wParam))
            *p = from;
        if (auto* p = reinterpret_cast<std::uint32_t*>(lParam))
            *p = to;
        return static_cast<LRESULT>(MakeLParam(static_cast<int>(from), static_cast<int>(to)));
    }
    case EM_SETSEL: {
        const std::size_t length = GetWindowText(hwnd).size();
        // Negative means the end of the text, and larger values are cut to it. In a text of five
        // bytes, 0 and -1 select everything, and 2 and 99 select from 2 to 5.
        auto at = [length](std::intptr_t v) {
            return v < 0 ? length : std::min(static_cast<std::size_t>(v), length);
        };
        EditState& e = StateOf(hwnd);
        // The anchor is set first, and extending then keeps it while the caret goes to the other
        // end.
        e.anchor = at(static_cast<std::intptr_t>(wParam));
        MoveCaret(hwnd, at(static_cast<std::intptr_t>(lParam)), true);
        return 0;
    }
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<Rect*>(lParam))
            *r = FormattingRect(hwnd);
        return 0;
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case EM_LIMITTEXT: {
        EditState& e = StateOf(hwnd);
        // Zero asks for the largest limit. Lowering the limit does not shorten text already there.
        e.limit = wParam == 0 ? kLargestLimit : std::min<std::size_t>(wParam, kLargestLimit);
        return 0;
    }
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(StateOf(hwnd).limit);
    case EM_SETREADONLY: {
        const std::uint32_t style = GetWindowStyle(hwnd);
        SetWindowStyle(hwnd, wParam ? style | ES_READONLY : style & ~ES_READONLY);
        // Read-only changes the default colours, so the field is drawn again.
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    }
    case WM_COPY:
        // An empty selection leaves the clipboard's content alone.
        if (const std::string s = Selection(hwnd); !s.empty())
            SetClipboardText(s);
        return 0;
    case WM_CUT:
        if (!ReadOnly(hwnd)) {
            // The copy must come first, because the deletion below removes the text it reads.
            SendMessage(hwnd, WM_COPY, 0, 0);
            ReplaceSelection(hwnd, "");
        }
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(hwnd))
            ReplaceSelection(hwnd, "");
        return 0;
    case WM_PASTE:
        if (!ReadOnly(hwnd)) {
            if (auto text = GetClipboardText())
                ReplaceSelection(hwnd, *text);
        }
        return 0;
    case WM_KEYDOWN:
        KeyDown(hwnd, static_cast<int>(wParam));
        return 0;
    case WM_CHAR:
        Char(hwnd, static_cast<unsigned char>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        // Focus is taken before the caret moves, so the parent hears EN_SETFOCUS ahead of the new
        // selection.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        MoveCaret(hwnd, HitTest(hwnd, GetXLParam(lParam)), (wParam & MK_SHIFT) != 0);
        // Capture keeps the moves coming while a drag leaves the window, and WM_MOUSEMOVE extends
        // the selection only while it is held.
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd)
            MoveCaret(hwnd, HitTest(hwnd, GetXLParam(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The word under the pointer.
        const std::string s = GetWindowText(hwnd);
        // Both ends start at the boundary nearest the pointer and spread outwards over word
        // characters. In "foo bar" boundary 5 selects 4 to 7, and boundary 3 selects "foo", as
        // only its left neighbour is a word character.
        std::size_t from = HitTest(hwnd, GetXLParam(lParam)), to = from;
        while (from > 0 && IsWordChar(s[from - 1]))
            --from;
        while (to < s.size() && IsWordChar(s[to]))
            ++to;
        StateOf(hwnd).anchor = from;
        MoveCaret(hwnd, to, true);
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterEditClass()
{
    // Makes repeated calls harmless.
    if (IsClassRegistered(kClassName))
        return;
    WindowClass wc;
    wc.name = kClassName;
    wc.proc = EditWindowProc;
    // Without this style no WM_LBUTTONDBLCLK arrives, and selecting a word would not work.
    wc.style = CS_DBLCLKS;
    wc.cursor = IDC_IBEAM;
    RegisterClass(wc);
}

void EditAfterKey(const Msg& msg)
{
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
        return;
    // The window is tested first, since handling the key may already have destroyed it. Fields
    // that are multi-line or want Enter for themselves pass nothing on, not even Escape.
    if (!IsWindow(msg.hwnd) || GetClassName(msg.hwnd) != kClassName
        || (GetWindowStyle(msg.hwnd) & (ES_MULTILINE | ES_WANTRETURN)))
        return;
    if (HWND parent = GetParent(msg.hwnd))
        SendMessage(parent, WM_COMMAND, msg.wParam == VK_RETURN ? IDOK : IDCANCEL,
            reinterpret_cast<LPARAM>(msg.hwnd));
}

} // namespace plat

/*
 * Breaks a control's text into lines and draws them, aligned, into the current buffer. DrawLines
 * asks the shared RKTextLayout for the breaks; the layout calls back into the control's virtual
 * measuring methods, and DrawLines then passes each line to the control's DrawText. The result
 * lives in globals that the next layout of a different control overwrites, so it must be used
 * before then. Drawing needs g_RKCurrentBuffer to be set.
 */
#include "rigkit/textcontrol.h"

#include "platform/window.h"
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/font.h"
#include "rigkit/palette.h"
#include "rigkit/window.h"

#include <algorithm>
#include <cstring>

using namespace plat;

RKTextLayout g_RKTextLayout;
// The entries point into the control's own text, which must outlive their use. At most 500 lines
// are ended, so the last start lands at index 500 and the closing null at 501, the final slot.
const char* g_RKTextLines[kRKTextLayoutMaxLines + 1] = {};
RKTextLayoutKey g_RKTextLayoutKey;

namespace {

bool IsBlank(char c)
{
    // Without the cast, character codes above 127 would be negative where char is signed, and
    // accented letters would break words. NUL counts as blank too, so scanning loops test for it
    // separately.
    return static_cast<unsigned char>(c) <= ' ';
}

// Characters of the first n (n < 0: all) of a text.
int Counted(const char* text, int n)
{
    if (!text)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    return n < 0 ? length : std::min(n, length);
}

// The underscore under a hot-key letter of width w at x: the clip is cut on
// the right at the letter's end (one pixel more, and the underscore one to
// the left, when the letter is much narrower than the underscore).
template <typename DrawUnderscore>
void Underline(int x, int letterWidth, int underscoreWidth, DrawUnderscore draw)
{
    RKBuffer* b = g_RKCurrentBuffer;
    std::int32_t saved[4];
    b->GetClipRect(saved);
    // A letter 4 wide at x = 100 with an underscore 8 wide is narrow: the underscore starts at 99
    // and is cut at 105, showing one pixel on either side. A letter 7 wide is not: it starts at
    // 100 and is cut at 107.
    const bool narrow = letterWidth <= underscoreWidth - 2;
    const int right = std::min(saved[0] + saved[2], x + letterWidth + (narrow ? 1 : 0));
    // A letter left of the clip would give a negative width, hence the floor of 0.
    std::int32_t cut[4] = {saved[0], saved[1], std::max(0, right - saved[0]), saved[3]};
    b->SetClipRect(cut);
    draw(narrow ? x - 1 : x);
    b->SetClipRect(saved);
}

} // namespace

// ---- the base control ------------------------------------------------------

RKTextControl::RKTextControl(const char* text, std::uint32_t style)
    : m_text(text)
    , m_style(style)
{
}

int RKTextControl::MeasureWord(const char* text, int* width, int* height)
{
    if (!text)
        return 0;
    int length = 0;
    while (text[length] && !IsBlank(text[length]))
        ++length;
    // Both calls are virtual, so a derived control measures words with its own font by overriding
    // only the two measuring methods.
    if (width)
        *width = GetTextWidth(text, length);
    if (height)
        *height = GetTextHeight(text, length);
    return length;
}

int RKTextControl::GetTextWidth(const char* text, int n)
{
    // One unit per character: for the base control, the rectangle's width is a number of columns.
    return Counted(text, n);
}

int RKTextControl::GetTextHeight(const char* text, int)
{
    return text ? 1 : 0;
}

void RKTextControl::DrawText(const char*, int, int, int)
{
}

int RKTextControl::CharWidth(char ch)
{
    const char one[2] = {ch, 0};
    return GetTextWidth(one, 1);
}

void RKTextControl::DrawLines()
{
    if (!g_RKTextLayout.Layout(this, false))
        return;
    // This is a reference to the shared record, not a copy: a DrawText that laid out another
    // control would change the lines under this loop.
    const RKTextLayout& l = g_RKTextLayout;
    int x = m_x;
    int y = m_y;
    if (m_style & (RKTC_CENTRE | RKTC_CENTRELINES))
        x += (m_width - l.m_width) / 2;
    if (m_style & RKTC_VCENTRE)
        y += (m_height - l.m_height) / 2;
    const int defaultHeight = GetTextHeight(" ", -1);
    for (int i = 0; i < l.m_lineCount; ++i) {
        const char* line = g_RKTextLines[i];
        if (!line)
            break;
        // A line runs to the start of the next one. When the layout stopped early, the entry
        // behind the last counted line still marks that line's end. Trailing blanks and the
        // newline are trimmed so that alignment measures only what is seen.
        const char* end = g_RKTextLines[i + 1] ? g_RKTextLines[i + 1] : line + std::strlen(line);
        while (end > line && IsBlank(end[-1]))
            --end;
        const int length = static_cast<int>(end - line);
        int offset = 0;
        // Take a rectangle 200 wide, a block of 120 and a line of 80, so d = 40. RKTC_CENTRELINES
        // adds 20 to the block's 40, and the line starts at 60. RKTC_RIGHT with RKTC_CENTRE starts
        // it at 80, ending at the block's right edge, 160. RKTC_RIGHT alone starts it at 120,
        // ending at 200.
        if (m_style & (RKTC_RIGHT | RKTC_CENTRELINES)) {
            const int d = l.m_width - GetTextWidth(line, length);
            if (m_style & RKTC_CENTRELINES)
                offset = d / 2;
            else if (m_style & RKTC_CENTRE)
                offset = d;
            else
                offset = d + (m_width - l.m_width);
        }
        if (*line && *line != '\n')
            DrawText(line, x + offset, y, length);
        // An empty line takes the default height, as the layout gave it.
        const int h = length ? GetTextHeight(line, length) : 0;
        y += h ? h : defaultHeight;
    }
}

// ---- layout ----------------------------------------------------------------

RKTextLayout::RKTextLayout(RKTextControl* control, bool force)
{
    Layout(control, force);
}

bool RKTextLayout::Layout(RKTextControl* c, bool force)
{
    if (!c || !c->m_text)
        return false;
    RKTextLayoutKey& key = g_RKTextLayoutKey;
    RKTextLayout& shared = g_RKTextLayout;
    // The key knows neither the font nor the text's contents, so after changing either in place a
    // caller must force the layout. The last test fails when leading lines were skipped, since the
    // first recorded line then starts further on; such a layout is measured again.
    if (!force && key.kind && *key.kind == typeid(*c) && key.width == c->m_width && key.height == c->m_height
        && key.style == c->m_style && key.skipLines == c->m_skipLines && key.text == c->m_text
        && g_RKTextLines[0] == c->m_text) {
        *this = shared;
        return true;
    }
    key = RKTextLayoutKey{&typeid(*c), c->m_width, c->m_height, c->m_style, c->m_skipLines, c->m_text};
    shared = RKTextLayout();

    const std::uint32_t style = c->m_style;
    const int space = c->GetTextWidth(" ", -1);
    const int h0 = c->GetTextHeight(" ", -1);
    // With a height of 25 and lines of 10, two lines fit; RKTC_OVERFLOW raises the limit to 35 and
    // lets a third in.
    const int limit = c->m_height + ((style & RKTC_OVERFLOW) ? h0 : 0);
    const char* text = c->m_text;
    const char* scan = text;
    const char* lineStart = text;
    int y = 0;
    int lineHeight = h0;
    int lineWidth = 0;
    int recorded = 0;
    int skip = c->m_skipLines;
    bool stop = false;
    constexpr int kMostRecorded = kRKTextLayoutMaxLines - 1;

    // Ends the line at y, or counts a skipped one down; the next begins at next.
    auto endLine = [&](const char* next) {
        // A skipped line moves neither y nor the table, so the first kept line lands at the top.
        if (skip > 0) {
            --skip;
        } else {
            y += lineHeight;
            g_RKTextLines[recorded++] = lineStart;
        }
        lineStart = next;
        lineHeight = h0;
    };

    // Each turn places one word and then the blanks behind it. With the base control 10 wide,
    // "hello big world" reaches 9 after "big" and 10 after the space; "world" would make 15, so it
    // starts the second line, and the widest line stays 9.
    while (*scan && recorded < kMostRecorded && !stop) {
        const char* before = scan;
        int wordWidth = 0, wordHeight = 0;
        const int length = c->MeasureWord(scan, &wordWidth, &wordHeight);
        if (y + lineHeight > limit || y + wordHeight > limit) {
            stop = true;
            break;
        }
        // A word at the very start of the text is placed even when it is wider than the rectangle;
        // breaking there would only record an empty line.
        if ((lineWidth != 0 || y != 0) && lineWidth + wordWidth > c->m_width) {
            const bool skipped = skip > 0;
            endLine(scan);
            // Without RKTC_MULTILINE the first recorded line is also the last. Skipped lines are
            // exempt, so a single-line control can still show a later line.
            if (!skipped && (!(style & RKTC_MULTILINE) || y + h0 > limit || y + wordHeight > limit)) {
                stop = true;
                break;
            }
        }
        lineHeight = std::max(lineHeight, wordHeight);
        scan += length;
        // Measured afresh from the line's start rather than summed, so the control decides what
        // blanks and hot-key marks take. After a wrap the line starts at this word, which also
        // resets the old width.
        lineWidth = c->GetTextWidth(lineStart, static_cast<int>(scan - lineStart));
        shared.m_width = std::max(shared.m_width, lineWidth);
        while (*scan && IsBlank(*scan) && y + lineHeight <= limit && recorded < kMostRecorded) {
            const char ch = *scan++;
            // A newline ends the line in every style; without RKTC_MULTILINE it ends the layout
            // too.
            if (ch == '\n') {
                const bool skipped = skip > 0;
                endLine(scan);
                lineWidth = 0;
                if (!skipped && !(style & RKTC_MULTILINE)) {
                    stop = true;
                    break;
                }
            } else if (ch == ' ') {
                lineWidth += space;
            }
        }
        if (scan == before)
            ++scan; // a control that measures no word must not spin
    }
    // A last line without a newline has not been added to y yet. A text ending in a newline leaves
    // an empty last line, which is counted but adds no height.
    const bool endedWithText = *scan == 0 && scan > text && scan[-1] != '\n';
    shared.m_height = endedWithText ? y + lineHeight : y;
    // The line still open is stored as well: as the last line when the text ran out, or only as
    // the end mark of the line before when the layout stopped, in which case it is not counted.
    g_RKTextLines[recorded] = lineStart;
    g_RKTextLines[recorded + 1] = nullptr;
    shared.m_lineCount = recorded + 1 - (stop ? 1 : 0);
    if (shared.m_height == 0)
        shared.m_height = h0;
    *this = shared;
    return true;
}

void RKResetTextLayoutForTest()
{
    // The key's null text matches no control, because Layout refuses a null text before comparing.
    g_RKTextLayoutKey = RKTextLayoutKey{};
    g_RKTextLayout = RKTextLayout();
    std::fill(std::begin(g_RKTextLines), std::end(g_RKTextLines), nullptr);
}

// ---- library fonts ---------------------------------------------------------

RKFontTextControl::RKFontTextControl(const char* text, std::uint32_t style, RKFont* font)
    : RKTextControl(text, style)
    , m_font(font)
{
}

RKFont* RKFontTextControl::Font()
{
    // The adopted font is kept, so a later change of the buffer's font does not reach this
    // control.
    if (!m_font)
        m_font = g_RKCurrentBuffer->m_font;
    return m_font;
}

int RKFontTextControl::GetTextWidth(const char* text, int n)
{
    if (!text || !*text)
        return 0;
    RKFont* font = Font();
    if (!font)
        return 0;
    int width = font->TextWidth(text, n, true);
    if (m_style & RKTC_HOTKEY) {
        // The negative of what one more '&' adds to a text: widths of 8 for "&" and 15 for "&&"
        // give -7. Each marker and each "&&" pair takes one such step, so the pair still measures
        // as a single '&'.
        const int dropOne = font->TextWidth("&", -1, true) - font->TextWidth("&&", -1, true);
        const int count = Counted(text, n);
        for (int i = 0; i < count; ++i) {
            if (text[i] == '&') {
                width += dropOne;
                if (i + 1 < count && text[i + 1] == '&')
                    ++i;
            }
        }
    }
    return width;
}

int RKFontTextControl::GetTextHeight(const char* text, int n)
{
    RKFont* font = Font();
    return font && text ? font->TextHeight(text, n) : 0;
}

void RKFontTextControl::DrawText(const char* text, int x, int y, int n)
{
    if (!text || !*text || n == 0)
        return;
    const int count = n < 1 ? Counted(text, -1) : Counted(text, n);
    RKFont* font = Font();
    const char* end = text + count;
    if (!(m_style & RKTC_HOTKEY) || !std::memchr(text, '&', static_cast<std::size_t>(count))) {
        if (font)
            font->DrawString(g_RKCurrentBuffer, text, x, y, count);
        return;
    }
    if (!font)
        return;
    const char* piece = text;
    const char* search = text;
    // piece is the start of what is still undrawn. For "E&xit" this draws "E", underlines at the
    // new x, then draws "xit" from there.
    while (piece < end) {
        const char* amp
            = static_cast<const char*>(std::memchr(search, '&', static_cast<std::size_t>(end - search)));
        const char* pieceEnd = amp ? amp : end;
        const int length = static_cast<int>(pieceEnd - piece);
        if (length > 0) {
            font->DrawString(g_RKCurrentBuffer, piece, x, y, length);
            x += font->TextWidth(piece, length, true);
        }
        if (!amp || amp + 1 >= end)
            break;
        const char* next = amp + 1;
        if (*next != '&') {
            Underline(x, font->TextWidth(next, 1, true), font->TextWidth("_", -1, true),
                [&](int at) { font->DrawString(g_RKCurrentBuffer, "_", at, y, 1); });
        }
        piece = next;
        // The search starts one past the piece's first character, so the second '&' of a pair is
        // drawn as text and not taken for a marker: "A&&B" draws "A", then "&B".
        search = next + 1;
    }
}

// ---- bitmap tables as fonts ----------------------------------------------

RKBitmapTextControl::RKBitmapTextControl(const char* text, std::uint32_t style, RKBitmapTable* table)
    : RKTextControl(text, style)
    , m_table(table)
{
}

namespace {

// The table's count is known once its header is read, by the first request.
void ReadHeader(RKBitmapTable* table)
{
    if (table->m_count == 0)
        table->Get(0);
}

RKBitmap* GlyphOf(RKBitmapTable* table, char c)
{
    ReadHeader(table);
    // Unsigned, so codes above 127 index the upper glyphs. A code beyond the table gives null,
    // which takes no room and draws nothing.
    const auto code = static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(code) < table->m_count ? table->Get(code) : nullptr;
}

} // namespace

int RKBitmapTextControl::GetTextWidth(const char* text, int n)
{
    if (!text || !*text || !m_table || n == 0)
        return 0;
    const int count = Counted(text, n);
    int width = 0;
    for (int i = 0; i < count; ++i) {
        if ((m_style & RKTC_HOTKEY) && text[i] == '&') {
            if (i + 1 >= count || text[i + 1] != '&')
                continue; // a marker takes no room
            ++i; // "&&": one '&'
        }
        if (RKBitmap* g = GlyphOf(m_table, text[i]))
            width += g->width;
    }
    return width;
}

int RKBitmapTextControl::GetTextHeight(const char* text, int n)
{
    if (!text || !*text || !m_table || n == 0)
        return 0;
    ReadHeader(m_table);
    // The tallest bitmap of the whole table, whatever the text, so that all non-empty lines get
    // equal heights.
    int height = 0;
    for (std::int32_t i = 0; i < m_table->m_count; ++i)
        if (RKBitmap* g = m_table->Get(i))
            height = std::max<int>(height, g->height);
    return height;
}

void RKBitmapTextControl::DrawText(const char* text, int x, int y, int n)
{
    if (!text || !*text || !m_table || n == 0)
        return;
    const int count = n < 1 ? Counted(text, -1) : Counted(text, n);
    RKBuffer* b = g_RKCurrentBuffer;
    for (int i = 0; i < count; ++i) {
        if ((m_style & RKTC_HOTKEY) && text[i] == '&') {
            if (i + 1 < count && text[i + 1] == '&') {
                ++i;
            } else {
                // The underscore goes down first; the next turn draws the letter at the same x. A
                // lone '&' at the end draws nothing.
                if (i + 1 < count) {
                    RKBitmap* letter = GlyphOf(m_table, text[i + 1]);
                    if (RKBitmap* underscore = GlyphOf(m_table, '_'))
                        Underline(x, letter ? letter->width : 0, underscore->width,
                            [&](int at) { b->Draw(underscore, at, y, 0); });
                }
                continue;
            }
        }
        if (RKBitmap* g = GlyphOf(m_table, text[i])) {
            b->Draw(g, x, y, 0);
            x += g->width;
        }
    }
}

// ---- GDI fonts -------------------------------------------------------------

RKWinTextControl::RKWinTextControl(const char* text, std::uint32_t style, HFONT font)
    : RKTextControl(text, style)
    , m_font(font)
{
}

Size RKWinTextControl::Extent(const char* text, int n)
{
    Size size;
    if (!text || !*text || n == 0)
        return size;
    // Measured in the main window's device context, or a memory one before
    // there is a main window.
    HDC dc = g_RKMainWindow ? GetDC(g_RKMainWindow) : CreateCompatibleDC(0);
    const HGDIOBJ old = m_font ? SelectObject(dc, m_font) : 0;
    GetTextExtentPoint32(dc, text, Counted(text, n), &size);
    // The old font goes back before the context is given up, so the control's font is not left
    // selected. A window's context must be released, a created one deleted.
    if (old)
        SelectObject(dc, old);
    if (g_RKMainWindow)
        ReleaseDC(g_RKMainWindow, dc);
    else
        DeleteDC(dc);
    return size;
}

int RKWinTextControl::GetTextWidth(const char* text, int n)
{
    return Extent(text, n).cx;
}

int RKWinTextControl::GetTextHeight(const char* text, int n)
{
    return Extent(text, n).cy;
}

void RKWinTextControl::DrawText(const char* text, int x, int y, int n)
{
    RKBuffer* b = g_RKCurrentBuffer;
    if (!text || !*text)
        return;
    HDC dc = b->GetMemoryDC();
    if (!dc)
        return;
    const HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : 0;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF colour;
    if (b->m_bytesPerPixel == 2) {
        // Five bits per channel, widened by three: 0x7C00 becomes red 248, so full intensity stays
        // below 255.
        const std::uint32_t c = b->m_colour;
        colour = RGB(static_cast<std::uint8_t>(((c >> 10) & 31) << 3),
            static_cast<std::uint8_t>(((c >> 5) & 31) << 3), static_cast<std::uint8_t>((c & 31) << 3));
    } else {
        // Otherwise the buffer's colour is an index into its palette, of which only the low byte
        // counts.
        const RKPaletteEntry e
            = b->m_palette ? b->m_palette->m_entries[b->m_colour & 0xFF] : RKPaletteEntry{};
        colour = RGB(e.red, e.green, e.blue);
    }
    const COLORREF oldColour = SetTextColor(dc, colour);
    const int count = n < 0 ? Counted(text, -1) : Counted(text, n);
    TextOut(dc, x, y, text, count);
    // Measured while the font is still selected; after the restore below the size could be that of
    // another font.
    if ((b->m_flags & RKB_DIRTY) && b->m_dirty) {
        Size size;
        GetTextExtentPoint32(dc, text, count, &size);
        b->AddDirtyRect(x, y, size.cx, size.cy, true);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
    b->ReleaseMemoryDC(dc);
}

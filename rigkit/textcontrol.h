#pragma once
// Text placed in a rectangle of the current buffer: words are measured
// through the control's virtual operations, broken into lines by the shared
// layout, aligned and drawn. The kinds differ only in how they measure and
// draw: a library font, a bitmap table used as a font (bitmap i is the glyph
// of character code i), or a GDI font through the buffer's memory device
// context. With the hot-key style a '&' marks the next letter, drawn
// underlined; "&&" stands for one '&'.

#include "platform/gdi.h"
#include "rigkit/hotspot.h"

#include <cstdint>
#include <typeinfo>

class RKBitmapTable;
class RKFont;

inline constexpr std::uint32_t RKTC_MULTILINE = 0x01; // wrap words and honour newlines
inline constexpr std::uint32_t RKTC_CENTRE = 0x02; // the block centred horizontally
inline constexpr std::uint32_t RKTC_VCENTRE = 0x04; // the block centred vertically
inline constexpr std::uint32_t RKTC_RIGHT = 0x10; // lines right-aligned (in the block with RKTC_CENTRE)
inline constexpr std::uint32_t RKTC_CENTRELINES = 0x20; // the block and each line in it centred
inline constexpr std::uint32_t RKTC_HOTKEY = 0x40;
inline constexpr std::uint32_t RKTC_OVERFLOW = 0x80; // one default line may go below the rectangle

class RKTextControl : public RKRect {
public:
    RKTextControl(const char* text, std::uint32_t style);
    virtual ~RKTextControl() = default;

    // The run of characters above ' ' at the start of text, measured by the
    // next two operations; its length, 0 for a null text.
    virtual int MeasureWord(const char* text, int* width, int* height);
    // Base: the number of characters among the first n (n < 0: all).
    virtual int GetTextWidth(const char* text, int n);
    // Base: 1 for a text, 0 for none.
    virtual int GetTextHeight(const char* text, int n);
    // Lays the text out and draws every line into the current buffer.
    virtual void DrawLines();
    virtual void DrawText(const char* text, int x, int y, int n);
    int CharWidth(char ch);

    const char* m_text = nullptr; // not owned
    std::uint32_t m_style = 0;
    std::int32_t m_skipLines = 0; // laid out at the top, neither recorded nor drawn
};

class RKFontTextControl : public RKTextControl {
public:
    RKFontTextControl(const char* text, std::uint32_t style, RKFont* font = nullptr);
    int GetTextWidth(const char* text, int n) override;
    int GetTextHeight(const char* text, int n) override;
    void DrawText(const char* text, int x, int y, int n) override;

    RKFont* m_font = nullptr; // null: the current buffer's, adopted on first use

private:
    RKFont* Font();
};

class RKBitmapTextControl : public RKTextControl {
public:
    RKBitmapTextControl(const char* text, std::uint32_t style, RKBitmapTable* table = nullptr);
    int GetTextWidth(const char* text, int n) override;
    int GetTextHeight(const char* text, int n) override;
    void DrawText(const char* text, int x, int y, int n) override;

    RKBitmapTable* m_table = nullptr;
};

class RKWinTextControl : public RKTextControl {
public:
    RKWinTextControl(const char* text, std::uint32_t style, plat::HFONT font = 0);
    int GetTextWidth(const char* text, int n) override;
    int GetTextHeight(const char* text, int n) override;
    void DrawText(const char* text, int x, int y, int n) override;

    plat::HFONT m_font = 0; // 0: the device context's

private:
    plat::Size Extent(const char* text, int n);
};

// The most lines a layout records: 501 starts and the null after them.
inline constexpr int kRKTextLayoutMaxLines = 501;

struct RKTextLayout {
    RKTextLayout() = default;
    // Clears the record and lays the control out.
    RKTextLayout(RKTextControl* control, bool force);
    // False for a null control or text. Unless forced, the same control
    // (class, size, style, lines skipped and text address) laid out last
    // answers the previous result without measuring.
    bool Layout(RKTextControl* control, bool force);

    std::int32_t m_width = 0; // the widest line
    std::int32_t m_height = 0;
    std::int32_t m_lineCount = 0;
};

// The last layout, and its line table: line i runs from its start to the
// start of line i + 1 (the last to the NUL).
extern RKTextLayout g_RKTextLayout;
extern const char* g_RKTextLines[kRKTextLayoutMaxLines + 1];

// What the last layout was made for; the text by address, not contents.
struct RKTextLayoutKey {
    const std::type_info* kind = &typeid(RKTextControl);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t style = RKTC_MULTILINE | RKTC_CENTRE | RKTC_VCENTRE;
    std::int32_t skipLines = 0;
    const char* text = nullptr;
};
extern RKTextLayoutKey g_RKTextLayoutKey;

// Forgets the last layout (the key back to an empty control of style 7).
void RKResetTextLayoutForTest();

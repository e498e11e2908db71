#include "game/view/fonts.h"

#include "game/view/blitters.h"

#include "rigkit/byteorder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

GameFont* g_FontList = nullptr;
std::int32_t g_CurrentFontId = -1;

namespace {

constexpr int kGlyphCount = 256;
constexpr int kNoSharedRowSpacing = 4;
constexpr std::uint32_t kTextFrameStart = kSpriteFrameHeaderSize + 8;
constexpr int kMaxColumn = 0xFFFF;

// The font text is set in, with a copy of its metrics.
struct CurrentFont {
    Sprite* glyphs = nullptr;
    int spaceWidth = 0;
    int lineHeight = 0;
    int gap = 0;
};
CurrentFont s_current;

bool SelectFont(int id)
{
    if (id == g_CurrentFontId && s_current.glyphs)
        return true;
    g_CurrentFontId = id;
    s_current = CurrentFont{};
    for (GameFont* f = g_FontList; f; f = f->next) {
        if (f->id == id) {
            s_current = CurrentFont{&f->glyphs, f->spaceWidth, f->lineHeight, f->gap};
            return true;
        }
    }
    return false;
}

// The glyph of c; null when the sheet has no frame for it (a short sheet
// must not wrap round to another character's glyph).
const std::uint8_t* GlyphFrame(Sprite& glyphs, unsigned char c)
{
    if (c >= glyphs.m_frameCount)
        return nullptr;
    return glyphs.GetFrame(c);
}

// Leftmost and rightmost column over all rows; false without pixels.
bool GlyphColumns(Sprite& glyphs, unsigned char c, int* first, int* last)
{
    bool any = false;
    ForEachSpriteRun(GlyphFrame(glyphs, c), [&](const SpriteRun& run) {
        *first = any ? std::min(*first, int{run.x0}) : run.x0;
        *last = any ? std::max(*last, int{run.x1}) : run.x1;
        any = true;
    });
    return any;
}

int Nearest(float v)
{
    return static_cast<int>(std::lround(v));
}

std::uint8_t Metric(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

void Measure(GameFont& font)
{
    int cap = 0;
    for (int c = 'A'; c <= 'Y'; ++c) {
        int top = 0;
        int bottom = 0;
        if (GlyphRowRange(font.glyphs, static_cast<unsigned char>(c), &top, &bottom))
            cap = std::max(cap, bottom - top);
    }
    int xTop = 0;
    int xBottom = 0;
    const int xHeight = GlyphRowRange(font.glyphs, 'o', &xTop, &xBottom) ? xBottom - xTop : 0;
    font.gap = Metric(Nearest(0.12f * static_cast<float>(cap)));
    font.spaceWidth = Metric(Nearest(0.8f * static_cast<float>(xHeight)));
    // Never 0: lines are counted by dividing by it.
    font.lineHeight = Metric(std::max(1, cap + font.gap));
}

// Bounded formatting into the text buffer; a longer text is cut at 255.
void FormatText(char (&text)[kTextBufferSize], const char* format, va_list args)
{
    text[0] = '\0';
    std::vsnprintf(text, sizeof text, format, args);
}

void RemoveSpacesBeforeBreaks(char* text)
{
    char* out = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            while (out > text && out[-1] == ' ')
                --out;
        *out++ = *p;
    }
    *out = '\0';
}

// The spacing of glyph c after glyph previous, both with pixels: the
// advance from the previous origin, spaces before it included.
int Advance(Sprite& glyphs, unsigned char previous, unsigned char c, int spaces)
{
    int prevTop = 0;
    int prevBottom = 0;
    int top = 0;
    int bottom = 0;
    GlyphRowRange(glyphs, previous, &prevTop, &prevBottom);
    GlyphRowRange(glyphs, c, &top, &bottom);
    const int bandTop = std::max(prevTop, top);
    const int bandBottom = std::min(prevBottom, bottom);
    const int g = bandTop < bandBottom ? s_current.gap : kNoSharedRowSpacing;

    bool found = false;
    int prevLast = 0;
    int first = 0;
    for (int row = bandTop; row < bandBottom; ++row) {
        int pf = 0;
        int pl = 0;
        int cf = 0;
        int cl = 0;
        if (!GlyphRowExtent(glyphs, previous, row, &pf, &pl) || !GlyphRowExtent(glyphs, c, row, &cf, &cl))
            continue;
        if (!found || cf - pl < first - prevLast) {
            prevLast = pl;
            first = cf;
            found = true;
        }
    }
    if (!found) {
        // No row where both have pixels: the glyphs' outer columns.
        int unused = 0;
        GlyphColumns(glyphs, previous, &unused, &prevLast);
        GlyphColumns(glyphs, c, &first, &unused);
    }
    int advance = spaces * s_current.spaceWidth + (prevLast < first ? 2 * g : prevLast - first + g);
    if (static_cast<float>(bottom - top) <= 0.35f * static_cast<float>(s_current.lineHeight - g))
        advance += g;
    return advance;
}

// Lays out text in the current font, calling place(c, x, y) for every glyph
// with pixels, in order.
template <class Place> void LayOut(const char* text, Place&& place)
{
    Sprite& glyphs = *s_current.glyphs;
    int lineY = 0;
    int spaces = 0;
    bool lineStarted = false;
    unsigned char previous = 0;
    int originX = 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            lineY += s_current.lineHeight;
            lineStarted = false;
            spaces = 0;
            continue;
        }
        int left = 0;
        int right = 0;
        // A space, and a character without a glyph, only moves the pen.
        if (c == ' ' || !GlyphColumns(glyphs, c, &left, &right)) {
            ++spaces;
            continue;
        }
        if (!lineStarted)
            originX = spaces * s_current.spaceWidth - left;
        else
            originX += Advance(glyphs, previous, c, spaces);
        lineStarted = true;
        spaces = 0;
        previous = c;
        place(c, originX, lineY);
    }
}

struct RunCopy {
    int section;
    int row;
    int x0;
    int x1;
    const std::uint8_t* pixels;
    std::size_t pixelBytes;
};

// Glyph runs moved by (x, y); pixels left of column 0 or above row 0 are
// cut, as are runs past the last column a frame can hold.
void AddGlyphRuns(const std::uint8_t* glyph, std::uint32_t type, int x, int y, std::vector<RunCopy>& runs)
{
    ForEachSpriteRun(glyph, [&](const SpriteRun& run) {
        const std::size_t bytes = SpriteRunPixelBytes(type, run.section);
        const int row = run.row + y;
        int x0 = run.x0 + x;
        const int x1 = std::min(run.x1 + x, kMaxColumn);
        if (row < 0 || row > kMaxColumn || x1 < 0 || x0 > x1)
            return;
        const std::uint8_t* pixels = run.pixels;
        if (x0 < 0) {
            pixels += bytes * static_cast<std::size_t>(-x0);
            x0 = 0;
        }
        runs.push_back({run.section, row, x0, x1, pixels, bytes});
    });
}

// A new one-frame text sprite of the runs, section by section in their
// order, whole lines high; null when no memory can be had.
Sprite* ComposeTextFrame(const std::vector<RunCopy>& runs, std::uint32_t type, int lineHeight)
{
    std::uint32_t size = kTextFrameStart;
    int lowest = 0;
    int right = -1;
    for (const RunCopy& r : runs) {
        size += 6 + static_cast<std::uint32_t>(r.pixelBytes * static_cast<std::size_t>(r.x1 - r.x0 + 1));
        lowest = std::max(lowest, r.row);
        right = std::max(right, r.x1);
    }
    const int line = std::max(1, lineHeight);
    Sprite* built = new (std::nothrow) Sprite;
    if (!built)
        return nullptr;
    built->CreateFrame(size);
    if (!built->m_data) {
        delete built;
        return nullptr;
    }
    std::uint8_t* frame = built->m_data + 8;
    std::uint32_t at = kSpriteFrameHeaderSize;
    RKStoreU32(frame, 16);
    RKStoreU32(frame + 4, kSpriteFrameHeaderSize);
    RKStoreU32(frame + 16, static_cast<std::uint32_t>(right + 1));
    RKStoreU32(frame + 20, static_cast<std::uint32_t>((lowest / line + 1) * line));
    RKStoreU32(frame + 24, type);
    for (int section = 1; section <= 2; ++section) {
        if (section == 2)
            RKStoreU32(frame + 8, at);
        std::uint8_t* count = frame + at;
        at += 4;
        std::uint32_t n = 0;
        for (const RunCopy& r : runs) {
            if (r.section != section)
                continue;
            RKStoreU16(frame + at, static_cast<std::uint16_t>(r.row));
            RKStoreU16(frame + at + 2, static_cast<std::uint16_t>(r.x0));
            RKStoreU16(frame + at + 4, static_cast<std::uint16_t>(r.x1));
            const std::size_t bytes = r.pixelBytes * static_cast<std::size_t>(r.x1 - r.x0 + 1);
            if (bytes)
                std::memcpy(frame + at + 6, r.pixels, bytes);
            at += 6 + static_cast<std::uint32_t>(bytes);
            ++n;
        }
        RKStoreU32(count, n);
    }
    built->m_valid = 1;
    return built;
}

} // namespace

bool GlyphRowExtent(Sprite& glyphs, unsigned char c, int row, int* first, int* last)
{
    bool any = false;
    // Runs come in row order: none after the first below the row.
    ForEachSpriteRunUntil(GlyphFrame(glyphs, c), [&](const SpriteRun& run) {
        if (run.row > row)
            return false;
        if (run.row == row) {
            *first = any ? std::min(*first, int{run.x0}) : run.x0;
            *last = any ? std::max(*last, int{run.x1}) : run.x1;
            any = true;
        }
        return true;
    });
    return any;
}

bool GlyphRowRange(Sprite& glyphs, unsigned char c, int* top, int* bottom)
{
    bool any = false;
    ForEachSpriteRun(GlyphFrame(glyphs, c), [&](const SpriteRun& run) {
        *top = any ? std::min(*top, int{run.row}) : run.row;
        *bottom = any ? std::max(*bottom, int{run.row}) : run.row;
        any = true;
    });
    return any;
}

Sprite* AppendGlyph(Sprite& glyphs, Sprite* text, int x, int y, unsigned char c, int lineHeight)
{
    const std::uint8_t* glyph = GlyphFrame(glyphs, c);
    const std::uint8_t* old = text ? text->GetFrame(0) : nullptr;
    if (!glyph)
        return text;
    const std::uint32_t type = ReadSpriteFrameHeader(glyph).type;
    // A text frame holds one kind of run; a glyph of another kind is left out.
    if (old && ReadSpriteFrameHeader(old).type != type)
        return text;
    std::vector<RunCopy> runs;
    ForEachSpriteRun(old, [&](const SpriteRun& run) {
        runs.push_back(
            {run.section, run.row, run.x0, run.x1, run.pixels, SpriteRunPixelBytes(type, run.section)});
    });
    AddGlyphRuns(glyph, type, x, y, runs);
    Sprite* built = ComposeTextFrame(runs, type, lineHeight);
    if (!built)
        return text;
    if (text) {
        text->Free();
        delete text;
    }
    return built;
}

bool CreateGameFont(int id, const char* fileName)
{
    GameFont* font = new (std::nothrow) GameFont;
    if (!font)
        return false;
    font->id = static_cast<std::uint16_t>(id);
    font->glyphs.Load(fileName, 0);
    Measure(*font);
    font->next = g_FontList;
    g_FontList = font;
    // A font of the cached id may now be another.
    g_CurrentFontId = -1;
    s_current = CurrentFont{};
    return true;
}

void FreeGameFonts()
{
    while (g_FontList) {
        GameFont* next = g_FontList->next;
        g_FontList->glyphs.Free();
        delete g_FontList;
        g_FontList = next;
    }
    g_CurrentFontId = 0;
    s_current = CurrentFont{};
}

void WordWrapText(int width, char* text)
{
    if (!text || !s_current.glyphs)
        return;
    int first = 0;
    int last = 0;
    const int step = GlyphColumns(*s_current.glyphs, 'o', &first, &last) ? last - first : 0;
    int length = static_cast<int>(std::strlen(text));
    int running = 0;
    int lineStart = 0;
    int space = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            running = 0;
            space = -1;
            lineStart = i + 1;
            continue;
        }
        if (text[i] == ' ')
            space = i;
        running += step;
        if (running <= width)
            continue;
        // The letters already past the break start the new line's width.
        if (space >= 0) {
            text[space] = '\n';
            lineStart = space + 1;
        } else {
            // Before the previous character, keeping one on the line.
            const int at = i - 1 > lineStart ? i - 1 : i;
            if (at > lineStart) {
                if (length >= kTextBufferSize - 1)
                    --length;
                std::memmove(text + at + 1, text + at, static_cast<std::size_t>(length - at));
                text[at] = '\n';
                ++length;
                text[length] = '\0';
                ++i;
                lineStart = at + 1;
            }
        }
        running = step * (i + 1 - lineStart);
        space = -1;
    }
}

Sprite* BuildTextSprite(int fontId, int wrapWidth, const char* format, ...)
{
    if (!format || !SelectFont(fontId))
        return nullptr;
    char text[kTextBufferSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    if (wrapWidth != 0)
        WordWrapText(wrapWidth, text);
    RemoveSpacesBeforeBreaks(text);

    Sprite& glyphs = *s_current.glyphs;
    const int lineHeight = s_current.lineHeight;
    // Every glyph's runs gathered and written once: the frame appending
    // them one by one would give, without copying the text so far each time.
    std::vector<RunCopy> runs;
    bool typed = false;
    std::uint32_t type = kSpriteFrameTint;
    LayOut(text, [&](unsigned char c, int x, int y) {
        const std::uint8_t* glyph = GlyphFrame(glyphs, c);
        const std::uint32_t glyphType = ReadSpriteFrameHeader(glyph).type;
        if (typed && glyphType != type)
            return;
        type = glyphType;
        typed = true;
        AddGlyphRuns(glyph, type, x, y, runs);
    });
    Sprite* sprite = typed ? ComposeTextFrame(runs, type, lineHeight) : nullptr;
    if (!sprite) {
        // Nothing to show: an empty line, so callers still have a picture.
        sprite = new (std::nothrow) Sprite;
        if (!sprite)
            return nullptr;
        sprite->CreateFrame(kTextFrameStart);
        if (sprite->m_data) {
            std::uint8_t* frame = sprite->m_data + 8;
            RKStoreU32(frame, 16);
            RKStoreU32(frame + 4, kSpriteFrameHeaderSize);
            RKStoreU32(frame + 8, kSpriteFrameHeaderSize + 4);
            RKStoreU32(frame + 20, static_cast<std::uint32_t>(lineHeight));
            RKStoreU32(frame + 24, kSpriteFrameTint);
        }
        sprite->m_valid = 1;
    }
    return sprite;
}

void DrawTextAt(int x, int y, int blendMode, int fontId, const char* format, ...)
{
    if (!format || !SelectFont(fontId))
        return;
    char text[kTextBufferSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    Sprite& glyphs = *s_current.glyphs;
    LayOut(text, [&](unsigned char c, int gx, int gy) {
        glyphs.Draw(x + gx, y + gy, 1.0f, c, static_cast<std::uint8_t>(blendMode), 1);
    });
}

#pragma once
// The game's own fonts and text drawing. Stand-in until the fonts land: no
// font is loaded and text draws nothing; the text colour is kept.

#include <cstdint>

// Draws formatted text with its top left at (x, y) in font fontId, glyph by
// glyph into the back buffer, marked for restore and present.
void DrawTextAt(int x, int y, int blendMode, int fontId, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Loads font id from a sprite file of glyphs; false while sprites are a
// stand-in (no font file can be read yet).
bool CreateGameFont(int id, const char* fileName);
// Frees every loaded font; safe to call when none is loaded.
void FreeGameFonts();

// The colour that the next text takes (channels 0..255).
struct TextColour {
    std::int32_t red = 255;
    std::int32_t green = 255;
    std::int32_t blue = 255;
};
void SetTextColour(const TextColour& colour);
TextColour CurrentTextColour();

// Test seams: the calls that reached DrawTextAt since the last reset, and
// the text, position and colour of the latest.
struct DrawnTextForTest {
    int calls = 0;
    int x = 0;
    int y = 0;
    int blendMode = 0;
    int fontId = 0;
    char text[256] = {};
    TextColour colour;
};
const DrawnTextForTest& LastDrawnTextForTest();
void ResetDrawnTextForTest();

#pragma once
// The game's own fonts and text: each font is one sprite file whose frame n
// is the glyph of character code n (tint frames take g_SpriteTint). Text is
// kerned row by row from the glyph runs, and either built into a sprite of
// its own or drawn glyph by glyph into the back buffer.

#include "game/view/sprite.h"

#include <cstdint>

struct GameFont {
    std::uint16_t id = 0;
    Sprite glyphs;
    std::uint8_t spaceWidth = 0; // 0.8 x the x-height, rounded
    std::uint8_t lineHeight = 0; // cap height + gap
    std::uint8_t gap = 0; // 0.12 x the cap height, rounded
    GameFont* next = nullptr;
};
// The loaded fonts, newest first.
extern GameFont* g_FontList;
// The font text was last set in: -1 before any, 0 after FreeGameFonts.
extern std::int32_t g_CurrentFontId;

// Text is formatted into this many bytes: at most 255 characters.
inline constexpr int kTextBufferSize = 256;

// Loads font id from a sprite file of glyphs (whole), measures it and puts
// it first in the list; false when no font record can be had. A missing
// file leaves a font without glyphs, which draws nothing.
bool CreateGameFont(int id, const char* fileName);
// Frees every loaded font; safe to call when none is loaded.
void FreeGameFonts();

// A new one-frame sprite of the formatted text in font fontId, owned by the
// caller (Free and delete), wrapped at wrapWidth pixels unless that is 0;
// null for an unknown font or a null format.
Sprite* BuildTextSprite(int fontId, int wrapWidth, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Draws formatted text with its top left at (x, y) in font fontId, glyph by
// glyph into the back buffer, marked for restore and present.
void DrawTextAt(int x, int y, int blendMode, int fontId, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Breaks text (at most 255 characters, in a buffer of kTextBufferSize) into
// lines of at most width pixels in the current font, each character counted
// as wide as 'o': at the line's last space, else before the character before
// the one that went over. A text that is full loses its last character for
// a break it needs. The letters already past a break count towards the
// new line.
void WordWrapText(int width, char* text);

// First and last column of character c's pixels in one row of its glyph
// (both sections); false when that row has none.
bool GlyphRowExtent(Sprite& glyphs, unsigned char c, int row, int* first, int* last);
// First and last row of character c's glyph; false for a glyph without
// pixels.
bool GlyphRowRange(Sprite& glyphs, unsigned char c, int* top, int* bottom);
// A new text sprite holding text's runs (text may be null) and then glyph
// c's runs moved by (x, y), lines lineHeight high; text is freed and
// deleted. Pixels that would land left of column 0 or above row 0 are cut.
Sprite* AppendGlyph(Sprite& glyphs, Sprite* text, int x, int y, unsigned char c, int lineHeight);

#include "game/view/fonts.h"

#include "game/view/sprite.h"

#include <cstdarg>
#include <cstdio>

namespace {

TextColour s_textColour;
DrawnTextForTest s_lastDrawn;

} // namespace

// No font file exists yet: nothing is loaded (and no missing-file box is
// shown at start-up).
bool CreateGameFont(int, const char*)
{
    return false;
}

void DrawTextAt(int x, int y, int blendMode, int fontId, const char* format, ...)
{
    // Formatted into the same 256 bytes the real layout will use, so callers
    // already live with the truncation.
    s_lastDrawn.calls++;
    s_lastDrawn.x = x;
    s_lastDrawn.y = y;
    s_lastDrawn.blendMode = blendMode;
    s_lastDrawn.fontId = fontId;
    s_lastDrawn.colour = s_textColour;
    s_lastDrawn.text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(s_lastDrawn.text, sizeof s_lastDrawn.text, format, args);
        va_end(args);
    }
}

void FreeGameFonts()
{
}

void SetTextColour(const TextColour& colour)
{
    s_textColour = colour;
}

TextColour CurrentTextColour()
{
    return s_textColour;
}

const DrawnTextForTest& LastDrawnTextForTest()
{
    return s_lastDrawn;
}

void ResetDrawnTextForTest()
{
    s_lastDrawn = DrawnTextForTest{};
}

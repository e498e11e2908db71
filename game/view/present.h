#pragma once
// The present: moves the finished back buffer to the screen. Stand-in until
// the display lands: the routine shows nothing.

#include <cstdint>

// Callers pass 1.
using PresentRoutine = void (*)(std::uint8_t);

// The present routine of the current display set-up; never null.
extern PresentRoutine g_PresentFrame;

class Sprite;

// The present's span lists: made at match start, let go at its end.
void InitPresentSpans();
void FreePresentSpans();
// Picks the present routine (and row converter) for the display set up.
void ChoosePresentRoutine();
// Records columns x0..x1 (inclusive) of rows y0..y1 - 1 for the next
// present, clipped to the screen.
void AddPresentRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// Records columns x0..x1 (inclusive) of one row.
void AddPresentSpan(std::int32_t x0, std::int32_t x1, std::int32_t row);
// Records every run of a sprite's frame drawn with its box at (x, y); -1
// for x or y stands for the sprite's own position.
void MarkSpriteFramePresent(Sprite* sprite, std::int32_t x, std::int32_t y, std::int32_t frame);
// Marks the whole screen for the next present.
void InvalidateScreen();

// Shows nothing; what g_PresentFrame points at until a display chooses.
void PresentNothing(std::uint8_t);

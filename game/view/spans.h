#pragma once
// Dirty spans: the parts of the back buffer drawn over this frame, restored
// from the background at the start of the next. The spans live in per-row
// lists from a fixed pool of 10000; when it runs out the next restore
// copies, and presents, the whole frame instead.

#include <cstdint>

class Sprite;

// The number of spans one frame can record before the whole frame is
// restored instead.
inline constexpr std::int32_t kDirtySpanPool = 10000;

// The span lists: made at match start (by the display set-up). Until then
// nothing is recorded.
void InitDirtySpans();
// Records columns x0..x1 (inclusive) of rows y0..y1 - 1; with present set
// the restore also hands them to the present.
void AddDirtySpan(std::uint8_t present, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// Records every run of a sprite's frame drawn with its box at (x, y); -1
// for x or y stands for the sprite's own position.
void MarkSpriteFrameDirty(
    Sprite* sprite, std::uint8_t present, std::int32_t x, std::int32_t y, std::int32_t frame);
// The frame the sprite last drew, where it drew it.
void MarkSpriteDirty(Sprite* sprite, std::uint8_t present);
// Copies count pixels of row y from the locked background to the locked
// back buffer from column x, cut to the screen.
void RestoreRowSpan(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint16_t* source,
    std::uint16_t* destination);
// Copies every recorded span back from the background and empties the lists.
void RestoreDirtySpans();
// Lets go of the span lists at the end of a match.
void FreeDirtySpans();
// Copies the whole table buffer into the back buffer.
void CopyTableBufferToBackBuffer();

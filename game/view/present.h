#pragma once
// The present: moves the finished back buffer to the screen. The hardware
// display gets only the rows' spans that changed this frame, converted to
// the primary's depth; the plain display gets the whole frame. The changed
// spans come from marked sprite draws, restored dirty spans and explicit
// rectangles.
//
// Also the background pass, which fills the background picture and measures
// the pocket-mouth clip of the ball shaders.

#include "game/core/frontend.h"
#include "platform/display.h"

#include <cstdint>
#include <mutex>

// Callers pass 1.
using PresentRoutine = void (*)(std::uint8_t);

// The present routine of the current display set-up; never null.
extern PresentRoutine g_PresentFrame;

class Sprite;

// The present lists: newest span first in each of the 600 rows, the nodes
// from one pool of 18000.
inline constexpr std::int32_t kPresentPoolSize = 18000;
extern PresentSpan* g_PresentRows[kPresentRowCount];
// Set while a hardware present runs: nothing is recorded or invalidated.
extern std::uint8_t g_PresentBusy;
// The next present shows the whole frame; nothing is recorded meanwhile.
extern std::uint8_t g_PresentWholeFrame;
// Held by the hardware present while it copies.
extern std::recursive_mutex g_PresentLock;

// The present's span lists: made at match start, let go at its end.
void InitPresentSpans();
void FreePresentSpans();
// Picks the present routine (and row converter) for the display set up.
void ChoosePresentRoutine();
// Records columns x0..x1 (inclusive) of rows y0..y1 - 1 for the next
// present, clipped to the screen.
void AddPresentRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// The same for a picture that owner drew there, so that the controls'
// overlap tests see it as covering them.
void AddOwnedPresentRect(
    const Sprite* owner, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// Records columns x0..x1 (inclusive) of one row.
void AddPresentSpan(std::int32_t x0, std::int32_t x1, std::int32_t row);
// Records every run of a sprite's frame drawn with its box at (x, y); -1
// for x or y stands for the sprite's own position. The sprite owns the
// spans.
void MarkSpriteFramePresent(Sprite* sprite, std::int32_t x, std::int32_t y, std::int32_t frame);
// Records every run of a frame (checked when its sprite was read or built)
// with its box at (x, y), clipped to the screen, under the given owner.
void MarkFramePresent(const std::uint8_t* frame, const Sprite* owner, std::int32_t x, std::int32_t y);
// Marks the whole screen for the next present.
void InvalidateScreen();

// A row converter of the hardware present: count pixels at (column, row) of
// the locked back surface into the locked primary.
using PresentRowRoutine = void (*)(std::int32_t column, std::int32_t row, std::int32_t count,
    const std::uint16_t* back, std::uint8_t* primary);
extern PresentRowRoutine g_PresentRowCopy;
// 16 bits: copied. 24 and 32 bits: unpacked by the back buffer's format and
// written blue, green, red (red mask 0xFF0000) or red, green, blue (the Bgr
// ones); the fourth byte of a 32-bit pixel is left as it was.
void PresentRow16(std::int32_t column, std::int32_t row, std::int32_t count, const std::uint16_t* back,
    std::uint8_t* primary);
template <int kBytes, bool kRedLast>
void PresentRowUnpacked(std::int32_t column, std::int32_t row, std::int32_t count, const std::uint16_t* back,
    std::uint8_t* primary);
inline constexpr PresentRowRoutine PresentRow24 = PresentRowUnpacked<3, true>;
inline constexpr PresentRowRoutine PresentRow24Bgr = PresentRowUnpacked<3, false>;
inline constexpr PresentRowRoutine PresentRow32 = PresentRowUnpacked<4, true>;
inline constexpr PresentRowRoutine PresentRow32Bgr = PresentRowUnpacked<4, false>;

// The two presents: the changed spans into the primary, or the whole back
// buffer; each ends in the display's present.
void PresentFrameDirectDraw(std::uint8_t);
void PresentFrameGdi(std::uint8_t);
// Shows nothing; what g_PresentFrame points at until a display chooses.
void PresentNothing(std::uint8_t);

// The background pass: the background picture by the renderer the
// preferences choose, and the pocket-mouth clip.
void DrawBackground();
// The first row below y in column x of the background whose pixel is
// bright (red + green + blue at least 80), scanning down while pixels are
// dark; 1024 when (x, y) is bright already, nothing bright follows, or
// (x, y) lies outside the picture.
std::int32_t ScanDarkColumn(std::int32_t x, std::int32_t y);

// Where the ball shaders cut balls sinking into a pocket mouth: columns
// first..last and, for each, the bottom row (1024 for none).
struct PocketMouthClip {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    float rows[plat::kDisplayWidth] = {};
};
extern PocketMouthClip g_PocketMouthClip;
// No band, as before the first background pass.
void ClearPocketMouthClip();

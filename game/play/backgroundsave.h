#pragma once
// Pictures laid over the frozen table (panels, popup pages) become part of
// the background while they are up: the frame with the picture is copied
// into the table buffer, so the dirty-span restore keeps it, and the table
// buffer without it is kept aside to put back when the picture goes.

#include <cstdint>

// One saved table buffer: 800 x 600 16-bit pixels, rows 800 pixels apart.
inline constexpr std::int32_t kSavedBackgroundWidth = 800;
inline constexpr std::int32_t kSavedBackgroundHeight = 600;
inline constexpr std::uint32_t kSavedBackgroundBytes
    = kSavedBackgroundWidth * kSavedBackgroundHeight * sizeof(std::uint16_t);

// Copies the table buffer into save, then the back buffer into the table
// buffer. A view that cannot be locked ends the program (text 6006).
void BakeFrameIntoBackground(std::uint16_t* save);
// Copies save back into the table buffer (the same failure).
void RestoreBackground(const std::uint16_t* save);

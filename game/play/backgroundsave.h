#pragma once
// Pictures laid over the frozen table (panels, popup pages) become part of
// the background while they are up: the frame with the picture is copied
// into the table buffer, so the dirty-span restore keeps it, and the table
// buffer without it is kept aside to put back when the picture goes.

#include "platform/display.h"

#include <cstdint>

// One saved table buffer: a screen of 16-bit pixels, rows a screen width apart.
inline constexpr std::int32_t kSavedBackgroundWidth = plat::kDisplayWidth;
inline constexpr std::int32_t kSavedBackgroundHeight = plat::kDisplayHeight;
inline constexpr std::uint32_t kSavedBackgroundBytes
    = kSavedBackgroundWidth * kSavedBackgroundHeight * sizeof(std::uint16_t);

// Copies the table buffer into save, then the back buffer into the table
// buffer. A view that cannot be locked ends the program (kTextOutOfMemory).
void BakeFrameIntoBackground(std::uint16_t* save);
// Copies save back into the table buffer (the same failure).
void RestoreBackground(const std::uint16_t* save);

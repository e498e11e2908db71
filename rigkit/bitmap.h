#pragma once
// The bitmap record shared by the bitmap tables, the buffers' draws and the
// text controls.

#include <cstdint>

struct RKBitmap {
    std::int16_t width = 0; // pixels
    std::int16_t height = 0; // rows
    std::int16_t bytesPerPixel = 0; // 1 or 2
    // Bytes per row: bytes per pixel times width, rounded up to 4.
    std::int16_t stride = 0;
    // Rows top to bottom; null while the pixels are not read.
    std::uint8_t* pixels = nullptr;
    // For 8-bit bitmaps the palette's 5-5-5 table, so they can be drawn into
    // 16-bit buffers; null when the table has no palette.
    const std::uint16_t* remap = nullptr;
};

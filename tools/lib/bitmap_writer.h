#pragma once
// Bitmap block files (the bitmap tables' format, version 1001) and 8-bit
// Windows bitmaps with a colour table, for the data tools and the tests.

#include "tools/lib/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// One bitmap: rows top to bottom, bytesPerPixel × width bytes a row, no
// padding; 16-bit pixels are 5-5-5, little-endian.
struct BitmapPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct BitmapFile {
    int bytesPerPixel = 2; // 1 or 2
    std::vector<BitmapPicture> bitmaps;
    // 8-bit files: 256 colours written as "PAL:" (none when empty).
    std::vector<Rgb> palette;
    // 256 bytes written as "MAP:" (none when empty).
    std::vector<std::uint8_t> map;
    // Rows stored without their padding (the reader spreads them).
    bool unpaddedRows = false;
    int method = 3; // kRKPackLZ, or kRKPackStored
};

// Writes "INF:" first (so its offset table starts at byte 14), then "PAL:",
// "MAP:" and "BMP:" with one pixel record per bitmap. False when a bitmap's
// pixels do not fit its size or the file cannot be written.
bool WriteBitmapFile(const std::string& hostPath, const BitmapFile& file);

// An 8-bit .bmp, bottom-up, rows padded to 4 bytes, with colours.size()
// colour entries (the colours-used field says so).
std::vector<std::uint8_t> EncodeBmp8(
    int width, int height, const std::vector<Rgb>& colours, const std::vector<std::uint8_t>& indexes);

// 5-5-5 and back, for pictures drawn as Images.
std::uint16_t ToRgb555(Rgb c);
Rgb FromRgb555(std::uint16_t v);
// An Image as a 16-bit picture, and a picture of either depth as an Image.
BitmapPicture PictureFromImage(const Image& image);
Image ImageFromPicture(const BitmapPicture& picture, int bytesPerPixel, const std::vector<Rgb>& palette);

} // namespace writers

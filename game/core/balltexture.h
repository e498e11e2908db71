#pragma once
// The game's pictures as read from their files: 24-bit bitmaps (or the same
// picture in the packed ".cmp" form) held whole, header bytes and all, with
// what the header says. The table pictures, the cue's picture and the ball
// textures of the texture cache all use this one record and loader.

#include <cstddef>
#include <cstdint>
#include <vector>

class RKBFile;

// Pixel (x, y) lies at m_pixelOffset + (y * m_width + x) * m_bytesPerPixel
// in m_data, rows in stored order (a bitmap's bottom row first), bytes
// blue, green, red, no row padding.
struct BallTexture {
    std::uint32_t m_pixelOffset = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_bitCount = 0;
    std::uint32_t m_bytesPerPixel = 0;
    std::vector<std::uint8_t> m_data; // the whole picture as read
};

// The pixel array of a picture of exactly width x height at bitCount bits
// whose data holds all of it; null for any other picture, so a reader never
// addresses bytes the file did not have.
const std::uint8_t* TexturePixels(
    const BallTexture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t bitCount);
std::uint8_t* TexturePixels(
    BallTexture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t bitCount);

enum class PictureRead {
    Ok,
    Damaged, // fields that do not fit the file, a short or bad block
    NoMemory,
};

// A .bmp file's bytes: the four header fields the game reads, checked
// against the file. Out is replaced only on success.
PictureRead DecodeBmpTexture(std::vector<std::uint8_t> file, BallTexture& out);
// A .cmp file from its start: five int32 fields, then one compressed block
// of the data; a block shorter than the header promises leaves zeros.
PictureRead ReadCmpTexture(RKBFile& file, BallTexture& out);

// Loads the picture name of the current game's data folder (the name as it
// stands without a current game) through the library's files, else its
// ".cmp" form. A damaged picture or a missing .cmp ends the program with
// kTextFileMissing, no memory with kTextOutOfMemory; a name too short for a
// .cmp form only warns (kTextFileMissing) and out keeps what it held.
void LoadTexture(const char* name, BallTexture& out);
// The ".cmp" form of path (its last four characters replaced); false only
// for a path of four characters or fewer.
bool LoadCmpTexture(const char* path, BallTexture& out);

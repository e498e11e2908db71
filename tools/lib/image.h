#pragma once
// Pictures for the data tools: a float RGB image and its writers. The game
// reads the 24-bit bitmaps; PNG is only for looking at what a recipe drew.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// Channels 0..255; they may go outside while mixing and are clamped on writing.
struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // x to the right, y downward from the top-left.
    Rgb& At(int x, int y)
    {
        assert(x >= 0 && x < m_width && y >= 0 && y < m_height);
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
            + static_cast<std::size_t>(x)];
    }
    const Rgb& At(int x, int y) const
    {
        assert(x >= 0 && x < m_width && y >= 0 && y < m_height);
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
            + static_cast<std::size_t>(x)];
    }

    // Bilinear, clamped at the borders; pixel centres lie at +0.5. An empty
    // image samples as black.
    Rgb Sample(float x, float y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
};

// Rounded to nearest and clamped to 0..255 (NaN gives 0).
std::uint8_t ToByte(float channel);

// A Windows 24-bit bitmap, bottom-up, rows padded to 4 bytes. Empty for an
// empty image.
std::vector<std::uint8_t> EncodeBmp24(const Image& image);

// PNG, 8-bit RGB, no interlace, stored deflate blocks. Empty for an empty
// image (PNG has no zero-sized pictures).
std::vector<std::uint8_t> EncodePng(const Image& image);

// Written atomically, so a failed build never leaves half a file; false on
// failure or for an empty image.
bool WriteBmp24(const std::string& path, const Image& image);
bool WritePng(const std::string& path, const Image& image);

// The checksums PNG and zlib use, exposed for tests that read files back.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler = 1);

} // namespace writers

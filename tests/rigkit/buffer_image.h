#pragma once
// Drawing buffers read back for the tests: pixels and whole pictures, and
// a PNG of one when CLACKTON_RENDER_DUMP names a folder to look at.

#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/image.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace testsupport {

// The pixel at (x, y): a 5-5-5 value or a palette index.
inline std::uint32_t PixelAt(const RKBuffer& b, int x, int y)
{
    const std::uint8_t* p = b.m_pixels + y * b.m_stride + x * b.m_bytesPerPixel;
    return b.m_bytesPerPixel == 2 ? RKLoadU16(p) : *p;
}

// A 16-bit buffer as a picture.
inline writers::Image ImageFromBuffer(const RKBuffer& b)
{
    writers::Image image(b.m_width, b.m_height);
    for (int y = 0; y < b.m_height; ++y)
        for (int x = 0; x < b.m_width; ++x)
            image.At(x, y) = writers::FromRgb555(static_cast<std::uint16_t>(PixelAt(b, x, y)));
    return image;
}

inline void DumpBuffer(const RKBuffer& b, const std::string& name)
{
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
        writers::WritePng(std::string(dump) + "/" + name, ImageFromBuffer(b));
}

} // namespace testsupport

#pragma once
// Small makers of sprite frames for the view tests.

#include "tools/lib/kla_writer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace viewtest {

// The pixel bytes of an opaque run of 5-5-5 colours.
inline std::vector<std::uint8_t> Colours(std::initializer_list<std::uint16_t> colours)
{
    std::vector<std::uint8_t> out;
    for (std::uint16_t c : colours) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// n opaque pixels of one colour.
inline std::vector<std::uint8_t> Solid(int n, std::uint16_t colour)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
    }
    return out;
}

// n pixels of a colour frame's blended section: colour and alpha.
inline std::vector<std::uint8_t> Blended(int n, std::uint16_t colour, std::uint8_t alpha)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(alpha);
    }
    return out;
}

// A one-frame colour picture of width x height, one opaque run per given row.
inline writers::KlaFrame SolidFrame(std::uint32_t width, std::uint32_t height, std::uint16_t colour)
{
    writers::KlaFrame f;
    f.width = width;
    f.height = height;
    for (std::uint16_t row = 0; row < height; ++row)
        f.section1.push_back(
            {row, 0, static_cast<std::uint16_t>(width - 1), Solid(static_cast<int>(width), colour)});
    return f;
}

inline std::uint16_t Colour555(int r5, int g5, int b5)
{
    return static_cast<std::uint16_t>((r5 << 10) | (g5 << 5) | b5);
}

} // namespace viewtest

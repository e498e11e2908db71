#pragma once
// Sprite frames built by hand for the present tests: a tint frame whose
// runs stand in section 1 (no pixel data), as the frame walker reads them.

#include "game/view/sprite.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

struct FrameRun {
    std::uint16_t row;
    std::uint16_t x0;
    std::uint16_t x1;
};

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A width x height tint frame with the given runs and an empty section 2.
inline std::vector<std::uint8_t> TintFrame(
    std::uint32_t width, std::uint32_t height, std::initializer_list<FrameRun> runs)
{
    const std::uint32_t section2 = static_cast<std::uint32_t>(kSpriteFrameHeaderSize + 4 + 6 * runs.size());
    std::vector<std::uint8_t> f;
    for (std::uint32_t v : {16u, static_cast<std::uint32_t>(kSpriteFrameHeaderSize), section2, 0u, width,
             height, kSpriteFrameTint})
        PutU32(f, v);
    PutU32(f, static_cast<std::uint32_t>(runs.size()));
    for (const FrameRun& r : runs) {
        PutU16(f, r.row);
        PutU16(f, r.x0);
        PutU16(f, r.x1);
    }
    PutU32(f, 0);
    return f;
}

} // namespace testsupport

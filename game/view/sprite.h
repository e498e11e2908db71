#pragma once
// Sprites: the game's run-length pictures, one .kla animation each, read
// from a file (whole, or frame by frame) or built in memory by the span
// collector and the font renderer, and drawn into the back buffer by the
// run blitters.
//
// The .kla layout (little-endian): u32 frame count N, N u32 frame offsets
// from the start of the file, then the frames. A frame is a header of seven
// u32 (bits per pixel 16, section 1 offset, section 2 offset, reserved,
// width, height, type 3 colour / 2 tint) and two sections, each a u32 run
// count and its runs: u16 row, u16 first column, u16 last column, then the
// run's pixels (colour section 1: u16 each; colour section 2: u16 and u8
// alpha; tint section 1: none; tint section 2: u8 alpha).

#include "rigkit/byteorder.h"

#include <cstddef>
#include <cstdint>

class RKFile;

// The header of one frame, as it stands at the frame's start.
inline constexpr std::size_t kSpriteFrameHeaderSize = 28;
inline constexpr std::uint32_t kSpriteFrameColour = 3;
inline constexpr std::uint32_t kSpriteFrameTint = 2;
struct SpriteFrameHeader {
    std::uint32_t bitsPerPixel;
    std::uint32_t section1Offset;
    std::uint32_t section2Offset;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t type;
};
SpriteFrameHeader ReadSpriteFrameHeader(const std::uint8_t* frame);

// One run of a frame: its section (1 or 2), row and inclusive columns
// relative to the frame box, and its pixel data.
struct SpriteRun {
    int section;
    std::uint16_t row;
    std::uint16_t x0;
    std::uint16_t x1;
    const std::uint8_t* pixels;
};
// Bytes of pixel data per pixel of a run in a section of a frame type.
std::size_t SpriteRunPixelBytes(std::uint32_t type, int section);

// Calls fn(run) for every run of both sections of a frame, section 1 first,
// in file order. It trusts the frame: only frames checked when their sprite
// read them (CheckSpriteFrame) or built in memory reach it. A frame of
// another depth or type has no runs.
template <class Fn> void ForEachSpriteRun(const std::uint8_t* frame, Fn&& fn);
// The same, fn answering whether to go on in the run's section: false
// skips the rest of that section.
template <class Fn> void ForEachSpriteRunUntil(const std::uint8_t* frame, Fn&& fn);

// Whether size bytes at frame hold a frame that is safe to walk: its
// header, both sections and every run inside the bytes, x0 <= x1 and every
// run inside the frame box. A frame of another depth or type only needs its
// header, as it draws nothing.
bool CheckSpriteFrame(const std::uint8_t* frame, std::size_t size);

class Sprite {
public:
    Sprite() { Init(); }
    ~Sprite() { Free(); }
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Cleared: no picture, no frame drawn, not valid.
    void Init();
    // A one-frame picture of n bytes (zeroed) for the caller to write at
    // byte 8; answers the sprite.
    Sprite* CreateFrame(std::uint32_t n);
    // Lets go of the picture (and a streamed sprite's file); the other
    // fields keep their values.
    void Free();
    // Takes the picture a span collector has just built (see SpanCollector).
    void TakeOver(Sprite& built);
    // Reads a .kla file through the library's files, whole or (stream) one
    // frame at a time. A file that does not open or fails its checks leaves
    // the sprite empty, after warning kTextFileMissing unless streamed.
    void Load(const char* name, std::uint8_t stream = 0);
    // Frame (i modulo the frame count, a negative i wrapping too); null for
    // an empty sprite. A streamed frame that cannot be read or fails its
    // checks comes back as a frame without runs.
    const std::uint8_t* GetFrame(std::int32_t i);
    // Draws frame i with its box at (x, y); mark also records its runs for
    // the next restore and present.
    void Draw(
        std::int32_t x, std::int32_t y, float opacity, std::int32_t i, std::uint8_t mode, std::uint8_t mark);
    // As Draw, each run clipped to columns left..right - 1 and rows
    // top..bottom.
    void DrawClipped(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top, std::int32_t right,
        std::int32_t bottom, float opacity, std::int32_t i, std::uint8_t mode, std::uint8_t mark);

    std::uint8_t* m_data = nullptr;
    std::int32_t m_frame = -1; // last drawn, -1 none
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::uint32_t m_frameCount = 0;
    // A cached picture in the sprite is still current.
    std::uint8_t m_valid = 0;
    std::int32_t m_cachedFrame = -1; // streamed: the frame in the buffer
    RKFile* m_file = nullptr; // streamed: the open file
    std::uint32_t* m_frameSizes = nullptr; // streamed: bytes of each frame
    std::uint8_t m_streamed = 0;
};

// Whether frame i of the sprite, drawn with its box at (x, y), has a pixel
// (opaque or translucent) at screen point (px, py).
bool SpriteFrameHasPixelAt(
    Sprite& sprite, std::int32_t i, std::int32_t x, std::int32_t y, std::int32_t px, std::int32_t py);
// Whether the screen point (x, y), rounded, lies on a pixel of frame i (a
// negative i is frame 0) drawn at the sprite's own position: any run of
// either section, translucent ones too.
bool SpriteCoversPoint(Sprite& sprite, std::int32_t i, float x, float y);

// ---- inline ----

template <class Fn> void ForEachSpriteRunUntil(const std::uint8_t* frame, Fn&& fn)
{
    if (!frame)
        return;
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    if (h.bitsPerPixel != 16 || (h.type != kSpriteFrameColour && h.type != kSpriteFrameTint))
        return;
    const std::uint32_t offsets[2] = {h.section1Offset, h.section2Offset};
    for (int section = 1; section <= 2; ++section) {
        const std::uint8_t* p = frame + offsets[section - 1];
        const std::uint32_t runs = RKLoadU32(p);
        p += 4;
        const std::size_t bytes = SpriteRunPixelBytes(h.type, section);
        for (std::uint32_t r = 0; r < runs; ++r) {
            SpriteRun run{section, RKLoadU16(p), RKLoadU16(p + 2), RKLoadU16(p + 4), p + 6};
            if (!fn(run))
                break;
            p += 6 + bytes * (static_cast<std::size_t>(run.x1 - run.x0) + 1);
        }
    }
}

template <class Fn> void ForEachSpriteRun(const std::uint8_t* frame, Fn&& fn)
{
    ForEachSpriteRunUntil(frame, [&](const SpriteRun& run) {
        fn(run);
        return true;
    });
}

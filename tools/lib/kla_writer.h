#pragma once
// Sprite files (.kla): one animation of run-length frames, as the game's
// sprites read them. A frame is drawn from a picture with coverage: fully
// covered pixels become opaque runs, partly covered ones blended runs.

#include "tools/lib/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// One frame's picture: colours, and per pixel how much of it is there (0
// nothing, 1 opaque), row by row from the top.
struct SpriteFrameImage {
    Image colour;
    std::vector<float> alpha;
};

// A frame of a given size, all transparent.
SpriteFrameImage BlankSpriteFrame(int width, int height);

// A picture and where its top-left sits in a larger frame box.
struct PlacedFrame {
    SpriteFrameImage picture;
    int x = 0;
    int y = 0;
};

// The file: frame count, offset table, then each frame as a 16-bit colour
// frame (5-5-5) with its opaque runs in section 1 and its blended runs
// (colour and 8-bit alpha) in section 2.
std::vector<std::uint8_t> EncodeKla(const std::vector<SpriteFrameImage>& frames);
// The same for frames of a width x height box, each picture's runs moved
// to its place (what falls outside the box is left out).
std::vector<std::uint8_t> EncodeKlaPlaced(const std::vector<PlacedFrame>& frames, int width, int height);

// A frame given run by run: a run's pixel bytes as the frame's type and
// section lay them out (colour frame: u16 5-5-5 colours, then colour and
// alpha; tint frame: none, then alpha bytes). Written as given, so tests can
// also write frames the game must refuse.
inline constexpr std::uint32_t kKlaColourFrame = 3;
inline constexpr std::uint32_t kKlaTintFrame = 2;
struct KlaRun {
    std::uint16_t row = 0;
    std::uint16_t x0 = 0;
    std::uint16_t x1 = 0;
    std::vector<std::uint8_t> pixels;
};
struct KlaFrame {
    std::uint32_t type = kKlaColourFrame;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<KlaRun> section1;
    std::vector<KlaRun> section2;
};
std::vector<std::uint8_t> EncodeKlaFrames(const std::vector<KlaFrame>& frames);

// Reads a sprite file back as the game must be able to: at least one frame,
// the offsets in order and inside the file, every frame's header and every
// run inside its frame and its box. False with the reason otherwise.
bool ValidateKla(const std::vector<std::uint8_t>& file, std::string* error);

} // namespace writers

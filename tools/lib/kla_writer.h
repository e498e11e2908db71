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

// The file: frame count, offset table, then each frame as a 16-bit colour
// frame (5-5-5) with its opaque runs in section 1 and its blended runs
// (colour and 8-bit alpha) in section 2.
std::vector<std::uint8_t> EncodeKla(const std::vector<SpriteFrameImage>& frames);

// Reads a sprite file back as the game must be able to: at least one frame,
// the offsets in order and inside the file, every frame's header and every
// run inside its frame and its box. False with the reason otherwise.
bool ValidateKla(const std::vector<std::uint8_t>& file, std::string* error);

} // namespace writers

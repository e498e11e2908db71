#pragma once
// The balls' number textures: a 64 x 64 picture of the ball's white with
// its number centred on it, as on the number disc of a pool ball.

#include "tools/lib/image.h"

#include <string>

namespace writers {

inline constexpr int kBallTextureSide = 64;
// The white of the balls' number discs (the game's white colour).
inline constexpr Rgb kBallWhite{244, 242, 240};

// The number (1..15) drawn in DejaVu Sans Bold; false with a message when
// the face cannot be read.
bool DrawNumberTexture(int number, Image* out, std::string* error);

// The number a texture name stands for ("8.bmp" is 8), 0 for a name that
// is not a ball's number.
int NumberOfTextureName(const std::string& name);

} // namespace writers

#pragma once
// The cue's picture: one cue laid along the picture, its butt at the
// bottom row and its tip at the top, 32 texels across with its centre line
// on column 16. The textured renderer reads the whole width; the lit
// renderer reads from the centre column outward only, with the cue's edge
// at about 16 + 10 texels at the butt and 16 + 2.4 at the tip, so every
// row is shaded symmetrically about the centre and carries the edge colour
// out to the picture's border (no black for the filters to bleed in).

#include "tools/lib/image.h"

namespace writers {

inline constexpr int kCuePictureWidth = 32;
inline constexpr int kCuePictureHeight = 512;

// The picture of cue number n; every number draws the house cue for now.
Image DrawCuePicture(int number);

} // namespace writers

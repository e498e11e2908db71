#pragma once
// The textured span filler: the rows of a scanned polygon filled from a
// 24-bit picture with perspective-correct texture coordinates, bilinear
// taps and anti-aliased edges, into the background picture or, pixel by
// pixel, into the span collector; and the cue stick's sprite built with it.

#include "game/core/vecmath.h"
#include "game/view/tablerenderer.h"

// Fills every row of the scan. Into the background (toSprite false) black
// texels are left out and the shade darkens the picture; into the span
// collector (reset by the caller for the scan's rows) every pixel goes at
// (screen column, scan row). bend (texels of v at the cue's centre line)
// curves the cue picture's coordinates; 0 for every other picture.
void DrawTexturedSpans(const ScanTable& scan, const TextureMap& texture, float bend, bool toSprite);

// The local player's cue stick from butt to tip (world points) seen by the
// current camera, into g_CueSprite; the sprite is marked invalid when the
// cue lies wholly behind the near plane or has no picture.
void BuildCueSprite(Vec3 butt, Vec3 tip);

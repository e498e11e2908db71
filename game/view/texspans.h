#pragma once
// The textured span filler: the rows of a scanned polygon filled from a
// 24-bit picture with perspective-correct texture coordinates, bilinear
// taps and anti-aliased edges, into the background picture or, pixel by
// pixel, into the span collector; and the cue stick's sprite built with it.

#include "game/core/vecmath.h"
#include "game/view/tablerenderer.h"

struct BallTexture;

// Fills every row of the scan. Into the background (toSprite false) black
// texels are left out and the shade darkens the picture; into the span
// collector (reset by the caller for the scan's rows) every pixel goes at
// (screen column, scan row). bend (texels of v at the cue's centre line)
// curves the cue picture's coordinates; 0 for every other picture.
void DrawTexturedSpans(const ScanTable& scan, const TextureMap& texture, float bend, bool toSprite);

// The bend of the cue picture for a cue from butt to tip seen from the
// current camera (0 without one): the more the cue points along the line of
// sight, the rounder its butt.
float CueBend(Vec3 butt, Vec3 tip);
// The cue picture's v at (u, v) bent by bend texels at the centre line,
// less toward the edges and toward the tip; held to 0..510.
float BendCueV(float u, float v, float bend);

// The local player's cue stick from butt to tip (world points) seen by the
// current camera, into g_CueSprite; the sprite is marked invalid when the
// cue lies wholly behind the near plane or has no picture.
void BuildCueSprite(Vec3 butt, Vec3 tip);

// The play screen's side of the cue sprite: the local cue's picture (null
// without a cue stick or its picture), and word that the sprite was built,
// which moves a cue that moved on to "picture up to date". The play screen
// installs them; until then there is no cue to build.
struct CueSpritePlayScreen {
    const BallTexture* (*cuePicture)() = []() -> const BallTexture* { return nullptr; };
    void (*cueBuilt)() = [] {};
};
void SetCueSpritePlayScreen(const CueSpritePlayScreen& playScreen);

#pragma once
// The racked eight-ball balls on the built table as the ball pass draws
// them, for the ball tests and the ball benchmark: the balls dressed as a
// match dresses them, and the camera on one of the table's view presets
// with that view's background drawn into the screens in memory.

#include <cstdint>

class Camera;

namespace testsupport {

// The balls as an eight-ball match dresses them: the cue ball, solids 1..8
// and stripes 9..15 in their colours, each numbered ball with its number
// texture from the mounted table's volume (the texture cache is replaced),
// and the shaders' tables filled. Positions are left as they are.
void DressEightBallRack();

// Gives the camera (which g_Camera then points at) the loaded table's view
// presets and puts it on preset i, draws that view's textured background into the bound
// background and copies it into the back buffer.
void ShowPreset(Camera& camera, std::uint32_t preset);

} // namespace testsupport

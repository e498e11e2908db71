#pragma once
// The frame-rate line every frame loop of a match draws.

#include "game/core/balls.h"

#include <cstdint>

// Once per drawn frame: counts the frame and, when the preference
// ShowFrameRate is set, draws the frames per second, the pending logic
// frames and the version.
void DrawFrameRate();

// What the frame-rate line keeps between frames.
struct FrameRateDisplay {
    // Frames drawn while the line is on.
    std::uint32_t m_frameCount = 0;
    // The count and the time of the last measurement.
    std::uint32_t m_lastCount = 0;
    std::uint32_t m_lastTime = 0;
    // The frames per second of the last measurement.
    std::int32_t m_fps = 0;
    // The text colour, computed on the first draw.
    bool m_haveColour = false;
    RgbColour m_colour;
};
extern FrameRateDisplay g_FrameRateDisplay;

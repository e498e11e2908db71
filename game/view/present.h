#pragma once
// The present: moves the finished back buffer to the screen. Stand-in until
// the display lands: the routine shows nothing.

#include <cstdint>

// Callers pass 1.
using PresentRoutine = void (*)(std::uint8_t);

// The present routine of the current display set-up; never null.
extern PresentRoutine g_PresentFrame;

// Lets go of the present's span lists at the end of a match.
void FreePresentSpans();

// Shows nothing; what g_PresentFrame points at until a display chooses.
void PresentNothing(std::uint8_t);

#pragma once
// The library's own random numbers: a fixed sequence, the same in every run.
// Only the computer players' chat and the collision sounds draw from it.

#include <cstdint>

// Next value, 0..65535; seeds itself on first use.
std::uint32_t RKRandom();
// Puts the generator back to the start of its sequence.
void RKRandomSeed();

#include "rigkit/random.h"

#include <array>

namespace {

constexpr int kStateSize = 56;
constexpr int kSeedLag = 24;

// The start of the sequence; every run replays it, so these words are fixed.
constexpr std::array<std::uint32_t, kStateSize> kSeedWords = {
    0xDD23, 0x9533, 0xF3CD, 0x4BC2, 0xF7E2, 0xA2DF, 0xAA70, 0x60AA, //
    0x144B, 0x8948, 0x192A, 0x6B0D, 0x9E0B, 0xFBF1, 0x8607, 0x465D, //
    0xEAF4, 0x69FD, 0x6C44, 0x1B27, 0xDB71, 0xE38F, 0xABB4, 0xDC47, //
    0x0FDE, 0x4D8E, 0xFC7D, 0x8D38, 0x5948, 0xE36F, 0xAA22, 0x2F26, //
    0x43FA, 0xB5A5, 0x20EB, 0xED85, 0xF5C3, 0x819F, 0x2D9C, 0xB26D, //
    0xE92B, 0x97D5, 0x3DA1, 0x89ED, 0xE3F4, 0x74B5, 0x002C, 0xD35F, //
    0x3B08, 0x0DF5, 0xF27E, 0xC270, 0x2589, 0x2E8B, 0x6352, 0xDA2D, //
};

std::array<std::uint32_t, kStateSize> g_state{};
// Negative until the first seeding.
int g_j = -1;
int g_k = -1;

int Advance(int index)
{
    return index + 1 == kStateSize ? 0 : index + 1;
}

} // namespace

void RKRandomSeed()
{
    g_state = kSeedWords;
    g_j = kSeedLag;
    g_k = kStateSize - 1;
}

std::uint32_t RKRandom()
{
    if (g_j < 0 || g_k < 0) {
        RKRandomSeed();
    }
    // Additive lagged Fibonacci: each word is the sum of the words 31 and 56
    // steps back, modulo 2^32.
    const std::uint32_t value = g_state[g_k] + g_state[g_j];
    g_state[g_k] = value;
    g_k = Advance(g_k);
    g_j = Advance(g_j);
    return value & 0xFFFFu;
}

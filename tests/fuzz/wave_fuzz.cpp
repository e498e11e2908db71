// Reads the input as a wave file, whole (RKW1 decoded through Decompress) and
// header only, and touches every byte its header says it holds.

#include "rigkit/byteorder.h"
#include "rigkit/memory.h"
#include "rigkit/sound.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Decoded sizes come from the header: keep the inputs' promises small.
    if (size > (1u << 16))
        return 0;
    static const fuzzsupport::Scratch scratch("wave", "input.wav");
    scratch.Write(data, size);
    const char* name = scratch.Dos().c_str();
    if (std::uint8_t* header = RKSound::ReadWave(name, true)) {
        if (size < kWaveHeaderSize || std::memcmp(header, data, kWaveHeaderSize) != 0)
            std::abort();
        RKFree(header);
    }
    if (size >= kWaveHeaderSize && RKLoadU32(data + kWaveDataSize) > (1u << 20))
        return 0;
    std::uint8_t* wave = RKSound::ReadWave(name, false);
    if (wave == nullptr)
        return 0;
    volatile std::uint32_t sum = 0;
    std::uint32_t bytes = kWaveHeaderSize + RKLoadU32(wave + kWaveDataSize);
    for (std::uint32_t i = 0; i < bytes; ++i)
        sum = sum + wave[i];
    RKFree(wave);
    return 0;
}

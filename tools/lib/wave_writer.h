#pragma once
// Writes the game's wave files: the canonical 44-byte RIFF WAVE header and
// PCM samples, or the "RKW1" form (the same header, then IMA ADPCM codes made
// by the library's own encoder).

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct WaveSpec {
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    // 8 (unsigned samples) or 16 (signed, little-endian).
    std::uint16_t bits = 16;
};

// Interleaved samples in -32768..32767 as PCM bytes of spec's width.
std::vector<std::uint8_t> PcmBytes(const WaveSpec& spec, const std::vector<std::int16_t>& samples);

// The file's bytes; pcm holds the samples as they are to be played.
std::string WaveFile(const WaveSpec& spec, const std::vector<std::uint8_t>& pcm);
std::string Rkw1File(const WaveSpec& spec, const std::vector<std::uint8_t>& pcm);

} // namespace writers

/*
 * Builds complete wave files in memory from PCM bytes, either stored plainly or encoded to ADPCM
 * codes. Both forms share one header builder, and the same WaveSpec must be used for making the
 * PCM bytes and for wrapping them.
 */
#include "tools/lib/wave_writer.h"

#include "rigkit/sound.h"

namespace writers {

namespace {

void Put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The two sizes differ only for RKW1: the data field gives the PCM size before encoding, while the
// outer size counts the stored bytes. The 36 is the 44-byte header less its first eight bytes.
std::string Header(const char* tag, const WaveSpec& spec, std::uint32_t dataSize, std::uint32_t storedSize)
{
    // Bytes per sample frame: mono at 16 bits gives 2, so a rate of 22050 means 44100 bytes a
    // second.
    std::uint32_t block = spec.channels * spec.bits / 8u;
    std::string out(tag, 4);
    Put32(out, 36 + storedSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, spec.channels);
    Put32(out, spec.rate);
    Put32(out, spec.rate * block);
    Put16(out, block);
    Put16(out, spec.bits);
    out += "data";
    Put32(out, dataSize);
    return out;
}

} // namespace

std::vector<std::uint8_t> PcmBytes(const WaveSpec& spec, const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> out;
    out.reserve(samples.size() * (spec.bits / 8u));
    for (std::int16_t s : samples) {
        auto u = static_cast<std::uint16_t>(s);
        if (spec.bits == 8) {
            // Keeps the high byte and flips its sign bit: -32768 becomes 0, 0 becomes 128 and
            // 32767 becomes 255.
            out.push_back(static_cast<std::uint8_t>((u >> 8) ^ 0x80));
        } else {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return out;
}

std::string WaveFile(const WaveSpec& spec, const std::vector<std::uint8_t>& pcm)
{
    auto size = static_cast<std::uint32_t>(pcm.size());
    std::string out = Header("RIFF", spec, size, size);
    out.append(pcm.begin(), pcm.end());
    return out;
}

std::string Rkw1File(const WaveSpec& spec, const std::vector<std::uint8_t>& pcm)
{
    std::uint32_t samples = static_cast<std::uint32_t>(pcm.size()) / (spec.bits / 8u);
    // Room for two codes a byte, rounded up: 5 samples need 3 bytes. The encoder's returned count
    // then sets the final length.
    std::vector<std::uint8_t> codes((samples + 1) / 2);
    RKADPCMState state;
    state.input = pcm.data();
    state.output = codes.data();
    state.bits = spec.bits;
    std::uint32_t made = RKADPCMEncode(state, samples * (spec.bits / 8u));
    codes.resize(made);
    auto size = static_cast<std::uint32_t>(pcm.size());
    std::string out = Header("RKW1", spec, size, made);
    out.append(codes.begin(), codes.end());
    return out;
}

} // namespace writers

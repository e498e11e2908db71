// The sound maker: soundgen <sounds.txt> <voice folder> <effects out> <music out>.
// Writes sx_<id>.wav for every sound of the recipes: effects synthesised and
// voices (spoken beforehand into <voice folder>/voice_<id>.wav) as PCM into
// the effects folder, tunes as RKW1 into the music folder; then checks that
// the sounds the game starts together stay below full scale.

#include "tools/lib/sound_synth.h"
#include "tools/lib/wave_writer.h"

#include "platform/hostfs.h"
#include "rigkit/byteorder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

std::string WaveName(int id)
{
    char name[32];
    std::snprintf(name, sizeof name, "sx_%04d.wav", id);
    return name;
}

bool Write(const std::string& dir, int id, const std::string& bytes)
{
    if (plat::WriteFileAtomic(dir + "/" + WaveName(id), bytes))
        return true;
    std::fprintf(stderr, "soundgen: cannot write %s\n", WaveName(id).c_str());
    return false;
}

// The 16-bit mono samples of a RIFF wave file, chunk by chunk; nothing for
// any other form.
std::optional<std::vector<std::int16_t>> ReadMono16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    bool mono16 = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = RKLoadU32(p + at + 4);
        std::size_t body = at + 8;
        std::size_t avail = std::min<std::size_t>(size, bytes.size() - body);
        if (bytes.compare(at, 4, "fmt ") == 0 && avail >= 16)
            mono16 = RKLoadU16(p + body) == 1 && RKLoadU16(p + body + 2) == 1
                && RKLoadU32(p + body + 4) == writers::kSoundRate && RKLoadU16(p + body + 14) == 16;
        if (bytes.compare(at, 4, "data") == 0 && mono16) {
            std::vector<std::int16_t> samples(avail / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(RKLoadU16(p + body + i * 2));
            return samples;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: soundgen <sounds.txt> <voice folder> <effects out> <music out>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "soundgen: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writers::SoundRecipes recipes;
    std::string error;
    if (!writers::ParseSoundRecipes(text, &recipes, &error)) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    const std::string voices = argv[2];
    const std::string effects = argv[3];
    const std::string music = argv[4];
    const writers::WaveSpec spec{1, writers::kSoundRate, 16};
    std::map<int, std::vector<std::int16_t>> made;
    for (const writers::SoundRecipe& r : recipes.sounds) {
        std::vector<std::int16_t> samples;
        if (r.kind == "effect") {
            samples = writers::SynthEffect(r.effect);
        } else if (r.kind == "music") {
            samples = writers::SequenceTune(r.tune);
        } else if (std::optional<std::vector<std::int16_t>> spoken
            = ReadMono16(voices + "/voice_" + std::to_string(r.id) + ".wav")) {
            samples = writers::TidyVoice(*spoken);
        }
        if (samples.empty()) {
            std::fprintf(stderr, "soundgen: nothing made for %d\n", r.id);
            return 1;
        }
        std::vector<std::uint8_t> pcm = writers::PcmBytes(spec, samples);
        bool ok = r.kind == "music" ? Write(music, r.id, writers::Rkw1File(spec, pcm))
                                    : Write(effects, r.id, writers::WaveFile(spec, pcm));
        if (!ok)
            return 1;
        made[r.id] = std::move(samples);
    }
    // Sounds the game starts together add up in the output: a sum past the
    // ceiling would clip there, so such recipes are refused.
    bool fit = true;
    for (const std::vector<int>& group : recipes.together) {
        std::vector<const std::vector<std::int16_t>*> sounds;
        std::string names;
        for (int id : group) {
            const auto found = made.find(id);
            if (found == made.end()) {
                std::fprintf(stderr, "soundgen: together: no sound %d\n", id);
                return 1;
            }
            sounds.push_back(&found->second);
            names += (names.empty() ? "" : " ") + std::to_string(id);
        }
        const double peak = writers::MixedPeak(sounds);
        if (peak > writers::kPeakCeiling) {
            std::fprintf(stderr, "soundgen: %s together peak at %.2f dBFS, above -1 dBFS\n", names.c_str(),
                20.0 * std::log10(peak));
            fit = false;
        }
    }
    return fit ? 0 : 1;
}

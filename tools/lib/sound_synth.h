#pragma once
// The game's own sounds, made at build time: short effects synthesised from a
// few kinds (ball clicks, cushion thuds, pocket drops, button ticks, chimes,
// whooshes, a seamless hum), and tunes from a small sequencer whose every
// note wraps around the loop's end, so the tune loops without a seam.

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

inline constexpr std::uint32_t kSoundRate = 22050;

// Every sound made keeps this much below full scale (-1 dBFS): a level asked
// above it is cut to it.
inline constexpr double kPeakCeiling = 0.89125093813374556; // 10^(-1/20)

struct EffectRecipe {
    std::string kind; // click, thud, drop, tick, chime, whoosh, hum
    double frequency = 1000.0;
    double lengthMs = 50.0;
    double level = 0.8;
};

// Mono samples at kSoundRate; empty for an unknown kind.
std::vector<std::int16_t> SynthEffect(const EffectRecipe& recipe);

struct TuneRecipe {
    double bpm = 96.0;
    int rootNote = 45; // MIDI note of the key's root (45 = A2)
    int barsPerChord = 2;
    // Chords in order: a semitone offset from the root and 'M' or 'm'.
    std::vector<std::pair<int, char>> chords;
};

// One whole loop of the tune: its last sample runs into its first.
std::vector<std::int16_t> SequenceTune(const TuneRecipe& recipe);

// Trims the silence around a spoken line and brings its peak to a common
// level.
std::vector<std::int16_t> TidyVoice(const std::vector<std::int16_t>& samples);

// One sound of the recipes (data/sound/sounds.txt).
struct SoundRecipe {
    std::string kind; // effect, music or voice
    int id = 0;
    EffectRecipe effect; // an effect's
    TuneRecipe tune; // a tune's
};

struct SoundRecipes {
    std::vector<SoundRecipe> sounds;
    // Sounds the game starts in one moment ("together" lines): the output
    // adds them, so their sum must keep below the ceiling too.
    std::vector<std::vector<int>> together;
};

// Reads the recipes; false with the line's number and fault in *error.
bool ParseSoundRecipes(const std::string& text, SoundRecipes* out, std::string* error);

// The largest sample of the sounds added from one start at full volume, as a
// fraction of full scale.
double MixedPeak(const std::vector<const std::vector<std::int16_t>*>& sounds);

} // namespace writers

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

} // namespace writers

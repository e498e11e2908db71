/*
 * Synthesises effects and tunes as 16-bit samples, trims recorded voices, reads the text recipes
 * and measures how loud sounds get together. Sound is built up in buffers of doubles with no
 * regard to range, and ToSamples scales the finished buffer to its peak as the last step, so
 * levels inside a buffer matter only relative to each other. The noise source is made afresh for
 * each effect or tune and passed on by reference, so the order of the calls that draw from it
 * shapes the result.
 */
#include "tools/lib/sound_synth.h"

#include "tools/lib/recipe_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFull = 32767.0;

// A fixed noise source: the same recipe always gives the same sound.
class Noise {
public:
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just under 2, shifted to -1 up to just
        // under 1.
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t m_state = 12345u;
};

std::vector<std::int16_t> ToSamples(const std::vector<double>& v, double level)
{
    // A level above the ceiling is cut here. At level 0.8 the target is 0.8 * 32767 = 26213.6,
    // floored to 26213, and the largest sample is scaled to that; a silent buffer gets scale 0 and
    // stays silent.
    const double peak = std::min(level, kPeakCeiling);
    double top = 0.0;
    for (double x : v)
        top = std::max(top, std::fabs(x));
    // The peak lands on a whole step at or below the ceiling, so rounding
    // never lifts a sample past it.
    double scale = top > 0.0 ? std::floor(peak * kFull) / top : 0.0;
    std::vector<std::int16_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(v[i] * scale, -kFull, kFull)));
    return out;
}

// A struck ball: two inharmonic partials ringing down fast, and the contact's
// noise in the first millisecond.
void AddClick(std::vector<double>& v, std::size_t at, double f, double lengthMs, double level, Noise& noise)
{
    // The time constant in seconds is a fifth of the length, so the ring has fallen to e^-5, under
    // 1 percent, where the loop stops: 50 ms gives 10 ms.
    double tau = lengthMs / 5000.0;
    auto n = static_cast<std::size_t>(lengthMs * kSoundRate / 1000.0);
    for (std::size_t i = 0; i < n && at + i < v.size(); ++i) {
        double t = static_cast<double>(i) / kSoundRate;
        double ring = 0.65 * std::sin(2 * kPi * f * t) + 0.35 * std::sin(2 * kPi * f * 2.76 * t);
        double hit = noise.Next() * std::exp(-t / 0.0008);
        v[at + i] += level * (std::exp(-t / tau) * ring + 0.5 * hit);
    }
}

// A soft body on the rubber: a low tone falling in pitch, with muffled noise.
void AddThud(std::vector<double>& v, std::size_t at, double f, double lengthMs, double level, Noise& noise)
{
    double tau = lengthMs / 4000.0;
    auto n = static_cast<std::size_t>(lengthMs * kSoundRate / 1000.0);
    double phase = 0.0;
    double low = 0.0;
    for (std::size_t i = 0; i < n && at + i < v.size(); ++i) {
        double t = static_cast<double>(i) / kSoundRate;
        double pitch = f * (1.0 + 0.6 * std::exp(-t / 0.01));
        // The phase is summed step by step because the pitch moves, from 1.6 f down towards f with
        // a 10 ms time constant; the sine of pitch times t would give a different glide.
        phase += 2 * kPi * pitch / kSoundRate;
        low += 0.08 * (noise.Next() - low);
        double attack = std::min(1.0, t / 0.0015);
        v[at + i] += level * attack * std::exp(-t / tau) * (std::sin(phase) + 0.8 * low);
    }
}

std::vector<double> Effect(const EffectRecipe& r, Noise& noise)
{
    double tail = r.kind == "drop" ? 320.0 : 0.0;
    // A drop gets 320 ms more than its length because its last thud starts at 230 ms and lasts 90.
    // The extra sample keeps the buffer from being empty, which SynthEffect takes as no sound.
    auto n = static_cast<std::size_t>((r.lengthMs + tail) * kSoundRate / 1000.0) + 1;
    std::vector<double> v(n, 0.0);
    if (r.kind == "click") {
        AddClick(v, 0, r.frequency, r.lengthMs, r.level, noise);
    } else if (r.kind == "thud") {
        AddThud(v, 0, r.frequency, r.lengthMs, r.level, noise);
    } else if (r.kind == "drop") {
        // Into the pocket: the knock on the jaw, the rattle down the net,
        // and the ball coming to rest.
        AddThud(v, 0, r.frequency, r.lengthMs, r.level, noise);
        const double rattle[][2] = {{70, 0.45}, {125, 0.3}, {165, 0.2}, {195, 0.12}};
        for (const auto& [ms, lvl] : rattle)
            AddClick(v, static_cast<std::size_t>(ms * kSoundRate / 1000.0), r.frequency * 4.1, 40,
                r.level * lvl, noise);
        AddThud(v, static_cast<std::size_t>(230.0 * kSoundRate / 1000.0), r.frequency * 0.8, 90,
            r.level * 0.35, noise);
    } else if (r.kind == "tick") {
        AddClick(v, 0, r.frequency, r.lengthMs, r.level, noise);
    } else if (r.kind == "chime") {
        for (std::size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / kSoundRate;
            double env = std::min(1.0, t / 0.004) * std::exp(-t / (r.lengthMs / 3000.0));
            double s = std::sin(2 * kPi * r.frequency * t) + 0.4 * std::sin(2 * kPi * r.frequency * 2.0 * t)
                + 0.2 * std::sin(2 * kPi * r.frequency * 3.01 * t);
            v[i] = r.level * env * s;
        }
    } else if (r.kind == "whoosh") {
        double low = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // Here t is the share of the length done, not seconds. The filter opens towards the
            // middle and closes again: at frequency 4000 the coefficient goes from 0.02 to 0.22
            // and back.
            double t = static_cast<double>(i) / n;
            double k = 0.02 + 0.2 * r.frequency / 4000.0 * std::sin(kPi * t);
            low += k * (noise.Next() - low);
            v[i] = r.level * std::sin(kPi * t) * low * 3.0;
        }
    } else if (r.kind == "hum") {
        // A whole number of cycles and of the tremolo, so it loops cleanly.
        double cycles = std::max(1.0, std::round(r.frequency * r.lengthMs / 1000.0));
        // The length follows the whole cycles rather than lengthMs: 100 Hz over 55 ms is 5.5
        // cycles, rounded to 6, which makes 1323 samples or 60 ms.
        v.assign(static_cast<std::size_t>(std::lrint(cycles * kSoundRate / r.frequency)), 0.0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            double x = static_cast<double>(i) / v.size();
            double trem = 0.75 + 0.25 * std::sin(2 * kPi * 4.0 * x);
            v[i] = r.level * trem
                * (std::sin(2 * kPi * cycles * x) + 0.3 * std::sin(2 * kPi * 2.0 * cycles * x)
                    + 0.15 * std::sin(2 * kPi * 3.0 * cycles * x));
        }
        // Leaves before the fade below, which would put a dip at the loop's joint.
        return v;
    } else {
        return {};
    }
    // No step at the end: the last millisecond fades to nothing.
    std::size_t fade = std::min<std::size_t>(v.size(), kSoundRate / 1000);
    for (std::size_t i = 0; i < fade; ++i)
        v[v.size() - 1 - i] *= static_cast<double>(i) / fade;
    return v;
}

double NoteHz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds one note into the loop, wrapping its tail round to the start.
void AddNote(std::vector<double>& loop, std::size_t start, std::size_t length, double hz, double level,
    double attack, double decay, int voice)
{
    std::size_t n = loop.size();
    double release = 0.06 * kSoundRate;
    std::size_t total = length + static_cast<std::size_t>(release);
    for (std::size_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / kSoundRate;
        double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        if (i >= length)
            env *= 1.0 - static_cast<double>(i - length) / release;
        double p = 2 * kPi * hz * t;
        double s;
        if (voice == 0) // bass: round, with a little second harmonic
            s = std::sin(p) + 0.25 * std::sin(2 * p);
        else if (voice == 1) // pluck: soft odd harmonics
            s = std::sin(p) + 0.3 * std::sin(3 * p) / 3.0 + 0.15 * std::sin(5 * p) / 5.0;
        else // pad: two slightly detuned sines
            s = 0.5 * std::sin(p) + 0.5 * std::sin(p * 1.004);
        // Adding modulo n carries a note that runs past the end into the loop's opening, where it
        // rings on when the loop repeats; n must not be 0.
        loop[(start + i) % n] += level * env * s;
    }
}

} // namespace

std::vector<std::int16_t> SynthEffect(const EffectRecipe& recipe)
{
    Noise noise;
    std::vector<double> v = Effect(recipe, noise);
    if (v.empty())
        return {};
    return ToSamples(v, recipe.level);
}

std::vector<std::int16_t> SequenceTune(const TuneRecipe& r)
{
    // The beat is rounded to whole samples once and the bars are multiples of it, so the parts
    // stay aligned: 96 beats a minute give 13781.25, taken as 13781.
    auto beat = static_cast<std::size_t>(std::lrint(kSoundRate * 60.0 / r.bpm));
    std::size_t bar = beat * 4;
    std::size_t bars = r.chords.size() * static_cast<std::size_t>(r.barsPerChord);
    // No chords or no bars per chord gives an empty tune, and returning here also keeps the
    // divisions by barsPerChord below from dividing by zero.
    if (bars == 0)
        return {};
    std::vector<double> loop(bar * bars, 0.0);
    Noise noise;
    const int arp[8] = {0, 2, 1, 2, 3, 2, 1, 2};
    for (std::size_t b = 0; b < bars; ++b) {
        const auto& [offset, quality] = r.chords[b / static_cast<std::size_t>(r.barsPerChord)];
        int root = r.rootNote + offset;
        int third = quality == 'm' ? 3 : 4;
        // The chord from an octave above the root: for a minor chord on 45 these are 57, 60, 64
        // and 69.
        int tones[4] = {root + 12, root + 12 + third, root + 19, root + 24};
        std::size_t at = b * bar;
        // Bass on one and three: root, then the fifth.
        AddNote(loop, at, beat * 2 - beat / 4, NoteHz(root), 0.55, 0.005, 0.9, 0);
        AddNote(loop, at + 2 * beat, beat * 2 - beat / 4, NoteHz(root + 7), 0.45, 0.005, 0.9, 0);
        // The plucked arpeggio in eighths, the last bar of a chord climbing.
        for (int e = 0; e < 8; ++e) {
            int tone = tones[arp[e]];
            if ((b % static_cast<std::size_t>(r.barsPerChord)) == static_cast<std::size_t>(r.barsPerChord - 1)
                && e >= 6)
                tone = tones[3] + (e == 7 ? 2 : 0);
            // Multiplying before halving keeps the eighths on the beat when beat is odd: with
            // 13781, e = 2 starts exactly 13781 samples into the bar.
            AddNote(loop, at + static_cast<std::size_t>(e) * beat / 2, beat / 2, NoteHz(tone + 12), 0.22,
                0.003, 0.25, 1);
        }
        // A quiet pad of the triad across the bar.
        for (int k = 0; k < 3; ++k)
            AddNote(loop, at, bar, NoteHz(tones[k]), 0.07, 0.15, 3.0, 2);
        // A soft brushed tick on the off-beats.
        for (int q = 0; q < 4; ++q) {
            std::size_t hat = at + static_cast<std::size_t>(q) * beat + beat / 2;
            for (std::size_t i = 0; i < kSoundRate / 40; ++i) {
                double t = static_cast<double>(i) / kSoundRate;
                loop[(hat + i) % loop.size()] += 0.05 * noise.Next() * std::exp(-t / 0.008);
            }
        }
    }
    return ToSamples(loop, 0.7);
}

std::vector<std::int16_t> TidyVoice(const std::vector<std::int16_t>& samples)
{
    constexpr int kQuiet = 300;
    std::size_t first = 0;
    std::size_t last = samples.size();
    // Only the ends are trimmed; quiet stretches inside stay. If no sample reaches the threshold
    // the two ends meet and the result is empty.
    while (first < last && std::abs(samples[first]) < kQuiet)
        ++first;
    while (last > first && std::abs(samples[last - 1]) < kQuiet)
        --last;
    std::vector<double> v(samples.begin() + static_cast<std::ptrdiff_t>(first),
        samples.begin() + static_cast<std::ptrdiff_t>(last));
    return ToSamples(v, 0.8);
}

bool ParseSoundRecipes(const std::string& text, SoundRecipes* out, std::string* error)
{
    *out = {};
    // A line either adds a group or a sound, or sets *error and returns false; what was read
    // before a bad line stays in *out.
    return ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        if (key == "together") {
            std::vector<int> ids;
            for (int id = 0; words >> id;)
                ids.push_back(id);
            // The loop ends at the first word that is not a number; without eof there was such a
            // word, so "3 5 x" is refused.
            if (ids.size() < 2 || !words.eof()) {
                *error = "together needs two sound ids or more";
                return false;
            }
            out->together.push_back(std::move(ids));
            return true;
        }
        SoundRecipe r;
        r.kind = key;
        if (key != "effect" && key != "music" && key != "voice") {
            *error = "unknown line " + key;
            return false;
        }
        if (!(words >> r.id)) {
            *error = "no id";
            return false;
        }
        if (key == "effect"
            && !(words >> r.effect.kind >> r.effect.frequency >> r.effect.lengthMs >> r.effect.level)) {
            *error = "an effect needs its kind, frequency, length and level";
            return false;
        }
        if (key == "music") {
            if (!(words >> r.tune.bpm >> r.tune.rootNote >> r.tune.barsPerChord)) {
                *error = "a tune needs its beats per minute, root note and bars per chord";
                return false;
            }
            // The number leads and the last character is the quality: "-2m" becomes -2 and 'm'.
            for (std::string chord; words >> chord;)
                r.tune.chords.emplace_back(std::atoi(chord.c_str()), chord.back());
        }
        out->sounds.push_back(std::move(r));
        return true;
    });
}

double MixedPeak(const std::vector<const std::vector<std::int16_t>*>& sounds)
{
    std::size_t length = 0;
    for (const auto* s : sounds)
        length = std::max(length, s->size());
    double top = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        double sum = 0.0;
        for (const auto* s : sounds) {
            // A sound that has ended adds nothing. The sum is a double and is not clipped, so two
            // samples of 32767 give 2.0, which tells the caller how far over they go.
            if (i < s->size())
                sum += (*s)[i];
        }
        top = std::max(top, std::fabs(sum));
    }
    return top / kFull;
}

} // namespace writers

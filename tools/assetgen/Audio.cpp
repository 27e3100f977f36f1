// The synthesiser and the WAVE writer.
#include "tools/assetgen/Audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace AssetGen {

namespace {
// Builds sound by adding into one growing buffer of float samples, then turns it into bytes and a
// file. The note and drum methods first grow the buffer to hold their whole length and then sum
// onto what is there, so voices overlap freely and levels may pass 1 until Pcm16 squeezes them.
// Noise state belongs to the track and moves on with each draw, so the order of noisy calls
// changes the result. WriteWave takes finished bytes and knows nothing of tracks.
constexpr double Pi = 3.14159265358979323846;
}

// Never shrinks, so a short sound placed early can't cut off a longer one already mixed.
void CTrack::Grow(std::size_t samples) {
    if (Mix.size() < samples) Mix.resize(samples, 0.0f);
}

float CTrack::NextNoise() {
    NoiseState = NoiseState * 1664525u + 1013904223u;
    // Takes bits 8 to 23, as the lowest bits of such a generator repeat quickly. The result runs
    // from -1 to just under 1.
    return static_cast<float>((NoiseState >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

// The release is added after length, so a note rings past its nominal end. ReleaseSamples must not
// be negative, since the cast would turn it into a huge size.
void CTrack::Note(const SVoice& v, std::size_t start, std::size_t length, float midi) {
    std::size_t total = length + static_cast<std::size_t>(v.ReleaseSamples);
    Grow(start + total);
    double phase = 0.0;
    float held = 0.0f;
    float noiseHold = 0.0f;
    for (std::size_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / SampleRate;
        // Pitch is worked out per sample in semitones. Vibrato swings 5.5 times a second and fades
        // in over the first third of a second.
        double note =
            midi + v.Slide * t + v.Vibrato * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t * 3);
        double freq = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
        // Adding up phase, rather than computing it from t, keeps the wave continuous while the
        // pitch moves. Note 69 gives 440 Hz and 81 gives 880.
        phase += freq / SampleRate;
        phase -= std::floor(phase);
        float s = 0.0f;
        switch (v.Wave) {
            case EWave::Square:
                s = phase < 0.5 ? 1.0f : -1.0f;
                break;
            case EWave::Pulse25:
                s = phase < 0.25 ? 1.0f : -1.0f;
                break;
            case EWave::Triangle:
                s = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
                break;
            case EWave::Saw:
                s = static_cast<float>(2 * phase - 1);
                break;
            case EWave::Sine:
                s = static_cast<float>(std::sin(2 * Pi * phase));
                break;
            case EWave::Noise:
                // A phase smaller than one step means the cycle has just wrapped, so a new random
                // level is drawn once per cycle and the note's pitch sets how coarse the noise is.
                if (phase < freq / SampleRate) noiseHold = NextNoise();
                s = noiseHold;
                break;
        }
        float env;
        // With attack 80, decay 2000 and sustain 0.6, sample 1080 is halfway through the decay: 1
        // - 0.4 * 1000 / 2000 = 0.8.
        if (i < length) {
            if (i < static_cast<std::size_t>(v.AttackSamples))
                env = static_cast<float>(i) / static_cast<float>(std::max(1, v.AttackSamples));
            else if (i < static_cast<std::size_t>(v.AttackSamples + v.DecaySamples))
                env = 1.0f - (1.0f - v.Sustain) * static_cast<float>(i - v.AttackSamples) /
                                 static_cast<float>(std::max(1, v.DecaySamples));
            else
                env = v.Sustain;
            // Remembers the last level so the release falls from there, without a jump even when
            // the note ends during its attack or decay.
            held = env;
        } else {
            env = held * (1.0f - static_cast<float>(i - length) /
                                     static_cast<float>(std::max(1, v.ReleaseSamples)));
        }
        Mix[start + i] += s * env * v.Volume;
    }
}

void CTrack::Kick(std::size_t start, float volume) {
    std::size_t n = SampleRate / 6;
    Grow(start + n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SampleRate;
        // The pitch drops from 170 Hz towards 50 Hz, and that fall makes the thump.
        phase += (50.0 + 120.0 * std::exp(-t * 30.0)) / SampleRate;
        float env = static_cast<float>(std::exp(-t * 14.0));
        Mix[start + i] += static_cast<float>(std::sin(2 * Pi * phase)) * env * volume;
    }
}

void CTrack::Snare(std::size_t start, float volume) {
    std::size_t n = SampleRate / 5;
    Grow(start + n);
    float low = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SampleRate;
        float noise = NextNoise();
        // Moves halfway to each new noise value, a simple low pass that dulls the hiss under the
        // 190 Hz tone.
        low += (noise - low) * 0.5f;
        float tone = static_cast<float>(std::sin(2 * Pi * 190.0 * t) * std::exp(-t * 30.0));
        Mix[start + i] +=
            (low * 0.8f + tone * 0.5f) * static_cast<float>(std::exp(-t * 16.0)) * volume;
    }
}

void CTrack::Hat(std::size_t start, float volume) {
    std::size_t n = SampleRate / 25;
    Grow(start + n);
    float last = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SampleRate;
        float noise = NextNoise();
        float high = noise - last;  // a crude high pass: hats are bright
        last = noise;
        Mix[start + i] += high * static_cast<float>(std::exp(-t * 90.0)) * volume;
    }
}

void CTrack::Add(const CTrack& other, std::size_t at, float gain) {
    Grow(at + other.Mix.size());
    for (std::size_t i = 0; i < other.Mix.size(); ++i) Mix[at + i] += other.Mix[i] * gain;
}

void CTrack::Echo(std::size_t delay, float feedback) {
    // Works in place, so later samples read ones that already carry an echo and the repeats fade
    // by feedback each time. The track isn't lengthened, so call Grow first if the tail must ring
    // on.
    for (std::size_t i = delay; i < Mix.size(); ++i) Mix[i] += Mix[i - delay] * feedback;
}

std::vector<std::uint8_t> CTrack::Pcm16() const {
    std::vector<std::uint8_t> out;
    out.reserve(Mix.size() * 2);
    for (float s : Mix) {
        // tanh stays within -1 and 1, so the product can't exceed 30000 and fits 16 bits. A sample
        // of 1.0 comes out near 24015.
        float c = static_cast<float>(std::tanh(s * 1.1));
        auto v = static_cast<std::int16_t>(std::lround(c * 30000.0f));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

bool WriteWave(const std::string& path, const std::vector<std::uint8_t>& pcm,
               const std::string& note) {
    std::vector<std::uint8_t> out;
    auto put = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    std::vector<std::uint8_t> list;
    if (!note.empty()) {
        // LIST/INFO with one software entry; padded to an even size as every chunk is.
        std::string text = note;
        text.push_back('\0');
        if (text.size() % 2) text.push_back('\0');
        list.insert(list.end(), {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T'});
        std::uint32_t n = static_cast<std::uint32_t>(text.size());
        for (int s = 0; s < 32; s += 8) list.push_back(static_cast<std::uint8_t>(n >> s));
        list.insert(list.end(), text.begin(), text.end());
    }
    // Counts everything after the size field itself: 1000 bytes of pcm without a note give 1036,
    // in a file of 1044 bytes. A change to the chunks below must be matched here.
    std::uint32_t riffSize = 4 + 8 + 16 + 8 + static_cast<std::uint32_t>(pcm.size()) +
                             (list.empty() ? 0 : 8 + static_cast<std::uint32_t>(list.size()));
    put("RIFF");
    put32(riffSize);
    put("WAVE");
    put("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(SampleRate);
    // Bytes per second, then below it bytes per sample frame and bits per sample. All three follow
    // from 16-bit mono and must change together.
    put32(SampleRate * 2);
    put16(2);
    put16(16);
    if (!list.empty()) {
        put("LIST");
        put32(static_cast<std::uint32_t>(list.size()));
        out.insert(out.end(), list.begin(), list.end());
    }
    put("data");
    put32(static_cast<std::uint32_t>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

}  // namespace AssetGen

// A small synthesiser for the game's music and effects, and the WAVE writer.
//
// Sound is mixed in floats at 22050 samples a second, mono, and written as 16-bit PCM. Noise
// comes from a fixed linear congruential sequence, so every run writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AssetGen {

inline constexpr int SampleRate = 22050;

enum class EWave { Square, Pulse25, Triangle, Saw, Sine, Noise };

struct SVoice {
    EWave Wave = EWave::Square;
    float Volume = 0.2f;
    int AttackSamples = 80;
    int DecaySamples = 2000;
    float Sustain = 0.6f;
    int ReleaseSamples = 1500;
    float Vibrato = 0.0f;  // depth in semitones
    float Slide = 0.0f;    // semitones per second over the note
};

class CTrack {
public:
    explicit CTrack(std::size_t samples = 0) : Mix(samples, 0.0f) {}

    std::size_t Size() const { return Mix.size(); }
    void Grow(std::size_t samples);
    // One note: a MIDI note number (69 = A 440) held for a number of samples, from a start.
    void Note(const SVoice& voice, std::size_t start, std::size_t length, float midi);
    // A drum hit: noise or a falling sine, shaped by a short envelope.
    void Kick(std::size_t start, float volume);
    void Snare(std::size_t start, float volume);
    void Hat(std::size_t start, float volume);
    // Adds another track at an offset.
    void Add(const CTrack& other, std::size_t at, float gain = 1.0f);
    // A single echo, for a little room.
    void Echo(std::size_t delay, float feedback);
    float& operator[](std::size_t i) { return Mix[i]; }

    // 16-bit mono PCM little-endian samples, clipped softly.
    std::vector<std::uint8_t> Pcm16() const;

private:
    std::vector<float> Mix;
    std::uint32_t NoiseState = 0x2545F491u;
    float NextNoise();
};

// A RIFF WAVE file of 16-bit mono PCM. With a note, a "LIST" chunk holding it goes between the
// format and the data chunks.
bool WriteWave(const std::string& path, const std::vector<std::uint8_t>& pcm,
               const std::string& note = {});

}  // namespace AssetGen

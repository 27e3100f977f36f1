// The game's music and effects. Each song is an intro followed by a loop; the stage script
// loops the music from the byte where the intro ends, so those lengths are fixed here and
// written down in the script as well (IntroBytes below).
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/Audio.h"
#include "tools/assetgen/Sounds.h"

namespace AssetGen {

namespace {

// One melody step. Steps carry no start time: PlayLead adds up the lengths before a step to place
// it, so changing one length shifts every later note. The lengths of a lead should add up to four
// beats for each chord beside it, as in FieldSong, where 8 chords go with 32 beats.
struct SStep {
    float Midi;  // 0 is a rest
    float Beats;
};

struct SChord {
    // A MIDI note number like the tones below; PlayBars adds 7 or 12 to it for the fifth or the
    // octave.
    int Root;                // bass note
    std::vector<int> Notes;  // the chord's tones for the pad
};

struct SSong {
    // Sets both tempo and length: together with the number of intro chords it decides the sample
    // at which the loop begins, so changing either one moves the loop point that the stage script
    // relies on.
    int SamplesPerBeat;
    std::vector<SStep> IntroLead;
    std::vector<SChord> IntroChords;  // one a bar
    std::vector<SStep> Lead;
    std::vector<SChord> Chords;  // one a bar
    SVoice LeadVoice;
    SVoice BassVoice;
    SVoice PadVoice;
    bool Driving = false;  // eighth-note bass and a busier beat
};

// Places the steps one after another from sample `at`. The position is kept in beats and converted
// afresh for each note, so rounding to whole samples does not pile up over a long melody.
void PlayLead(CTrack& t, const SSong& s, const std::vector<SStep>& steps, std::size_t at) {
    double beat = 0.0;
    for (const SStep& step : steps) {
        auto start = at + static_cast<std::size_t>(beat * s.SamplesPerBeat);
        // A note is held for nine tenths of its step, which sets repeated pitches apart: one beat
        // of 9000 samples is held for 8100.
        auto length = static_cast<std::size_t>(step.Beats * s.SamplesPerBeat * 0.9);
        // A rest plays nothing, but its beats still count below.
        if (step.Midi > 0) t.Note(s.LeadVoice, start, length, step.Midi);
        beat += step.Beats;
    }
}

// Plays bass, pad and drums for one 4/4 bar per chord, walking each bar in eight eighth notes.
// With fillAtEnd the second half of the last bar becomes a snare roll that leads into what
// follows.
void PlayBars(CTrack& t, const SSong& s, const std::vector<SChord>& chords, std::size_t at,
              bool drums, bool fillAtEnd) {
    const std::size_t beat = static_cast<std::size_t>(s.SamplesPerBeat);
    const std::size_t half = beat / 2;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const SChord& c = chords[bar];
        // Each bar starts from whole beats, not from eight halves. With 7875 samples a beat, half
        // is cut to 3937, and eight of them fall 4 samples short of the bar; this way the gap is
        // not carried into the next bar.
        std::size_t b0 = at + bar * beat * 4;
        for (int e = 0; e < 8; ++e) {
            std::size_t when = b0 + static_cast<std::size_t>(e) * half;
            if (s.Driving || e % 2 == 0) {
                // A calm song plays the bass on the beats, root and fifth in turn: root 48 gives
                // 48, 55, 48, 55. A driving one plays every eighth, root and octave in turn: root
                // 38 gives 38, 50, 38, 50.
                int note = c.Root + ((e % 4 == 2 && !s.Driving) ? 7 : (e % 2 ? 12 : 0));
                t.Note(s.BassVoice, when, half * 8 / 10, static_cast<float>(note));
            }
            // The pad chord sounds on the off-beats, between the bass notes of a calm song.
            if (e % 2 == 1)
                for (int n : c.Notes)
                    t.Note(s.PadVoice, when, half * 6 / 10, static_cast<float>(n));
            if (!drums) continue;
            // True for the last four eighths of the last bar. Each gets two snare hits half an
            // eighth apart, and the continue leaves out the usual kick and hat.
            bool last = fillAtEnd && bar + 1 == chords.size() && e >= 4;
            if (last) {
                t.Snare(when, 0.35f);
                t.Snare(when + half / 2, 0.25f);
                continue;
            }
            if (e == 0 || e == 4 || (s.Driving && e == 5)) t.Kick(when, 0.8f);
            if (e == 2 || e == 6) t.Snare(when, 0.35f);
            t.Hat(when, e % 2 ? 0.12f : 0.2f);
            if (s.Driving) t.Hat(when + half / 2, 0.08f);
        }
    }
}

// Mixes intro and loop into one track, then cuts it to exactly intro plus loop samples. FieldSong
// has 2 and 8 bars of 4 beats at 9000 samples: 72000 for the intro and 288000 for the loop.
CTrack Render(const SSong& s) {
    CTrack t;
    std::size_t intro = s.IntroChords.size() * 4 * static_cast<std::size_t>(s.SamplesPerBeat);
    std::size_t loop = s.Chords.size() * 4 * static_cast<std::size_t>(s.SamplesPerBeat);
    PlayBars(t, s, s.IntroChords, 0, true, true);
    PlayLead(t, s, s.IntroLead, 0);
    PlayBars(t, s, s.Chords, intro, true, false);
    PlayLead(t, s, s.Lead, intro);
    // Notes that ring past the loop's end are folded back onto its start, so that the jump
    // back at the loop point is not heard as a cut.
    CTrack out(intro + loop);
    for (std::size_t i = 0; i < t.Size(); ++i) {
        // With those lengths, sample 360000 lands on 72000, the loop's first. The remainder keeps
        // even a tail longer than the loop inside it, so a song needs at least one loop chord. The
        // folded tail is also heard the first time the loop starts.
        std::size_t j = i < intro + loop ? i : intro + (i - intro - loop) % loop;
        out[j] += t[i];
    }
    return out;
}

// The melody voice. Attack, decay and release are counted in samples, so they do not stretch with
// a song's tempo.
SVoice Lead(EWave w, float vol, float vibrato) {
    SVoice v;
    v.Wave = w;
    v.Volume = vol;
    v.AttackSamples = 150;
    v.DecaySamples = 3000;
    v.Sustain = 0.55f;
    v.ReleaseSamples = 2500;
    v.Vibrato = vibrato;
    return v;
}

SVoice Bass(EWave w, float vol) {
    SVoice v;
    v.Wave = w;
    v.Volume = vol;
    v.AttackSamples = 60;
    v.DecaySamples = 2500;
    v.Sustain = 0.5f;
    v.ReleaseSamples = 600;
    return v;
}

SVoice Pad(float vol) {
    SVoice v;
    v.Wave = EWave::Pulse25;
    v.Volume = vol;
    v.AttackSamples = 100;
    v.DecaySamples = 1500;
    v.Sustain = 0.3f;
    v.ReleaseSamples = 800;
    return v;
}

SSong FieldSong() {
    SSong s;
    s.SamplesPerBeat = 9000;  // 147 beats a minute
    // The chords are spelled in inversions, so that the pad's tones stay between 57 and 67 and
    // move by small steps while the bass takes the root.
    const SChord C{48, {60, 64, 67}}, G{43, {59, 62, 67}}, Am{45, {57, 60, 64}},
        F{41, {57, 60, 65}};
    s.IntroChords = {C, G};
    s.IntroLead = {{60, .5f}, {64, .5f}, {67, .5f}, {72, .5f}, {76, 1},
                   {72, 1},   {71, .5f}, {74, .5f}, {79, 1},   {0, 2}};
    s.Chords = {C, G, Am, F, C, G, F, G};
    s.Lead = {{76, 1},    {79, .5f}, {76, .5f}, {72, 1},    {74, 1},   {74, 1.5f}, {71, .5f},
              {67, 1},    {0, 1},    {72, 1},   {76, 1},    {81, 1},   {79, .5f},  {76, .5f},
              {77, 1.5f}, {76, .5f}, {74, 1},   {72, 1},    {76, .5f}, {76, .5f},  {79, 1},
              {84, 1},    {83, .5f}, {81, .5f}, {79, 1.5f}, {74, .5f}, {71, 1},    {74, 1},
              {81, 1},    {79, .5f}, {77, .5f}, {76, 1},    {74, 1},   {74, 1},    {76, .5f},
              {74, .5f},  {71, 1},   {67, 1}};
    s.LeadVoice = Lead(EWave::Square, 0.13f, 0.15f);
    s.BassVoice = Bass(EWave::Triangle, 0.35f);
    s.PadVoice = Pad(0.045f);
    return s;
}

SSong TowerSong() {
    SSong s;
    s.SamplesPerBeat = 10500;  // 126 beats a minute
    const SChord Am{45, {57, 60, 64}}, F{41, {57, 60, 65}}, G{43, {59, 62, 67}},
        Em{40, {55, 59, 64}}, Dm{38, {57, 62, 65}}, E{40, {56, 59, 64}};
    // Intro and loop both end on E, whose raised third (56 against the 55 of Em) pulls back to the
    // Am that opens the loop.
    s.IntroChords = {Am, E};
    s.IntroLead = {{69, 1}, {72, 1}, {76, 2}, {75, 1}, {71, 1}, {68, 2}};
    s.Chords = {Am, F, G, Em, Am, F, Dm, E};
    s.Lead = {{76, 1.5f}, {74, .5f}, {72, 1},    {69, 1},    {72, 1.5f}, {71, .5f}, {69, 1},
              {65, 1},    {67, 1},   {71, 1},    {74, 1.5f}, {72, .5f},  {71, 3},   {0, 1},
              {76, 1},    {79, 1},   {81, 1.5f}, {79, .5f},  {77, 1},    {76, 1},   {72, 2},
              {74, 1},    {77, 1},   {76, .5f},  {74, .5f},  {72, 1},    {71, 2},   {68, 2}};
    s.LeadVoice = Lead(EWave::Triangle, 0.3f, 0.25f);
    s.BassVoice = Bass(EWave::Triangle, 0.3f);
    s.PadVoice = Pad(0.05f);
    return s;
}

SSong BossSong() {
    SSong s;
    s.SamplesPerBeat = 7875;  // 168 beats a minute
    const SChord Dm{38, {62, 65, 69}}, Bb{34, {62, 65, 70}}, C{36, {60, 64, 67}},
        A{33, {61, 64, 69}};
    s.IntroChords = {Dm, A};
    // The lead rests for the whole first bar and enters in the second; its closing two-beat note
    // lies over the snare fill.
    s.IntroLead = {{0, 4}, {69, .5f}, {68, .5f}, {69, .5f}, {73, .5f}, {76, 2}};
    s.Chords = {Dm, Dm, Bb, C, Dm, Dm, Bb, A};
    s.Lead = {{74, .5f}, {74, .5f}, {77, .5f}, {74, .5f}, {81, 1},   {79, 1},   {77, .5f},
              {76, .5f}, {74, .5f}, {76, .5f}, {77, 2},   {77, .5f}, {77, .5f}, {74, .5f},
              {77, .5f}, {82, 1},   {81, 1},   {79, .5f}, {77, .5f}, {76, .5f}, {77, .5f},
              {79, 2},   {81, .5f}, {81, .5f}, {86, 1},   {84, .5f}, {82, .5f}, {81, 1},
              {79, .5f}, {77, .5f}, {79, .5f}, {81, .5f}, {74, 2},   {82, 1},   {81, .5f},
              {79, .5f}, {77, 1},   {74, 1},   {73, 1},   {76, 1},   {81, 2}};
    s.LeadVoice = Lead(EWave::Pulse25, 0.12f, 0.1f);
    s.BassVoice = Bass(EWave::Saw, 0.22f);
    s.PadVoice = Pad(0.035f);
    s.Driving = true;
    return s;
}

std::vector<std::uint8_t> Music(const SSong& s) {
    CTrack t = Render(s);
    return t.Pcm16();
}

// Builds a voice from its numbers in the order attack, decay, sustain, release, with the three
// times in samples. A positive slide makes the pitch rise, a negative one makes it fall.
SVoice Effect(EWave w, float vol, int attack, int decay, float sustain, int release, float slide) {
    SVoice v;
    v.Wave = w;
    v.Volume = vol;
    v.AttackSamples = attack;
    v.DecaySamples = decay;
    v.Sustain = sustain;
    v.ReleaseSamples = release;
    v.Slide = slide;
    return v;
}

constexpr std::size_t Ms(int ms) {
    // Multiplies before dividing, to keep the fraction of the rate: at 22050 samples a second, 55
    // ms give 1212 samples, not 1210. The result is unsigned, so ms must not be negative.
    return static_cast<std::size_t>(SampleRate) * ms / 1000;
}

// Mixes every effect into one track at its own slot. The order of ESe is therefore the layout of
// the file, and inserting a value moves all the effects after it. The power-up's formula gives the
// notes 72, 76, 79 and 84, a major chord up to the octave.
CTrack EffectBank() {
    CTrack bank(SeSlotSamples * SeCount);
    // SeCoin is 3, so it starts at sample 33075.
    auto slot = [](int i) { return static_cast<std::size_t>(i) * SeSlotSamples; };
    // jump: a quick rise
    bank.Note(Effect(EWave::Square, 0.25f, 20, 1500, 0.6f, 800, 60), slot(SeJump), Ms(110), 62);
    // shot: a short falling blip
    bank.Note(Effect(EWave::Pulse25, 0.25f, 10, 800, 0.5f, 600, -90), slot(SeShot), Ms(70), 86);
    // charged shot: a heavy falling saw with noise
    bank.Note(Effect(EWave::Saw, 0.3f, 20, 3000, 0.6f, 3000, -40), slot(SeChargeShot), Ms(250), 70);
    bank.Note(Effect(EWave::Noise, 0.15f, 20, 3000, 0.3f, 3000, -20), slot(SeChargeShot), Ms(200),
              100);
    // coin: two bright notes
    bank.Note(Effect(EWave::Square, 0.2f, 10, 400, 0.7f, 300, 0), slot(SeCoin), Ms(55), 83);
    // Starts where the held part of the first note ends, five semitones higher.
    bank.Note(Effect(EWave::Square, 0.2f, 10, 2000, 0.6f, 2500, 0), slot(SeCoin) + Ms(55), Ms(150),
              88);
    // stomp: a thump
    bank.Note(Effect(EWave::Triangle, 0.5f, 10, 2000, 0.4f, 1000, -60), slot(SeStomp), Ms(120), 55);
    bank.Note(Effect(EWave::Noise, 0.2f, 10, 1200, 0.2f, 800, 0), slot(SeStomp), Ms(60), 80);
    // hurt: a wobbling fall
    {
        SVoice v = Effect(EWave::Square, 0.22f, 10, 3000, 0.6f, 1500, -30);
        v.Vibrato = 1.5f;
        bank.Note(v, slot(SeHurt), Ms(250), 72);
    }
    // sword: a swish of filtered noise
    bank.Note(Effect(EWave::Noise, 0.25f, 300, 1500, 0.3f, 1200, -50), slot(SeSword), Ms(90), 110);
    // hit on the boss: a crunch
    bank.Kick(slot(SeBossHit), 0.7f);
    bank.Note(Effect(EWave::Noise, 0.3f, 10, 4000, 0.3f, 3000, -30), slot(SeBossHit), Ms(200), 70);
    // enemy shot: a low zap
    bank.Note(Effect(EWave::Pulse25, 0.2f, 10, 900, 0.5f, 500, -70), slot(SeEnemyShot), Ms(70), 70);
    // heart or power-up: an arpeggio
    for (int i = 0; i < 4; ++i)
        bank.Note(Effect(EWave::Triangle, 0.35f, 10, 800, 0.6f, 900, 0),
                  slot(SePowerUp) + Ms(45) * i, Ms(45),
                  static_cast<float>(72 + (i == 3 ? 12 : i * 4 - (i == 2 ? 1 : 0))));
    // boss defeated: a long explosion
    bank.Kick(slot(SeExplosion), 0.9f);
    // A second, softer kick 120 ms later, under the noise that is still sounding.
    bank.Kick(slot(SeExplosion) + Ms(120), 0.7f);
    bank.Note(Effect(EWave::Noise, 0.4f, 10, 6000, 0.35f, 5000, -25), slot(SeExplosion), Ms(300),
              60);
    return bank;
}

CTrack ChargeLoop() {
    // Every partial completes whole cycles in the buffer, so the loop has no seam.
    CTrack t(SeSlotSamples);
    const double pi = 3.14159265358979323846;
    // At 22050 samples a second, the rate the songs' tempo comments work out to, the buffer lasts
    // half a second: 6 cycles of wobble and 165, 330 and 495 of the tones. A new frequency must
    // also give a whole number here.
    for (std::size_t i = 0; i < SeSlotSamples; ++i) {
        double x = static_cast<double>(i) / SampleRate;
        // Swings between 0 and 1, so the upper two tones pulse while the 330 Hz one stays steady.
        double wobble = 0.5 + 0.5 * std::sin(2 * pi * 12 * x);
        double s = 0.18 * std::sin(2 * pi * 330 * x) + 0.1 * std::sin(2 * pi * 660 * x) * wobble +
                   0.06 * (std::sin(2 * pi * 990 * x) > 0 ? 1 : -1) * wobble;
        t[i] = static_cast<float>(s);
    }
    return t;
}

CTrack ClearJingle() {
    CTrack t;
    SVoice lead = Lead(EWave::Square, 0.16f, 0.2f);
    SVoice tri = Lead(EWave::Triangle, 0.3f, 0.0f);
    // Samples per step: four rising notes start at 0, 5000, 10000 and 15000, and the final chord
    // is held from 20000 for eight steps.
    const std::size_t b = 5000;
    const float run[] = {67, 72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) t.Note(lead, b * i, b * 8 / 10, run[i]);
    t.Note(lead, b * 4, b * 8, 84);
    for (int n : {60, 64, 67}) t.Note(Pad(0.08f), b * 4, b * 8, static_cast<float>(n));
    t.Note(tri, 0, b * 4, 48);
    t.Note(tri, b * 4, b * 8, 36);
    t.Kick(b * 4, 0.6f);
    // Comes after the last note, so that the echo takes in the whole mix.
    t.Echo(Ms(90), 0.25f);
    return t;
}

}  // namespace

// Tries every file even after one has failed, because &= does not stop early, and returns true if
// all were written. The folder has to exist already; main creates it.
bool WriteSounds(const std::string& dir) {
    bool ok = true;
    ok &= WriteWave(dir + "/bgm_field.wav", Music(FieldSong()));
    ok &= WriteWave(dir + "/bgm_tower.wav", Music(TowerSong()));
    ok &= WriteWave(dir + "/bgm_boss.wav", Music(BossSong()));
    ok &= WriteWave(dir + "/se_bank.wav", EffectBank().Pcm16(), "Quorvath effect bank");
    ok &= WriteWave(dir + "/se_charge.wav", ChargeLoop().Pcm16());
    ok &= WriteWave(dir + "/jingle_clear.wav", ClearJingle().Pcm16());
    return ok;
}

}  // namespace AssetGen

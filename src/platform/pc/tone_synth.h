// The speaker: square-wave tones with band-limited edges, rendered into sample buffers.
#pragma once

#include <cstdint>

namespace pc {

constexpr double kSampleRate = 48000.0;
// About -10 dBFS: a square wave's RMS level equals its amplitude.
constexpr float kToneAmplitude = 0.316f;

// A tone on the game's time line: it sounds from start to end (seconds of the game's clock).
struct ToneSpan {
    double start;
    double end;
    int hertz;
};

// The synthesizer. Tones are handed over in the game's time; the stream runs `lead` seconds
// behind it so that every tone is known before its samples are rendered. A tone that starts
// where the one before it ends follows it without a gap and without a phase jump; the first
// tone after silence is placed by the game's time.
struct ToneSynth {
    double rate = kSampleRate;
    float amplitude = kToneAmplitude;
    double lead = 0.02;
    bool dcBlock = true;  // tests look at the bare square wave with this off

    // Stream position: sample index n plays the game's moment origin + n / rate.
    double origin = 0.0;
    bool anchored = false;
    int64_t position = 0;

    static constexpr int kQueueSize = 64;
    ToneSpan queue[kQueueSize] = {};
    int queueHead = 0;
    int queueCount = 0;

    bool sounding = false;
    int hertz = 0;
    double toneEnd = 0.0;      // in samples
    double toneEndGame = 0.0;  // in game seconds, to recognise the tone that follows on
    double phase = 0.0;        // in cycles, 0..1; the first half of a cycle is high
    float level = 0.0f;        // the square wave's level now
    float current = 0.0f;      // the sample at `position`, its edge corrections so far
    float previousIn = 0.0f;   // the DC blocker's memory
    float previousOut = 0.0f;

    // The player's sound level on top of the amplitude: it glides to a new level over
    // `kGainGlide` seconds, so a change never clicks.
    float gain = 1.0f;
    float targetGain = 1.0f;
};

constexpr double kGainGlide = 0.01;

// Queues a tone (the queue holds 64; the oldest waiting tone gives way when it is full).
void AddTone(ToneSynth& synth, const ToneSpan& tone);
// Lines the stream up with the game's clock while nothing sounds or waits: `now` is the game's
// time at which the next samples are asked for.
void AlignStream(ToneSynth& synth, double now);
// Renders the next `count` samples.
void RenderTones(ToneSynth& synth, float* out, int count);
// The level the output glides to: 0 silent, 1 the full amplitude; clamped to 0..1.
void SetToneGain(ToneSynth& synth, float gain);
// True while a tone sounds or waits.
bool TonesPending(const ToneSynth& synth);

}  // namespace pc

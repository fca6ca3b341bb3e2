// Square-wave tones with band-limited steps (a two-sample polynomial correction at every
// edge), continuous phase from tone to tone, and a gentle high-pass that takes out the DC the
// speaker would otherwise be left with.
#include "platform/pc/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

constexpr double kDcCutoffHz = 10.0;
constexpr double kPi = 3.14159265358979323846;

// A tone starts where the one before it ended when their times agree to a microsecond.
constexpr double kFollowOn = 1e-6;

const ToneSpan& Front(const ToneSynth& synth) {
    return synth.queue[synth.queueHead];
}

void PopFront(ToneSynth& synth) {
    synth.queueHead = (synth.queueHead + 1) % ToneSynth::kQueueSize;
    --synth.queueCount;
}

double ToSamples(const ToneSynth& synth, double gameSeconds) {
    return (gameSeconds - synth.origin) * synth.rate;
}

// A step of height h at time tau within (n, n + 1]: the sample before it and the sample after
// it take the polynomial residual, so the edge carries no energy above the Nyquist limit to
// speak of. `after` collects the correction of sample n + 1.
void AddStep(ToneSynth& synth, double n, double tau, float h, float& after) {
    const auto v = static_cast<float>(n + 1.0 - tau);  // 0..1: how far before n + 1
    synth.current += 0.5f * h * v * v;
    after -= 0.5f * h * (1.0f - v) * (1.0f - v);
}

bool Audible(const ToneSynth& synth) {
    return synth.hertz > 0 && synth.hertz * 2.0 < synth.rate;
}

float SquareLevel(const ToneSynth& synth) {
    return synth.phase < 0.5 ? synth.amplitude : -synth.amplitude;
}

void StartTone(ToneSynth& synth, const ToneSpan& tone, double at) {
    synth.sounding = true;
    synth.hertz = tone.hertz;
    synth.toneEnd = at + (tone.end - tone.start) * synth.rate;
    synth.toneEndGame = tone.end;
}

// Runs the square wave from t to e (samples, both within (n, n + 1]), with its edges.
void RunSquare(ToneSynth& synth, double n, double& t, double e, float& after) {
    if (!Audible(synth)) {
        t = e;
        return;
    }
    const double step = synth.hertz / synth.rate;  // cycles per sample
    for (;;) {
        const double edge = synth.phase < 0.5 ? 0.5 : 1.0;
        const double reach = t + (edge - synth.phase) / step;
        if (reach > e) {
            synth.phase += (e - t) * step;
            t = e;
            return;
        }
        t = reach;
        synth.phase = edge >= 1.0 ? 0.0 : edge;
        const float next = SquareLevel(synth);
        AddStep(synth, n, t, next - synth.level, after);
        synth.level = next;
    }
}

// One sample: processes (n, n + 1] and returns sample n.
float NextSample(ToneSynth& synth) {
    const auto n = static_cast<double>(synth.position);
    const double end = n + 1.0;
    double t = n;
    float after = 0.0f;
    for (;;) {
        double boundary;
        if (synth.sounding) {
            boundary = synth.toneEnd;
        } else if (synth.queueCount > 0) {
            boundary = ToSamples(synth, Front(synth).start);
        } else {
            break;
        }
        boundary = boundary < t ? t : boundary;  // a late tone starts at once
        if (boundary > end) {
            break;
        }
        if (synth.sounding) {
            RunSquare(synth, n, t, boundary, after);
            // The tone that follows on keeps the wave going; otherwise the wave stops here.
            bool followed = false;
            while (synth.queueCount > 0 &&
                   std::abs(Front(synth).start - synth.toneEndGame) < kFollowOn) {
                const ToneSpan tone = Front(synth);
                PopFront(synth);
                if (tone.end > tone.start) {
                    StartTone(synth, tone, boundary);
                    followed = true;
                    break;
                }
            }
            // A rest among the tones silences the wave; a tone after a rest starts it afresh.
            if (followed && !Audible(synth) && synth.level != 0.0f) {
                AddStep(synth, n, t, -synth.level, after);
                synth.level = 0.0f;
            } else if (followed && Audible(synth) && synth.level == 0.0f) {
                synth.phase = 0.0;
                AddStep(synth, n, t, SquareLevel(synth), after);
                synth.level = SquareLevel(synth);
            }
            if (!followed) {
                synth.sounding = false;
                AddStep(synth, n, t, -synth.level, after);
                synth.level = 0.0f;
            }
        } else {
            const ToneSpan tone = Front(synth);
            PopFront(synth);
            t = boundary;
            if (tone.end > tone.start) {
                StartTone(synth, tone, boundary);
                synth.phase = 0.0;
                if (Audible(synth)) {
                    AddStep(synth, n, t, SquareLevel(synth), after);
                    synth.level = SquareLevel(synth);
                }
            }
        }
    }
    if (synth.sounding) {
        RunSquare(synth, n, t, end, after);
    }
    const float sample = synth.current;
    synth.current = synth.level + after;
    ++synth.position;
    return sample;
}

}  // namespace

void AddTone(ToneSynth& synth, const ToneSpan& tone) {
    if (synth.queueCount == ToneSynth::kQueueSize) {
        PopFront(synth);
    }
    synth.queue[(synth.queueHead + synth.queueCount) % ToneSynth::kQueueSize] = tone;
    ++synth.queueCount;
}

void AlignStream(ToneSynth& synth, double now) {
    if (TonesPending(synth)) {
        return;  // a tone in progress keeps its samples; the stream is lined up between tones
    }
    const double wanted = now - synth.lead - synth.position / synth.rate;
    const double error = wanted - synth.origin;
    // Small differences are callback jitter and are smoothed; a large one is a new start.
    if (!synth.anchored || std::abs(error) > 0.02) {
        synth.origin = wanted;
        synth.anchored = true;
    } else {
        synth.origin += 0.1 * error;
    }
}

void RenderTones(ToneSynth& synth, float* out, int count) {
    // Silence with nothing left in the filter is rendered as zeros, without the per-sample work.
    if (!TonesPending(synth) && synth.current == 0.0f && std::abs(synth.previousOut) < 1e-9f) {
        synth.previousIn = synth.previousOut = 0.0f;
        synth.gain = synth.targetGain;  // nothing sounds, so the new level cannot click
        std::fill(out, out + count, 0.0f);
        synth.position += count;
        return;
    }
    const auto keep = static_cast<float>(1.0 - 2.0 * kPi * kDcCutoffHz / synth.rate);
    const auto glide = static_cast<float>(1.0 / (kGainGlide * synth.rate));
    for (int i = 0; i < count; ++i) {
        const float x = NextSample(synth);
        float y = x;
        if (synth.dcBlock) {
            y = x - synth.previousIn + keep * synth.previousOut;
            synth.previousIn = x;
            synth.previousOut = y;
        }
        if (synth.gain != synth.targetGain) {
            const float towards = synth.targetGain - synth.gain;
            synth.gain = std::abs(towards) <= glide ? synth.targetGain
                                                    : synth.gain + (towards > 0 ? glide : -glide);
        }
        out[i] = y * synth.gain;
    }
}

void SetToneGain(ToneSynth& synth, float gain) {
    synth.targetGain = std::clamp(gain, 0.0f, 1.0f);
    if (!TonesPending(synth) && synth.current == 0.0f && synth.previousOut == 0.0f) {
        synth.gain = synth.targetGain;  // silent now: the next tone starts at the new level
    }
}

bool TonesPending(const ToneSynth& synth) {
    return synth.sounding || synth.queueCount > 0;
}

}  // namespace pc

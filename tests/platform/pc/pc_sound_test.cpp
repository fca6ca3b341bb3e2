// The desktop speaker's synthesizer: tone lengths in samples, pitch, band-limited edges,
// continuous phase, no DC left behind, and the stream lined up with the game's time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/pc/tone_synth.h"
#include "platform/platform.h"

using namespace pc;

namespace {

// A synthesizer whose stream sample n is the game's moment n / 48000.
ToneSynth Synth(bool dcBlock) {
    ToneSynth synth;
    synth.dcBlock = dcBlock;
    synth.anchored = true;
    synth.origin = 0.0;
    return synth;
}

std::vector<float> Render(ToneSynth& synth, int count) {
    std::vector<float> out(static_cast<size_t>(count));
    RenderTones(synth, out.data(), count);
    return out;
}

double Seconds(double samples) {
    return samples / kSampleRate;
}

// Magnitude of one frequency over the samples, scaled so a sine of amplitude a gives a.
double Magnitude(const std::vector<float>& x, size_t from, size_t count, double hertz) {
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double angle = 2.0 * M_PI * hertz * static_cast<double>(i) / kSampleRate;
        re += x[from + i] * std::cos(angle);
        im += x[from + i] * std::sin(angle);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

}  // namespace

TEST(DesktopSound, TwentiethOfATickLasts132Samples) {
    const double length = 0.05 * kTickSeconds * kSampleRate;  // 131.82 samples
    ASSERT_NEAR(length, 131.82, 0.01);
    // At 50 Hz the whole tone is the high half of the first cycle, so its area in samples is
    // its length; start on a sample and between two samples.
    for (const double start : {0.0, 100.3}) {
        ToneSynth synth = Synth(false);
        AddTone(synth, {Seconds(start), Seconds(start) + 0.05 * kTickSeconds, 50});
        const std::vector<float> out = Render(synth, 600);
        double area = 0.0;
        int first = -1;
        int last = -1;
        for (int i = 0; i < 600; ++i) {
            area += out[static_cast<size_t>(i)];
            if (out[static_cast<size_t>(i)] != 0.0f) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        EXPECT_NEAR(area / kToneAmplitude, length, 1e-3) << "start " << start;
        EXPECT_EQ(std::lround(area / kToneAmplitude), 132);
        // Nothing outside the tone but the one sample either side that its edges touch.
        EXPECT_EQ(first, static_cast<int>(std::floor(start)));
        EXPECT_EQ(last, static_cast<int>(std::ceil(start + length)));
        // Each edge touches two samples; everything between is the full level.
        for (int i = first + 2; i < last - 1; ++i) {
            ASSERT_FLOAT_EQ(out[static_cast<size_t>(i)], kToneAmplitude) << "sample " << i;
        }
    }
}

TEST(DesktopSound, PitchOfA500HertzToneFromItsZeroCrossings) {
    ToneSynth synth = Synth(true);
    AddTone(synth, {0.0, 5.0 * kTickSeconds, 500});  // 0.27 s
    const std::vector<float> out = Render(synth, 14000);
    // Crossing times between samples, interpolated, over the steady middle of the tone.
    std::vector<double> crossings;
    for (size_t i = 2000; i < 12000; ++i) {
        if ((out[i] < 0.0f) != (out[i + 1] < 0.0f)) {
            crossings.push_back(static_cast<double>(i) + out[i] / (out[i] - out[i + 1]));
        }
    }
    ASSERT_GT(crossings.size(), 100u);
    const double halfPeriods = static_cast<double>(crossings.size() - 1);
    const double hertz = halfPeriods / 2.0 / Seconds(crossings.back() - crossings.front());
    EXPECT_NEAR(hertz, 500.0, 0.1);
    // Every half cycle is 48 samples long, none drops out or doubles.
    for (size_t i = 1; i < crossings.size(); ++i) {
        ASSERT_NEAR(crossings[i] - crossings[i - 1], 48.0, 0.5) << "crossing " << i;
    }
    // The level: a square wave of amplitude 0.316 is about -10 dBFS.
    double power = 0.0;
    for (size_t i = 2000; i < 12000; ++i) {
        power += out[i] * out[i];
    }
    EXPECT_NEAR(10.0 * std::log10(power / 10000.0), -10.0, 0.3);
}

TEST(DesktopSound, EdgesAreBandLimitedSoHighTonesHaveNoAliasWhine) {
    // 990 Hz does not divide 48 kHz, so a plain square wave folds its harmonics 47 and 49 back
    // to 1470 Hz and 510 Hz at 1/47 and 1/49 of the fundamental (-33 dB); with band-limited
    // edges they must stay 40 dB further down.
    ToneSynth synth = Synth(false);
    AddTone(synth, {0.0, 1.2, 990});
    const std::vector<float> out = Render(synth, 60000);
    const size_t from = 4800;
    const size_t count = 48000;  // exactly 990 cycles
    const double fundamental = Magnitude(out, from, count, 990.0);
    EXPECT_NEAR(fundamental, 4.0 / M_PI * kToneAmplitude, 0.01);
    EXPECT_NEAR(Magnitude(out, from, count, 2970.0) / fundamental, 1.0 / 3.0, 0.01);
    for (const double alias : {510.0, 1470.0, 2430.0}) {
        EXPECT_LT(20.0 * std::log10(Magnitude(out, from, count, alias) / fundamental), -73.0)
            << alias << " Hz";
    }
}

TEST(DesktopSound, PhaseRunsOnFromToneToToneWithoutAGap) {
    ToneSynth synth = Synth(false);
    const double tone = 0.05 * kTickSeconds;
    // 50 then 60 Hz: both stay in the high half of the first cycle (480 and 400 samples), so
    // two back-to-back tones are one unbroken block of 263.6 samples.
    AddTone(synth, {0.0, tone, 50});
    AddTone(synth, {tone, 2 * tone, 60});
    // A third tone after a gap starts its cycle afresh.
    AddTone(synth, {Seconds(1000.0), Seconds(1000.0) + tone, 500});
    const std::vector<float> out = Render(synth, 1200);
    for (int i = 1; i <= 262; ++i) {
        ASSERT_FLOAT_EQ(out[static_cast<size_t>(i)], kToneAmplitude) << "sample " << i;
    }
    for (int i = 265; i < 1000; ++i) {
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << "silence between tones, sample " << i;
    }
    // 500 Hz from sample 1000: high for 48 samples, then low.
    EXPECT_FLOAT_EQ(out[1000], kToneAmplitude / 2.0f);
    EXPECT_FLOAT_EQ(out[1030], kToneAmplitude);
    EXPECT_FLOAT_EQ(out[1060], -kToneAmplitude);

    // A sweep of 0.05-tick tones changes pitch at every tone without an edge of its own: the
    // wave crosses zero only where a half cycle ends.
    ToneSynth sweep = Synth(false);
    double at = 0.0;
    for (int hz = 400; hz <= 500; hz += 10) {
        AddTone(sweep, {at, at + tone, hz});
        at += tone;
    }
    const std::vector<float> swept = Render(sweep, 1500);
    double cycles = 0.0;
    for (int hz = 400; hz <= 500; hz += 10) {
        cycles += hz * tone;
    }
    ASSERT_NEAR(cycles, 13.59, 0.01);  // 27 half-cycle edges, the last at about sample 1441
    int halfCycles = 0;
    for (size_t i = 1; i < 1450; ++i) {  // the sweep stops at sample 1450.02
        if ((swept[i] < 0.0f) != (swept[i - 1] < 0.0f)) {
            ++halfCycles;
        }
    }
    EXPECT_EQ(halfCycles, 27);
}

TEST(DesktopSound, NoDcIsLeftAfterATone) {
    // The landing thump, 50 Hz for 0.8 tick, ends in the middle of a high half cycle.
    ToneSynth raw = Synth(false);
    ToneSynth blocked = Synth(true);
    for (ToneSynth* synth : {&raw, &blocked}) {
        AddTone(*synth, {0.0, 0.8 * kTickSeconds, 50});
    }
    const std::vector<float> bare = Render(raw, 48000);
    const std::vector<float> out = Render(blocked, 48000);
    double bareSum = 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        bareSum += bare[i];
        sum += out[i];
    }
    // The bare tone has a DC part: of its 43.9 ms, the last 3.9 ms are a high half cycle that
    // nothing balances...
    const double length = 0.8 * kTickSeconds;
    EXPECT_NEAR(bareSum / kSampleRate, (length - 0.040) * kToneAmplitude, 1e-5);
    // ...the high-pass takes it all out, and the output settles back to 0.
    EXPECT_NEAR(sum / 48000.0, 0.0, 1e-6);
    for (size_t i = 24000; i < out.size(); ++i) {
        ASSERT_LT(std::abs(out[i]), 1e-5f) << "sample " << i;
    }
    EXPECT_LT(std::abs(out[7000]), 0.05f * kToneAmplitude);  // 100 ms after the end
    // A tone of 50 Hz still has its swing: the filter is gentle.
    float peak = 0.0f;
    for (size_t i = 0; i < 2200; ++i) {
        peak = std::max(peak, std::abs(out[i]));
    }
    EXPECT_GT(peak, kToneAmplitude);
    EXPECT_LT(peak, 2.0f * kToneAmplitude);
}

TEST(DesktopSound, StreamFollowsTheGamesClockBetweenTones) {
    ToneSynth synth;
    synth.dcBlock = false;
    synth.lead = 0.02;
    // The first buffer is asked for at game time 5.0: the stream is lined up 20 ms behind.
    AlignStream(synth, 5.0);
    EXPECT_TRUE(synth.anchored);
    EXPECT_NEAR(synth.origin, 4.98, 1e-12);
    // A tone handed over at 5.001 sounds at sample 21 * 48 = 1008 of the stream.
    AddTone(synth, {5.001, 5.001 + 0.05 * kTickSeconds, 50});
    EXPECT_TRUE(TonesPending(synth));
    AlignStream(synth, 5.3);  // a late callback while a tone waits moves nothing
    EXPECT_NEAR(synth.origin, 4.98, 1e-12);
    const std::vector<float> out = Render(synth, 1200);
    EXPECT_EQ(out[1006], 0.0f);
    EXPECT_NEAR(out[1007], 0.0f, 1e-4);
    EXPECT_NEAR(out[1008], kToneAmplitude / 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(out[1009], kToneAmplitude);
    EXPECT_FALSE(TonesPending(synth));
    // Idle again: a small difference is callback jitter and a tenth of it is taken (the
    // stream stands at 1200 samples, asked for 10 ms later than lined up)...
    AlignStream(synth, 5.0 + 1200.0 / kSampleRate + 0.010);
    EXPECT_NEAR(synth.origin, 4.981, 1e-9);
    // ...a jump is a new start and is taken whole.
    AlignStream(synth, 9.0);
    EXPECT_NEAR(synth.origin + 1200.0 / kSampleRate, 9.0 - 0.02, 1e-9);
    // A tone handed over after its time has passed starts at once rather than never.
    AddTone(synth, {1.0, 1.0 + 0.1 * kTickSeconds, 50});
    const std::vector<float> late = Render(synth, 10);
    EXPECT_FLOAT_EQ(late[0], kToneAmplitude / 2.0f);
    EXPECT_FLOAT_EQ(late[1], kToneAmplitude);
}

TEST(DesktopSound, VolumeScalesTheAmplitudeAndZeroIsSilence) {
    const struct {
        float gain;
        double peak;  // of the bare square wave
    } cases[] = {
        {1.0f, kToneAmplitude},       {0.5f, kToneAmplitude * 0.5},
        {0.7f, kToneAmplitude * 0.7}, {0.0f, 0.0},
        {2.0f, kToneAmplitude},       {-1.0f, 0.0},
    };
    for (const auto& c : cases) {
        ToneSynth synth = Synth(false);
        SetToneGain(synth, c.gain);
        AddTone(synth, {0.0, 0.1, 440});
        const std::vector<float> out = Render(synth, 4800);
        float peak = 0.0f;
        for (float sample : out) {
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_NEAR(peak, c.peak, 1e-4) << "gain " << c.gain;
    }
}

TEST(DesktopSound, ALevelChangeDuringAToneGlidesWithoutAClick) {
    // Muted in the middle of a long high half-cycle (20 Hz: 25 ms high), the output must not
    // drop at once: it falls in even steps over 10 ms to silence.
    ToneSynth synth = Synth(false);
    AddTone(synth, {0.0, 1.0, 20});
    const std::vector<float> before = Render(synth, 240);  // 5 ms into the high half
    EXPECT_FLOAT_EQ(before.back(), kToneAmplitude);
    SetToneGain(synth, 0.0f);
    const std::vector<float> after = Render(synth, 600);
    float largestStep = std::abs(after[0] - before.back());
    for (size_t i = 1; i < after.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(after[i] - after[i - 1]));
    }
    EXPECT_LT(largestStep, kToneAmplitude / 400.0f);  // 480 steps of the glide
    EXPECT_GT(after[240], 0.4f * kToneAmplitude);     // half way after 5 ms
    EXPECT_EQ(after[479], 0.0f);
    EXPECT_EQ(after.back(), 0.0f);
}

TEST(DesktopSound, AFullQueueGivesUpItsOldestTones) {
    // 70 tones of 5 ms, one every 10 ms, handed over before any has played: the queue holds
    // 64, so the first six give way and the other 64 play in their places.
    ToneSynth synth = Synth(false);
    for (int i = 0; i < 70; ++i) {
        AddTone(synth, {i * 0.01, i * 0.01 + 0.005, 1000});
    }
    EXPECT_EQ(synth.queueCount, ToneSynth::kQueueSize);
    const std::vector<float> out = Render(synth, 36000);  // 0.75 s
    for (int i = 0; i < 70; ++i) {
        // The samples well inside tone i's 240, and well inside the rest after it.
        int loud = 0;
        int quiet = 0;
        for (int s = i * 480 + 4; s < i * 480 + 236; ++s) {
            loud += std::abs(out[static_cast<size_t>(s)]) > 0.9f * kToneAmplitude ? 1 : 0;
        }
        for (int s = i * 480 + 244; s < i * 480 + 476; ++s) {
            quiet += out[static_cast<size_t>(s)] == 0.0f ? 1 : 0;
        }
        if (i < 6) {
            EXPECT_EQ(loud, 0) << "tone " << i << " should have given way";
        } else {
            EXPECT_GE(loud, 220) << "tone " << i;
        }
        EXPECT_EQ(quiet, 232) << "after tone " << i;
    }
    EXPECT_FALSE(TonesPending(synth));
    // Emptied, the queue takes tones again from where its ring stands.
    AddTone(synth, {0.8, 0.805, 1000});
    EXPECT_EQ(synth.queueCount, 1);
    const std::vector<float> again = Render(synth, 4800);  // 0.75 .. 0.85 s
    int loud = 0;
    for (int s = 2404; s < 2636; ++s) {
        loud += std::abs(again[static_cast<size_t>(s)]) > 0.9f * kToneAmplitude ? 1 : 0;
    }
    EXPECT_GE(loud, 220);
    EXPECT_FALSE(TonesPending(synth));
}

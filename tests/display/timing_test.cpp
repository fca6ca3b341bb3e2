// Waits on the clock and the six sound effects.
#include <cmath>

#include "display/display.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

class TimingTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        SoundOn = -1;
    }
    // The virtual time of the first tick boundary after t.
    static double NextTick(double t, double midnightOffset = 36000.0) {
        const double ticks = std::floor((midnightOffset + t) / kTickSeconds + 1e-9) + 1;
        return ticks * kTickSeconds - midnightOffset;
    }
};

}  // namespace

TEST_F(TimingTest, DelayZeroEndsAtTheNextTick) {
    headless::Advance(0.01);
    const double start = headless::Now();
    Delay(0);
    EXPECT_GE(headless::Now(), NextTick(start));
    EXPECT_LT(headless::Now(), NextTick(start) + 0.001);
}

TEST_F(TimingTest, DelayLeavesKeysWaiting) {
    headless::QueueKey(0.1, "a");
    headless::QueueKey(0.2, std::string("\0K", 2));
    Delay(50);
    EXPECT_GT(headless::Now(), 0.45);
    EXPECT_EQ(PollKey(), "a");
    EXPECT_EQ(PollKey(), std::string("\0K", 2));
    EXPECT_EQ(PollKey(), "");
}

TEST_F(TimingTest, DelayOrKeyTakesOneKeyWhole) {
    headless::TypeKey(std::string("\0H", 2));
    headless::TypeKey("b");
    const double start = headless::Now();
    DelayOrKey(500);
    EXPECT_LT(headless::Now() - start, 0.001);  // one pass
    EXPECT_EQ(PollKey(), "b");
}

TEST_F(TimingTest, DelayOrKeyRunsOutJustOverItsTime) {
    const double start = headless::Now();
    DelayOrKey(500);
    EXPECT_GT(headless::Now() - start, 5.0 - kTickSeconds);
    EXPECT_LT(headless::Now() - start, 5.0 + kTickSeconds);
    // A key typed just as the time runs out is taken too: the last pass polls as well.
    headless::Reset(dir);
    headless::QueueKey(NextTick(5.0), "z");
    DelayOrKey(500);
    EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST_F(TimingTest, WaitsAcrossMidnightKeepTheirLength) {
    headless::Reset(dir, 86399.5);
    const float before = Clock();
    Delay(200);
    // Taken before the reading below, which rests until the next tick: read right after the
    // wait's own readings with nothing drawn, it belongs to a loop of readings.
    const double ended = headless::Now();
    const float after = Clock();
    EXPECT_LT(after, before);  // the clock has started again at 0
    EXPECT_GT(ended, 2.0 - kTickSeconds);
    EXPECT_LT(ended, 2.0 + kTickSeconds);
    headless::Reset(dir, 86399.9);
    DelayOrKey(100);
    EXPECT_GT(headless::Now(), 1.0 - kTickSeconds);
    EXPECT_LT(headless::Now(), 1.0 + kTickSeconds);
}

TEST_F(TimingTest, EffectsPlayTheirTones) {
    struct Case {
        int16_t effect;
        size_t count;
        int first, last;
        float ticks;
    };
    const Case cases[] = {
        {1, 46, 50, 500, 0.05f}, {2, 1, 50, 50, 0.8f}, {3, 1, 500, 500, 0.1f},
        {5, 2, 150, 50, 5.0f},   {6, 147, 50, 500, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        headless::ClearTones();
        PlaySound(c.effect);
        const auto& tones = headless::Tones();
        ASSERT_EQ(tones.size(), c.count);
        EXPECT_EQ(tones.front().hertz, c.first);
        EXPECT_EQ(tones.back().hertz, c.last);
        EXPECT_FLOAT_EQ(tones.front().ticks, c.ticks);
    }
    headless::ClearTones();
    PlaySound(6);
    const auto& tones = headless::Tones();
    EXPECT_EQ(tones[94].hertz, 990);
    EXPECT_EQ(tones[95].hertz, 1000);  // positions 96 and 97
    EXPECT_EQ(tones[96].hertz, 1000);
    EXPECT_EQ(tones[97].hertz, 990);
}

TEST_F(TimingTest, TonesFollowBackToBackAndTheLastOneRunsOn) {
    const double start = headless::Now();
    PlaySound(5);
    const auto& tones = headless::Tones();
    EXPECT_NEAR(tones[1].start - tones[0].start, 5 * kTickSeconds, 1e-6);
    // PlaySound returns as soon as the last tone has started.
    EXPECT_NEAR(headless::Now() - start, 5 * kTickSeconds, 1e-3);
    PlaySound(3);  // a following effect waits for it to finish
    EXPECT_NEAR(headless::Tones()[2].start - start, 10 * kTickSeconds, 1e-3);
}

TEST_F(TimingTest, EffectFourUsesOneRandomNumberPerTone) {
    SeedRandom(1234.5f);
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back(static_cast<int>(std::floor(Random() * 200.0f)) + 100);
    }
    SeedRandom(1234.5f);
    PlaySound(4);
    std::vector<int> played;
    for (const auto& tone : headless::Tones()) {
        played.push_back(tone.hertz);
        EXPECT_GE(tone.hertz, 100);
        EXPECT_LE(tone.hertz, 299);
        EXPECT_FLOAT_EQ(tone.ticks, 0.5f);
    }
    EXPECT_EQ(played, expected);
}

TEST_F(TimingTest, SilentUnlessSoundIsExactlyOn) {
    for (int16_t setting : {0, 1, -2, 32767}) {
        SoundOn = setting;
        for (int16_t effect = 1; effect <= 6; ++effect) {
            PlaySound(effect);
        }
    }
    SoundOn = -1;
    PlaySound(0);
    PlaySound(7);
    PlaySound(-1);
    EXPECT_TRUE(headless::Tones().empty());
}

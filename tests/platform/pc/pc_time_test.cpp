// The desktop clock: ticks since midnight from a fixed origin, and the retrace boundaries.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pc/tick_clock.h"
#include "platform/platform.h"

using namespace pc;

TEST(DesktopClock, TicksFromMidnight) {
    // A tick is 54.925 ms: 54 ms is still tick 0, 55 ms is tick 1, a second is 18 ticks.
    const struct {
        double elapsed;
        int32_t ticks;
    } cases[] = {{0.0, 0}, {0.054, 0}, {0.055, 1}, {1.0, 18}, {3600.0, 65543}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClockTicks(0.0, c.elapsed), c.ticks) << "at " << c.elapsed;
    }
    EXPECT_FLOAT_EQ(ClockValue(1), 0.0549254f);
    EXPECT_FLOAT_EQ(ClockValue(18), 0.9886572f);
}

TEST(DesktopClock, StartTimeOfDayAndElapsedTimeAdd) {
    // Started 30 ms into tick 655434 (at 10:00:00.005): the tick changes 24.9 ms later.
    const double start = 655434 * kTickSeconds + 0.030;
    EXPECT_EQ(ClockTicks(start, 0.0), 655434);
    EXPECT_EQ(ClockTicks(start, 0.0249), 655434);
    EXPECT_EQ(ClockTicks(start, 0.0250), 655435);
    EXPECT_NEAR(NextTickTime(start, 0.0), 0.0249254, 1e-7);
    EXPECT_NEAR(NextTickTime(start, 0.0250), 0.0249254 + kTickSeconds, 1e-7);
    // 655000 ticks (ten hours) later it is still on the same grid, to the tick.
    const double later = 655000 * kTickSeconds;
    EXPECT_EQ(ClockTicks(start, later), 1310434);
    EXPECT_EQ(ClockTicks(start, later + 0.0249), 1310434);
    EXPECT_EQ(ClockTicks(start, later + 0.0250), 1310435);
}

TEST(DesktopClock, WrapsToZeroAfterTheLastTickOfTheDay) {
    // 10 ms into the last tick, 0x1800AF (86399.798 s).
    const double start = 0x1800AF * kTickSeconds + 0.010;
    EXPECT_EQ(ClockTicks(start, 0.0), 0x1800AF);
    EXPECT_FLOAT_EQ(ClockValue(ClockTicks(start, 0.0)), 86399.798f);
    EXPECT_EQ(ClockTicks(start, 0.0449), 0x1800AF);
    EXPECT_EQ(ClockTicks(start, 0.0450), 0);
    EXPECT_EQ(ClockValue(ClockTicks(start, 0.05)), 0.0f);
    EXPECT_EQ(ClockTicks(start, 0.1), 1);
    // A wait that spans it, measured the game's way (adding a day of 0x1800B0 ticks when the
    // difference is negative), has its true length to the tick.
    const float before = ClockValue(ClockTicks(start, 0.0));
    const float after = ClockValue(ClockTicks(start, 4.0));
    const double waited = after - before + kDaySeconds;
    EXPECT_NEAR(waited, 4.0, kTickSeconds);
    // The BIOS day is 0.15 s short of a real one, so a start in the last moments before the
    // real midnight already counts the new day, and the count runs on into it without a jump.
    EXPECT_EQ(ClockTicks(86399.95, 0.0), 1);
    EXPECT_EQ(ClockTicks(86399.95, 0.1), 3);
    // The next day.
    EXPECT_EQ(ClockTicks(start, kDaySeconds), 0x1800AF);
}

TEST(DesktopClock, RetraceBoundariesCountFromTheOrigin) {
    const double period = 1.0 / 70.086;
    const struct {
        double at;
        int64_t index;
    } cases[] = {
        {0.0, 1},  // a boundary exactly now does not count: the next one does
        {period * 0.5, 1}, {period, 2}, {period * 63.9, 64},
        {1.0, 71},         // 70.086 boundaries in the first second
        {3600.0, 252310},  // still on the same grid an hour later
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RetraceIndexAfter(c.at), c.index) << "at " << c.at;
        EXPECT_GT(RetraceTime(c.index), c.at);
        EXPECT_LE(RetraceTime(c.index - 1), c.at);
    }
    // 64 steps of a fade take 64 / 70.086 s.
    EXPECT_NEAR(RetraceTime(64) - RetraceTime(0), 0.91316, 1e-5);
}

TEST(DesktopClock, ABoundaryExactlyNowIsPastAndTheNextOneIsAfter) {
    // At every boundary's own time, as RetraceTime gives it, and the moment just before it:
    // k / 70.086 rounds either way in binary, so over this many boundaries both corrections of
    // the first guess are needed.
    for (int64_t k = 1; k <= 200000; ++k) {
        const double at = RetraceTime(k);
        ASSERT_EQ(RetraceIndexAfter(at), k + 1) << "at boundary " << k;
        ASSERT_EQ(RetraceIndexAfter(std::nextafter(at, 0.0)), k) << "just before boundary " << k;
    }
}

TEST(DesktopClock, FrozenSpansDoNotCount) {
    // Frozen from 10 s to 70 s and from 80 s to 80.5 s (real time).
    MachineTime time;
    const struct {
        double real;
        void (*change)(MachineTime&, double);
        double machine;
    } steps[] = {
        {0.0, nullptr, 0.0},  {10.0, Freeze, 10.0},  {40.0, nullptr, 10.0},
        {40.0, Freeze, 10.0},  // freezing again changes nothing
        {70.0, Thaw, 10.0},   {75.0, nullptr, 15.0}, {75.0, Thaw, 15.0},
        {80.0, Freeze, 20.0}, {80.5, Thaw, 20.0},    {81.0, nullptr, 20.5},
    };
    for (const auto& step : steps) {
        if (step.change) {
            step.change(time, step.real);
        }
        EXPECT_DOUBLE_EQ(MachineSeconds(time, step.real), step.machine) << "at " << step.real;
    }
    // Frozen 3 ms before a tick ends for a minute: the tick still ends 3 ms after the thaw.
    MachineTime minute;
    const double start = 1000 * kTickSeconds - 0.003;
    Freeze(minute, 0.0);
    Thaw(minute, 60.0);
    EXPECT_EQ(ClockTicks(start, MachineSeconds(minute, 60.002)), 999);
    EXPECT_EQ(ClockTicks(start, MachineSeconds(minute, 60.0031)), 1000);
}

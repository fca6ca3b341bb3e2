// The machine's timing on Windows, where the system's timer ticks every 15.6 ms unless asked
// for finer: the retrace keeps 70 a second, the clock 18.2 ticks a second, and two tones sound
// for their lengths one after the other (recorded by SDL's disk audio, measured by vorna-probe).
//
//   vorna_timing       prints one line per check; exit status 0 when all hold
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/errors.h"
#include "platform/platform.h"

namespace {

int failures = 0;

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Check(bool holds, const char* what, double figure, const char* unit) {
    std::printf("%s: %s (%.2f %s)\n", holds ? "ok" : "FAILED", what, figure, unit);
    if (!holds) {
        ++failures;
    }
}

// 140 retrace waits after a first one. Each return is placed after the retrace it came at, the
// retraces falling every refresh from the first return on; a busy machine may hold a wait up
// past the next retrace, and the wait after it is then for the retrace after that (it passes
// one over, as the game's own waits do), which leaves the places of the others as they were.
struct RetraceRun {
    double span;    // from the first return to the last
    int retraces;   // the refreshes in that span
    double median;  // how late the middle return came after its retrace
};

RetraceRun MeasureRetraces() {
    const double refresh = 1.0 / kRetraceHz;
    WaitRetrace();
    const double start = Seconds();
    std::vector<double> late;
    double last = start;
    for (int i = 1; i <= 140; ++i) {
        WaitRetrace();
        last = Seconds();
        late.push_back(std::remainder(last - start, refresh));
    }
    const double span = last - start;
    // From the earliest but for a few: the first return, where the places are counted from,
    // may itself have come a little late.
    std::sort(late.begin(), late.end());
    return {span, static_cast<int>(std::lround(span / refresh)), late[70] - late[14]};
}

// One return a retrace at most: never two within a refresh. The first return, where the span
// is counted from, may itself have come late, by up to a refresh.
bool RetracesKeepTime(const RetraceRun& run) {
    return run.retraces >= 139;
}

bool RetracesOnTime(const RetraceRun& run) {
    return RetracesKeepTime(run) && run.median < 0.004;
}

// One reading of the clock with the time taken on both sides of it: the reading is of some
// moment between the two, however long a busy machine held the reader up in between.
struct Reading {
    double before;
    float value;
    double after;
};

// Drawn before each reading, as the game's busy loops do: the clock is then read at once, not
// after a rest until its next tick, and the readings follow each other closely.
Reading ReadClock() {
    FillRect(0, 0, 1, 1, 1);
    Reading reading{};
    reading.before = Seconds();
    reading.value = Clock();
    reading.after = Seconds();
    return reading;
}

// The BIOS ticks from one clock value to a later one, over midnight too.
long TicksBetween(float from, float to) {
    const long ticks = std::lround((static_cast<double>(to) - from) / kTickSeconds);
    return ticks < 0 ? ticks + kTicksPerDay : ticks;
}

}  // namespace

int main() {
    try {
        EnterGraphicsMode();
        // 140 refreshes are two seconds of retraces; with the system's coarse timer every
        // wait would end up to 15.6 ms late and the returns would fall unevenly after their
        // retraces. A busy machine may hold a whole run of them up: the waits are timed up to
        // three times and one run on time is enough, which a coarse timer never gives.
        RetraceRun run{};
        int runs = 0;
        do {
            run = MeasureRetraces();
            ++runs;
        } while (!RetracesOnTime(run) && runs < 3);
        std::printf("(the retrace timed in run %d of 3 at most: 140 returns in %d refreshes)\n",
                    runs, run.retraces);
        Check(RetracesKeepTime(run), "the retrace waits return once a retrace, 70 a second",
              140.0 / run.span, "a second");
        // On time, not merely on average: with a 15.6 ms timer the returns would fall anywhere
        // up to a tick after their retraces, half of them more than 7 ms late.
        Check(run.median < 0.004, "half the retrace waits return within 4 ms of their retrace",
              run.median * 1e3, "ms");
        // The clock advances 18.2 ticks a second, one at a time. The ticks are counted from the
        // value of the first reading to the value of the last, against the time that passed
        // between the two readings: at least from the end of the first to the start of the
        // last, at most from the start of the first to the end of the last. A reader held up
        // after its last time check reads the clock late, and the time around that reading
        // says so. Both readings are of a new tick, which makes the figure shown a close one.
        Reading first = ReadClock();
        for (const float start = first.value; first.value == start;) {
            first = ReadClock();
        }
        Reading last = first;
        bool singleSteps = true;
        for (bool more = true; more;) {
            const Reading now = ReadClock();
            // A step of more than one tick only where the reader was away that long itself.
            const long step = TicksBetween(last.value, now.value);
            if (step > 1 && now.after - last.before < (step - 1) * kTickSeconds) {
                singleSteps = false;
            }
            more = step == 0 || now.after - first.after < 2.2;
            last = now;
        }
        const long ticks = TicksBetween(first.value, last.value);
        const double shortest = last.before - first.after;
        const double longest = last.after - first.before;
        const double rate = 1.0 / kTickSeconds;
        std::printf("(%ld ticks in %.3f s: from %.1f to %.1f due)\n", ticks,
                    last.after - first.after, std::floor(shortest * rate * 0.99),
                    std::ceil(longest * rate * 1.01));
        Check(ticks >= std::floor(shortest * rate * 0.99) &&
                  ticks <= std::ceil(longest * rate * 1.01),
              "the clock ticks 18.2 times a second", ticks / (last.after - first.after),
              "ticks a second");
        Check(singleSteps, "the clock steps one tick at a time", static_cast<double>(ticks),
              "ticks");
        // Two tones back to back: 1000 Hz for 9.1 ticks (0.5 s), then 500 Hz for 18.2 (1 s).
        Tone(1000, 9.1f);
        Tone(500, 18.2f);
        Tone(0, 9.1f);
        Tone(0, 0.0f);
    } catch (const VornaError& error) {
        std::printf("FAILED: error %d\n", error.code);
        return 1;
    } catch (const ProgramExit&) {
        std::printf("FAILED: stopped\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

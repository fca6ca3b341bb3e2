// The machine's timing on Windows, where the system's timer ticks every 15.6 ms unless asked
// for finer: the retrace keeps 70 a second, the clock 18.2 ticks a second, and two tones sound
// for their lengths one after the other (recorded by SDL's disk audio, measured by vorna-probe).
//
//   vorna_timing       prints one line per check; exit status 0 when all hold
#include <algorithm>
#include <chrono>
#include <cstdio>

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

}  // namespace

int main() {
    try {
        EnterGraphicsMode();
        // 140 refreshes are two seconds of retraces; with the system's coarse timer every
        // wait would end up to 15.6 ms late and the whole would run long and uneven.
        WaitRetrace();
        const double start = Seconds();
        double last = start;
        double longest = 0.0;
        for (int i = 0; i < 140; ++i) {
            WaitRetrace();
            const double now = Seconds();
            longest = std::max(longest, now - last);
            last = now;
        }
        const double span = last - start;
        Check(span > 1.985 && span < 2.03, "140 retraces take two seconds: 70 a second",
              140.0 / span, "a second");
        Check(longest < 2.0 / kRetraceHz, "no retrace wait runs past the next one", longest * 1e3,
              "ms at most");
        // The clock advances one BIOS tick at a time, 18.2 a second.
        const float first = Clock();
        float previous = first;
        int ticks = 0;
        const double clockStart = Seconds();
        while (Seconds() - clockStart < 2.2) {
            const float now = Clock();
            if (now != previous) {
                ++ticks;
                previous = now;
            }
        }
        Check(ticks >= 39 && ticks <= 41, "the clock ticks 18.2 times a second", ticks / 2.2,
              "ticks a second");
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

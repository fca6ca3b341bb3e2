// The machine's timing on Windows, where the system's timer ticks every 15.6 ms unless asked
// for finer: the retrace keeps 70 a second, the clock 18.2 ticks a second, and two tones sound
// for their lengths one after the other (recorded by SDL's disk audio, measured by vorna-probe).
//
//   vorna_timing       prints one line per check; exit status 0 when all hold
#include <algorithm>
#include <chrono>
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

}  // namespace

int main() {
    try {
        EnterGraphicsMode();
        // 140 refreshes are two seconds of retraces; with the system's coarse timer every
        // wait would end up to 15.6 ms late and the whole would run long and uneven.
        WaitRetrace();
        const double start = Seconds();
        std::vector<double> late;  // each return after its retrace, less the first's
        for (int i = 1; i <= 140; ++i) {
            WaitRetrace();
            late.push_back(Seconds() - start - i / kRetraceHz);
        }
        const double span = Seconds() - start;
        Check(span > 1.985 && span < 2.03, "140 retraces take two seconds: 70 a second",
              140.0 / span, "a second");
        // On time, not merely on average: with a 15.6 ms timer the returns would fall anywhere
        // up to a tick after their retraces, half of them more than 7 ms late.
        const double earliest = *std::min_element(late.begin(), late.end());
        std::nth_element(late.begin(), late.begin() + 70, late.end());
        const double median = late[70] - earliest;
        Check(median < 0.004, "half the retrace waits return within 4 ms of their retrace",
              median * 1e3, "ms");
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

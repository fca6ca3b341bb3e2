// The desktop machine's rests, on whatever video driver SDL_VIDEODRIVER names: a loop that draws
// between its keyboard polls and clock reads runs at full speed (a dropped piece falls its 17
// rows within one refresh), while loops that only read rest between clock ticks.
//
//   vorna-waits        prints one line per check; exit status 0 when all hold
#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/platform.h"
#include "base/errors.h"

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

// The game's drop, from the poll that took the key: the piece redrawn in place, a reading to
// see the row's wait is over, the fall drawn; then per row one reading to start the wait, one
// poll, one reading, the fall. Returns the seconds the 17 rows took.
double DropRows() {
    const double begin = Seconds();
    FillRect(100, 0, 110, 8, 1);
    for (int row = 1; row <= 17; ++row) {
        if (row > 1) {
            Clock();
            PollKey();
        }
        Clock();
        FillRect(100, 9 * row, 110, 9 * row + 8, row);
    }
    return Seconds() - begin;
}

// Waits in the manner of a piece's row: poll and read the clock, drawing nothing, for the given
// seconds. Returns the polls made.
int PollWhileWaiting(double seconds) {
    int polls = 0;
    for (const double end = Seconds() + seconds; Seconds() < end;) {
        PollKey();
        Clock();
        ++polls;
    }
    return polls;
}

// A fixed wait: clock readings alone. Returns the readings made.
int ReadClockWhileWaiting(double seconds) {
    int reads = 0;
    for (const double end = Seconds() + seconds; Seconds() < end;) {
        Clock();
        ++reads;
    }
    return reads;
}

}  // namespace

int main() {
    try {
        EnterGraphicsMode();
        ReadClockWhileWaiting(0.3);  // the window settles
        const double refresh = 1.0 / kRetraceHz;
        // Each of these starts from a program that was waiting, as a drop key finds it.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            PollWhileWaiting(0.1);
            PollKey();  // the drop key's poll
            const double drop = DropRows();
            Check(drop < refresh, "17 rows of a drop fall within one refresh", drop * 1000.0, "ms");
        }
        // About one poll a clock tick (18.2 a second), with room for the frames and the
        // window's events that end a rest early; a spinning loop makes hundreds of thousands.
        const double span = 1.0;
        const int polls = PollWhileWaiting(span);
        Check(polls < 200, "a waiting poll loop rests between ticks", polls / span,
              "polls a second");
        const int reads = ReadClockWhileWaiting(span);
        Check(reads < 200, "a loop of clock readings rests between ticks", reads / span,
              "readings a second");
    } catch (const VornaError& error) {
        std::printf("FAILED: error %d\n", error.code);
        return 1;
    } catch (const ProgramExit&) {
        std::printf("FAILED: stopped\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

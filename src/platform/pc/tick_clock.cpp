// Ticks since midnight and retrace boundaries, all computed from one fixed origin so that a
// long run never drifts.
#include "platform/pc/tick_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace pc {
namespace {

// Ticks counted from the midnight before the start, on and on: the BIOS day of 0x1800B0 ticks
// is 0.15 s shorter than a real one, so the count wraps by itself, the way the BIOS counter
// does, and a wait across midnight comes out right with the game's own day length.
int64_t TicksSinceMidnight(double startSecondsOfDay, double elapsedSeconds) {
    return static_cast<int64_t>(std::floor((startSecondsOfDay + elapsedSeconds) / kTickSeconds));
}

}  // namespace

int32_t ClockTicks(double startSecondsOfDay, double elapsedSeconds) {
    return static_cast<int32_t>(TicksSinceMidnight(startSecondsOfDay, elapsedSeconds) %
                                kTicksPerDay);
}

float ClockValue(int32_t ticks) {
    return static_cast<float>(ticks * kTickSeconds);
}

double NextTickTime(double startSecondsOfDay, double elapsedSeconds) {
    const int64_t next = TicksSinceMidnight(startSecondsOfDay, elapsedSeconds) + 1;
    return static_cast<double>(next) * kTickSeconds - startSecondsOfDay;
}

double RetraceTime(int64_t index) {
    return static_cast<double>(index) / kRetraceHz;
}

int64_t RetraceIndexAfter(double elapsedSeconds) {
    int64_t index = static_cast<int64_t>(std::floor(elapsedSeconds * kRetraceHz)) + 1;
    // Rounding may put the boundary a hair on the wrong side of the time.
    while (RetraceTime(index) <= elapsedSeconds) {
        ++index;
    }
    while (index > 0 && RetraceTime(index - 1) > elapsedSeconds) {
        --index;
    }
    return index;
}

void Freeze(MachineTime& time, double realSeconds) {
    if (!time.frozen) {
        time.frozen = true;
        time.frozenSince = realSeconds;
    }
}

void Thaw(MachineTime& time, double realSeconds) {
    if (time.frozen) {
        time.frozen = false;
        time.frozenTotal += std::max(0.0, realSeconds - time.frozenSince);
    }
}

double MachineSeconds(const MachineTime& time, double realSeconds) {
    const double now = time.frozen ? time.frozenSince : realSeconds;
    return now - time.frozenTotal;
}

}  // namespace pc

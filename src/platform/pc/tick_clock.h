// The desktop's time arithmetic: BIOS ticks since local midnight and the retrace boundaries.
#pragma once

#include <cstdint>

namespace pc {

// The clock in ticks since local midnight, from the time of day read once at the start
// (seconds since midnight) and the monotonic seconds since then. After 0x1800B0 ticks it starts
// again at 0, so it stays within 0 .. 0x1800AF.
int32_t ClockTicks(double startSecondsOfDay, double elapsedSeconds);

// A tick count as the seconds the clock shows.
float ClockValue(int32_t ticks);

// The start of the next tick after the given elapsed time, as elapsed seconds.
double NextTickTime(double startSecondsOfDay, double elapsedSeconds);

// Retrace boundaries are counted from elapsed time 0 at 70.086 a second.
double RetraceTime(int64_t index);
// The index of the first boundary strictly after the given time.
int64_t RetraceIndexAfter(double elapsedSeconds);

}  // namespace pc

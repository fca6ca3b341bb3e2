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

// The machine's own time, which stands still while the machine is frozen (its window left):
// real seconds less every frozen span, so after a freeze the clock, the retrace and the tones go
// on from exactly where they stood.
struct MachineTime {
    double frozenTotal = 0.0;  // seconds of every freeze that has ended
    double frozenSince = 0.0;  // real time the freeze now holding began
    bool frozen = false;
};
void Freeze(MachineTime& time, double realSeconds);
void Thaw(MachineTime& time, double realSeconds);
// The machine's seconds at the given real seconds; constant while frozen.
double MachineSeconds(const MachineTime& time, double realSeconds);

}  // namespace pc

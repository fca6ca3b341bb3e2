// Control of the tests' machine: virtual clock, scripted keys, recorded tones, screen access.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory/screen_memory.h"
#include "platform/platform.h"

namespace headless {

// Raised when the program is still waiting after the virtual time limit: a test that would
// otherwise hang fails instead.
struct TimeLimitReached : std::runtime_error {
    TimeLimitReached() : std::runtime_error("virtual time limit reached") {}
};

struct ToneRecord {
    double start;  // virtual seconds since the run began
    int hertz;
    float ticks;
};

// Everything back to a fresh machine: text console, black colour table, no keys, no tones,
// virtual time 0 at the given seconds since midnight, files in the given directory.
void Reset(const std::string& directory, double secondsSinceMidnight = 36000.0);

// Virtual seconds since Reset (never wraps).
double Now();
// Lets virtual time pass, as if the program were busy elsewhere.
void Advance(double seconds);
void SetTimeLimit(double virtualSeconds);

// A keystroke that arrives at the given virtual time (seconds since Reset). Keys arrive in the
// order of their times and wait in a 15-key buffer until polled; a 16th is dropped.
void QueueKey(double at, const std::string& key);
// A keystroke that arrives now.
void TypeKey(const std::string& key);
// Each character of text as its own keystroke, all arriving at the given time.
void QueueText(double at, const std::string& text);
// Keys queued or buffered and not yet polled.
int PendingKeys();

// The tones sounded; none while the machine runs without sound (they still take their time).
const std::vector<ToneRecord>& Tones();
void ClearTones();
int RetraceCount();
// Virtual times at which each retrace wait returned.
const std::vector<double>& RetraceTimes();

// Every completed line of the text console, in order, since Reset.
const std::vector<std::string>& ConsoleTranscript();
// The virtual time at which each line of the transcript was completed.
const std::vector<double>& ConsoleLineTimes();
// Lets go of the tones, retraces and console lines kept so far, memory and all, so that a run of
// hours holds only what the game itself holds.
void ForgetRecords();
// Row r (1..25) of the text console as shown, trailing blanks removed.
std::string ConsoleRow(int row);

inline uint8_t Pixel(int x, int y) { return Screen.frame[y][x]; }
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
inline Rgb Colour(int index) {
    const uint8_t* c = Screen.colours[index];
    return {c[0], c[1], c[2]};
}

// A hook called at every retrace wait, with the count so far; tests use it to look at the
// screen mid-fade or mid-rotation.
using RetraceHook = void (*)(int count);
void SetRetraceHook(RetraceHook hook);
// A hook called at every keyboard poll, before due keys are delivered; tests use it to look at
// screens that only poll (menu, options, name entry, tables), which never wait for a retrace.
using PollHook = void (*)();
void SetPollHook(PollHook hook);

// A stop signal as the desktop gets one: StopRequested() is true from now until the next Reset.
void RequestStop();

// Each ExplainError since Reset: the code, and the virtual time it came at.
struct ExplainedError {
    int16_t code;
    double at;
};
const std::vector<ExplainedError>& ExplainedErrors();

// What the command line asked of the machine (SetMachineOptions); Reset clears it.
const MachineOptions& GivenMachineOptions();

// Virtual cost of one clock reading and of one keyboard poll.
constexpr double kReadCost = 50e-6;

}  // namespace headless

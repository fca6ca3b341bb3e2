// The tests' machine: memory display, a virtual clock that moves only when the program waits,
// scripted keys, recorded tones.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"

namespace headless {
namespace {

// Runs the program on a machine whose time is a plain number, now, which Spend and Rest push
// forward and Reset puts back to zero. Keys travel from QueueKey into the sorted scheduled list,
// then through DeliverDueKeys into the small buffer, from which DevicePollKey hands out one per
// call. Each poll and each clock reading costs a little time, so a loop that does nothing but poll
// still reaches the time limit and ends in an exception. The device functions at the bottom and
// the test controls in the namespace share this one set of variables, so a test calls Reset before
// it relies on any of them.
struct ScheduledKey {
    double at;
    std::string key;
};

double now = 0.0;
double midnightOffset = 36000.0;  // seconds since midnight at virtual time 0
double timeLimit = 3600.0;
// When the latest tone falls silent. It may lie ahead of now, because Tone returns without waiting
// for its own sound.
double toneEnd = 0.0;
int64_t lastTicks = -1;              // the tick of the last clock reading
std::deque<ScheduledKey> scheduled;  // sorted by time
std::deque<std::string> buffer;
std::vector<ToneRecord> tones;
std::vector<double> retraceTimes;
std::vector<std::string> transcript;
std::vector<double> transcriptTimes;
RetraceHook retraceHook = nullptr;
PollHook pollHook = nullptr;
bool stopRequested = false;
MachineOptions options;
std::vector<ExplainedError> explained;

// Limits only the delivered keys; the scheduled list may hold any number.
constexpr size_t kKeyBufferSize = 15;

// The time is added before the check, so now is already past the limit when this throws. Landing
// exactly on the limit is still allowed.
void Spend(double seconds) {
    now += seconds;
    if (now > timeLimit) {
        throw TimeLimitReached();
    }
}

// Rests as the desktop does: until the next clock tick, or until a key arrives if one comes
// first.
void Rest() {
    // The wake-up is the tick boundary strictly after now: at 10.4 ticks since midnight it is tick
    // 11, and at exactly 11 it is tick 12. The 1e-9 makes a time that rounding left a hair below a
    // boundary count as on it.
    const double sinceMidnight = midnightOffset + now;
    double until =
        (std::floor(sinceMidnight / kTickSeconds + 1e-9) + 1.0) * kTickSeconds - midnightOffset;
    // A key that is already due is clamped to now, so the rest then takes no time at all.
    if (!scheduled.empty()) {
        until = std::min(until, std::max(now, scheduled.front().at));
    }
    // The clock stops at the limit itself instead of jumping to a wake-up beyond it.
    if (until > timeLimit) {
        now = timeLimit;
        throw TimeLimitReached();
    }
    now = std::max(now, until);
}

// Ticks since midnight, not wrapped at the end of a day. The 1e-9 matches the one in Rest, so a
// rest that ends on a boundary is seen as the new tick.
int64_t TicksNow() {
    return static_cast<int64_t>(std::floor((midnightOffset + now) / kTickSeconds + 1e-9));
}

// Stops at the first key still in the future, which is right only because the list is sorted. The
// pop is outside the size test, so a key that finds the buffer full is lost, not retried.
void DeliverDueKeys() {
    while (!scheduled.empty() && scheduled.front().at <= now) {
        if (buffer.size() < kKeyBufferSize) {
            buffer.push_back(scheduled.front().key);
        }
        scheduled.pop_front();
    }
}

}  // namespace

void Reset(const std::string& directory, double secondsSinceMidnight) {
    ResetScreenMemory();
    UseOneFolder(directory);
    now = 0.0;
    midnightOffset = secondsSinceMidnight;
    timeLimit = 3600.0;
    toneEnd = 0.0;
    lastTicks = -1;
    scheduled.clear();
    buffer.clear();
    tones.clear();
    retraceTimes.clear();
    transcript.clear();
    transcriptTimes.clear();
    retraceHook = nullptr;
    pollHook = nullptr;
    stopRequested = false;
    options = {};
    explained.clear();
    SeedRandom(0.0f);
    EndPlayback();
    // Also forgets the files the recorder has noted, so nothing read in one run enters a game
    // recorded in the next.
    SetRecording(false);
}

double Now() { return now; }
void Advance(double seconds) { Spend(seconds); }
void SetTimeLimit(double virtualSeconds) { timeLimit = virtualSeconds; }

void QueueKey(double at, const std::string& key) {
    // upper_bound places the key after those with the same time, so equal times keep their order
    // of queueing. QueueText depends on this: "ab" at 2.0 arrives as a, then b.
    auto place = std::upper_bound(scheduled.begin(), scheduled.end(), at,
                                  [](double t, const ScheduledKey& k) { return t < k.at; });
    scheduled.insert(place, ScheduledKey{at, key});
}

void TypeKey(const std::string& key) { QueueKey(now, key); }

void QueueText(double at, const std::string& text) {
    for (char ch : text) {
        QueueKey(at, std::string(1, ch));
    }
}

int PendingKeys() { return static_cast<int>(scheduled.size() + buffer.size()); }

const std::vector<ToneRecord>& Tones() { return tones; }
void ClearTones() { tones.clear(); }
// Swapping with an empty vector releases the storage, which clear() need not do. RetraceCount and
// the count given to the retrace hook start again from zero afterwards.
void ForgetRecords() {
    std::vector<ToneRecord>().swap(tones);
    std::vector<double>().swap(retraceTimes);
    std::vector<std::string>().swap(transcript);
    std::vector<double>().swap(transcriptTimes);
}
int RetraceCount() { return static_cast<int>(retraceTimes.size()); }
const std::vector<double>& RetraceTimes() { return retraceTimes; }
const std::vector<std::string>& ConsoleTranscript() { return transcript; }
const std::vector<double>& ConsoleLineTimes() { return transcriptTimes; }

std::string ConsoleRow(int row) {
    std::string text(Screen.consoleChars[row - 1], kConsoleColumns);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void SetRetraceHook(RetraceHook hook) { retraceHook = hook; }
void SetPollHook(PollHook hook) { pollHook = hook; }
void RequestStop() { stopRequested = true; }
const MachineOptions& GivenMachineOptions() { return options; }
const std::vector<ExplainedError>& ExplainedErrors() { return explained; }

}  // namespace headless

using namespace headless;

void OnConsoleLine(std::string_view line) {
    transcript.emplace_back(line);
    transcriptTimes.push_back(now);
}

void WaitRetrace() {
    // The next refresh boundary strictly after now, counted from virtual time 0.
    const double period = 1.0 / kRetraceHz;
    // Counted in periods, a wait begun at 2.3 ends at 3, and one begun exactly at 3 ends at 4, so
    // no wait takes zero time.
    const double next = (std::floor(now / period + 1e-9) + 1.0) * period;
    Spend(next - now);
    // Recorded after Spend, so a wait cut short by the time limit is not counted, and the hook's
    // count includes the present wait.
    retraceTimes.push_back(now);
    if (retraceHook) {
        retraceHook(static_cast<int>(retraceTimes.size()));
    }
}

std::string DevicePollKey() {
    Spend(kReadCost);
    if (pollHook) {
        pollHook();
    }
    DeliverDueKeys();
    // Rests only when no key is at hand. Keys must be delivered again afterwards, because the rest
    // may have ended just when one arrived.
    if (PollMayRest() && buffer.empty()) {
        Rest();
        DeliverDueKeys();
    }
    if (buffer.empty()) {
        return "";
    }
    std::string key = buffer.front();
    buffer.pop_front();
    NoteKeyTaken();
    return key;
}

float DeviceClock() {
    Spend(kReadCost);
    int64_t ticks = TicksNow();
    // Rests only if the program reads the same tick twice, which is how a loop watching the clock
    // gets on to the next one. After Reset lastTicks is -1, so the first reading does not rest.
    if (ClockMayRest() && ticks == lastTicks) {
        Rest();
        ticks = TicksNow();
    }
    lastTicks = ticks;
    // Only the returned value wraps at midnight; lastTicks keeps the full count.
    return static_cast<float>(static_cast<double>(ticks % kTicksPerDay) * kTickSeconds);
}

// Waits for the previous tone, not for its own: after a tone of 2 ticks, a second one asked for
// half a tick later first waits 1.5 ticks.
void Tone(int hertz, float ticks) {
    if (toneEnd > now) {
        Spend(toneEnd - now);
    }
    if (!options.noSound) {
        tones.push_back(ToneRecord{now, hertz, ticks});
    }
    toneEnd = now + ticks * kTickSeconds;
}

bool StopRequested() { return stopRequested; }

// Fixed figures, so a test sees the same ones on whatever computer it runs.
MemoryFigures FreeMemory() { return {60040, 327680, 15360}; }

void SetMachineOptions(const MachineOptions& given) { options = given; }

void ExplainError(int16_t code) { explained.push_back({code, now}); }

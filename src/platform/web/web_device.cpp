// The browser machine's device half: retrace, keyboard, clock, speaker, memory figures, and the
// waits that hand the browser its turn instead of spinning.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/errors.h"
#include "platform/memory/screen_memory.h"
#include "platform/pc/tick_clock.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/web/web_backend.h"

// The page's half of a wait: resolves at the given moment of the browser's clock (ms), or at
// the first key event when asked to, with the moment (ms) up to which the browser has handed
// over its key events, or -1 when key events were waiting already.
// clang-format off
EM_ASYNC_JS(double, VornaRest, (double untilMs, int wakeOnKey), {
    return await Module.vornaRest(untilMs, wakeOnKey);
});
// The page's half of the player's files (web_player_files.js): whether a save is still on its
// way, and the wait for it, which ends within the saves' time limits with the code of a save
// that failed, or 0.
EM_JS(int, VornaSaveState, (), { return Module.vornaSaveState(); });
EM_ASYNC_JS(int, VornaSaveWait, (), {
    return await Module.vornaSaveWait();
});
// clang-format on

namespace web {

Keyboard Keys;
bool Silent = false;

namespace {

bool started = false;
double origin = 0.0;             // Now() when the machine started
double startSecondsOfDay = 0.0;  // local time of day at the origin
int32_t lastTicks = -1;
int64_t lastRetrace = -1;
bool polledSinceClock = false;  // the program asked for a key since it last read the clock
// The browser hands the page its key events only in its own turns: a key's state is known up to
// the end of the last one (machine seconds). A held key repeats no further than that, so a page
// that did not hand over its turn for a while never sees a tap as a key held all that time.
double keysKnownUntil = 0.0;
double toneEnd = 0.0;
constexpr double kLateTone = 0.01;  // seconds
constexpr double kStillWake = 1.0;  // seconds

double LocalSecondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec * 1e-9;
}

double Elapsed() {
    return Now() - origin;
}

// Waits until the given moment of Now, handling keys meanwhile.
void IdleUntil(double deadline) {
    for (;;) {
        Service();
        const double now = Now();
        if (now >= deadline) {
            return;
        }
        Rest(std::min(deadline, NextRepeatDue(Keys)), true);
    }
}

// Nothing the program can see changes before the next clock tick but a key (or a repeat of a
// held key): a loop that reads the clock rests until one of them. A loop that polls between
// its clock readings has a key waiting for it at once, so it does not rest then; a wait that
// reads only the clock (a delay) rests whatever lies in the buffer.
void WaitForNextTick(bool pollsBetween) {
    if (pollsBetween && !Keys.buffer.empty()) {
        return;  // the next poll has something already
    }
    const double tick = origin + NextTickTime(startSecondsOfDay, Elapsed());
    Rest(std::min(tick, NextRepeatDue(Keys)), true);
    Service();
}

// A loop that only polls (a menu waiting for a key) sees nothing change but a key: it rests
// until one, or a held key's repeat. Each wake costs the browser far more than the desktop, so
// a still page wakes only once a second (to take up what the page may have for it).
void RestUntilKey() {
    if (!Keys.buffer.empty()) {
        return;
    }
    Rest(std::min(Now() + kStillWake, NextRepeatDue(Keys)), true);
    Service();
}

int32_t Clamp32(long long bytes) {
    return static_cast<int32_t>(
        std::clamp<long long>(bytes, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void EnsureStarted() {
    if (started) {
        return;
    }
    started = true;
    startSecondsOfDay = LocalSecondsOfDay();
    origin = Now();
}

void Service() {
    EnsureStarted();
    FreezeWhileHidden();
    // A save reaches the browser's storage before the game goes on; a save that failed fails
    // here, as a write to a failing disk does.
    if (VornaSaveState() != 0) {
        if (const int code = VornaSaveWait(); code != 0) {
            RaiseError(static_cast<int16_t>(code));
        }
    }
    TakeKeyEvents();
    RepeatHeldKey(Keys, keysKnownUntil);
}

void Rest(double until, bool wakeOnKey) {
    ShowFrame();
    const double turn = VornaRest(RealSecondsAt(until) * 1000.0, wakeOnKey ? 1 : 0);
    if (turn >= 0.0) {
        // Every key event until the browser's turn has been handed over by now.
        keysKnownUntil = std::max(keysKnownUntil, MachineSecondsAt(turn / 1000.0));
    }
}

}  // namespace web

using namespace web;

void OnConsoleLine(std::string_view line) {
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

void WaitRetrace() {
    Service();
    const double now = Elapsed();
    const int64_t next = RetraceIndexAfter(now);
    // A caller that comes back late by less than one refresh (the browser's timers are coarse)
    // takes the boundary it missed at once, so a fade keeps 70 steps a second.
    if (lastRetrace >= 0 && next - 1 == lastRetrace + 1) {
        lastRetrace = next - 1;
        ShowFrame();  // each step of a fade still reaches the canvas
        return;
    }
    IdleUntil(origin + RetraceTime(next));
    lastRetrace = next;
}

std::string DevicePollKey() {
    Service();
    // As on the desktop: only a program that drew nothing since it last asked is waiting; one
    // that draws between its polls (a dropped piece falling row by row) runs on at once.
    const bool mayRest = PollMayRest();
    std::string key = TakeKey(Keys);
    polledSinceClock = true;
    if (key.empty() && mayRest) {
        RestUntilKey();
        key = TakeKey(Keys);
    }
    if (!key.empty()) {
        NoteKeyTaken();
    }
    return key;
}

float DeviceClock() {
    Service();
    const bool mayRest = ClockMayRest();
    int32_t ticks = ClockTicks(startSecondsOfDay, Elapsed());
    if (ticks == lastTicks && mayRest) {
        WaitForNextTick(polledSinceClock);
        ticks = ClockTicks(startSecondsOfDay, Elapsed());
    }
    polledSinceClock = false;
    lastTicks = ticks;
    return ClockValue(ticks);
}

void SetMachineOptions(const MachineOptions& options) {
    Silent = options.noSound;
}

void Tone(int hertz, float ticks) {
    Service();
    // A tone handed over a little after the one before it ended (the browser was busy) still
    // follows it without a gap: the audio clock plays further ahead of the page than that.
    const double now = Now();
    const double start = now < toneEnd + kLateTone ? toneEnd : now;
    IdleUntil(start);
    toneEnd = start + std::max(0.0, static_cast<double>(ticks)) * kTickSeconds;
    if (!Silent) {
        SoundTone(start, toneEnd, hertz);
    }
}

// A page is closed, never sent a stop signal.
bool StopRequested() {
    return false;
}

MemoryFigures FreeMemory() {
    EnsureStarted();
    Service();
    // Strings live on the heap: the bytes free in it now. Arrays may take what the heap can still
    // grow by. The stack has what is left of its fixed size.
    const struct mallinfo heap = mallinfo();
    const long long growth = static_cast<long long>(emscripten_get_heap_max()) -
                             static_cast<long long>(emscripten_get_heap_size());
    return {Clamp32(heap.fordblks), Clamp32(heap.fordblks + growth),
            Clamp32(static_cast<long long>(emscripten_stack_get_free()))};
}

// The page shows the text console the game leaves behind; the reason lines go to the browser's
// console.
void ExplainError(int16_t) {}

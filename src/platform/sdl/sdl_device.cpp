// The desktop machine's device half: retrace, keyboard, clock, speaker, memory figures, and
// the quiet waits that keep it from spinning.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "platform/memory/screen_memory.h"
#include "platform/pc/tick_clock.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {

Keyboard Keys;
bool QuitRequested = false;

namespace {

// SDL's own periodic work behind the events (focus timers, the screen saver's suspension, a
// gamepad plugged in) wants a full pump now and then even when the window system sends nothing;
// more often would only wake the game for nothing. A gamepad's buttons, which come through no
// socket watched here, are read every 10 ms while one is plugged in. On Windows the wait on the
// message queue ends for everything the system sends the window, and each full pump is two
// calls into the system (a look at the queue, and the queue's wake-up mask set again for the
// next wait; under Wine two requests to its server): once a second is enough there.
#ifdef _WIN32
constexpr double kPeriodicWorkSeconds = 1.0;
#else
constexpr double kPeriodicWorkSeconds = 0.25;
#endif
// The longest rest of a loop that only polls: SDL's periodic work ends it sooner. It bounds the
// wait for a stop asked from outside the window (a console's Ctrl+C on Windows, which also
// posts a message, or a signal between the look for one and the wait).
constexpr double kPollRestSeconds = 1.0;

double FullPumpSeconds() {
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_NumJoysticks() > 0 ? 0.010
                                                                          : kPeriodicWorkSeconds;
}

bool started = false;
std::chrono::steady_clock::time_point origin;
double startSecondsOfDay = 0.0;  // local time of day at the origin

int32_t lastTicks = -1;
double lastPump = -1.0;      // when the window system was last asked for new events
double lastFullPump = -1.0;  // when SDL last did all of its event work
int64_t lastRetrace = -1;
double toneEnd = 0.0;

bool windowOpened = false;

void ShutDown() {
    NoteWindow();
    // A run that never had a window (no display) has nothing of the desktop's to keep, and
    // makes no player's file for it.
    if (windowOpened) {
        SaveDesktopSettings();
    }
    CloseSpeaker();
    CloseWindow();
    SDL_Quit();
}

// The earliest moment something has to happen without the program asking: a frame to show or
// a held key to repeat.
double NextDuty() {
    double duty = std::min(NextRepeatDue(Keys), SpeakerRestDue());
    if (HaveWindow() && FrameChanged()) {
        duty = std::min(duty, NextFrameTime());
    }
    return duty;
}

// How long a wait on the window system may last, of the `span` until the next duty: never far
// past SDL's periodic work. A wait that ends a little after that work falls due takes it along
// (the look after the wait does it) rather than waking once more for it alone: up to a quarter
// of its period late, which takes in a whole clock tick, the rest of a waiting menu.
double WindowWaitSeconds(double span, double now) {
    const double period = FullPumpSeconds();
    const double due = std::max(0.0, lastFullPump + period - now);
    return span <= due + period / 4 ? span : due;
}

// Sleeps until `until` at the latest, waking for the first event (which is then handled).
void Doze(double until) {
    const double now = Now();
    const double span = until - now;
    if (span <= 0.0) {
        return;
    }
    // One wait on the window system's own connection where there is one (never far past SDL's
    // own periodic work): it ends on time (to a fraction of a millisecond on X, within one on
    // Windows), or as soon as something comes, which the next look takes.
    bool nothingCame = false;
    if (HaveWindow() && WaitOnWindowSystem(WindowWaitSeconds(span, now), nothingCame)) {
        if (nothingCame) {
            lastPump = Now();  // no need to ask
        }
        return;
    }
    if (HaveWindow() && span >= 0.002) {
        // The event wait counts whole milliseconds; the rest is slept precisely afterwards.
        SDL_Event event;
        const bool got = SDL_WaitEventTimeout(&event, static_cast<int>(span * 1000.0) - 1) != 0;
        lastPump = Now();  // the wait has asked the window system already
        if (got) {
            HandleEvent(event, lastPump);
            return;
        }
        SleepFor(until - lastPump);
        return;
    }
    SleepFor(span);
}

// Waits for a retrace boundary: one sleep on the clock alone, woken for nothing else. Nothing
// the program can see changes before then (keys wait in the buffer until it looks, window
// events until the boundary, never more than a refresh away), and the frame it drew is shown
// at the boundary itself rather than a moment before it, which would take a second wake-up.
// A held key that falls due first is repeated on time.
void RestUntilRetrace(double boundary) {
    for (;;) {
        Service();
        const double now = Now();
        if (now >= boundary) {
            return;
        }
        SleepFor(std::min(boundary, NextRepeatDue(Keys)) - now);
    }
}

// Waits quietly until the given moment, keeping the window alive meanwhile.
void IdleUntil(double deadline) {
    for (;;) {
        Service();
        const double now = Now();
        if (now >= deadline) {
            return;
        }
        Doze(std::min(deadline, NextDuty()));
    }
}

// Waits until `limit` at the latest (and never past a frame or a key repeat that is due), but
// returns as soon as the window system has something. On X the wait is on the connection's
// socket, so SDL need not ask the server (three socket reads each time) until something came or
// its own periodic work is due. Without X, waits of a millisecond or less sleep precisely and
// look once afterwards (half the cost of an event wait); longer ones wait on SDL's events.
void WaitForEvents(double limit) {
    const double now = Now();
    const double span = std::min(limit, NextDuty()) - now;
    bool nothingCame = false;
    if (span <= 0.0) {
        // Due already.
    } else if (HaveWindow() && WaitOnWindowSystem(WindowWaitSeconds(span, now), nothingCame)) {
        if (nothingCame) {
            lastPump = Now();  // no need to ask
        }
    } else if (HaveWindow() && span > 0.0015) {
        Doze(now + span);
    } else {
        SleepFor(span);
    }
    Service();
}

// Whether the process is short of file descriptors (ulimit -n): a window needs several of its
// own (the display's connection, SDL's), and without them every driver only says that it is
// not available. A few more than a window takes are tried and given back.
bool OutOfFileDescriptors() {
#ifdef _WIN32
    return false;
#else
    constexpr size_t kTried = 16;
    std::vector<int> opened;
    bool ranOut = false;
    while (opened.size() < kTried) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ranOut = errno == EMFILE || errno == ENFILE;
            break;
        }
        opened.push_back(fd);
    }
    for (const int fd : opened) {
        ::close(fd);
    }
    return ranOut;
#endif
}

}  // namespace

double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

double Now() {
    return MachineSecondsAt(RealSeconds());
}

void EnsureStarted() {
    if (started) {
        return;
    }
    started = true;
    WatchStopSignals();
    startSecondsOfDay = LocalSecondsOfDay();
    origin = std::chrono::steady_clock::now();
    std::atexit(ShutDown);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    LoadDesktopSettings();
    // The gamepads first: their start-up takes a while, and nothing slow should come between
    // the window's first requests and the first look at its events, which sends them.
    OpenGamepads();
    std::string reason;
    BeginOpeningDisplay();
    const bool opened = OpenWindow(reason);
    EndOpeningDisplay();
    windowOpened = opened;
    if (!opened) {
        const bool outOfFiles = OutOfFileDescriptors();
        if (outOfFiles) {
            reason = std::string(std::strerror(EMFILE)) + " (ulimit -n)";
        }
        ReportProblem("cannot open the window: " + reason);
        RaiseError(outOfFiles ? kTooManyFiles : kIllegalFunctionCall);
    }
    if (Options.fullScreen || (Desk.fullScreen && !Options.windowed)) {
        ToggleFullScreen();
    }
    if (!Options.noSound) {
        OpenSpeaker();
    }
    ApplySoundLevel();
}

void Service() {
    EnsureStarted();
    const double now = Now();
    if (HaveWindow()) {
        // Asking the window system costs more than anything else here; a poll loop asks it
        // about once a millisecond and otherwise only takes what is already queued.
        if (now - lastPump >= 0.0009 || now - lastFullPump >= FullPumpSeconds()) {
            SDL_PumpEvents();
            lastPump = lastFullPump = now;
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            HandleEvent(event, now);
        }
    }
    while (FreezeHolds() && !StopSignalled() && !QuitRequested) {
        RestWhileFrozen();
    }
    EndFreeze();
    RepeatHeldKey(Keys, now);
    RestSpeaker(now);
    if (StopSignalled() || QuitRequested) {
        throw ProgramExit{0};
    }
    if (HaveWindow() && FrameChanged() && now >= NextFrameTime()) {
        PresentFrame(now);
    }
}

}  // namespace desktop

using namespace desktop;

bool StopRequested() {
    return StopSignalled();
}

void OnConsoleLine(std::string_view line) {
#ifdef SIGPIPE
    // A reader of the report that goes away (vorna | head -2) is no reason to end the game:
    // the system's signal for it is ignored from the first line on, and what nobody reads is
    // dropped.
    static const bool readerMayGo = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    static_cast<void>(readerMayGo);
#endif
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void WaitRetrace() {
    Service();
    const double now = Now();
    const int64_t next = RetraceIndexAfter(now);
    // A caller that comes back late by less than one refresh (a slow present, a busy step)
    // takes the boundary it missed at once, so a fade keeps 70 steps a second.
    if (lastRetrace >= 0 && next - 1 == lastRetrace + 1) {
        lastRetrace = next - 1;
        return;
    }
    RestUntilRetrace(RetraceTime(next));
    lastRetrace = next;
    if (HaveWindow() && FrameChanged()) {
        PresentFrame(Now());
    }
}

std::string DevicePollKey() {
    Service();
    const bool mayRest = PollMayRest();
    std::string key = TakeKey(Keys);
    if (key.empty() && mayRest) {
        // A loop that polls again with nothing drawn and no clock read since its last poll (a
        // menu waiting for its key) cannot see a clock tick: nothing it can see changes before
        // a key comes, which wakes the wait at once (as do a due frame, repeat or speaker's
        // rest). So no tick ends the rest; only SDL's periodic work does (the wait never runs
        // far past it), or without a window, where no key wakes it, the next tick as before.
        // A loop that reads the clock between its polls rests in the reading, tick by tick; one
        // that draws between them is busy, and runs on at once.
        const double now = Now();
        WaitForEvents(HaveWindow() ? now + kPollRestSeconds
                                   : NextTickTime(startSecondsOfDay, now));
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
    int32_t ticks = ClockTicks(startSecondsOfDay, Now());
    if (ticks == lastTicks && mayRest) {
        // Read again and again while it shows the same tick, with nothing drawn: nothing the
        // program can see changes before the next tick but a key (or a frame or repeat that
        // falls due), so rest until one of them.
        WaitForEvents(NextTickTime(startSecondsOfDay, Now()));
        ticks = ClockTicks(startSecondsOfDay, Now());
    }
    lastTicks = ticks;
    return ClockValue(ticks);
}

void Tone(int hertz, float ticks) {
    Service();
    const double start = std::max(Now(), toneEnd);
    IdleUntil(start);
    toneEnd = start + std::max(0.0, static_cast<double>(ticks)) * kTickSeconds;
    SoundTone({start, toneEnd, hertz});
}

MemoryFigures FreeMemory() {
    EnsureStarted();
    Service();
    return SystemMemoryFigures();
}

// The desktop machine's rests, on whatever video driver SDL_VIDEODRIVER names: a loop that draws
// between its keyboard polls and clock reads runs at full speed (a dropped piece falls its 17
// rows within one refresh), loops that read the clock rest between clock ticks, and a loop
// that only polls (a menu waiting for its key) rests until a key comes.
//
//   vorna-waits        prints one line per check; exit status 0 when all hold
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "platform/pc/tick_clock.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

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

// Seconds this thread has spent ready to run but waiting for a processor: on a machine busy
// with other work that time is the machine's, not the game's, and a check of how long the game
// takes leaves it out.
double WaitedForProcessor() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    return stat >> running >> waiting ? static_cast<double>(waiting) * 1e-9 : 0.0;
}

// The times this thread went to sleep by itself: each one is a wake-up.
long WakeUps() {
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
        }
    }
    return 0;
}

// The times any thread of the process went to sleep by itself (the audio thread's among them).
long ProcessWakeUps() {
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
            }
        }
    }
    return total;
}

// Seconds this thread has run on a processor.
double RanOnProcessor() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    return stat >> running ? static_cast<double>(running) * 1e-9 : 0.0;
}

// The game's drop, from the poll that took the key: the piece redrawn in place, a reading to
// see the row's wait is over, the fall drawn; then per row one reading to start the wait, one
// poll, one reading, the fall. Returns the seconds the 17 rows took, less any time spent
// waiting for a processor.
double DropRows() {
    const double begin = Seconds();
    const double waitedBefore = WaitedForProcessor();
    FillRect(100, 0, 110, 8, 1);
    for (int row = 1; row <= 17; ++row) {
        if (row > 1) {
            Clock();
            PollKey();
        }
        Clock();
        FillRect(100, 9 * row, 110, 9 * row + 8, row);
    }
    return Seconds() - begin - (WaitedForProcessor() - waitedBefore);
}

// Takes one step again and again for the given seconds, as a waiting loop of the game does.
// Returns the steps taken.
template <typename Step>
int RepeatFor(double seconds, Step step) {
    int steps = 0;
    for (const double end = Seconds() + seconds; Seconds() < end;) {
        step();
        ++steps;
    }
    return steps;
}

// Waits in the manner of a piece's row: poll and read the clock, drawing nothing. Returns the
// polls made.
int PollWhileWaiting(double seconds) {
    return RepeatFor(seconds, [] {
        PollKey();
        Clock();
    });
}

// A fixed wait: clock readings alone. Returns the readings made.
int ReadClockWhileWaiting(double seconds) {
    return RepeatFor(seconds, [] { Clock(); });
}

// The menu's wait for a key: polls alone, nothing drawn and no clock read. Returns the polls.
int PollOnlyWhileWaiting(double seconds) {
    return RepeatFor(seconds, [] { PollKey(); });
}

// The screen saver's loop: a colour written after each retrace, then a look at the keyboard.
// Returns how late each retrace wait came back after the machine's first boundary after it was
// called, less any time spent waiting for a processor meanwhile (the machine's). Each wait is
// measured on its own, on the machine's own clock: a loop held up between two waits (a busy
// machine) makes the next one start late, which is not the wait's doing; and a wait called
// after a boundary it missed by less than a refresh takes that one at once, which is on time.
std::vector<double> CycleColours(int retraces) {
    WaitRetrace();
    std::vector<double> late;
    for (int i = 1; i <= retraces; ++i) {
        const double waitedBefore = WaitedForProcessor();
        const double called = desktop::Now();
        WaitRetrace();
        const double returned = desktop::Now();
        const double due = pc::RetraceTime(pc::RetraceIndexAfter(called));
        late.push_back(returned < due ? 0.0
                                      : returned - due - (WaitedForProcessor() - waitedBefore));
        WriteColour(1 + i % 255, static_cast<uint8_t>(i % 64), 0, 0);
        PollKey();
    }
    return late;
}

// The game's window on X: the one window SDL shows.
Window ShownX11Window() {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) &&
            SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            return info.info.x11.window;
        }
    }
    return 0;
}

// Presses three times from another thread while a loop of polls alone rests (as the menu's
// does), each press let go once it was taken; returns the longest time from a press to the
// poll that took it, or a second when a press was never taken.
template <typename Press, typename Release>
double SlowestPress(Press press, Release release) {
    double slowest = 0.0;
    for (int turn = 0; turn < 3; ++turn) {
        std::atomic<double> pressed{0.0};
        std::thread presser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(130 + 37 * turn));
            pressed = Seconds();
            press();
        });
        const double giveUp = Seconds() + 2.0;
        bool taken = false;
        while (!taken && Seconds() < giveUp) {
            taken = !PollKey().empty();
        }
        const double seen = Seconds();
        presser.join();
        slowest = std::max(slowest, taken ? seen - pressed : 1.0);
        release();
        PollWhileWaiting(0.1);
    }
    return slowest;
}

// Down pressed and let go, from a connection of its own as the X server passes on a press.
double SlowestMenuKey() {
    const Window target = ShownX11Window();
    Display* sender = target ? XOpenDisplay(nullptr) : nullptr;
    if (!sender) {
        return 1.0;
    }
    const auto send = [&](int type) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = sender;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow(sender);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(sender, XK_Down);
        XSendEvent(sender, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(sender);
    };
    PollOnlyWhileWaiting(0.3);
    const double slowest = SlowestPress(
        [&] {
            send(KeyPress);
            send(KeyRelease);
        },
        [] {});
    XCloseDisplay(sender);
    return slowest;
}

// A gamepad's buttons come through no socket the rests wait on: while one is plugged in, they
// are read every 10 ms. A virtual pad is plugged in and its button pressed.
double SlowestPadButton() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!pad) {
        return 1.0;
    }
    PollWhileWaiting(0.3);  // the game takes the pad
    const double slowest =
        SlowestPress([&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1); },
                     [&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0); });
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    PollWhileWaiting(0.1);
    return slowest;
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
        // Under X a rest is one wait on the connection that the clock's next tick ends: one
        // wake-up a tick. SDL's periodic work (four times a second) is done at the tick's
        // wake-up rather than at one of its own, which would make it 22 a second.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && std::strcmp(driver, "x11") == 0) {
            const double restSpan = 4.0;
            const long before = WakeUps();
            PollWhileWaiting(restSpan);
            const double wakeUps = static_cast<double>(WakeUps() - before) / restSpan;
            Check(wakeUps < 1.1 / kTickSeconds, "a waiting poll loop wakes once a clock tick",
                  wakeUps, "wake-ups a second");
            // A loop of polls alone cannot see a tick: it wakes for SDL's periodic work (four
            // times a second), not for every tick (18.2).
            const long beforeMenu = WakeUps();
            PollOnlyWhileWaiting(restSpan);
            const double menuWakeUps = static_cast<double>(WakeUps() - beforeMenu) / restSpan;
            Check(menuWakeUps < 8.0, "a loop of polls alone rests until a key comes", menuWakeUps,
                  "wake-ups a second");
            // A sound in a waiting menu: its stream runs on for a quarter of a second after the
            // tone (its play-out, behind a buffer and a margin), and then the rest ends to stop
            // the audio thread, not when it happens to end anyway (SDL's periodic work, a
            // quarter of a second or on Windows a second later).
            Tone(440, 1.0f);
            const double playedOut = Seconds() + kTickSeconds + 480.0 / 48000.0 + 0.008 + 0.25;
            double firstAfter = 0.0;
            while (firstAfter == 0.0 && Seconds() < playedOut + 1.0) {
                PollKey();
                if (Seconds() >= playedOut) {
                    firstAfter = Seconds();
                }
            }
            const long beforeQuiet = ProcessWakeUps();
            PollOnlyWhileWaiting(0.2);
            const long quietWakeUps = ProcessWakeUps() - beforeQuiet;
            Check(firstAfter - playedOut < 0.05 && quietWakeUps < 5,
                  "a waiting menu stops the speaker's stream once it has played out",
                  (firstAfter - playedOut) * 1e3, "ms after it, then quiet");
            const double menuKey = SlowestMenuKey();
            Check(menuKey < 0.05, "a key ends the rest of a loop of polls at once", menuKey * 1e3,
                  "ms at most");
            const double late = SlowestPadButton();
            Check(late < 0.05, "with a gamepad plugged in, a waiting poll sees its buttons at once",
                  late * 1e3, "ms at most");
        }
        const int reads = ReadClockWhileWaiting(span);
        Check(reads < 200, "a loop of clock readings rests between ticks", reads / span,
              "readings a second");
        // A tone handed over while another sounds waits for it, resting: a fraction of the
        // wait on a processor, where a spinning wait would take all of it.
        Tone(0, 9.1f);
        const double toneStart = Seconds();
        const double ranBefore = RanOnProcessor();
        Tone(0, 0.0f);
        const double toneWait = Seconds() - toneStart;
        const double ran = RanOnProcessor() - ranBefore;
        Check(toneWait > 0.4 && ran < 0.25 * toneWait, "the wait for a tone's end rests", ran * 1e3,
              "ms on a processor");
        // A colour changed every retrace, as the screen saver does: each frame is shown at its
        // boundary and the waits keep 70 a second, every one of them on time.
        // Time the machine kept the game from a processor is the machine's: a picture held up
        // longer than a refresh misses its retrace whatever the game does.
        const double cycleStart = Seconds();
        const double waitedBeforeCycle = WaitedForProcessor();
        std::vector<double> late = CycleColours(140);
        const double cycle = Seconds() - cycleStart;
        const double machineHeldUp = WaitedForProcessor() - waitedBeforeCycle;
        Check(cycle > 1.985 && cycle < 2.06 + machineHeldUp,
              "140 retraces with a colour each take two seconds", 140.0 / cycle, "a second");
        // A wait that misses its boundary comes back a whole refresh late; one that keeps it
        // comes back within a fraction of one, and within half a refresh on a machine busy
        // enough to make the X server and the sanitizers slow (a median of 4.1 ms was seen on
        // two processors shared with three other builds' tests). Hardly any miss.
        const long missed = std::count_if(late.begin(), late.end(),
                                          [&](double each) { return each > 0.75 * refresh; });
        std::nth_element(late.begin(), late.begin() + 70, late.end());
        Check(late[70] < refresh / 2 && missed <= 14,
              "the retrace waits return within half a refresh of their retrace, hardly any later",
              late[70] * 1e3,
              ("ms the median, " + std::to_string(missed) + " of 140 missed").c_str());
    } catch (const VornaError& error) {
        std::printf("FAILED: error %d\n", error.code);
        return 1;
    } catch (const ProgramExit&) {
        std::printf("FAILED: stopped\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

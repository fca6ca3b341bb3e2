// The stop signals, and the deadlines that hold wherever the game is held up. A stop (SIGTERM,
// SIGINT, SIGHUP) is only noted here, and the game ends itself at its next look, saving the
// window's settings on the way out. But a call that never returns (a display that takes the
// connection and never answers, a file system that hangs) would keep it from looking: so each
// stop also starts a timer, and a game still there when it runs out ends on the spot. The same
// timer gives up on a display that does not answer while the window opens.
//
// Everything the handlers do is safe in a signal handler: they set flags, set the timer, write
// texts made beforehand, sleep and _exit. None of them touches the heap, stdio or SDL, all of
// which the interrupted code may be in the middle of.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/errors.h"
#include "base/formats.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

// Long enough for the ordinary way out (the settings written, the window closed), short enough
// that the game is gone within a second of the signal.
constexpr double kStopSeconds = 0.75;

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t openingDisplay = 0;

timer_t deadline{};
bool haveDeadline = false;

// Made before the display is opened, written by the handler if it does not answer.
char displayReason[320] = "";
char displayReport[32] = "";

void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void SetDeadline(double seconds) {
    if (!haveDeadline) {
        return;
    }
    itimerspec span{};
    span.it_value.tv_sec = static_cast<time_t>(seconds);
    span.it_value.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(span.it_value.tv_sec)) * 1e9);
    timer_settime(deadline, 0, &span, nullptr);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        default:
            return "SIGTERM";
    }
}

void OnStopSignal(int signal) {
    if (stopSignal == 0) {
        const int saved = errno;
        stopSignal = signal;
        SetDeadline(kStopSeconds);
        errno = saved;
    }
}

void OnDeadline(int) {
    if (stopSignal != 0) {
        // Still here: whatever holds the game up will not let it end the ordinary way. Every
        // save replaces its file whole, so ending here loses nothing already written.
        WriteAll(STDERR_FILENO, "vorna: ");
        WriteAll(STDERR_FILENO, SignalName(stopSignal));
        WriteAll(STDERR_FILENO, openingDisplay
                                    ? " while the display did not answer: ended at once\n"
                                    : " while the game was held up: ended at once\n");
        _exit(128 + stopSignal);
    }
    if (openingDisplay) {
        // The error report as the game makes it, its second included; a stop cuts the second
        // short (the sleep returns early) and the status stays the report's code.
        WriteAll(STDERR_FILENO, displayReason);
        WriteAll(STDOUT_FILENO, displayReport);
        timespec second{1, 0};
        nanosleep(&second, nullptr);
        _exit(kIllegalFunctionCall);
    }
}

void Watch(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchStopSignals() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    haveDeadline = timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;
    Watch(SIGALRM, OnDeadline);
    Watch(SIGINT, OnStopSignal);
    Watch(SIGTERM, OnStopSignal);
    // A hangup (the terminal closed, the player logged out) is a stop like any other, unless
    // the game was started to outlive it (nohup).
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN) {
        Watch(SIGHUP, OnStopSignal);
    }
}

bool StopSignalled() {
    return stopSignal != 0;
}

void BeginOpeningDisplay() {
    const char* name = std::getenv("DISPLAY");
    const std::string display = name && *name ? std::string("the display ") + name : "the display";
    const std::string reason = "vorna: cannot open the window: " + display +
                               " did not answer within " + std::to_string(kDisplaySeconds) +
                               " seconds\n";
    const std::string report = "Error Num: " + NumberText(kIllegalFunctionCall) + "\n";
    std::snprintf(displayReason, sizeof displayReason, "%s", reason.c_str());
    std::snprintf(displayReport, sizeof displayReport, "%s", report.c_str());
    openingDisplay = 1;
    if (stopSignal == 0) {
        SetDeadline(kDisplaySeconds);
    }
}

void EndOpeningDisplay() {
    openingDisplay = 0;
    // A stop that came meanwhile keeps its own deadline, as it was set.
    if (stopSignal == 0) {
        SetDeadline(0.0);
    }
    // One that came right then may have lost it with the display's: it gets it back.
    itimerspec left{};
    if (stopSignal != 0 && haveDeadline && timer_gettime(deadline, &left) == 0 &&
        left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0) {
        SetDeadline(kStopSeconds);
    }
}

}  // namespace desktop

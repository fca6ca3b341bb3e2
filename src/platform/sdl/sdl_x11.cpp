// The X connection under the window, so that short waits can watch its socket. Kept apart: the
// X headers define names (Screen among them) that the game uses for its own.
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

Display* x11Display = nullptr;
volatile int displayLostStatus = kDisplayLostStatus;

// The connection to the X server is gone (the server ended, or its desktop was closed). Xlib
// would call exit, whose clean-up would hand the window back to SDL, which then waits on the
// dead connection forever. Nothing is left to save (every save replaces its file whole), so
// the game ends here and now, touching neither SDL nor X again.
int OnDisplayLost(Display*) {
    // Kept whole in the program's read-only data: a local copy would be built on the stack
    // from overlapping pieces, which reads as other words to anyone who looks into the program.
    static constexpr char kReason[] = "vorna: the connection to the display was lost\n";
    const ssize_t written = write(STDERR_FILENO, kReason, sizeof kReason - 1);
    static_cast<void>(written);
    _exit(displayLostStatus);
}

}  // namespace

void WatchWindowSystem(SDL_Window* window) {
    x11Display = nullptr;
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (window && SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
        x11Display = system.info.x11.display;
        XSetIOErrorHandler(OnDisplayLost);
    }
}

void SetDisplayLostStatus(int status) {
    displayLostStatus = status;
}

int WindowSystemSocket() {
    return x11Display ? ConnectionNumber(x11Display) : -1;
}

bool WaitOnWindowSystem(double seconds, bool& nothingCame) {
    nothingCame = false;
    if (!x11Display || QLength(x11Display) > 0) {
        return false;
    }
    pollfd watch{ConnectionNumber(x11Display), POLLIN, 0};
    seconds = std::max(0.0, seconds);
    timespec time{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
    nothingCame = ppoll(&watch, 1, &time, nullptr) == 0;
    return true;
}

}  // namespace desktop

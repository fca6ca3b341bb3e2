// The X connection under the window, so that short waits can watch its socket. Kept apart: the
// X headers define names (Screen among them) that the game uses for its own.
#include <SDL_syswm.h>

#include <cstdio>

#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

Display* x11Display = nullptr;

}  // namespace

void WatchWindowSystem(SDL_Window* window) {
    x11Display = nullptr;
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (window && SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
        x11Display = system.info.x11.display;
    }
}

int WindowSystemSocket() {
    return x11Display ? ConnectionNumber(x11Display) : -1;
}

bool WindowSystemHasQueued() {
    return x11Display && QLength(x11Display) > 0;
}

}  // namespace desktop

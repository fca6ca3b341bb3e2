// The machine stands still while its window is left (no focus, or minimised): its clock stops,
// no key arrives, the speaker is held, and the process sleeps on the window system's socket.
// When the window comes back everything goes on from the moment it stood, so the game never
// knows.
#include "platform/pc/tick_clock.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

MachineTime machineTime;
bool focusLost = false;  // only after the window had the focus once
bool minimised = false;

}  // namespace

double MachineSecondsAt(double realSeconds) {
    return MachineSeconds(machineTime, realSeconds);
}

void NoteWindowState(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focusLost = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focusLost = false;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised = false;
            break;
        default:
            break;
    }
}

bool FreezeHolds() {
    return Desk.pauseWhenInactive && HaveWindow() && (focusLost || minimised);
}

void RestWhileFrozen() {
    if (!machineTime.frozen) {
        // The speaker first: once it is held its thread no longer reads the machine's time.
        HoldSpeaker(true);
        Freeze(machineTime, RealSeconds());
        ReleaseAll(Keys);
        ReleaseGamepadKeys();
    }
    bool nothingCame = false;
    if (WaitOnWindowSystem(0.25, nothingCame)) {
        SDL_PumpEvents();
    } else {
        SDL_WaitEventTimeout(nullptr, 250);
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event, Now());
    }
    // A covered and uncovered window is drawn again, still showing where the game stands.
    if (FrameChanged()) {
        PresentFrame(Now());
    }
}

void EndFreeze() {
    if (machineTime.frozen) {
        Thaw(machineTime, RealSeconds());
        HoldSpeaker(false);
    }
}

}  // namespace desktop

// The machine stands still while the page is hidden (another tab in front, the phone locked):
// its clock stops at the moment the page was hidden, no key arrives, no tone is handed over,
// and the program sleeps until the page is shown again. Then everything goes on from where it
// stood, so the game never knows, as on the desktop when its window is left.
#include <emscripten.h>

#include <algorithm>

#include "platform/pc/tick_clock.h"
#include "platform/web/web_backend.h"

// The browser's clock (ms) when the page was hidden, or -1 while it is shown.
// clang-format off
EM_JS(double, VornaHiddenSince, (), { return Module.vornaHiddenSince; });
EM_ASYNC_JS(void, VornaWaitUntilShown, (), { await Module.vornaWaitUntilShown(); });
// clang-format on

namespace web {
namespace {

MachineTime machineTime;
double lastReal = 0.0;  // the real seconds behind the last reading, which never goes back

double RealSeconds() {
    return emscripten_get_now() / 1000.0;
}

}  // namespace

double Now() {
    double real = RealSeconds();
    if (!machineTime.frozen) {
        // Hidden but not yet frozen (the program had not looked since): no time has passed
        // for it since the page was hidden.
        const double hidden = VornaHiddenSince();
        if (hidden >= 0.0) {
            real = std::min(real, hidden / 1000.0);
        }
        lastReal = std::max(lastReal, real);
    }
    return MachineSeconds(machineTime, lastReal);
}

double MachineSecondsAt(double realSeconds) {
    return std::min(MachineSeconds(machineTime, realSeconds), Now());
}

double RealSecondsAt(double machineSeconds) {
    return machineSeconds + (RealSeconds() - Now());
}

void FreezeWhileHidden() {
    const double hidden = VornaHiddenSince();
    if (hidden < 0.0) {
        return;
    }
    Now();  // brings the last reading up to the moment of hiding
    Freeze(machineTime, lastReal);
    ReleaseAll(Keys);  // a key held when the page went away is not held when it comes back
    VornaWaitUntilShown();
    Thaw(machineTime, RealSeconds());
    lastReal = RealSeconds();
}

}  // namespace web

// What the command line asked of the desktop machine, kept until the machine starts.
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {

MachineOptions Options;

}  // namespace desktop

void SetMachineOptions(const MachineOptions& options) {
    desktop::Options = options;
}

// Gamepads through SDL's game controllers: buttons and held directions become the keys the game
// already knows, the same in every screen, with the keyboard's own repeat when held.
#include <array>
#include <string>

#include "base/errors.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace desktop {
namespace {

constexpr int kMaxPads = 8;
// Gamepad inputs count as keys of their own for the keyboard buffer, numbered far above the
// keyboard's: one block of 64 per pad, the buttons first, then the stick's four directions.
constexpr int kPadKeyBase = 0x10000;
constexpr int kStickLeft = 32;
constexpr int kStickRight = 33;
constexpr int kStickUp = 34;
constexpr int kStickDown = 35;
// The stick counts as pushed beyond half way and as let go below three eighths, so a stick
// held near the threshold does not chatter.
constexpr int kPushed = 16384;
constexpr int kLetGo = 12288;

struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    int stickX = 0;  // -1 left, 0 centre, 1 right
    int stickY = 0;  // -1 up, 0 centre, 1 down
    std::array<bool, 64> down{};
};

std::array<Pad, kMaxPads> pads;
bool started = false;

std::string Extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

int KeyId(int slot, int input) {
    return kPadKeyBase + slot * 64 + input;
}

int SlotOf(SDL_JoystickID instance) {
    for (int slot = 0; slot < kMaxPads; ++slot) {
        if (pads[static_cast<size_t>(slot)].controller &&
            pads[static_cast<size_t>(slot)].instance == instance) {
            return slot;
        }
    }
    return -1;
}

// What a button types: the arrows for the D-pad, the settings' keys for the others.
std::string ButtonCode(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Extended(72);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Extended(80);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Extended(75);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Extended(77);
        case SDL_CONTROLLER_BUTTON_A:
            return PadKeyCode(Desk.padKeys[kPadA]);
        case SDL_CONTROLLER_BUTTON_B:
            return PadKeyCode(Desk.padKeys[kPadB]);
        case SDL_CONTROLLER_BUTTON_X:
            return PadKeyCode(Desk.padKeys[kPadX]);
        case SDL_CONTROLLER_BUTTON_Y:
            return PadKeyCode(Desk.padKeys[kPadY]);
        case SDL_CONTROLLER_BUTTON_START:
            return PadKeyCode(Desk.padKeys[kPadStart]);
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadKeyCode(Desk.padKeys[kPadBack]);
        default:
            return "";
    }
}

std::string StickCode(int input) {
    switch (input) {
        case kStickLeft:
            return Extended(75);
        case kStickRight:
            return Extended(77);
        case kStickUp:
            return Extended(72);
        default:
            return Extended(80);
    }
}

void Press(int slot, int input, const std::string& code, double now) {
    Pad& pad = pads[static_cast<size_t>(slot)];
    if (code.empty() || pad.down[static_cast<size_t>(input)] || FreezeHolds()) {
        return;
    }
    pad.down[static_cast<size_t>(input)] = true;
    KeyDown(Keys, KeyId(slot, input), false, code, now);
}

void Release(int slot, int input) {
    Pad& pad = pads[static_cast<size_t>(slot)];
    if (pad.down[static_cast<size_t>(input)]) {
        pad.down[static_cast<size_t>(input)] = false;
        KeyUp(Keys, KeyId(slot, input));
    }
}

// The stick along one axis: -1, 0 or 1, with the threshold's hysteresis.
int StickDirection(int was, int value) {
    const int pushed = was != 0 ? kLetGo : kPushed;
    if (value <= -pushed) {
        return -1;
    }
    if (value >= pushed) {
        return 1;
    }
    return 0;
}

void MoveStick(int slot, int& direction, int value, int lower, int higher, double now) {
    const int next = StickDirection(direction, value);
    if (next == direction) {
        return;
    }
    Release(slot, direction < 0 ? lower : higher);
    direction = next;
    if (next != 0) {
        const int input = next < 0 ? lower : higher;
        Press(slot, input, StickCode(input), now);
    }
}

void ReleasePad(int slot) {
    for (int input = 0; input < 64; ++input) {
        Release(slot, input);
    }
    pads[static_cast<size_t>(slot)].stickX = pads[static_cast<size_t>(slot)].stickY = 0;
}

void Plugged(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex) ||
        SlotOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) {
        return;
    }
    for (Pad& pad : pads) {
        if (!pad.controller) {
            pad = Pad{};
            pad.controller = SDL_GameControllerOpen(deviceIndex);
            if (pad.controller) {
                pad.instance =
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller));
            }
            return;
        }
    }
}

void Unplugged(SDL_JoystickID instance) {
    const int slot = SlotOf(instance);
    if (slot < 0) {
        return;
    }
    ReleasePad(slot);  // a pad pulled out with a button held lets it go
    SDL_GameControllerClose(pads[static_cast<size_t>(slot)].controller);
    pads[static_cast<size_t>(slot)] = Pad{};
}

}  // namespace

int LoadGamepadMappings() {
    // In the player's folder, beside desktop.ini. SDL's own collection of mappings is well
    // under a megabyte; a file many times that size is no mapping file.
    constexpr size_t kMostMappingBytes = 4u << 20;
    OptionalFile file;
    try {
        file = ReadOptionalFile("gamecontrollerdb.txt", kMostMappingBytes);
    } catch (const VornaError&) {
        return -1;  // a folder or a pipe under its name, said on standard error
    }
    if (!file.found) {
        return -1;
    }
    if (!file.whole) {
        ReportProblem(file.path + ": longer than 4 MiB, so not read");
        return -1;
    }
    SDL_RWops* bytes = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()));
    const int added = bytes ? SDL_GameControllerAddMappingsFromRW(bytes, 1) : -1;
    if (added < 0) {
        ReportProblem(file.path + ": " + SDL_GetError());
    }
    return added;
}

void OpenGamepads() {
    if (started) {
        return;
    }
    started = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        ReportProblem(std::string("no gamepads: ") + SDL_GetError());
        return;
    }
    LoadGamepadMappings();
    // The pads already plugged in are announced as added, like any that come later.
}

void HandleGamepadEvent(const SDL_Event& event, double now) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Plugged(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Unplugged(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = SlotOf(event.cbutton.which);
            const int button = event.cbutton.button;
            if (slot < 0 || button < 0 || button >= kStickLeft) {
                break;
            }
            if (event.type == SDL_CONTROLLERBUTTONDOWN) {
                Press(slot, button, ButtonCode(button), now);
            } else {
                Release(slot, button);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int slot = SlotOf(event.caxis.which);
            if (slot < 0) {
                break;
            }
            Pad& pad = pads[static_cast<size_t>(slot)];
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                MoveStick(slot, pad.stickX, event.caxis.value, kStickLeft, kStickRight, now);
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                MoveStick(slot, pad.stickY, event.caxis.value, kStickUp, kStickDown, now);
            }
            break;
        }
        default:
            break;
    }
}

void ReleaseGamepadKeys() {
    for (int slot = 0; slot < kMaxPads; ++slot) {
        if (pads[static_cast<size_t>(slot)].controller) {
            ReleasePad(slot);
        }
    }
}

}  // namespace desktop

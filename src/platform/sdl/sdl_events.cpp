// Window-system events: keys and typed text into the PC keyboard buffer, the window's own keys
// (full screen, screenshot), closing, and the window needing to be drawn again.
#include "platform/pc/key_codes.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

DeskKey Translate(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
            return DeskKey::kEnter;
        case SDL_SCANCODE_KP_ENTER:
            return DeskKey::kKeypadEnter;
        case SDL_SCANCODE_ESCAPE:
            return DeskKey::kEscape;
        case SDL_SCANCODE_BACKSPACE:
            return DeskKey::kBackspace;
        case SDL_SCANCODE_TAB:
            return DeskKey::kTab;
        case SDL_SCANCODE_UP:
            return DeskKey::kUp;
        case SDL_SCANCODE_DOWN:
            return DeskKey::kDown;
        case SDL_SCANCODE_LEFT:
            return DeskKey::kLeft;
        case SDL_SCANCODE_RIGHT:
            return DeskKey::kRight;
        case SDL_SCANCODE_HOME:
            return DeskKey::kHome;
        case SDL_SCANCODE_END:
            return DeskKey::kEnd;
        case SDL_SCANCODE_PAGEUP:
            return DeskKey::kPageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return DeskKey::kPageDown;
        case SDL_SCANCODE_INSERT:
            return DeskKey::kInsert;
        case SDL_SCANCODE_DELETE:
            return DeskKey::kDelete;
        case SDL_SCANCODE_KP_0:
            return DeskKey::kKeypad0;
        case SDL_SCANCODE_KP_PERIOD:
            return DeskKey::kKeypadPeriod;
        default:
            break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return static_cast<DeskKey>(static_cast<int>(DeskKey::kF1) + (scancode - SDL_SCANCODE_F1));
    }
    // The top row: 1..9, then 0, in the window system's order of places.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<DeskKey>(static_cast<int>(DeskKey::kDigit1) +
                                    (scancode - SDL_SCANCODE_1));
    }
    if (scancode == SDL_SCANCODE_0) {
        return DeskKey::kDigit0;
    }
    // The window system numbers the keypad 1..9 in order, as the enumeration does.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<DeskKey>(static_cast<int>(DeskKey::kKeypad1) +
                                    (scancode - SDL_SCANCODE_KP_1));
    }
    return DeskKey::kNone;
}

bool IsModifier(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
           scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

void KeyPressed(const SDL_KeyboardEvent& key, double now) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    // The window's own keys never reach the game.
    if ((enter && (key.keysym.mod & KMOD_ALT)) || scancode == SDL_SCANCODE_F11) {
        if (!key.repeat) {
            ToggleFullScreen();
            NoteWindow();
            SaveDesktopSettings();
        }
        return;
    }
    if (scancode == SDL_SCANCODE_F8) {
        if (!key.repeat) {
            ToggleMute(SDL_GetWindowFromID(key.windowID));
        }
        return;
    }
    // Most desktops take PrintScreen for their own screenshots; F12 they leave alone.
    if (scancode == SDL_SCANCODE_PRINTSCREEN || scancode == SDL_SCANCODE_F12) {
        if (!key.repeat) {
            SaveScreenshot();
        }
        return;
    }
    if (IsModifier(scancode)) {
        return;
    }
    const bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    const DeskKey desk = Translate(scancode);
    // A top-row digit key with Shift, AltGr or Ctrl types what the layout puts there (the
    // punctuation of one layout, the digit of another); on its own it is its digit.
    const bool digitRow = desk >= DeskKey::kDigit0 && desk <= DeskKey::kDigit9;
    const bool layoutChoice =
        digitRow && (key.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_MODE | KMOD_GUI));
    const std::string code = layoutChoice ? "" : PcKeyCode(desk, numLock);
    KeyDown(Keys, scancode, key.repeat != 0, code, now);
    const bool keypadDigit = numLock && desk >= DeskKey::kKeypad0 && desk <= DeskKey::kKeypad9;
    if (!code.empty() && (digitRow || keypadDigit)) {
        // The layout's own text for a digit key follows; the digit is in the buffer already.
        Keys.dropNextText = true;
    }
}

}  // namespace

void HandleEvent(const SDL_Event& event, double now) {
    switch (event.type) {
        case SDL_QUIT:
            QuitRequested = true;
            break;
        case SDL_WINDOWEVENT:
            NoteWindowState(event.window);
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    QuitRequested = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ReleaseAll(Keys);
                    break;
                default:
                    WindowNeedsDrawing();  // shown, exposed, resized, restored: draw again
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (!FreezeHolds()) {
                KeyPressed(event.key, now);
            }
            break;
        case SDL_KEYUP:
            if (!IsModifier(event.key.keysym.scancode)) {
                KeyUp(Keys, event.key.keysym.scancode);
            }
            break;
        case SDL_TEXTINPUT:
            if (!FreezeHolds()) {
                TextTyped(Keys, TextToPcBytes(event.text.text));
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            HandleGamepadEvent(event, now);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            ResetRenderTargets();
            break;
        default:
            break;
    }
}

}  // namespace desktop

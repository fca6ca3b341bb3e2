// Window-system events: keys and typed text into the PC keyboard buffer, the window's own keys
// (full screen, screenshot), closing, and the window needing to be drawn again.
#include <string>
#include <string_view>

#include "platform/pc/key_codes.h"
#include "platform/platform.h"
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

// The keys of kExtraKeyWords, in its order.
constexpr SDL_Scancode kExtraKeyScancodes[] = {
    SDL_SCANCODE_SPACE,     SDL_SCANCODE_TAB,       SDL_SCANCODE_RETURN,   SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_INSERT,    SDL_SCANCODE_DELETE,    SDL_SCANCODE_HOME,     SDL_SCANCODE_END,
    SDL_SCANCODE_PAGEUP,    SDL_SCANCODE_PAGEDOWN,  SDL_SCANCODE_KP_0,     SDL_SCANCODE_KP_1,
    SDL_SCANCODE_KP_2,      SDL_SCANCODE_KP_3,      SDL_SCANCODE_KP_7,     SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_ENTER,  SDL_SCANCODE_KP_PLUS,   SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MULTIPLY,
    SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_LSHIFT,   SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_LCTRL,     SDL_SCANCODE_RCTRL,     SDL_SCANCODE_LALT,     SDL_SCANCODE_RALT,
    SDL_SCANCODE_F1,        SDL_SCANCODE_F2,        SDL_SCANCODE_F3,       SDL_SCANCODE_F4,
    SDL_SCANCODE_F5,        SDL_SCANCODE_F6,        SDL_SCANCODE_F7,       SDL_SCANCODE_F9,
    SDL_SCANCODE_F10};
static_assert(sizeof kExtraKeyScancodes / sizeof kExtraKeyScancodes[0] == kExtraKeyWordCount);

// Whether a key name of desktop.ini is this key: a letter or sign as the layout puts it on the
// keys, a digit also by its place on the top row (as the game's digits are), a word by its key.
bool IsNamedKey(std::string_view name, const SDL_Keysym& keysym) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '0' && c <= '9') {
            const SDL_Scancode place =
                c == '0' ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
            if (keysym.scancode == place) {
                return true;
            }
        }
        return keysym.sym == static_cast<SDL_Keycode>(static_cast<unsigned char>(c));
    }
    for (int word = 0; word < kExtraKeyWordCount; ++word) {
        if (name == kExtraKeyWords[word]) {
            return keysym.scancode == kExtraKeyScancodes[word];
        }
    }
    return false;
}

// The game's keystroke for a key the player added to one of its actions; "" for none.
std::string ExtraKeyCode(const SDL_Keysym& keysym) {
    for (int action = 0; action < kGameActions; ++action) {
        const std::string_view names = Desk.extraKeys[static_cast<size_t>(action)];
        for (size_t at = 0; at < names.size();) {
            size_t end = names.find(',', at);
            end = end == std::string_view::npos ? names.size() : end;
            if (IsNamedKey(names.substr(at, end - at), keysym)) {
                return GameActionCode(static_cast<GameAction>(action));
            }
            at = end + 2;  // past ", "
        }
    }
    return "";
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
    // In a game, the keys the player added for its actions type the game's own keystrokes
    // (and repeat them when held); their own text is not the game's.
    if (GameKeysInForce()) {
        const std::string code = ExtraKeyCode(key.keysym);
        if (!code.empty()) {
            KeyDown(Keys, scancode, key.repeat != 0, code, now);
            Keys.dropNextText = true;
            return;
        }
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
            // A modifier key repeats only as a key the player added to the game.
            if (!IsModifier(event.key.keysym.scancode) ||
                event.key.keysym.scancode == Keys.heldKey) {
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

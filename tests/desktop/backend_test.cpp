// The desktop backend's own input handling, fed with the window system's events as SDL hands
// them over: keys on several keyboard layouts and gamepads (SDL's virtual joystick). No window
// is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"

using namespace desktop;

namespace {

std::string Ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

std::vector<std::string> Drain() {
    std::vector<std::string> keys;
    for (std::string key = TakeKey(Keys); !key.empty(); key = TakeKey(Keys)) {
        keys.push_back(key);
    }
    return keys;
}

// One press as the window system reports it: the key, its text (if it types any), the release.
void Press(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    HandleEvent(event, 0.0);
    if (text) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
        HandleEvent(typed, 0.0);
    }
    event.type = SDL_KEYUP;
    HandleEvent(event, 0.0);
}

}  // namespace

TEST(DesktopLayouts, DigitKeysGiveDigitsByPlaceAndLettersFollowTheLayout) {
    struct Case {
        const char* layout;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        Uint16 mod;
        const char* text;
        std::string seen;
    };
    const Case cases[] = {
        {"QWERTY", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, "1", "1"},
        {"QWERTY", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, "0", "0"},
        {"QWERTY", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, "!", "!"},
        {"QWERTY", SDL_SCANCODE_S, SDLK_s, KMOD_NONE, "s", "s"},
        {"QWERTY", SDL_SCANCODE_P, SDLK_p, KMOD_LSHIFT, "P", "P"},
        // The top row types punctuation without Shift; the game sees the digits.
        {"AZERTY", SDL_SCANCODE_8, SDLK_UNDERSCORE, KMOD_NONE, "_", "8"},
        {"AZERTY", SDL_SCANCODE_2, 0xE9, KMOD_NONE, "\xC3\xA9", "2"},
        {"AZERTY", SDL_SCANCODE_4, SDLK_QUOTE, KMOD_NONE, "'", "4"},
        {"AZERTY", SDL_SCANCODE_6, SDLK_MINUS, KMOD_NONE, "-", "6"},
        {"AZERTY", SDL_SCANCODE_5, SDLK_LEFTPAREN, KMOD_NONE, "(", "5"},
        {"AZERTY", SDL_SCANCODE_8, SDLK_UNDERSCORE, KMOD_LSHIFT, "8", "8"},
        {"AZERTY", SDL_SCANCODE_0, 0xE0, KMOD_MODE, "@", "@"},  // AltGr: the layout's sign
        {"AZERTY", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, "a", "a"},
        {"AZERTY", SDL_SCANCODE_A, SDLK_q, KMOD_NONE, "q", "q"},
        {"AZERTY", SDL_SCANCODE_S, SDLK_s, KMOD_NONE, "s", "s"},
        {"QWERTZ", SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, "z", "z"},
        {"QWERTZ", SDL_SCANCODE_Z, SDLK_y, KMOD_NONE, "y", "y"},
        {"QWERTZ", SDL_SCANCODE_7, SDLK_7, KMOD_NONE, "7", "7"},
        {"QWERTZ", SDL_SCANCODE_7, SDLK_7, KMOD_RSHIFT, "/", "/"},
        {"QWERTZ", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_NONE, "\xC3\xB6", "\x94"},
        {"Dvorak", SDL_SCANCODE_S, SDLK_o, KMOD_NONE, "o", "o"},
        {"Dvorak", SDL_SCANCODE_R, SDLK_p, KMOD_NONE, "p", "p"},
        {"Dvorak", SDL_SCANCODE_SEMICOLON, SDLK_s, KMOD_NONE, "s", "s"},
        {"Dvorak", SDL_SCANCODE_Q, SDLK_QUOTE, KMOD_NONE, "'", "'"},
        {"Dvorak", SDL_SCANCODE_5, SDLK_5, KMOD_NONE, "5", "5"},
        // The keypad: digits by place with NumLock, the cursor block without, the point as
        // the layout has it.
        {"QWERTZ", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, "4", "4"},
        {"AZERTY", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8", "8"},
        {"AZERTY", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, nullptr, Ext(75)},
        {"QWERTZ", SDL_SCANCODE_KP_PERIOD, SDLK_KP_COMMA, KMOD_NUM, ",", ","},
        {"QWERTY", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, nullptr, Ext(80)},
        {"QWERTY", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, "\r"},
    };
    for (const Case& c : cases) {
        Keys = Keyboard{};
        Press(c.scancode, c.keycode, c.mod, c.text);
        const std::vector<std::string> seen = Drain();
        ASSERT_EQ(seen.size(), 1u) << c.layout << " scancode " << c.scancode;
        EXPECT_EQ(seen[0], c.seen) << c.layout << " scancode " << c.scancode;
    }
}

TEST(DesktopLayouts, HeldDigitKeyRepeatsItsDigitNotTheLayoutsSign) {
    Keys = Keyboard{};
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_8;
    event.key.keysym.sym = SDLK_UNDERSCORE;
    HandleEvent(event, 0.0);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "_", sizeof typed.text.text);
    HandleEvent(typed, 0.0);
    event.key.repeat = 1;  // the desktop's own repeat and its text are not the PC's
    HandleEvent(event, 0.3);
    HandleEvent(typed, 0.3);
    RepeatHeldKey(Keys, 0.5);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"8", "8"}));
}

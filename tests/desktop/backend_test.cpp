// The desktop backend's own input handling, fed with the window system's events as SDL hands
// them over: keys on several keyboard layouts and gamepads (SDL's virtual joystick). No window
// is opened. Also the lines the error's box keeps, and a stop's deadline.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

using namespace desktop;

namespace {

// Builds the two-byte form the tests expect for keys without a character: a zero byte, then the
// scan code, so Ext(75) is the bytes 0x00 0x4B. The brace list keeps the leading zero; a plain C
// string would end there and give an empty result, which Drain takes for "no more keys".
std::string Ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

// Takes keys in order until TakeKey gives the empty string, so the queue is left empty. Two calls
// in one test therefore don't overlap: the second sees just what was typed since the first.
std::vector<std::string> Drain() {
    std::vector<std::string> keys;
    for (std::string key = TakeKey(Keys); !key.empty(); key = TakeKey(Keys)) {
        keys.push_back(key);
    }
    return keys;
}

// One press as the window system reports it: the key, its text (if it types any), the release.
void Press(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod, const char* text) {
    // Zeroed so that the fields not set below, repeat among them, say "a first press".
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    // Press, text and release all happen at 0.0, so the key is not held long enough to repeat.
    HandleEvent(event, 0.0);
    // The arrows, Enter, Esc and the like pass nullptr and get no text event. For the rest the
    // text follows the key press and comes before the release.
    if (text) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
        HandleEvent(typed, 0.0);
    }
    // The same event is reused, so the release names the same scancode and keycode as the press.
    event.type = SDL_KEYUP;
    HandleEvent(event, 0.0);
}

}  // namespace

TEST(DesktopLayouts, DigitKeysGiveDigitsByPlaceAndLettersFollowTheLayout) {
    // `scancode` is the place on the board, `keycode` and `text` are what the layout makes of it,
    // and `seen` is the one keystroke the game must get. `text` is UTF-8 while `seen` is in the
    // game's own bytes: the two bytes C3 B6 must come out as the single byte 0x94.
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
        // A fresh keyboard for each row, so that nothing queued or held by the row before can
        // change this one.
        Keys = Keyboard{};
        Press(c.scancode, c.keycode, c.mod, c.text);
        const std::vector<std::string> seen = Drain();
        // Both the key press and its text could type something, so exactly one key is asked for:
        // AZERTY's unshifted 8 must give "8" and not "8" followed by "_". This has to be an
        // ASSERT, since seen[0] below needs an element to read.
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
    // The first "8" comes from the press at 0.0, the second from this call half a second later.
    // Had the desktop's repeat at 0.3 counted too, there would be a third key, and had the text
    // been kept, a "_".
    RepeatHeldKey(Keys, 0.5);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"8", "8"}));
}

namespace {

// A gamepad of SDL's own making, plugged in and pulled out by the test.
class DesktopGamepad : public testing::Test {
   protected:
    // Keys and Desk are globals shared with the other tests, so both go back to their defaults
    // first. OpenGamepads comes before Plug because a virtual pad can be attached only once SDL's
    // joystick side is running.
    void SetUp() override {
        Keys = Keyboard{};
        Desk = DesktopSettings{};
        OpenGamepads();
        ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
        Plug();
    }
    void TearDown() override { Unplug(); }
    void Plug() {
        // The pad gets as many axes and buttons as SDL's controller enums have, so Button and Axis
        // can pass an enum value straight on as the raw index. It has no hats; the D-pad is four
        // of the buttons.
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index));
        // The test needs a handle of its own to set the pad's state. SDL counts the opens, so
        // closing this one in Unplug doesn't close the backend's.
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr);
        // Hands the backend the news of the pad before a test presses anything on it.
        Pump(0.0);
    }
    // May be called again after the pad is gone, as TearDown does when a test has unplugged it
    // already: the null handle makes the second call do nothing. The removal is pumped at the last
    // time used, so the clock doesn't move and no repeat falls due from the call itself.
    void Unplug() {
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
            SDL_JoystickDetachVirtual(index);
            Pump(now);
        }
    }
    // One turn of the backend's input at a made-up time. Events go first and repeats second, so a
    // release stops a repeat due at that very moment: a key held from 1.0 would repeat again at
    // 1.6, but a release pumped at 1.6 prevents it.
    void Pump(double at) {
        now = at;
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HandleEvent(event, at);
        }
        RepeatHeldKey(Keys, at);
    }
    void Button(SDL_GameControllerButton button, bool down, double at) {
        // This only stores the button's state; SDL turns the change into an event during the pump
        // that follows.
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
        Pump(at);
    }
    void Axis(SDL_GameControllerAxis axis, Sint16 value, double at) {
        SDL_JoystickSetVirtualAxis(joystick, axis, value);
        Pump(at);
    }

    int index = -1;
    SDL_Joystick* joystick = nullptr;
    double now = 0.0;
};

}  // namespace

TEST_F(DesktopGamepad, ButtonsTypeTheGamesKeys) {
    const struct {
        SDL_GameControllerButton button;
        std::string key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "\r"},
        {SDL_CONTROLLER_BUTTON_B, Ext(80)},
        {SDL_CONTROLLER_BUTTON_X, Ext(72)},
        {SDL_CONTROLLER_BUTTON_Y, "s"},
        {SDL_CONTROLLER_BUTTON_START, "p"},
        {SDL_CONTROLLER_BUTTON_BACK, "\x1B"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Ext(72)},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Ext(80)},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Ext(75)},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Ext(77)},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
    };
    // The release comes 0.1 s after the press, well short of the half second before repeats begin,
    // so a button gives one keystroke at most.
    for (const auto& c : cases) {
        Button(c.button, true, 1.0);
        Button(c.button, false, 1.1);
        const std::vector<std::string> seen = Drain();
        // Drain doesn't return empty strings, so a button with no key has to be compared with an
        // empty list, not with a list holding "".
        EXPECT_EQ(seen,
                  c.key.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.key})
            << SDL_GameControllerGetStringForButton(c.button);
    }
}

TEST_F(DesktopGamepad, TheSettingsChooseTheButtonsKeys) {
    // Changed after the pad was plugged in, so the choice has to be looked up at the press. Y
    // types "s" by default; with "none" it must add nothing after the space.
    Desk.padKeys[kPadA] = "space";
    Desk.padKeys[kPadY] = "none";
    Button(SDL_CONTROLLER_BUTTON_A, true, 1.0);
    Button(SDL_CONTROLLER_BUTTON_A, false, 1.1);
    Button(SDL_CONTROLLER_BUTTON_Y, true, 1.2);
    Button(SDL_CONTROLLER_BUTTON_Y, false, 1.3);
    EXPECT_EQ(Drain(), (std::vector<std::string>{" "}));
}

TEST_F(DesktopGamepad, HeldDirectionsRepeatLikeTheKeyboard) {
    // The D-pad held from 1 s: the press, then repeats from 1.5 s, 30 a second.
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, 1.0);
    // Just short of 1.5 s, so there is only the press to drain.
    Pump(1.45);
    EXPECT_EQ(Drain().size(), 1u);
    // Repeats are due at 1.5, 1.5333 and 1.5667 s, three in all. The extra microsecond keeps
    // rounding from losing the last one.
    Pump(1.5 + 2.0 / 30.0 + 1e-6);
    EXPECT_EQ(Drain(), std::vector<std::string>(3, Ext(75)));
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, 1.6);
    Pump(3.0);
    EXPECT_TRUE(Drain().empty()) << "let go: no more repeats";

    // The left stick: past half way it is an arrow, held it repeats, back to the middle it
    // stops; a little push does nothing.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 8000, 4.0);
    EXPECT_TRUE(Drain().empty());
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000, 4.0);
    // 14000 is below half of 32767, yet the arrow stays down: the stick lets go at a lower value
    // than it takes hold. The two keys expected are the press at 4.0 and its repeat at 4.5;
    // letting go here would lose the repeat.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 14000, 4.2);  // eased a little: still held
    Pump(4.5);
    EXPECT_EQ(Drain(), std::vector<std::string>(2, Ext(77)));
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0, 4.6);
    Pump(6.0);
    EXPECT_TRUE(Drain().empty());
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767, 7.0);
    // The stick jumps from one end to the other with no reading in the middle, so this single
    // change must both release down and press up.
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768, 7.1);  // straight across: down, then up
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0, 7.2);
    EXPECT_EQ(Drain(), (std::vector<std::string>{Ext(80), Ext(72)}));
    // Straight from down to up let go of down: the next push down is a drop again.
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767, 8.0);
    EXPECT_EQ(Drain(), (std::vector<std::string>{Ext(80)})) << "down once more";
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768, 8.1);
    // If down were still counted as held since 8.0, this push would type nothing and the last list
    // would have only the up key.
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767, 8.2);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0, 8.3);
    EXPECT_EQ(Drain(), (std::vector<std::string>{Ext(72), Ext(80)}));
}

TEST_F(DesktopGamepad, UnpluggingLetsHeldKeysGo) {
    Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, 1.0);
    // The button is still down when the pad goes, so no button release is sent by the test. By 5.0
    // s a key still held would have repeated many times over.
    Unplug();
    Pump(5.0);
    EXPECT_EQ(Drain(), (std::vector<std::string>{Ext(80)})) << "no repeats after unplugging";
    // Plugged in again, it works again.
    Plug();
    Button(SDL_CONTROLLER_BUTTON_START, true, 6.0);
    Button(SDL_CONTROLLER_BUTTON_START, false, 6.1);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"p"}));
}

TEST(DesktopKeys, F12AndPrintScreenEachSaveAScreenshotAndTypeNothing) {
    // A writable array, because mkdtemp puts the folder's real name in place of the X's.
    char pattern[] = "/tmp/vorna-keys-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path scratch = pattern;
    ChooseFolders("", (scratch / "data").string(), (scratch / "player").string());
    Keys = Keyboard{};
    // Counts the finished pictures in the player's folder. The test doesn't make that folder
    // itself, hence the check that it exists before it is listed.
    const auto pictures = [&] {
        int count = 0;
        if (std::filesystem::exists(scratch / "player")) {
            for (const auto& entry : std::filesystem::directory_iterator(scratch / "player")) {
                count += entry.path().extension() == ".png" ? 1 : 0;
            }
        }
        return count;
    };
    Press(SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, nullptr);
    EXPECT_EQ(pictures(), 1) << "F12";
    // This may well fall in the same second as F12, so the count of two also shows that the second
    // picture doesn't replace the first.
    Press(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE, nullptr);
    EXPECT_EQ(pictures(), 2) << "PrintScreen";
    EXPECT_TRUE(Drain().empty()) << "the screenshot keys never reach the game";
    std::filesystem::remove_all(scratch);
}

TEST(DesktopKeys, KeysOfThePlayersOwnTypeTheGamesKeysWhileAGameRuns) {
    Desk = DesktopSettings{};
    // A letter is matched by what the layout types, not by its place: AZERTY's "a" moves left
    // although it sits at QWERTY's q, and the key at QWERTY's a does not.
    Desk.extraKeys[kGameLeft] = "a";
    Desk.extraKeys[kGameRight] = "d";
    // A list gives one move several keys; both must type the down arrow.
    Desk.extraKeys[kGameDrop] = "lctrl, space";
    Desk.extraKeys[kGameTurn] = "kp0";
    Desk.extraKeys[kGameEnd] = "1";
    // `inGame` is the keystroke while the player's own keys are in force, `elsewhere` the one when
    // they are not; "" means that nothing is typed, as for left Ctrl in the menus.
    struct Case {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        Uint16 mod;
        const char* text;
        std::string inGame;
        std::string elsewhere;
    };
    const Case cases[] = {
        {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a", Ext(75), "a"},
        {"A with Shift", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", Ext(75), "A"},
        {"AZERTY's a, at QWERTY's q", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, "a", Ext(75), "a"},
        {"AZERTY's q, at QWERTY's a", SDL_SCANCODE_A, SDLK_q, KMOD_NONE, "q", "q", "q"},
        {"d", SDL_SCANCODE_D, SDLK_d, KMOD_NONE, "d", Ext(77), "d"},
        {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, nullptr, Ext(80), ""},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, " ", Ext(80), " "},
        {"keypad 0 with NumLock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, "0", Ext(72), "0"},
        {"the top row's 1 on AZERTY", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, "&", "q", "1"},
        // The game's own keys are still theirs.
        {"Left arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, nullptr, Ext(75), Ext(75)},
        {"s", SDL_SCANCODE_S, SDLK_s, KMOD_NONE, "s", "s", "s"},
        {"p", SDL_SCANCODE_P, SDLK_p, KMOD_NONE, "p", "p", "p"},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, nullptr, "\x1B", "\x1B"},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, "\r", "\r"},
    };
    for (const bool inGame : {true, false}) {
        // Set once for the whole pass: the switch is kept apart from Keys and outlasts the reset
        // made for each row.
        SetGameKeysInForce(inGame);
        for (const Case& c : cases) {
            Keys = Keyboard{};
            Press(c.scancode, c.keycode, c.mod, c.text);
            const std::string& want = inGame ? c.inGame : c.elsewhere;
            EXPECT_EQ(Drain(),
                      want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want})
                << c.what << (inGame ? " in a game" : " in the menus");
        }
    }
    // Held in a game, the player's key repeats the game's keystroke, as the arrow would.
    SetGameKeysInForce(true);
    Keys = Keyboard{};
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    event.key.keysym.sym = SDLK_LCTRL;
    HandleEvent(event, 1.0);
    // Half a second after the press at 1.0, so one repeat is due. With the press that makes two
    // down arrows, and the call at 3.0 must add none after the release.
    RepeatHeldKey(Keys, 1.5 + 1e-6);
    event.type = SDL_KEYUP;
    HandleEvent(event, 1.6);
    RepeatHeldKey(Keys, 3.0);
    EXPECT_EQ(Drain(), std::vector<std::string>(2, Ext(80))) << "held, then let go";
    // The switch and the settings are shared by the whole process, so both are put back for the
    // tests that follow.
    SetGameKeysInForce(false);
    Desk = DesktopSettings{};
}

// A key named for two actions does the one the warning names, whichever line comes first.
TEST(DesktopKeys, AKeyNamedForTwoActionsDoesWhatTheWarningSays) {
    const struct {
        const char* text;
        const char* does;  // the action the warning ends with
        std::string typed;
    } cases[] = {
        {"key_right = a\nkey_left = a\n", "it does key_left", Ext(75)},
        {"key_left = a\nkey_right = a\n", "it does key_left", Ext(75)},
        {"key_end = a\nkey_swap = a\n", "it does key_swap", "s"},
        {"key_pause = a\nkey_drop = a, b\n", "it does key_drop", Ext(80)},
    };
    SetGameKeysInForce(true);
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        Desk = ParseDesktopSettings(c.text, problems);
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_TRUE(problems[0].ends_with(c.does)) << problems[0];
        Keys = Keyboard{};
        Press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a");
        EXPECT_EQ(Drain(), std::vector<std::string>{c.typed}) << c.text;
    }
    SetGameKeysInForce(false);
    Desk = DesktopSettings{};
}

// The game's own window on SDL's window-less display: the smallest size it allows is kept for
// the next start like any other.
TEST(DesktopWindow, TheSmallestWindowTheGameAllowsIsRemembered) {
    Desk = DesktopSettings{};
    std::string reason;
    ASSERT_TRUE(OpenWindow(reason)) << reason;
    SDL_Window* window = nullptr;
    // OpenWindow doesn't return its window, so it is looked for by title among SDL's window ids,
    // which start at 1. An id without a window gives null and is passed over.
    for (Uint32 id = 1; id < 100 && !window; ++id) {
        SDL_Window* found = SDL_GetWindowFromID(id);
        if (found && std::string(SDL_GetWindowTitle(found)) == "Vorna") {
            window = found;
        }
    }
    ASSERT_NE(window, nullptr);
    const struct {
        int w, h;
        int keptW, keptH;
    } cases[] = {
        {800, 600, 800, 600},
        {320, 240, 320, 240},
        {200, 100, 320, 240},  // the window's least is 320 x 240
    };
    for (const auto& c : cases) {
        SDL_SetWindowSize(window, c.w, c.h);
        // Copies the window's present size into Desk, so it has to come after the resize. In the
        // last row 200 x 100 is asked for, the window stops at 320 x 240, and that real size is
        // what must be kept.
        NoteWindow();
        EXPECT_EQ(Desk.windowWidth, c.keptW) << c.w << "x" << c.h;
        EXPECT_EQ(Desk.windowHeight, c.keptH) << c.w << "x" << c.h;
    }
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Desk = DesktopSettings{};
}

// What the error's box says for a player who cannot see standard error: the game's own last
// six lines there, in order. Lines of other programs (a library's, SDL's) are not the game's,
// and a seventh line of the game's pushes out the oldest.
TEST(DesktopErrorBox, KeepsTheGamesOwnLastSixLines) {
    if (::isatty(STDERR_FILENO)) {
        GTEST_SKIP() << "standard error is a terminal, which shows the lines itself: no box";
    }
    char folder[] = "/tmp/vorna-box-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string record = std::string(folder) + "/box.txt";
    ::setenv("VORNA_ERROR_BOX_RECORD", record.c_str(), 1);
    for (int line = 1; line <= 7; ++line) {
        ReportProblem("line " + std::to_string(line));
        std::fputs("ALSA lib pcm.c: a library's own line\n", stderr);
        // Another program's line that happens to contain the game's mark later on.
        std::fputs("CRITICAL: vorna: not at the start\n", stderr);
    }
    // A line of the game's that reaches standard error in two writes is still one line.
    std::fputs("vorna: in two", stderr);
    std::fputs(" parts\n", stderr);
    std::fflush(stderr);
    ExplainError(53);
    ::unsetenv("VORNA_ERROR_BOX_RECORD");
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove_all(folder);
    const std::string said = text.str();
    const std::string lines =
        "Vorna stopped with error 53.\n\n"
        "vorna: line 3\nvorna: line 4\nvorna: line 5\nvorna: line 6\nvorna: line 7\n"
        "vorna: in two parts\n\nWhat each error number means";
    EXPECT_EQ(said.rfind("Vorna: error 53\n", 0), 0u) << said;
    EXPECT_NE(said.find(lines), std::string::npos) << said;
}

// A stop's deadline, which ends a game held up where it cannot look (a display that never
// answers) within a second of the signal. Each case in a process of its own, which the
// deadline ends with 128 + 15; the seconds that took. Further signals do not push the deadline
// back, and the opening of the display (with a deadline of its own) neither moves nor drops it.
TEST(DesktopStop, AStopsDeadlineHoldsFromTheFirstSignal) {
    struct Case {
        const char* what;
        void (*held)();  // what the process does, held up, from its start
    };
    const Case cases[] = {
        {"one stop",
         [] {
             WatchStopSignals();
             ::kill(::getpid(), SIGTERM);
         }},
        {"a stop signalled again and again",
         [] {
             WatchStopSignals();
             for (int i = 0; i < 30; ++i) {
                 ::kill(::getpid(), SIGTERM);
                 ::usleep(100000);
             }
         }},
        {"a stop, then the display's opening begins",
         [] {
             WatchStopSignals();
             ::kill(::getpid(), SIGTERM);
             BeginOpeningDisplay();
         }},
        {"a stop while the display opens, then it is open",
         [] {
             WatchStopSignals();
             BeginOpeningDisplay();
             ::kill(::getpid(), SIGTERM);
             ::usleep(500000);
             EndOpeningDisplay();
         }},
    };
    for (const Case& c : cases) {
        std::fflush(nullptr);
        const auto before = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            c.held();
            for (;;) {
                ::pause();  // held up for good, but for the deadline
            }
        }
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - before < std::chrono::seconds(8)) {
            ::usleep(10000);
        }
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << c.what << ": still there after 8 s";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << c.what;
        // 0.75 s after the first signal: within the second a stop promises, never as late as
        // the display's 5 s or the last signal.
        EXPECT_LT(took, 1.0) << c.what;
    }
}

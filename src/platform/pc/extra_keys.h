// Keys of the player's own for the game's actions (desktop.ini's key_left and the rest): their
// names, and the game's keystrokes they type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The game's keys for which the player may add keys of their own (desktop.ini's key_left and
// the rest), beside the game's own keys, which always work.
enum GameAction {
    kGameLeft,
    kGameRight,
    kGameTurn,
    kGameDrop,
    kGameSwap,
    kGamePause,
    kGameEnd,
    kGameActions
};

// The names of keys besides single characters, in this order for the desktop's table of them.
constexpr const char* kExtraKeyWords[] = {
    "space",   "tab",      "enter",   "backspace", "insert",  "delete",   "home",   "end",
    "pageup",  "pagedown", "kp0",     "kp1",       "kp2",     "kp3",      "kp7",    "kp9",
    "kpenter", "kpplus",   "kpminus", "kpstar",    "kpslash", "kpperiod", "lshift", "rshift",
    "lctrl",   "rctrl",    "lalt",    "ralt",      "f1",      "f2",       "f3",     "f4",
    "f5",      "f6",       "f7",      "f9",        "f10"};
constexpr int kExtraKeyWordCount = sizeof kExtraKeyWords / sizeof kExtraKeyWords[0];

// The keystroke the game itself takes for an action: the arrows, "s", "p", "q".
std::string GameActionCode(GameAction action);
// The key names of a key_ value (separated by commas or blanks), in lower case: single
// characters (a letter, a digit or a sign) and the words of kExtraKeyWords. False when one of
// them names no key, a window key (F8, F11, F12), or one of the game's own keys (an arrow, 4, 5,
// 6, 8, S, P, Q, Esc), which keep their meaning. "none" or nothing: no keys.
bool ParseExtraKeys(std::string_view value, std::vector<std::string>& names);

}  // namespace pc

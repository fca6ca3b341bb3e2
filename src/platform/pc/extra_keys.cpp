// The names of the keys a player may add for the game's actions, and what they type.
#include "platform/pc/extra_keys.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace pc {

// Gives the same codes as PadKeyCode does for the arrow names: turn is up (72) and drop is down
// (80). The default branch serves kGameEnd.
std::string GameActionCode(GameAction action) {
    const auto extended = [](int scanCode) {
        return std::string{'\0', static_cast<char>(scanCode)};
    };
    switch (action) {
        case kGameLeft:
            return extended(75);
        case kGameRight:
            return extended(77);
        case kGameTurn:
            return extended(72);
        case kGameDrop:
            return extended(80);
        case kGameSwap:
            return "s";
        case kGamePause:
            return "p";
        default:
            return "q";
    }
}

bool ParseExtraKeys(std::string_view value, std::vector<std::string>& names) {
    names.clear();
    // The game's own keys and their keypad twins keep what they do.
    constexpr std::string_view kGamesOwn[] = {"s",    "p",    "q",     "4",   "5",   "6",
                                              "8",    "kp4",  "kp5",   "kp6", "kp8", "up",
                                              "down", "left", "right", "esc"};
    // Works on a lower-case copy, so "KP1" and "kp1" are the same name.
    std::string text(value);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t at = 0;
    while (at < text.size()) {
        // Runs of commas and blanks count as one separator, so "a,, j" holds two names.
        if (text[at] == ',' || std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ',' &&
               !std::isspace(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string name = text.substr(at, end - at);
        at = end;
        // Skipped rather than ending the list: "none, a" still gives "a".
        if (name == "none") {
            continue;
        }
        // One printable ASCII character; the blank is a separator here and has to be written as
        // "space".
        const bool character = name.size() == 1 && name[0] > ' ' && name[0] < 127;
        const bool word = std::any_of(std::begin(kExtraKeyWords), std::end(kExtraKeyWords),
                                      [&](const char* known) { return name == known; });
        const bool own = std::any_of(std::begin(kGamesOwn), std::end(kGamesOwn),
                                     [&](std::string_view known) { return name == known; });
        // One unusable name spoils the whole value: "a, up" returns false with names empty, so no
        // half-read list reaches the caller.
        if ((!character && !word) || own) {
            names.clear();
            return false;
        }
        // A repeated name is kept once, at its first place, so the order the player wrote is
        // preserved.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return true;
}

}  // namespace pc

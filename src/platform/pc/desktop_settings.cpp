// desktop.ini: "key = value" lines, "#" or ";" comment lines, keys and words in any case.
#include "platform/pc/desktop_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace pc {
namespace {

// Turns the text of desktop.ini into settings and back, and patches an existing file around the
// player's own lines. ApplySetting is where a key and its value are judged: the parser calls it
// for each "key = value" line and words a problem from its two answers, while the updater calls it
// on a copy to see whether a line already means the current setting. The updater takes the lines
// it writes from FormatDesktopSettings, so a setting has to be known to both the formatter and
// ApplySetting. Keys must be in lower case before they reach ApplySetting.
constexpr const char* kPadKeyNames[kPadButtons] = {"pad_a", "pad_b",     "pad_x",
                                                   "pad_y", "pad_start", "pad_back"};
// The position is the game action's number: it indexes extraKeys and decides which of two actions
// comes first when they share a key. kPadKeyNames is tied to PadButton and padKeys in the same
// way.
constexpr const char* kExtraKeyNames[kGameActions] = {
    "key_left", "key_right", "key_turn", "key_drop", "key_swap", "key_pause", "key_end"};

// Returns a view into the caller's text, so that text must outlive the result. It also takes off
// the carriage return of a CRLF line. The casts matter because isspace is undefined for negative
// char values.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Accepts a whole decimal number within low..high and leaves value untouched otherwise. For the
// volume, "+70" gives 70, while "70%", "101" and an empty text are refused.
bool ParseInt(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not take a leading plus sign, so it is stepped over here.
    if (!text.empty() && text.front() == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error != std::errc{} || end != last || first == last || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Expects a word already in lower case. A word it does not know leaves value as it was, which lets
// a refused line keep the earlier setting.
bool ParseYesNo(const std::string& word, bool& value) {
    if (word == "yes" || word == "true" || word == "on" || word == "1") {
        value = true;
        return true;
    }
    if (word == "no" || word == "false" || word == "off" || word == "0") {
        value = false;
        return true;
    }
    return false;
}

bool ParseScaling(const std::string& word, Scaling& value) {
    if (word == "sharp") {
        value = Scaling::kSharp;
    } else if (word == "integer") {
        value = Scaling::kInteger;
    } else if (word == "square") {
        value = Scaling::kSquare;
    } else {
        return false;
    }
    return true;
}

// The inverse of ParseScaling: the words here must be ones it accepts, or a written file would not
// read back.
const char* ScalingName(Scaling scaling) {
    switch (scaling) {
        case Scaling::kInteger:
            return "integer";
        case Scaling::kSquare:
            return "square";
        default:
            return "sharp";
    }
}

// One setting from its key and value; false when the key is unknown, `bad` when the value is.
bool ApplySetting(DesktopSettings& settings, const std::string& key, std::string_view raw,
                  bool& bad) {
    // Words are compared in lower case; numbers and key lists are parsed from the raw value.
    const std::string word = Lower(raw);
    bad = false;
    if (key == "pause_when_inactive") {
        bad = !ParseYesNo(word, settings.pauseWhenInactive);
    } else if (key == "volume") {
        bad = !ParseInt(raw, 0, 100, settings.volume);
    } else if (key == "scaling") {
        bad = !ParseScaling(word, settings.scaling);
    } else if (key == "fullscreen") {
        bad = !ParseYesNo(word, settings.fullScreen);
    } else if (key == "window_width") {
        bad = !ParseInt(raw, kMinWindowSize, kMaxWindowSize, settings.windowWidth);
    } else if (key == "window_height") {
        // The least height is three quarters of the least width: 320 * 3 / 4 = 240.
        bad = !ParseInt(raw, kMinWindowSize * 3 / 4, kMaxWindowSize, settings.windowHeight);
    } else if (key == "window_scale") {
        bad = !ParseInt(raw, kMinWindowScale, kMaxWindowScale, settings.windowScale);
    } else if (key == "window_x" || key == "window_y") {
        int& place = key == "window_x" ? settings.windowX : settings.windowY;
        bad = !ParseInt(raw, -kMaxWindowPlace, kMaxWindowPlace, place);
        // One accepted coordinate is enough to count as placed, and a refused second one does not
        // undo it.
        settings.windowPlaced = settings.windowPlaced || !bad;
    } else if (key.rfind("key_", 0) == 0) {
        for (int action = 0; action < kGameActions; ++action) {
            if (key == kExtraKeyNames[action]) {
                std::vector<std::string> names;
                // The list is taken whole or not at all: if it is refused, the action keeps the
                // keys it had.
                bad = !ParseExtraKeys(raw, names);
                if (!bad) {
                    std::string joined;
                    for (const std::string& name : names) {
                        joined += (joined.empty() ? "" : ", ") + name;
                    }
                    // Joined with ", " so that KeyNames can split the stored list again, and so
                    // that equal lists compare equal however the player spaced them.
                    settings.extraKeys[static_cast<size_t>(action)] = joined;
                }
                return true;
            }
        }
        return false;
    } else {
        for (int button = 0; button < kPadButtons; ++button) {
            if (key == kPadKeyNames[button]) {
                // Checked on the lowered word, which is also what is stored, so "Enter" and
                // "enter" end up the same.
                bad = !IsPadKeyName(word);
                if (!bad) {
                    settings.padKeys[static_cast<size_t>(button)] = word;
                }
                return true;
            }
        }
        return false;
    }
    return true;
}

// The names of a stored list of extra keys ("a, kp1").
std::vector<std::string> KeyNames(const std::string& list) {
    std::vector<std::string> names;
    // The result can be ignored because a stored list was built from names that ParseExtraKeys had
    // already accepted.
    ParseExtraKeys(list, names);
    return names;
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

// Later lines win over earlier ones. The checks that need more than one line, for the window size
// and for shared keys, wait until the whole text has been read.
DesktopSettings ParseDesktopSettings(std::string_view text, std::vector<std::string>& problems) {
    DesktopSettings settings;
    const DesktopSettings defaults;
    // The line each key's value in force came from.
    std::map<std::string, int> setAt;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still handled: find gives npos, the line takes all that
        // is left, and the text becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines count too, so the number in a message matches what an editor
        // shows.
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        const std::string where = "desktop.ini line " + std::to_string(number) + ": ";
        // The first "=" divides the line, so "pad_a = =" sets that button to the equals sign. A
        // "#" after a value does not start a comment: "volume = 40 # low" is refused.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problems.push_back(where + "not \"key = value\", left out");
            continue;
        }
        const std::string key = Lower(Trim(line.substr(0, equals)));
        const std::string_view value = Trim(line.substr(equals + 1));
        bool bad = false;
        const auto before = setAt.find(key);
        // Taken before setAt is changed, so it names the previous accepted line, or is empty when
        // there was none.
        const std::string earlier =
            before == setAt.end() ? "" : "line " + std::to_string(before->second);
        if (!ApplySetting(settings, key, value, bad)) {
            problems.push_back(where + "unknown key \"" + key + "\", left out");
        } else if (bad) {
            // A value refused leaves what was in force: an earlier line's, or the default.
            problems.push_back(
                where + "\"" + std::string(value) + "\" is no value for " + key +
                (earlier.empty() ? ", the default is used" : ", " + earlier + "'s value stays"));
        } else {
            if (!earlier.empty()) {
                problems.push_back(where + key + " again: this line's value replaces " + earlier +
                                   "'s");
            }
            setAt[key] = number;
        }
    }
    // A size needs both halves; a window smaller than the picture's least is not kept.
    if (settings.windowWidth == 0 || settings.windowHeight == 0) {
        // A width of 800 without a height goes back to 0 x 0. The scale goes with it, since it
        // only describes the size that was dropped.
        settings.windowWidth = defaults.windowWidth;
        settings.windowHeight = defaults.windowHeight;
        settings.windowScale = defaults.windowScale;
    }
    // A key named for two of the game's actions does the first of them (in the order of the
    // file's comment); the player is told which, at the later of the two lines.
    for (int first = 0; first < kGameActions; ++first) {
        for (int later = first + 1; later < kGameActions; ++later) {
            for (const std::string& name : KeyNames(settings.extraKeys[first])) {
                const std::vector<std::string> others = KeyNames(settings.extraKeys[later]);
                if (std::find(others.begin(), others.end(), name) != others.end()) {
                    // Both lookups find an entry: the lists are empty by default, so one that
                    // holds a name came from an accepted line.
                    const int firstLine = setAt[kExtraKeyNames[first]];
                    const int laterLine = setAt[kExtraKeyNames[later]];
                    // Only the message is added; the name stays in both lists.
                    problems.push_back(
                        "desktop.ini line " + std::to_string(std::max(firstLine, laterLine)) +
                        ": \"" + name + "\" is named for both " + kExtraKeyNames[first] +
                        " (line " + std::to_string(firstLine) + ") and " + kExtraKeyNames[later] +
                        " (line " + std::to_string(laterLine) + "); it does " +
                        kExtraKeyNames[first]);
                }
            }
        }
    }
    return settings;
}

// What is written here must be accepted by ApplySetting, which is why values that stand for "not
// set" are left out instead of being written as 0 or as nothing.
std::string FormatDesktopSettings(const DesktopSettings& settings) {
    std::string text =
        "# Vorna on the desktop. The game's own settings are in vorna.ini.\n"
        "# Freeze the game while its window has no focus or is minimised: yes or no.\n"
        "pause_when_inactive = " +
        YesNo(settings.pauseWhenInactive) +
        "\n"
        "# Sound level, 0 (silent) to 100. F8 mutes and unmutes.\n"
        "volume = " +
        std::to_string(settings.volume) +
        "\n"
        "# sharp: the largest 4:3 picture; integer: whole pixel multiples only; square: square\n"
        "# pixels (16:10).\n"
        "scaling = " +
        ScalingName(settings.scaling) +
        "\n"
        "# The window as it was left (F11 or Alt+Enter switch full screen).\n"
        "fullscreen = " +
        YesNo(settings.fullScreen) + "\n";
    // A stored 0 means no size yet, and the parser would refuse it as below the minimum. The same
    // holds for the scale, whose least value is 100.
    if (settings.windowWidth > 0 && settings.windowHeight > 0) {
        text += "window_width = " + std::to_string(settings.windowWidth) + "\n";
        text += "window_height = " + std::to_string(settings.windowHeight) + "\n";
        if (settings.windowScale > 0) {
            text += "# The display's scale in percent that size was left at.\n";
            text += "window_scale = " + std::to_string(settings.windowScale) + "\n";
        }
    }
    // Merely reading a window_x or window_y line marks the window as placed, so an unplaced window
    // must have neither.
    if (settings.windowPlaced) {
        text += "window_x = " + std::to_string(settings.windowX) + "\n";
        text += "window_y = " + std::to_string(settings.windowY) + "\n";
    }
    text +=
        "# Gamepad buttons: enter, esc, space, tab, backspace, up, down, left, right, none, or\n"
        "# one character. The D-pad and the left stick are the arrow keys.\n";
    for (int button = 0; button < kPadButtons; ++button) {
        text += std::string(kPadKeyNames[button]) + " = " +
                settings.padKeys[static_cast<size_t>(button)] + "\n";
    }
    text +=
        "# Keys of your own for the game, beside its own keys (which always work): key_left,\n"
        "# key_right, key_turn, key_drop, key_swap, key_pause, key_end, each one or more of a\n"
        "# letter, digit or sign, space, enter, tab, backspace, insert, delete, home, end,\n"
        "# pageup, pagedown, kp0..kp9, kpenter, kpplus, kpminus, kpstar, kpslash, kpperiod,\n"
        "# lshift, rshift, lctrl, rctrl, lalt, ralt, f1..f10; for example key_left = a, j\n";
    for (int action = 0; action < kGameActions; ++action) {
        // An action without extra keys gets no line; its absence reads back as an empty list.
        if (!settings.extraKeys[static_cast<size_t>(action)].empty()) {
            text += std::string(kExtraKeyNames[action]) + " = " +
                    settings.extraKeys[static_cast<size_t>(action)] + "\n";
        }
    }
    return text;
}

// Walks the old text line by line, copying each line or writing the current value in its place,
// then adds the settings that had no line. Comments and unknown keys pass through unchanged.
std::string UpdateDesktopSettings(std::string_view text, const DesktopSettings& settings) {
    if (Trim(text).empty()) {
        return FormatDesktopSettings(settings);
    }
    // The settings' own lines, from a freshly written file.
    std::vector<std::pair<std::string, std::string>> values;
    const std::string fresh = FormatDesktopSettings(settings);
    for (size_t at = 0; at < fresh.size();) {
        // The formatter ends each line with a newline and writes no blank lines, so this find
        // succeeds and line.front() below has a character to look at.
        const size_t end = fresh.find('\n', at);
        const std::string_view line = std::string_view(fresh).substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        // The "#" test is needed because a comment can hold an equals sign too, as the key_left
        // example does.
        if (line.front() != '#' && equals != std::string_view::npos) {
            values.emplace_back(std::string(Trim(line.substr(0, equals))),
                                std::string(Trim(line.substr(equals + 1))));
        }
    }
    std::vector<bool> written(values.size(), false);
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The line was cut at the newline, so a CRLF file leaves its carriage return here. It is
        // remembered so that a rewritten line keeps the file's line ending.
        const bool crlf = !line.empty() && line.back() == '\r';
        const std::string_view trimmed = Trim(line);
        const size_t equals = trimmed.find('=');
        bool replaced = false;
        if (!trimmed.empty() && trimmed.front() != '#' && trimmed.front() != ';' &&
            equals != std::string_view::npos) {
            const std::string key = Lower(Trim(trimmed.substr(0, equals)));
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i].first != key) {
                    continue;
                }
                // Marked even if the line is then left alone, so the setting is not added again at
                // the end. A key that appears twice has both lines checked against the same value.
                written[i] = true;
                // A value that already means the same stays as the player wrote it.
                DesktopSettings before = settings;
                // The line's value is applied to a copy of the settings; if the copy is still
                // equal, the line already says the same. With a volume of 70, "Volume = +70" stays
                // as written, while "volume=50" becomes "volume = 70". A refused value is replaced
                // as well.
                bool bad = false;
                ApplySetting(before, key, Trim(trimmed.substr(equals + 1)), bad);
                if (bad || !(before == settings)) {
                    out += values[i].first + " = " + values[i].second + (crlf ? "\r" : "");
                    replaced = true;
                }
                break;
            }
        }
        if (!replaced) {
            out += line;
        }
        // The newline is put back only where the old text had one; an unfinished last line is
        // closed after the loop, so that added settings start on a line of their own.
        if (end != std::string_view::npos) {
            out += '\n';
        }
    }
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (!written[i]) {
            out += values[i].first + " = " + values[i].second + "\n";
        }
    }
    return out;
}

// Plain keys give one byte and arrow keys two: a zero byte and the key's scan code. An empty
// result means that nothing is typed.
std::string PadKeyCode(std::string_view name) {
    const std::string word = Lower(name);
    const auto extended = [](int scanCode) {
        // Built from a list of characters because the first is zero; a string made from a C
        // literal would end there and come out empty.
        return std::string{'\0', static_cast<char>(scanCode)};
    };
    if (word == "enter") {
        return "\r";
    }
    if (word == "esc") {
        return "\x1B";
    }
    if (word == "space") {
        return " ";
    }
    if (word == "tab") {
        return "\t";
    }
    if (word == "backspace") {
        return "\b";
    }
    if (word == "up") {
        return extended(72);
    }
    if (word == "down") {
        return extended(80);
    }
    if (word == "left") {
        return extended(75);
    }
    if (word == "right") {
        return extended(77);
    }
    // Printable ASCII above the blank, "!" to "~". The space needs its name because a bare one is
    // trimmed off the line; "A" gives "a", since the word was lowered.
    if (word.size() == 1 && word[0] > ' ' && word[0] < 127) {
        return word;
    }
    return "";
}

bool IsPadKeyName(std::string_view name) {
    // "none" needs its own test: its key code is empty, just like that of an unknown name.
    return Lower(name) == "none" || !PadKeyCode(name).empty();
}

}  // namespace pc

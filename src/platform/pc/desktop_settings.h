// The desktop's own settings (desktop.ini): how the window, the sound and the gamepad behave.
// The game's settings stay in its own file; nothing here changes what the game does.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/extra_keys.h"
#include "platform/pc/picture_rect.h"

namespace pc {

// The gamepad buttons whose key the player may choose. The D-pad and the left stick are always
// the arrow keys.
enum PadButton { kPadA, kPadB, kPadX, kPadY, kPadStart, kPadBack, kPadButtons };

constexpr int kDefaultVolume = 70;
constexpr int kMinWindowSize = 320;
constexpr int kMaxWindowSize = 16384;
constexpr int kMaxWindowPlace = 32767;  // either way from the desktop's origin
// Windows' display scales, in percent.
constexpr int kMinWindowScale = 100;
constexpr int kMaxWindowScale = 500;

struct DesktopSettings {
    bool pauseWhenInactive = true;
    int volume = kDefaultVolume;  // 0..100
    Scaling scaling = Scaling::kSharp;
    bool fullScreen = false;
    // The window as it was last left; 0 x 0 when the game has not been run yet.
    int windowWidth = 0;
    int windowHeight = 0;
    // The display's scale (percent) the size in pixels was left at; 0 where the desktop has no
    // scale (and in files from before there was one): the pixels are then taken as they are.
    int windowScale = 0;
    bool windowPlaced = false;  // false: the desktop chooses, centred
    int windowX = 0;
    int windowY = 0;
    // Key names (see PadKeyCode) per button.
    std::array<std::string, kPadButtons> padKeys = {"enter", "down", "up", "s", "p", "esc"};
    // The player's extra keys per game action: key names in lower case, ", " between; "" none.
    std::array<std::string, kGameActions> extraKeys{};
    bool operator==(const DesktopSettings&) const = default;
};

// Reads the file's text over the defaults. Every line that cannot be used (no "=", an unknown
// key, a value out of range) leaves its setting at the default and adds one sentence to
// `problems`; nothing is ever fatal.
DesktopSettings ParseDesktopSettings(std::string_view text, std::vector<std::string>& problems);

// The whole file for the settings, with a comment for each key; it reads back as the same.
std::string FormatDesktopSettings(const DesktopSettings& settings);

// The file's text with the settings put in, as the player left it otherwise: a line of a known
// key whose value means something else gets the setting's value, keys it lacks are added at the
// end, and comments, blank lines and lines it cannot use stay as they are. An empty text gives
// the whole file with its comments.
std::string UpdateDesktopSettings(std::string_view text, const DesktopSettings& settings);

// What a key name types, as the keyboard buffer holds it: "enter", "esc", "space", "tab",
// "backspace", "up", "down", "left", "right", "none" (nothing), or one printable character
// (letters as lower case). Empty for "none" and for a name that means nothing.
std::string PadKeyCode(std::string_view name);
bool IsPadKeyName(std::string_view name);

}  // namespace pc

// The options screen: the four settings edited on five bands and saved on leaving.
#include <string>

#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "base/formats.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

constexpr int16_t kFields = 4;
// The upper limit of each field; the first holds the level minus one, so that all four share
// the lower limit 0.
constexpr int16_t kUpperLimit[kFields + 1] = {0, 29, 14, 1, 1};

// The box around the value of a field, in colour 4 to mark it or 0 to take the mark away.
void DrawMarker(int16_t field, int colour) {
    OutlineRect(160, 40 * field - 27, 195, 40 * field - 14, colour);
}

// A truth value from the file may be any number, and every one but 0 means on: the screen
// edits it as 0 or 1 (the magnitude of -32768 has no 16-bit value).
int32_t OnOrOff(int16_t value) {
    return value != 0 ? 1 : 0;
}

std::string YesNo(int32_t value) {
    return value == 0 ? "No " : "Yes";
}

bool IsLeaveKey(const std::string& key) {
    return key == "q" || key == "Q" || key == "\x1b" || key == "\r";
}

}  // namespace

void OptionsScreen() {
    // The working copy is wider than the settings: the level is edited as level - 1, which
    // for a level of -32768 from a hand-edited file lies below 16 bits. Only raises from there
    // are possible, so every value stored back fits again.
    int32_t optionValue[kFields + 1] = {};
    optionValue[1] = static_cast<int32_t>(StartLevel) - 1;
    optionValue[2] = StartLines;
    optionValue[3] = OnOrOff(SoundOn);
    optionValue[4] = OnOrOff(LevelFades);

    for (int16_t k = 0; k <= 4; ++k) {
        DrawFrame(0, static_cast<int16_t>(40 * k), 319, static_cast<int16_t>(40 * k + 39));
    }
    PrintAt(3, 2, 7, "Starting Level:");
    PrintAt(8, 2, 7, "Starting Lines:");
    PrintAt(13, 2, 7, "Game Sound:");
    PrintAt(18, 2, 7, "Level Screen Fades:");
    PrintAt(23, 2, 7, "Press ENTER to exit and save settings.");
    SetPalette(1);

    int16_t selected = 1;
    for (;;) {
        DrawMarker(selected, 4);
        // Only the upper limits: a value already below 0 is shown and kept as it is.
        for (int16_t i = 1; i <= kFields; ++i) {
            if (optionValue[i] > kUpperLimit[i]) {
                optionValue[i] = kUpperLimit[i];
            }
        }
        PrintAt(3, 22, 13, FieldText(optionValue[1] + 1, 2));
        PrintAt(8, 22, 13, FieldText(optionValue[2], 2));
        PrintAt(13, 22, 13, YesNo(optionValue[3]));
        PrintAt(18, 22, 13, YesNo(optionValue[4]));

        const std::string key = WaitForKey();
        if (IsLeaveKey(key)) {
            break;
        }
        if (key == kLeft || key == "4") {
            if (optionValue[selected] > 0) {
                --optionValue[selected];
            }
        } else if (key == kRight || key == "6") {
            // The limit is applied before the value is shown again.
            ++optionValue[selected];
        } else if (key == kDown || key == "5") {
            DrawMarker(selected, 0);
            selected = static_cast<int16_t>(selected == kFields ? 1 : selected + 1);
        } else if (key == kUp || key == "8") {
            DrawMarker(selected, 0);
            selected = static_cast<int16_t>(selected == 1 ? kFields : selected - 1);
        }
    }

    // Truth values go back as -1 or 0 whatever the file held.
    SoundOn = static_cast<int16_t>(-optionValue[3]);
    LevelFades = static_cast<int16_t>(-optionValue[4]);
    StartLines = static_cast<int16_t>(optionValue[2]);
    StartLevel = static_cast<int16_t>(optionValue[1] + 1);
    WriteSettings();
}

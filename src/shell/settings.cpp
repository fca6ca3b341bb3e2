// The four settings and their file "vorna.ini".
#include <string>

#include "base/errors.h"
#include "base/formats.h"
#include "base/player_defaults.h"
#include "platform/platform.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {
const std::string kSettingsFile = "vorna.ini";
const std::string kHeader = "[VORNA]";
}  // namespace

void ReadSettings() {
    // Asks for one byte more than the limit TakeSettings gives its TextReader, so a file over that
    // limit still arrives longer than it.
    ReadSettingsFrom(ReadFile(kSettingsFile, kLongestFile + 1));
}

void ReadSettingsFrom(const std::vector<uint8_t>& bytes) {
    int16_t code = 0;
    if (const std::string problem = TakeSettings(bytes, code); !problem.empty()) {
        BadFileContent(kSettingsFile, problem, code);
    }
}

std::string TakeSettings(const std::vector<uint8_t>& bytes, int16_t& code) {
    TextReader reader(bytes, kLongestFile);
    try {
        // A wrong first line is no failure: the message is printed, defaults go into all four
        // globals and "" is returned, so the start-up carries on.
        if (reader.ReadLine() != kHeader) {
            PrintText("Invalid " + kSettingsFile + " file", true);
            StartLevel = 1;
            StartLines = 0;
            SoundOn = kTrue;
            LevelFades = kTrue;
            return "";
        }
        // The file's order is the order WriteSettings passes on. Each value goes straight into its
        // global, so a failure at SoundOn leaves StartLevel and StartLines already changed.
        StartLevel = reader.ReadInteger();
        StartLines = reader.ReadInteger();
        SoundOn = reader.ReadInteger();
        LevelFades = reader.ReadInteger();
    } catch (const VornaError& error) {
        code = error.code;
        return reader.problem;
    }
    return "";
}

void WriteSettings() {
    ReplaceFile(kSettingsFile, SettingsFileText(StartLevel, StartLines, SoundOn, LevelFades));
}

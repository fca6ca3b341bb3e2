// The first vorna.ini and vorna.scr, and the settings file's layout.
#include "base/player_defaults.h"

#include "base/formats.h"

// Builds the starting contents of the player's two files as strings through TextWriter; nothing is
// written to disk here. In the settings line the first three numbers each fill a 14-column zone,
// so 1 becomes a blank, the digit and 12 more blanks.
std::string SettingsFileText(int16_t startLevel, int16_t startLines, int16_t soundOn,
                             int16_t levelFades) {
    TextWriter writer;
    writer.Text("[VORNA]");
    writer.LineEnd();
    writer.Number(startLevel);
    writer.NextZone();
    writer.Number(startLines);
    writer.NextZone();
    writer.Number(soundOn);
    writer.NextZone();
    writer.Number(levelFades);
    writer.LineEnd();
    return writer.content;
}

std::string DefaultSettingsFile() {
    return SettingsFileText(1, 0, -1, -1);
}

std::string EmptyScoreFile() {
    TextWriter writer;
    for (int i = 0; i < 10; ++i) {
        // An empty name becomes 20 blanks, which gives each entry the name line and number line
        // that ReadHighScores takes in turn.
        writer.Text(NameField(""));
        writer.LineEnd();
        writer.Number(0);
        writer.LineEnd();
    }
    return writer.content;
}

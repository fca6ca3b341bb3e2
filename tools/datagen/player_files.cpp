// The player's own files as a fresh installation has them: default settings, an empty table.
#include "datagen/datagen.h"
#include "shell/formats.h"

std::string DefaultSettingsFile() {
    TextWriter writer;
    writer.Text("[VORNA]");
    writer.LineEnd();
    const int values[4] = {1, 0, -1, -1};
    for (int i = 0; i < 4; ++i) {
        writer.Number(values[i]);
        if (i < 3) {
            writer.NextZone();
        }
    }
    writer.LineEnd();
    return writer.content;
}

std::string EmptyScoreFile() {
    TextWriter writer;
    for (int i = 0; i < 10; ++i) {
        writer.Text(NameField(""));
        writer.LineEnd();
        writer.Number(0);
        writer.LineEnd();
    }
    return writer.content;
}

void WritePlayerFiles(const std::string& directory) {
    // A rebuild never touches what the player has: these are written only when missing.
    if (!DataFileExists(directory, "vorna.ini")) {
        WriteDataFile(directory, "vorna.ini", DefaultSettingsFile());
    }
    if (!DataFileExists(directory, "vorna.scr")) {
        WriteDataFile(directory, "vorna.scr", EmptyScoreFile());
    }
}

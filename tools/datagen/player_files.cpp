// The player's own files as a fresh installation has them: default settings, an empty table.
#include "datagen/datagen.h"
#include "base/player_defaults.h"

void WritePlayerFiles(const std::string& directory) {
    // A rebuild never touches what the player has: these are written only when missing.
    if (!DataFileExists(directory, "vorna.ini")) {
        WriteDataFile(directory, "vorna.ini", DefaultSettingsFile());
    }
    if (!DataFileExists(directory, "vorna.scr")) {
        WriteDataFile(directory, "vorna.scr", EmptyScoreFile());
    }
}

// The player's own files as a first run has them; the game writes them into a new per-user
// folder and the data generator into a new game folder, byte for byte the same.
#pragma once

#include <cstdint>
#include <string>

// vorna.ini with the given four values, in the layout the options screen writes.
std::string SettingsFileText(int16_t startLevel, int16_t startLines, int16_t soundOn,
                             int16_t levelFades);
// vorna.ini with the defaults 1, 0, -1, -1: 56 bytes.
std::string DefaultSettingsFile();
// vorna.scr with ten blank names and score 0.
std::string EmptyScoreFile();

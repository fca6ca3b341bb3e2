// The program shell: entry and error trap, start-up, the main loop, the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program entry: arms the trap, runs Main, reports a failure. Returns the exit status.
int RunVorna();
void Main();
void Initialize();
void InitColors();
// Shows the code on a cleared text console, waits a second or a key; returns the exit status.
int ErrorReport(int16_t code);

void ReadSettings();
// The settings from the bytes of a settings file, as ReadSettings takes them from vorna.ini.
void ReadSettingsFrom(const std::vector<uint8_t>& bytes);
// The same without a word on standard error: "" or what is wrong with them ("line 2: ..."),
// with the error's code in `code`.
std::string TakeSettings(const std::vector<uint8_t>& bytes, int16_t& code);
// The fixed tables of the start-up (picture names, cell positions), without its report.
void BuildTables();
void WriteSettings();

// The game of the day (day_game.cpp): asked for by the program's entry before RunVorna, played
// once, after the title and before the menu.
void WantDayGame(const std::string& day);
void PlayWantedDayGame();

// The program shell: entry and error trap, start-up, the main loop, the settings file.
#pragma once

#include <cstdint>

// The program entry: arms the trap, runs Main, reports a failure. Returns the exit status.
int RunVorna();
void Main();
void Initialize();
void InitColors();
// Shows the code on a cleared text console, waits a second or a key; returns the exit status.
int ErrorReport(int16_t code);

void ReadSettings();
void WriteSettings();

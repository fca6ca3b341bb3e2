// What the display holds: the frame of palette indices, the colour table, the text console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct ScreenMemory {
    bool graphics = false;
    uint8_t frame[kScreenHeight][kScreenWidth] = {};
    // Exactly the bytes written; the display shows their low six bits.
    uint8_t colours[256][3] = {};
    char consoleChars[kConsoleRows][kConsoleColumns] = {};
    uint8_t consoleColours[kConsoleRows][kConsoleColumns] = {};
    int textColour = 7;
    int textRow = 1;     // 1-based
    int textColumn = 1;  // 1-based
    uint64_t changes = 0;  // counts every change to frame, colours or console
};

extern ScreenMemory Screen;

// Resets the display to a blank text console (backends call it when they start).
void ResetScreenMemory();

// Implemented by each backend: a console line has been completed (the SDL backend also writes
// it to standard output, the headless one keeps a transcript).
void OnConsoleLine(std::string_view line);

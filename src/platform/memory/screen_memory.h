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
    int textRow = 1;       // 1-based
    int textColumn = 1;    // 1-based
    uint64_t changes = 0;  // counts every change to frame, colours or console
    // The resting rule's memory: keys taken so far; what was drawn or taken (changes plus keys)
    // at the last keyboard poll and at the last two clock readings; whether the clock was read
    // since that poll.
    uint64_t keysTaken = 0;
    uint64_t activityAtPoll = UINT64_MAX;
    uint64_t activityAtClock[2] = {UINT64_MAX, UINT64_MAX};  // the last reading, the one before
    bool clockReadSincePoll = false;
};

extern ScreenMemory Screen;

// Resets the display to a blank text console (backends call it when they start).
void ResetScreenMemory();

// The machines' resting rule. A poll that finds no key, or a clock reading that shows the same
// tick as the one before, may rest until the next tick or key only while the program is really
// waiting: drawing nothing (no pixel, no colour-table entry, no text) and taking no key.
// - A clock reading rests when nothing was drawn or taken since the reading before the previous
//   one. The drop reads the clock twice a row and draws the fall in between, so it runs at full
//   speed, as on the original machine; a reading that follows a key (the pause notes the time
//   first) is taken at once; the reading of a wait ends its rest at the tick itself, so the wait
//   ends on time.
// - A poll rests when nothing was drawn or taken and the clock not read since the previous
//   poll: a loop that only polls (a menu waiting for a key) rests there; one that reads the
//   clock too rests in the reading.
// Each backend asks once per poll or reading, and notes every key a poll hands out.
bool PollMayRest();
bool ClockMayRest();
void NoteKeyTaken();

// Implemented by each backend: a console line has been completed (the SDL backend also writes
// it to standard output, the headless one keeps a transcript).
void OnConsoleLine(std::string_view line);

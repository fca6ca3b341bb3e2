// The display operations that only touch memory: mode switch, colour table, rectangles, text.
#include "platform/memory/screen_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/font.h"

// Keeps the whole display as plain memory in one global that the mode, drawing and text calls
// write directly. Rectangles, images and glyphs all end in PutPixel, which clips; text goes
// through PutCharacter, which picks pixels or console cells by mode and wraps through NewLine.
// Console text is also gathered in pendingConsoleLine and handed to OnConsoleLine when a row
// overflows or ends. Drawing and printing raise Screen.changes, which the two resting checks
// compare with the counts they stored earlier.
ScreenMemory Screen;

namespace {

// Console characters since the last completed line. It outlives a single PrintText call, so a line
// printed in pieces is handed on whole.
std::string pendingConsoleLine;

// Points outside the frame are dropped, so callers may pass shapes that hang over an edge. The
// change count is left to the callers, which raise it once per operation rather than per pixel.
void PutPixel(int x, int y, int colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        Screen.frame[y][x] = static_cast<uint8_t>(colour & 0xFF);
    }
}

void ClearConsoleCells() {
    std::memset(Screen.consoleChars, ' ', sizeof Screen.consoleChars);
    std::memset(Screen.consoleColours, 7, sizeof Screen.consoleColours);
}

int RowCount() {
    return Screen.graphics ? kTextRows : kConsoleRows;
}
int ColumnCount() {
    return Screen.graphics ? kTextColumns : kConsoleColumns;
}

// Moves everything up one text row, as the BIOS does when text runs off the bottom.
void ScrollUp() {
    if (Screen.graphics) {
        // The two ranges overlap, so this has to be memmove. One text row is eight pixel rows.
        std::memmove(Screen.frame[0], Screen.frame[8],
                     sizeof(Screen.frame[0]) * (kScreenHeight - 8));
        std::memset(Screen.frame[kScreenHeight - 8], 0, sizeof(Screen.frame[0]) * 8);
    } else {
        std::memmove(Screen.consoleChars[0], Screen.consoleChars[1],
                     kConsoleColumns * (kConsoleRows - 1));
        std::memmove(Screen.consoleColours[0], Screen.consoleColours[1],
                     kConsoleColumns * (kConsoleRows - 1));
        std::memset(Screen.consoleChars[kConsoleRows - 1], ' ', kConsoleColumns);
        std::memset(Screen.consoleColours[kConsoleRows - 1], 7, kConsoleColumns);
    }
}

void NewLine() {
    Screen.textColumn = 1;
    // On the last row the text moves instead of the cursor, so textRow stays within RowCount().
    if (Screen.textRow >= RowCount()) {
        ScrollUp();
        Screen.textRow = RowCount();
    } else {
        ++Screen.textRow;
    }
}

// Row and column are 1-based: row 2, column 3 starts at pixel (16, 8). Clear bits are painted as
// colour 0, so a glyph fully replaces what was in its cell; ReadLine relies on that to erase with
// a blank.
void PutGlyph(int row, int column, unsigned char ch) {
    const int left = 8 * (column - 1);
    const int top = 8 * (row - 1);
    for (int dy = 0; dy < 8; ++dy) {
        const uint8_t bits = Font8x8[ch][dy];
        for (int dx = 0; dx < 8; ++dx) {
            PutPixel(left + dx, top + dy, (bits & (0x80 >> dx)) ? Screen.textColour : 0);
        }
    }
}

void PutCharacter(unsigned char ch) {
    // The wrap waits for the next character. A text that exactly fills the row leaves textColumn
    // one past the edge, and a line end after it moves down one row, not two.
    if (Screen.textColumn > ColumnCount()) {
        if (!Screen.graphics) {
            OnConsoleLine(pendingConsoleLine);
            pendingConsoleLine.clear();
        }
        NewLine();
    }
    if (Screen.graphics) {
        PutGlyph(Screen.textRow, Screen.textColumn, ch);
    } else {
        Screen.consoleChars[Screen.textRow - 1][Screen.textColumn - 1] = static_cast<char>(ch);
        Screen.consoleColours[Screen.textRow - 1][Screen.textColumn - 1] =
            static_cast<uint8_t>(Screen.textColour & 15);
        pendingConsoleLine.push_back(static_cast<char>(ch));
    }
    ++Screen.textColumn;
}

}  // namespace

void ResetScreenMemory() {
    // A new ScreenMemory has zero bytes in its console cells, so they must then be filled with
    // blanks in colour 7. Its stored activity marks are the largest value, so the first poll and
    // clock readings do not rest.
    Screen = ScreenMemory{};
    ClearConsoleCells();
    pendingConsoleLine.clear();
}

namespace {

// What the program has drawn or taken: it is busy while this moves.
uint64_t Activity() {
    return Screen.changes + Screen.keysTaken;
}

}  // namespace

bool PollMayRest() {
    const bool rest = Activity() == Screen.activityAtPoll && !Screen.clockReadSincePoll;
    Screen.activityAtPoll = Activity();
    Screen.clockReadSincePoll = false;
    return rest;
}

// Compares with the reading before the previous one, then shifts the history. With activity 10,
// 10, 11, 11, 11 at five readings, the third and fourth do not rest and the fifth does.
bool ClockMayRest() {
    const bool rest = Activity() == Screen.activityAtClock[1];
    Screen.activityAtClock[1] = Screen.activityAtClock[0];
    Screen.activityAtClock[0] = Activity();
    Screen.clockReadSincePoll = true;
    return rest;
}

void NoteKeyTaken() {
    ++Screen.keysTaken;
}

// An unfinished console line stays pending through graphics mode; EnterTextMode hands it on.
void EnterGraphicsMode() {
    Screen.graphics = true;
    std::memset(Screen.frame, 0, sizeof Screen.frame);
    Screen.textColour = 15;
    Screen.textRow = 1;
    Screen.textColumn = 1;
    ++Screen.changes;
}

void EnterTextMode() {
    if (!pendingConsoleLine.empty()) {
        OnConsoleLine(pendingConsoleLine);
        pendingConsoleLine.clear();
    }
    Screen.graphics = false;
    ClearConsoleCells();
    Screen.textColour = 7;
    Screen.textRow = 1;
    Screen.textColumn = 1;
    ++Screen.changes;
}

bool InGraphicsMode() {
    return Screen.graphics;
}

void WriteColour(int index, uint8_t red, uint8_t green, uint8_t blue) {
    // The mask wraps the index into the table: 256 writes entry 0.
    uint8_t* entry = Screen.colours[index & 0xFF];
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
    ++Screen.changes;
}

// Corners may come in any order and both belong to the outline. The corner pixels are painted
// twice with the same colour.
void OutlineRect(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    for (int x = x1; x <= x2; ++x) {
        PutPixel(x, y1, colour);
        PutPixel(x, y2, colour);
    }
    for (int y = y1; y <= y2; ++y) {
        PutPixel(x1, y, colour);
        PutPixel(x2, y, colour);
    }
    ++Screen.changes;
}

// Both corners are included: (2, 2) to (4, 3) paints six pixels.
void FillRect(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            PutPixel(x, y, colour);
        }
    }
    ++Screen.changes;
}

// The pixels are rows of exactly width bytes with no padding. Index 0 is drawn like the others,
// and clipped pixels are still read, so the buffer must hold width * height bytes.
void DrawImage(int x, int y, int width, int height, const uint8_t* pixels) {
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            PutPixel(x + column, y + row, pixels[row * width + column]);
        }
    }
    ++Screen.changes;
}

void ClearConsole() {
    ClearConsoleCells();
    Screen.textRow = 1;
    Screen.textColumn = 1;
    ++Screen.changes;
}

// Stored unmasked: graphics text uses its low eight bits, console text its low four.
void SetTextColour(int colour) {
    Screen.textColour = colour;
}

void SetTextPosition(int row, int column) {
    Screen.textRow = std::clamp(row, 1, RowCount());
    Screen.textColumn = std::clamp(column, 1, ColumnCount());
}

void PrintText(std::string_view text, bool lineEnd) {
    // Reading the bytes as unsigned keeps codes above 127 valid as font indices. Control codes are
    // not interpreted; they take a cell like other characters.
    for (unsigned char ch : text) {
        PutCharacter(ch);
    }
    if (lineEnd) {
        if (!Screen.graphics) {
            OnConsoleLine(pendingConsoleLine);
            pendingConsoleLine.clear();
        }
        NewLine();
    }
    ++Screen.changes;
}

std::string ReadLine() {
    std::string line;
    const int startColumn = Screen.textColumn;
    for (;;) {
        const std::string key = PollKey();
        if (key.size() != 1) {
            continue;  // nothing waiting, or an extended key, which line entry ignores
        }
        const unsigned char ch = static_cast<unsigned char>(key[0]);
        if (ch == 13) {
            // The pending line still holds a prompt printed without a line end, so prompt and
            // answer are handed on together, while the caller gets the answer alone.
            if (!Screen.graphics) {
                OnConsoleLine(pendingConsoleLine);
                pendingConsoleLine.clear();
            }
            NewLine();
            ++Screen.changes;
            return line;
        }
        if (ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                // Step back, overwrite with a blank, which advances the column again, then step
                // back once more.
                --Screen.textColumn;
                PutCharacter(' ');
                --Screen.textColumn;
                if (!Screen.graphics && !pendingConsoleLine.empty()) {
                    pendingConsoleLine.pop_back();  // the blank that erased it
                    pendingConsoleLine.pop_back();  // the erased character
                }
                ++Screen.changes;
            }
            continue;
        }
        const bool printable = (ch >= 32 && ch < 127) || ch == 9;
        // The line stops at the right edge of the screen: the echo never wraps.
        if (printable && startColumn + static_cast<int>(line.size()) < ColumnCount() + 1) {
            line.push_back(static_cast<char>(ch));
            // A tab is kept in the line but echoed as one blank, so each stored character takes
            // one column. The edge check and the backspace both count on that.
            PutCharacter(ch == 9 ? ' ' : ch);
            ++Screen.changes;
        }
    }
}

// Settling landed blocks, removing full rows, and the random rubble of a game's start.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"

int16_t CheckLines() {
    int16_t fullRows[21];
    std::memset(fullRows, 0, sizeof fullRows);
    int16_t first = 0;
    for (int16_t r = 1; r <= 20; ++r) {
        bool full = true;
        for (int16_t c = 1; c <= 11; ++c) {
            int16_t& cell = Board(c, r);
            // Settling only changes the stored value: the block is already drawn in the colour
            // it keeps (value - 32).
            if (cell >= 1 && cell <= 25) {
                cell = static_cast<int16_t>(cell + 32);
            } else if (cell == 0) {
                full = false;
            }
        }
        if (full) {
            fullRows[r] = 1;
            if (first == 0) {
                first = r;
            }
        }
    }
    if (first == 0) {
        return 0;
    }

    int16_t count = 0;
    for (int16_t r = first; r <= 20; ++r) {
        if (fullRows[r] == 1) {
            for (int16_t c = 1; c <= 11; ++c) {
                DrawCell(c, r, PieceColor[10], -1, 0);
            }
            ++count;
        }
    }
    if (count == 4) {
        PlaySound(4);
    }
    Delay(15);

    count = 0;
    for (int16_t r = first; r <= 20; ++r) {
        if (fullRows[r] == 1) {
            for (int16_t c = 1; c <= 11; ++c) {
                DrawCell(c, r, 0, -1, -2);
            }
            ++count;
        }
    }

    // One step per removed row, always the topmost blacked-out row: everything above it drops
    // by one, and the rows below keep their place for the steps that follow.
    for (int16_t step = 1; step <= count; ++step) {
        int16_t rowCopy[12][21];
        std::memset(rowCopy, 0, sizeof rowCopy);  // row 0 stays empty: the top row clears
        for (int16_t r = 1; r <= 20; ++r) {
            for (int16_t c = 1; c <= 11; ++c) {
                rowCopy[c][r] = Board(c, r);
            }
        }
        int16_t removed = 20;
        for (int16_t r = 1; r <= 20; ++r) {
            // Only column 1 is looked at: a blacked-out row holds -2 in all eleven cells.
            const bool blackedOut = Board(1, r) == -2;
            for (int16_t c = 1; c <= 11; ++c) {
                Board(c, r) = rowCopy[c][r - 1];
            }
            if (blackedOut) {
                removed = r;
                break;
            }
        }
        RedrawRows(1, removed);
        Delay(10);
    }
    return count;
}

void AddStartLines() {
    // The setting is read from a file without a bound; the well has 20 rows, and the options
    // screen never offers more than 14 rubble rows.
    const int16_t rows = std::clamp<int16_t>(StartLines, 0, 14);
    for (int16_t r = static_cast<int16_t>(21 - rows); r <= 20; ++r) {
        for (int16_t c = 1; c <= 11; ++c) {
            // One number per cell, filled or not, so the pattern follows the generator exactly.
            const float x = Random();
            if (x > 0.666f) {
                DrawCell(c, r, PieceColor[8], -1, 0);
            }
        }
    }
    CheckLines();
}

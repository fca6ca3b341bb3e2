// Board cells, bevelled frames and the text helper every screen uses.
#include "display/display.h"
#include "platform/platform.h"

void DrawCell(int16_t col, int16_t row, int16_t colour, int16_t mode, int16_t value) {
    // Only the cells that have a pixel position (columns 0..20, rows 1..21) can be drawn;
    // the board beyond them is never written here.
    if (col < 0 || col > 20 || row < 1 || row > 21) {
        return;
    }
    const int x = ColX[col];
    const int y = RowY[row];
    if (mode == -1 && value != -2) {
        Board(col, row) = value == 0 ? colour : value;
        const int c = colour;
        OutlineRect(x, y, x + 10, y + 8, c + 1);
        OutlineRect(x + 1, y + 1, x + 10, y + 8, c + 2);
        OutlineRect(x + 1, y + 1, x + 9, y + 7, c);
        OutlineRect(x + 2, y + 2, x + 8, y + 6, c + 2);
        OutlineRect(x + 3, y + 3, x + 8, y + 6, c + 1);
        FillRect(x + 3, y + 3, x + 7, y + 5, c);
        return;
    }
    Board(col, row) = value;
    FillRect(x, y, x + 10, y + 8, 0);
}

void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    FillRect(x1, y1, x2, y2, 0);
    for (int i = 0; i <= 7; ++i) {
        OutlineRect(x1 + i, y1 + i, x2 - i, y2 - i, 39 - i);
    }
}

void PrintAt(int row, int column, int colour, const std::string& text, bool lineEnd) {
    SetTextColour(colour);
    SetTextPosition(row, column);
    PrintText(text, lineEnd);
}

// The game screen of a level: picture, banner, well walls and floor, side panel and labels.
#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"
#include "base/formats.h"

void DrawPlayfield(int16_t level, int16_t mode) {
    // The picture is drawn while the colour table is black, so it appears all at once.
    LoadScreen(static_cast<int16_t>(level + 8));
    if (mode == -1) {
        DrawFrame(100, 80, 220, 120);
        PrintAt(13, 17, 7, "Level" + NumberText(level));
        SetPalette(1);
        Delay(200);
    } else {
        SetPalette(1);
    }
    // The well fill also wipes the banner; the left wall covers its three leftmost columns.
    FillRect(ColX[1], RowY[1], ColX[12] - 1, RowY[21] - 1, 0);
    FillRect(ColX[13], RowY[3], ColX[18] - 1, RowY[20] - 1, 0);

    const int16_t wall = PieceColor[9];
    for (int16_t row = 1; row <= 21; ++row) {
        if (row <= 20) {
            DrawCell(0, row, wall, -1, -1);
            DrawCell(12, row, wall, -1, -1);
        } else {
            for (int16_t c = 0; c <= 12; ++c) {
                DrawCell(c, row, wall, -1, -1);
            }
        }
    }
    for (int16_t row = 2; row <= 20; ++row) {
        if (row >= 3 && row <= 19) {
            DrawCell(18, row, wall, -1, -1);
        } else {
            for (int16_t c = 13; c <= 18; ++c) {
                DrawCell(c, row, wall, -1, -1);
            }
        }
    }

    PrintAt(12, 31, 1, "Lines ");
    PrintAt(15, 31, 4, "Level ");
    PrintAt(18, 31, 7, "Points");
}

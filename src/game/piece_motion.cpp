// Moving the falling piece, the next-piece preview, and repainting well rows from the board.
#include "display/display.h"
#include "game/game.h"

namespace {

// A move of a piece that stays within `area`: the falling piece in the well, the preview's
// piece in its four by four cells.
int16_t MoveWithin(const Piece& newPlace, const Piece& oldPlace, int16_t mode,
                   const CellArea& area) {
    // The test runs while the piece still stands at its old place: its cells hold its colour
    // (at most 25), which is never solid, so the piece does not block itself.
    if (PieceFitsIn(newPlace, area) == kFalse) {
        return kFalse;
    }
    const int16_t colour = PieceColor[newPlace.Kind];
    // The erase takes the new kind's shape: callers change the kind only after erasing the old
    // one in place, so both shapes are the same whenever the old one is still on the board.
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) {
            if (PieceShape[newPlace.Kind][oldPlace.Rotation][x][y] == 1) {
                DrawCell(static_cast<int16_t>(oldPlace.Col + x - 1),
                         static_cast<int16_t>(oldPlace.Row + y - 1), colour, 0, 0);
            }
        }
    }
    if (mode == -1) {
        return kTrue;
    }
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) {
            if (PieceShape[newPlace.Kind][newPlace.Rotation][x][y] == 1) {
                DrawCell(static_cast<int16_t>(newPlace.Col + x - 1),
                         static_cast<int16_t>(newPlace.Row + y - 1), colour, -1, 0);
            }
        }
    }
    return kTrue;
}

}  // namespace

int16_t MovePiece(const Piece& newPlace, const Piece& oldPlace, int16_t mode) {
    return MoveWithin(newPlace, oldPlace, mode, kWellArea);
}

void DrawNextPiece(int16_t kind) {
    for (int16_t row = 4; row <= 7; ++row) {
        for (int16_t col = 14; col <= 17; ++col) {
            DrawCell(col, row, 0, 0, 0);
        }
    }
    // The preview area has just been emptied, so the piece always fits there.
    const Piece preview{kind, 4, 14, 1};
    MoveWithin(preview, preview, 0, kPreviewArea);
}

void RedrawRows(int16_t first, int16_t last) {
    for (int16_t row = first; row <= last; ++row) {
        for (int16_t col = 1; col <= 11; ++col) {
            const int16_t v = Board(col, row);
            if (v > 0) {
                // A settled block (33..57) comes back in its own colour; a cell of the falling
                // piece (1..19) lands outside the block colours and is repainted by the caller.
                DrawCell(col, row, static_cast<int16_t>(v - 32), -1, v);
            } else {
                DrawCell(col, row, 0, 0, 0);
            }
        }
    }
}

// The board and the pieces: loading the shapes, the collision test, emptying the well.
#include <string>

#include "game/game.h"
#include "platform/platform.h"
#include "base/errors.h"
#include "shell/globals.h"

void InitPieces() {
    const std::vector<uint8_t> bytes = ReadFile("vorna.pce", kShapeBytes);
    PrintText("InitPieces", false);
    size_t next = 0;
    for (int k = 1; k <= 7; ++k) {
        for (int r = 1; r <= 4; ++r) {
            int occupied = 0;
            for (int y = 1; y <= 4; ++y) {
                for (int x = 1; x <= 4; ++x) {
                    // Each byte is a one-digit numeral; anything that is no digit reads as 0.
                    const uint8_t ch = next < bytes.size() ? bytes[next] : 0;
                    ++next;
                    const int16_t value = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
                    PieceShape[k][r][x][y] = value;
                    occupied += value == 1;
                }
            }
            PrintText(".", false);
            // A shape without a single block would never land and fall off the board, and a
            // short file would give such shapes: both stop the program here.
            if (next > bytes.size() || occupied == 0) {
                const std::string shape =
                    "piece " + std::to_string(k) + ", turn " + std::to_string(r) + ": ";
                BadFileContent("vorna.pce",
                               shape + (next > bytes.size() ? "the file ends before its 16 cells"
                                                            : "not a single block"),
                               kInputPastEnd);
            }
        }
    }
    PrintText("", true);
}

int16_t PieceFits(const Piece& piece) {
    return PieceFitsIn(piece, kWellArea);
}

int16_t PieceFitsIn(const Piece& piece, const CellArea& area) {
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) {
            if (PieceShape[piece.Kind][piece.Rotation][x][y] != 1) {
                continue;
            }
            // A turn can carry a block several cells at once, past a wall or the floor, so
            // the walls alone do not keep a piece in: everything outside its area is solid.
            const int col = piece.Col + x - 1;
            const int row = piece.Row + y - 1;
            if (col < area.firstCol || col > area.lastCol || row < area.firstRow ||
                row > area.lastRow) {
                return kFalse;
            }
            const int16_t v = Board(col, row);
            if (v > 32 || v == -1) {
                return kFalse;
            }
        }
    }
    return kTrue;
}

void ClearBoard() {
    for (int row = 1; row <= 20; ++row) {
        for (int col = 1; col <= 11; ++col) {
            Board(col, row) = 0;
        }
    }
}

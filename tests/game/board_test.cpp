// The board and the pieces: the shapes file, the collision test, emptying the well.
#include "base/errors.h"
#include "game/game.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

// Picture p (0..27) of a shapes file: a block in column (p % 4) + 1 of row 1 and, for odd p,
// one in column 1 of row 4, so every picture is different and easy to check.
std::string Picture(int p) {
    std::string cells(16, '0');
    cells[p % 4] = '1';
    if (p % 2 == 1) {
        cells[12] = '1';
    }
    return cells;
}

std::string ShapesFile() {
    std::string file;
    for (int p = 0; p < 28; ++p) {
        file += Picture(p);
    }
    return file;
}

class BoardTest : public HeadlessTest {};

}  // namespace

TEST_F(BoardTest, ShapesLoadInFileOrderAndIgnoreTheRest) {
    WriteFile("vorna.pce", ShapesFile() + "1111111111");
    InitPieces();
    for (int k = 1; k <= 7; ++k) {
        for (int r = 1; r <= 4; ++r) {
            const std::string expected = Picture(4 * (k - 1) + (r - 1));
            for (int y = 1; y <= 4; ++y) {
                for (int x = 1; x <= 4; ++x) {
                    EXPECT_EQ(PieceShape[k][r][x][y], expected[4 * (y - 1) + (x - 1)] - '0')
                        << k << " " << r << " " << x << " " << y;
                }
            }
        }
    }
    EXPECT_EQ(headless::ConsoleTranscript(),
              std::vector<std::string>{"InitPieces" + std::string(28, '.')});
}

TEST_F(BoardTest, LineBreaksShiftCellsAndOtherCharactersReadEmpty) {
    // Each row of four followed by CR LF: the break bytes become two empty cells each.
    std::string file;
    for (int row = 0; row < 112; ++row) {
        file += "1000\r\n";
    }
    WriteFile("vorna.pce", file);
    InitPieces();
    // Bytes 0..5 are "1000\r\n", so the cells of kind 1, rotation 1 read 1000 00 1000 00 10..
    const int expectedFirst[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(PieceShape[1][1][i % 4 + 1][i / 4 + 1], expectedFirst[i]) << i;
    }
    // Digits 2..9, letters, blanks and control bytes hold values that are not 1: empty cells.
    std::string odd = ShapesFile();
    const std::string fillers = "23456789a Z\t\x01";
    for (size_t i = 0; i < fillers.size(); ++i) {
        odd[1 + 16 * i] = fillers[i];  // odd pictures keep their block at cell 12
    }
    headless::Reset(dir);
    WriteFile("vorna.pce", odd);
    InitPieces();
    EXPECT_EQ(PieceShape[1][1][2][1], 2);  // "2" reads as the digit, which is not a block
    EXPECT_EQ(PieceShape[2][4][2][1], 9);
    EXPECT_EQ(PieceShape[3][1][2][1], 0);  // "a"
    Board(2, 1) = 40;
    const Piece onTheDigit{1, 1, 1, 1};
    EXPECT_EQ(PieceFits(onTheDigit), kTrue);  // only exactly 1 is occupied
}

TEST_F(BoardTest, PieceFitsAgainstEveryCellValue) {
    WriteFile("vorna.pce", ShapesFile());
    InitPieces();
    // Kind 1, rotation 1: a single block at box (1, 1).
    const Piece piece{1, 5, 5, 1};
    struct Case {
        int16_t value;
        int16_t fits;
    };
    const Case cases[] = {{-2, kTrue},  {-1, kFalse}, {0, kTrue},   {1, kTrue},  {19, kTrue},
                          {22, kTrue},  {25, kTrue},  {28, kTrue},  {32, kTrue}, {33, kFalse},
                          {54, kFalse}, {57, kFalse}, {100, kFalse}};
    for (const Case& c : cases) {
        Board(5, 5) = c.value;
        EXPECT_EQ(PieceFits(piece), c.fits) << c.value;
    }
    // Cells under empty box cells do not matter.
    Board(5, 5) = 0;
    for (int x = 6; x <= 8; ++x) {
        for (int y = 5; y <= 8; ++y) {
            Board(x, y) = -1;
        }
    }
    EXPECT_EQ(PieceFits(piece), kTrue);
}

TEST_F(BoardTest, BoxMayHangOverTheLeftWall) {
    // Kind 1 rotation 3 is picture 2: its block is in box column 3.
    WriteFile("vorna.pce", ShapesFile());
    InitPieces();
    for (int row = 1; row <= 21; ++row) {
        Board(0, row) = -1;
    }
    EXPECT_EQ(PieceFits(Piece{1, 3, -1, 3}), kTrue);   // block on column 1
    EXPECT_EQ(PieceFits(Piece{1, 3, -2, 3}), kFalse);  // block on the wall
}

TEST_F(BoardTest, ClearBoardEmptiesOnlyTheWell) {
    for (int col = -4; col <= 23; ++col) {
        for (int row = 0; row <= 24; ++row) {
            Board(col, row) = 7;
        }
    }
    ClearBoard();
    for (int col = -4; col <= 23; ++col) {
        for (int row = 0; row <= 24; ++row) {
            const bool well = col >= 1 && col <= 11 && row >= 1 && row <= 20;
            EXPECT_EQ(Board(col, row), well ? 0 : 7) << col << " " << row;
        }
    }
}

TEST_F(BoardTest, EveryCellOutsideTheWellIsSolidForTheFallingPiece) {
    // Kind 1 rotation 1 is a single block at box (1, 1), so the box stands on the one cell it
    // tests. The board is empty everywhere: only the well's own edges may refuse it.
    WriteFile("vorna.pce", ShapesFile());
    InitPieces();
    for (int col = -8; col <= 27; ++col) {
        for (int row = -4; row <= 28; ++row) {
            const bool well = col >= 1 && col <= 11 && row >= 1 && row <= 20;
            const Piece piece{1, static_cast<int16_t>(row), static_cast<int16_t>(col), 1};
            ASSERT_EQ(PieceFits(piece), well ? kTrue : kFalse) << col << "," << row;
        }
    }
    const int16_t far[] = {INT16_MIN, -1000, 1000, INT16_MAX};
    for (int16_t v : far) {
        EXPECT_EQ(PieceFits(Piece{1, 5, v, 1}), kFalse) << v;
        EXPECT_EQ(PieceFits(Piece{1, v, 5, 1}), kFalse) << v;
    }
}

// Piece motion: moves and their refusal, erasing, the preview, repainting rows from the board.
#include "game/game_fixture.h"

namespace {

const Piece kLying{1, 3, 4, 1};     // kind 1 lying in row 3, columns 4..7
const Piece kStanding{1, 3, 4, 2};  // kind 1 standing in column 4, rows 3..6

class PieceMotionTest : public GameTest {};

TEST_F(PieceMotionTest, RefusedMoveChangesNeitherBoardNorScreen) {
    struct Case {
        const char* what;
        Piece target;
        int16_t mode;
    };
    const Case cases[] = {
        {"into the left wall", {1, 3, 0, 1}, 0},
        {"into the right wall", {1, 3, 9, 1}, 0},
        {"through the floor", {1, 18, 4, 2}, 0},
        {"onto a settled block", {1, 3, 5, 1}, 0},
        {"erase only, onto a settled block", {1, 3, 5, 1}, -1},
        {"onto the panel frame", {1, 2, 13, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWalls();
        DrawCell(8, 3, 1, -1, 33);  // a settled block right of the lying piece
        MovePiece(kLying, kLying, 0);
        const Snapshot before = Take();
        EXPECT_EQ(MovePiece(c.target, kLying, c.mode), kFalse);
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(Board(4, 3), 1);
        EXPECT_EQ(Board(7, 3), 1);
    }
}

TEST_F(PieceMotionTest, EraseOnlyClearsTheOldPlaceAndDrawsNothing) {
    MovePiece(kLying, kLying, 0);
    const Piece below{1, 4, 4, 1};
    EXPECT_EQ(MovePiece(below, kLying, -1), kTrue);
    for (int r = 1; r <= 20; ++r) {
        for (int c = 1; c <= 11; ++c) {
            EXPECT_EQ(Board(c, r), 0) << c << "," << r;
        }
    }
    for (int c = 4; c <= 7; ++c) {
        ExpectBlack(c, 3);
        ExpectBlack(c, 4);
    }
}

TEST_F(PieceMotionTest, MoveErasesTheOldCellsAndDrawsTheNewOnes) {
    MovePiece(kStanding, kStanding, 0);
    const Piece down{1, 4, 4, 2};  // overlaps its old place in rows 4..6
    ASSERT_EQ(MovePiece(down, kStanding, 0), kTrue);
    EXPECT_EQ(Board(4, 3), 0);
    ExpectBlack(4, 3);
    for (int r = 4; r <= 7; ++r) {
        EXPECT_EQ(Board(4, r), 1);
        ExpectBlock(4, r, 1);
    }
    // A turn in place: the standing bar becomes a lying one in row 4.
    const Piece turned{1, 4, 4, 3};
    ASSERT_EQ(MovePiece(turned, down, 0), kTrue);
    const std::vector<int16_t> row4 = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(RowOf(4), row4);
    for (int r = 5; r <= 7; ++r) {
        EXPECT_EQ(Board(4, r), 0);
        ExpectBlack(4, r);
    }
}

TEST_F(PieceMotionTest, EraseUsesTheNewKindWithTheOldPlacement) {
    Prepare(BarsAndSquareShapes());
    MovePiece(kLying, kLying, 0);  // kind 1 in row 3, columns 4..7
    const Piece square{7, 3, 4, 1};
    ASSERT_EQ(MovePiece(square, kLying, 0), kTrue);
    // The square's shape was erased at the old place; the bar's cells outside it stay behind.
    const std::vector<int16_t> row3 = {0, 0, 0, 19, 19, 1, 1, 0, 0, 0, 0};
    const std::vector<int16_t> row4 = {0, 0, 0, 19, 19, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(RowOf(3), row3);
    EXPECT_EQ(RowOf(4), row4);
    ExpectBlock(6, 3, 1);
    ExpectBlock(4, 4, 19);
}

TEST_F(PieceMotionTest, UnsettledCellsDoNotBlockAMove) {
    // Start-row rubble, a preview block, a flash and a blacked-out row are no obstacles.
    for (int16_t v : {int16_t{22}, int16_t{19}, int16_t{28}, int16_t{-2}, int16_t{25}}) {
        SCOPED_TRACE(v);
        Board(5, 10) = v;
        const Piece at{1, 10, 4, 1};
        EXPECT_EQ(MovePiece(at, at, 0), kTrue);
        EXPECT_EQ(Board(5, 10), 1);
        MovePiece(at, at, -1);
    }
}

TEST_F(PieceMotionTest, NextPieceTouchesOnlyThePreviewCells) {
    Prepare(BarsAndSquareShapes());
    SetWalls();
    MovePiece(kLying, kLying, 0);
    Board(13, 5) = 7;  // neighbours of the preview that must stay as they are
    Board(14, 8) = 7;
    const Snapshot before = Take();
    DrawNextPiece(3);  // a lying bar in row 4 first: the square must replace it whole
    DrawNextPiece(7);
    const Snapshot after = Take();
    for (int r = 4; r <= 7; ++r) {
        for (int c = 14; c <= 17; ++c) {
            const bool square = r <= 5 && c <= 15;
            EXPECT_EQ(Board(c, r), square ? 19 : 0) << c << "," << r;
            if (square) {
                ExpectBlock(c, r, 19);
            } else {
                ExpectBlack(c, r);
            }
        }
    }
    // Outside columns 14..17, rows 4..7 neither a cell nor a pixel changed.
    for (int col = BoardGrid::kFirstColumn; col <= BoardGrid::kLastColumn; ++col) {
        for (int row = 0; row <= BoardGrid::kLastRow; ++row) {
            if (col >= 14 && col <= 17 && row >= 4 && row <= 7) {
                continue;
            }
            const size_t i =
                static_cast<size_t>(col - BoardGrid::kFirstColumn) * (BoardGrid::kLastRow + 1) +
                static_cast<size_t>(row);
            ASSERT_EQ(after.board[i], before.board[i]) << col << "," << row;
        }
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x >= ColX[14] && x < ColX[18] && y >= RowY[4] && y < RowY[8]) {
                continue;
            }
            ASSERT_EQ(after.frame[y * kScreenWidth + x], before.frame[y * kScreenWidth + x])
                << x << "," << y;
        }
    }
}

TEST_F(PieceMotionTest, RedrawRowsWithFirstAfterLastDoesNothing) {
    Board(3, 5) = 33;
    Board(3, 4) = -2;
    const Snapshot before = Take();
    RedrawRows(5, 4);
    EXPECT_TRUE(Take() == before);
}

TEST_F(PieceMotionTest, RedrawRowsPaintsEveryCellFromItsValue) {
    struct Case {
        int16_t value;
        int16_t stored;  // the value afterwards
        int base;        // -1: black
    };
    const Case cases[] = {
        {33, 33, 1},   {51, 51, 19},  {54, 54, 22}, {57, 57, 25}, {4, 4, 228},
        {19, 19, 243}, {28, 28, 252}, {0, 0, -1},   {-2, 0, -1},
    };
    FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 77);  // whatever stood there before
    int col = 1;
    for (const Case& c : cases) {
        Board(col, 9) = c.value;
        ++col;
    }
    Board(1, 8) = 33;  // rows outside the range stay as they are
    Board(1, 10) = 33;
    RedrawRows(9, 9);
    col = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Board(col, 9), c.stored);
        if (c.base < 0) {
            ExpectBlack(col, 9);
        } else {
            ExpectBlock(col, 9, c.base);
        }
        ++col;
    }
    ExpectBlack(10, 9);
    ExpectFilled(ColX[1], RowY[8], ColX[12] - 1, RowY[9] - 1, 77);
    ExpectFilled(ColX[1], RowY[10], ColX[12] - 1, RowY[11] - 1, 77);
    EXPECT_EQ(Board(1, 8), 33);
}

}  // namespace

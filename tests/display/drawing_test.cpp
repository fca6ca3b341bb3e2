// Board cells, bevelled frames and the text grid of the graphics mode.
#include "base/formats.h"
#include "display/display.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

// The finished block, as the amount added to its colour at each pixel.
const char* kBlock[9] = {
    "11111111111", "10000000002", "10222222202", "10200000102", "10200000102",
    "10200000102", "10211111102", "10000000002", "12222222222",
};

class DrawingTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        InitTables();
        EnterGraphicsMode();
        FillRect(0, 0, 319, 199, 99);
    }
    void ExpectBlock(int col, int row, int colour) {
        for (int dy = 0; dy < 9; ++dy) {
            for (int dx = 0; dx < 11; ++dx) {
                EXPECT_EQ(headless::Pixel(ColX[col] + dx, RowY[row] + dy),
                          (colour + kBlock[dy][dx] - '0') & 0xFF)
                    << dx << "," << dy;
            }
        }
    }
    void ExpectErased(int col, int row) {
        for (int dy = 0; dy < 9; ++dy) {
            for (int dx = 0; dx < 11; ++dx) {
                EXPECT_EQ(headless::Pixel(ColX[col] + dx, RowY[row] + dy), 0);
            }
        }
    }
};

}  // namespace

TEST_F(DrawingTest, BlockPatternAndNeighbours) {
    DrawCell(3, 7, 10, -1, 0);
    ExpectBlock(3, 7, 10);
    // Nothing outside the cell's 11 x 9 pixels is touched.
    EXPECT_EQ(headless::Pixel(ColX[3] - 1, RowY[7]), 99);
    EXPECT_EQ(headless::Pixel(ColX[3] + 11, RowY[7]), 99);
    EXPECT_EQ(headless::Pixel(ColX[3], RowY[7] + 9), 99);
    EXPECT_EQ(headless::Pixel(ColX[3], RowY[7] - 1), 99);
    DrawCell(4, 7, 1, -1, 0);
    ExpectBlock(3, 7, 10);  // side by side, no pixel shared
    ExpectBlock(4, 7, 1);
    DrawCell(18, 21, 25, -1, -1);
    EXPECT_EQ(headless::Pixel(300, 193), 27);  // the lowest-right cell ends on the screen
}

TEST_F(DrawingTest, ModesAndValues) {
    struct Case {
        const char* what;
        int16_t colour, mode, value;
        bool drawn;
        int16_t stored;
    };
    const Case cases[] = {
        {"block holding its colour", 7, -1, 0, true, 7},
        {"wall", 25, -1, -1, true, -1},
        {"repaint of a settled block", 4, -1, 36, true, 36},
        {"removal mark always erases", 28, -1, -2, false, -2},
        {"erase", 7, 0, 0, false, 0},
        {"erase keeps the value given", 7, 5, 44, false, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board(6, 10) = 123;
        FillRect(0, 0, 319, 199, 99);
        DrawCell(6, 10, c.colour, c.mode, c.value);
        EXPECT_EQ(Board(6, 10), c.stored);
        if (c.drawn) {
            ExpectBlock(6, 10, c.colour);
        } else {
            ExpectErased(6, 10);
        }
    }
}

TEST_F(DrawingTest, CellsOutsideThePositionTablesAreRefused) {
    // Columns 0..20 and rows 1..21 have pixel positions; any other cell of the board (or
    // beyond it) is neither stored nor drawn, whatever the mode.
    struct Case {
        int16_t col, row;
        bool drawn;
    };
    const Case cases[] = {
        {-4, 5, false}, {-1, 5, false}, {21, 5, false}, {23, 5, false},  {5, 0, false},
        {5, 22, false}, {5, 24, false}, {-4, 0, false}, {23, 24, false}, {-2, 23, false},
        {0, 1, true},   {20, 21, true}, {18, 21, true}, {0, 21, true},
    };
    for (const Case& c : cases) {
        for (int16_t mode : {int16_t{-1}, int16_t{0}}) {
            SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " mode " << mode);
            Board = {};
            FillRect(0, 0, 319, 199, 99);
            DrawCell(c.col, c.row, 10, mode, 0);
            int changed = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    changed += headless::Pixel(x, y) != 99;
                }
            }
            int stored = 0;
            for (int col = BoardGrid::kFirstColumn; col <= BoardGrid::kLastColumn; ++col) {
                for (int row = 0; row <= BoardGrid::kLastRow; ++row) {
                    stored += Board(col, row) != 0;
                }
            }
            if (!c.drawn) {
                EXPECT_EQ(changed, 0);
                EXPECT_EQ(stored, 0);
                continue;
            }
            // Column 20 reaches past the screen's right edge: only its first 8 columns show.
            const int visible = c.col == 20 ? 8 * 9 : 99;
            EXPECT_EQ(changed, visible);
            EXPECT_EQ(stored, mode == -1 ? 1 : 0);
            EXPECT_EQ(Board(c.col, c.row), mode == -1 ? 10 : 0);
        }
    }
}

TEST_F(DrawingTest, ColoursAreTakenModuloTwoFiftySix) {
    DrawCell(2, 2, -28, -1, 0);
    ExpectBlock(2, 2, 228);
    EXPECT_EQ(headless::Pixel(ColX[2], RowY[2]), 229);
    EXPECT_EQ(headless::Pixel(ColX[2] + 10, RowY[2] + 8), 230);
    EXPECT_EQ(Board(2, 2), -28);
    DrawCell(2, 3, 255, -1, 0);
    EXPECT_EQ(headless::Pixel(ColX[2], RowY[3]), 0);  // 256 wraps to 0
    EXPECT_EQ(headless::Pixel(ColX[2] + 10, RowY[3] + 8), 1);
}

TEST_F(DrawingTest, FrameBevelAroundBlackInterior) {
    DrawFrame(0, 0, 319, 39);
    EXPECT_EQ(headless::Pixel(0, 0), 39);
    EXPECT_EQ(headless::Pixel(319, 39), 39);
    EXPECT_EQ(headless::Pixel(7, 7), 32);
    EXPECT_EQ(headless::Pixel(3, 20), 36);
    EXPECT_EQ(headless::Pixel(312, 32), 32);
    for (int y = 8; y <= 31; ++y) {
        for (int x = 8; x <= 311; ++x) {
            ASSERT_EQ(headless::Pixel(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(headless::Pixel(0, 40), 99);
}

TEST_F(DrawingTest, TextStandsOnIndexZeroInItsColour) {
    PrintAt(13, 17, 7, "Level" + NumberText(7));
    // "Level 7 ": eight cells from column 17, each on a band of index 0.
    int lit = 0;
    for (int y = 96; y < 104; ++y) {
        for (int x = 128; x < 192; ++x) {
            const int p = headless::Pixel(x, y);
            ASSERT_TRUE(p == 0 || p == 7) << x << "," << y;
            lit += p == 7;
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(headless::Pixel(127, 100), 99);
    EXPECT_EQ(headless::Pixel(192, 100), 99);
    // The blank cells (column 22 and column 24) hold no lit pixel.
    for (int y = 96; y < 104; ++y) {
        for (int x = 168; x < 176; ++x) {
            EXPECT_EQ(headless::Pixel(x, y), 0);
            EXPECT_EQ(headless::Pixel(x + 16, y), 0);
        }
    }
    // A line end moves to column 1 of the next row.
    EXPECT_EQ(Screen.textRow, 14);
    EXPECT_EQ(Screen.textColumn, 1);
}

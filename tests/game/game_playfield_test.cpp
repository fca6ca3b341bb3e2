// The playfield: level picture, banner, walls and frame with their board values, labels.
#include "game/game_fixture.h"

namespace {

class PlayfieldTest : public GameTest {
   protected:
    static bool IsWall(int col, int row) {
        if ((col == 0 || col == 12) && row >= 1 && row <= 21) {
            return true;
        }
        if (row == 21 && col >= 0 && col <= 12) {
            return true;
        }
        if ((row == 2 || row == 20) && col >= 13 && col <= 18) {
            return true;
        }
        return col == 18 && row >= 3 && row <= 19;
    }
    static bool InLabel(int x, int y) {
        const bool column = x >= 8 * 30 && x < 8 * 36;
        return column && ((y >= 88 && y < 96) || (y >= 112 && y < 120) || (y >= 136 && y < 144));
    }
    // The finished playfield of a level whose picture fills with `fill`.
    void ExpectPlayfield(int fill) {
        for (int col = 0; col <= 18; ++col) {
            for (int row = 1; row <= 21; ++row) {
                if (IsWall(col, row)) {
                    ExpectBlock(col, row, 25);
                }
            }
        }
        for (int y = RowY[1]; y < RowY[21]; ++y) {
            for (int x = ColX[1]; x < ColX[12]; ++x) {
                ASSERT_EQ(headless::Pixel(x, y), 0) << x << "," << y;
            }
        }
        for (int y = RowY[3]; y < RowY[20]; ++y) {
            for (int x = ColX[13]; x < ColX[18]; ++x) {
                if (!InLabel(x, y)) {
                    ASSERT_EQ(headless::Pixel(x, y), 0) << x << "," << y;
                }
            }
        }
        EXPECT_TRUE(ShowsText(12, 31, "Lines ", 1)) << ScreenText(12, 31, 6, 1);
        EXPECT_TRUE(ShowsText(15, 31, "Level ", 4)) << ScreenText(15, 31, 6, 4);
        EXPECT_TRUE(ShowsText(18, 31, "Points", 7)) << ScreenText(18, 31, 6, 7);
        EXPECT_EQ(Screen.textColour, 7);
        // The picture everywhere else: corners, beside the walls, above the panel.
        for (auto [x, y] : {std::pair{0, 0},
                            {319, 199},
                            {91, 100},
                            {301, 100},
                            {240, 10},
                            {100, 196},
                            {235, 190}}) {
            EXPECT_EQ(headless::Pixel(x, y), fill) << x << "," << y;
        }
        // Nothing of the banner's bevel is left anywhere.
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const int p = headless::Pixel(x, y);
                ASSERT_FALSE(p >= 32 && p <= 39) << x << "," << y;
            }
        }
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(headless::Colour(i),
                      (headless::Rgb{SavedPalette[i][1], SavedPalette[i][2], SavedPalette[i][3]}));
        }
    }
};

TEST_F(PlayfieldTest, TheBannerShowsTheLevelOverThePictureForTwoSeconds) {
    struct Case {
        int16_t level;
        std::string banner;
    };
    const Case cases[] = {{9, "Level 9 "}, {10, "Level 10 "}, {1, "Level 1 "}, {30, "Level 30 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        headless::Reset(dir);
        InitVGA();
        WriteLevelPictures(c.level, c.level);
        const int fill = 100 + c.level;
        // Stopped half-way through the banner's wait.
        headless::SetTimeLimit(1.0);
        EXPECT_THROW(DrawPlayfield(c.level, -1), headless::TimeLimitReached);
        EXPECT_TRUE(ShowsText(13, 17, c.banner, 7))
            << ScreenText(13, 17, static_cast<int>(c.banner.size()), 7);
        EXPECT_EQ(headless::Pixel(100, 80), 39);
        EXPECT_EQ(headless::Pixel(220, 120), 39);
        EXPECT_EQ(headless::Pixel(107, 87), 32);
        ExpectFilled(108, 88, 212, 95, 0);  // interior above the text row
        EXPECT_EQ(headless::Pixel(99, 80), fill);
        EXPECT_EQ(headless::Pixel(150, 50), fill);  // the well is not drawn yet
        EXPECT_EQ(headless::Pixel(ColX[0], RowY[1]), fill);
        // The picture and the banner are shown at once with the whole saved palette.
        for (int i = 0; i < 256; ++i) {
            const auto expected = i < 40 ? headless::Rgb{i & 63, (2 * i) & 63, (3 * i) & 63}
                                         : headless::Rgb{fill & 63, i & 63, (63 - i) & 63};
            ASSERT_EQ(headless::Colour(i), expected) << i;
            ASSERT_EQ(SavedPalette[i][1], expected.red);
        }
    }
}

TEST_F(PlayfieldTest, WithTheBannerTheCallTakesTwoSecondsAndLeavesThePlayfield) {
    WriteLevelPictures(7, 7);
    // Whatever the board held: walls are rewritten, every other cell keeps its value.
    for (int col = BoardGrid::kFirstColumn; col <= BoardGrid::kLastColumn; ++col) {
        for (int row = 0; row <= BoardGrid::kLastRow; ++row) {
            Board(col, row) = 42;
        }
    }
    AlignToTick(0.001);
    const int64_t k = TickAt(headless::Now());
    DrawPlayfield(7, -1);
    EXPECT_GE(headless::Now(), TickStart(k + 37));
    EXPECT_LT(headless::Now(), TickStart(k + 37) + 0.001);
    for (int col = BoardGrid::kFirstColumn; col <= BoardGrid::kLastColumn; ++col) {
        for (int row = 0; row <= BoardGrid::kLastRow; ++row) {
            ASSERT_EQ(Board(col, row), IsWall(col, row) ? -1 : 42) << col << "," << row;
        }
    }
    ExpectPlayfield(107);
}

TEST_F(PlayfieldTest, WithoutTheBannerThereIsNoWait) {
    WriteLevelPictures(30, 30);
    Board(5, 10) = 36;
    MovePiece(Piece{1, 3, 4, 1}, Piece{1, 3, 4, 1}, 0);  // well contents drawn before
    const double start = headless::Now();
    DrawPlayfield(30, 0);
    EXPECT_LT(headless::Now() - start, 0.001);
    ExpectPlayfield(130);
    EXPECT_EQ(Board(5, 10), 36);  // gone from the screen, kept in the board
    EXPECT_EQ(Board(4, 3), 1);
}

TEST_F(PlayfieldTest, ColumnOneTouchesTheLeftWall) {
    WriteLevelPictures(1, 1);
    DrawPlayfield(1, 0);
    DrawCell(1, 20, 1, -1, 0);
    EXPECT_EQ(headless::Pixel(102, RowY[20] + 4), 27);  // the wall's right edge
    EXPECT_EQ(headless::Pixel(103, RowY[20] + 4), 2);   // the block's left edge
    EXPECT_EQ(headless::Pixel(ColX[11] + 10, RowY[20] + 4), 0);
    EXPECT_EQ(headless::Pixel(224, RowY[20] + 4), 26);  // the right wall's lit edge
}

TEST_F(PlayfieldTest, AMissingPictureIsAFileError) {
    try {
        DrawPlayfield(4, 0);
        ADD_FAILURE() << "no error";
    } catch (const VornaError& error) {
        EXPECT_EQ(error.code, 53);
    }
}

}  // namespace

// Scoring: the counters, points per removal, level rises and their picture, the display.
#include "game/game_fixture.h"

namespace {

// Drives UpdateScore through whole runs of removals and checks both its return value and the
// printed counters. The first argument selects the job: -1 clears the counters, -2 only returns
// the points, and 0 to 4 adds that many removed rows. The level travels through the caller, so
// each result has to be passed back in, while lines and points persist between calls and a run has
// to begin with -1.
class ScoringTest : public GameTest {
   protected:
    void ExpectShown(int lines, int level, int points) {
        EXPECT_TRUE(ShowsText(13, 31, FieldText6(lines), 1)) << ScreenText(13, 31, 6, 1);
        EXPECT_TRUE(ShowsText(16, 31, FieldText6(level), 4)) << ScreenText(16, 31, 6, 4);
        EXPECT_TRUE(ShowsText(19, 31, FieldText6(points), 7)) << ScreenText(19, 31, 6, 7);
        EXPECT_EQ(Screen.textColour, 7);
    }
    // Right-aligns in six columns, so 170 becomes three spaces and "170". The value may have at
    // most six characters, because the unsigned subtraction would wrap on a longer one.
    static std::string FieldText6(int value) {
        std::string digits = std::to_string(value);
        return std::string(6 - digits.size(), ' ') + digits;
    }
};

// One removal and the state expected after it; lines and points are running totals, not what this
// step adds.
struct Step {
    int16_t rows;
    int16_t level;  // returned
    int lines;
    int points;
};

TEST_F(ScoringTest, ResetReturnsTheLevelAndShowsZeroCounters) {
    // Leaves non-zero counters behind, so the next reset has something to clear.
    UpdateScore(-1, 3);
    UpdateScore(4, 3);
    EXPECT_EQ(UpdateScore(-1, 7), 7);
    ExpectShown(0, 7, 0);
    EXPECT_EQ(UpdateScore(-2, 0), 0);
}

TEST_F(ScoringTest, RowsPointsAndRisesEveryTenRows) {
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    };
    // A rise depends on crossing a multiple of ten, not on ten rows since the last rise: 9 + 4 =
    // 13 rises, and 17 + 3 = 20 rises again. The closing zero-row step at 20 must not repeat that
    // rise.
    const Sequence sequences[] = {
        {"4, 4, 2 rise at 10; next rise at 20",
         {{4, 1, 4, 70},
          {4, 1, 8, 140},
          {2, 2, 10, 170},
          {4, 2, 14, 240},
          {4, 2, 18, 310},
          {2, 3, 20, 340}}},
        {"9 to 13 rises once; next rise at 20, not 23",
         {{4, 1, 4, 70},
          {4, 1, 8, 140},
          {1, 1, 9, 150},
          {4, 2, 13, 220},
          {4, 2, 17, 290},
          {3, 3, 20, 340},
          {0, 3, 20, 340}}},
        {"points per removal: 0, 10, 30, 50, 70",
         {{0, 1, 0, 0}, {1, 1, 1, 10}, {2, 1, 3, 40}, {3, 1, 6, 90}, {0, 1, 6, 90}}},
    };
    WriteLevelPictures(1, 3);
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        EXPECT_EQ(UpdateScore(-1, 1), 1);
        int16_t level = 1;
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(step.lines);
            level = UpdateScore(step.rows, level);
            EXPECT_EQ(level, step.level);
            ExpectShown(step.lines, step.level, step.points);
            EXPECT_EQ(UpdateScore(-2, 0), step.points);
        }
    }
}

TEST_F(ScoringTest, ARiseShowsTheNewLevelAndRepaintsTheWell) {
    WriteLevelPictures(1, 2);
    DrawPlayfield(1, 0);
    UpdateScore(-1, 1);
    // Eight rows stay below the threshold, so the timed call with two more rows is the one that
    // rises, at 70 + 70 + 30 = 170 points.
    UpdateScore(4, 1);
    UpdateScore(4, 1);
    Board(3, 20) = 45;
    Board(4, 20) = 4;  // a falling piece's cell is repainted too, outside the block colours
    AlignToTick(0.001);
    const int64_t k = TickAt(headless::Now());
    EXPECT_EQ(UpdateScore(2, 1), 2);
    EXPECT_EQ(headless::Pixel(0, 0), 102);
    EXPECT_EQ(headless::Pixel(319, 199), 102);
    ExpectBlock(3, 20, 13);
    // Repainting takes 32 off the board value: 45 gives colour 13, while 4 - 32 = -28 wraps in a
    // byte to 228.
    ExpectBlock(4, 20, 228);
    ExpectBlack(5, 20);
    EXPECT_EQ(Board(3, 20), 45);
    EXPECT_TRUE(ShowsText(12, 31, "Lines ", 1)) << ScreenText(12, 31, 6, 1);
    ExpectShown(10, 2, 170);
    // The banner's two seconds: 37 ticks of the clock; the black-out takes no time.
    EXPECT_EQ(headless::RetraceCount(), 0);
    EXPECT_GE(headless::Now(), TickStart(k + 37));
    EXPECT_LT(headless::Now(), TickStart(k + 37) + 0.001);
}

TEST_F(ScoringTest, LevelFadesChoosesFadeOrBlackAtARise) {
    WriteLevelPictures(1, 2);
    for (int16_t fades : {int16_t{0}, int16_t{-1}, int16_t{1}}) {
        SCOPED_TRACE(fades);
        headless::Reset(dir);
        InitVGA();
        LevelFades = fades;
        DrawPlayfield(1, 0);
        UpdateScore(-1, 1);
        UpdateScore(4, 1);
        UpdateScore(4, 1);
        UpdateScore(2, 1);
        // Any non-zero setting fades, over 64 retraces; both ways must end with the full saved
        // palette.
        EXPECT_EQ(headless::RetraceCount(), fades == 0 ? 0 : 64);
        EXPECT_EQ(headless::Pixel(0, 0), 102);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(headless::Colour(i),
                      (headless::Rgb{SavedPalette[i][1], SavedPalette[i][2], SavedPalette[i][3]}));
        }
    }
}

TEST_F(ScoringTest, LevelThirtyNeverRises) {
    // No picture is on disk: a rise would try to load one and fail.
    UpdateScore(-1, 30);
    const Snapshot before = Take();
    int16_t level = 30;
    // Forty rows cross four multiples of ten, each of which would be a rise at a lower level.
    for (int i = 1; i <= 10; ++i) {
        level = UpdateScore(4, level);
        EXPECT_EQ(level, 30);
    }
    ExpectShown(40, 30, 700);
    const Snapshot after = Take();
    for (int y = 0; y < kScreenHeight; ++y) {
        if (y >= 8 * 12 && y < 8 * 19) {
            continue;  // the counter rows
        }
        for (int x = 0; x < kScreenWidth; ++x) {
            ASSERT_EQ(after.frame[y * kScreenWidth + x], before.frame[y * kScreenWidth + x]);
        }
    }
}

TEST_F(ScoringTest, FromLevelTwentyFiveTheLevelStopsAtThirty) {
    WriteLevelPictures(26, 30);
    UpdateScore(-1, 25);
    int16_t level = 25;
    for (int round = 1; round <= 5; ++round) {
        level = UpdateScore(4, level);
        level = UpdateScore(4, level);
        // Each round is 4 + 4 + 2 = 10 rows, worth one level and 170 points.
        level = UpdateScore(2, level);
        EXPECT_EQ(level, 25 + round);
    }
    EXPECT_EQ(headless::Pixel(0, 0), 130);
    // Twenty more rows pass 60 and 70 without leaving level 30.
    for (int i = 0; i < 5; ++i) {
        level = UpdateScore(4, level);
    }
    EXPECT_EQ(level, 30);
    ExpectShown(70, 30, 5 * 170 + 5 * 70);
}

TEST_F(ScoringTest, CountersStopAt32767) {
    UpdateScore(-1, 30);
    // 468 * 70 = 32760, so the next 70 points would pass 32767 and must be cut off there.
    for (int i = 1; i <= 468; ++i) {
        UpdateScore(4, 30);
    }
    EXPECT_EQ(UpdateScore(-2, 0), 32760);
    UpdateScore(4, 30);
    EXPECT_EQ(UpdateScore(-2, 0), 32767);
    ExpectShown(1876, 30, 32767);
    // Continues from the 469 removals already made: 8191 * 4 = 32764 lines, and four more would
    // overflow 16 bits.
    for (int i = 470; i <= 8191; ++i) {
        UpdateScore(4, 30);
    }
    ExpectShown(32764, 30, 32767);
    UpdateScore(4, 30);
    ExpectShown(32767, 30, 32767);
    UpdateScore(1, 30);
    ExpectShown(32767, 30, 32767);
    EXPECT_EQ(UpdateScore(-2, 0), 32767);
}

TEST_F(ScoringTest, AskingForThePointsPrintsAndChangesNothing) {
    UpdateScore(-1, 4);
    UpdateScore(3, 4);
    const uint64_t changes = Screen.changes;
    EXPECT_EQ(UpdateScore(-2, 0), 50);
    // The level argument has no effect on a query.
    EXPECT_EQ(UpdateScore(-2, 17), 50);
    EXPECT_EQ(Screen.changes, changes);
    // A reprint after the screen was wiped shows the same counters.
    FillRect(0, 0, 319, 199, 0);
    EXPECT_EQ(UpdateScore(0, 4), 4);
    ExpectShown(3, 4, 50);
}

TEST_F(ScoringTest, ShowStatsPrintsTheThreeCountersRightAligned) {
    // A colour none of the counters use, so the final check for 7 cannot pass on a leftover
    // setting.
    SetTextColour(13);
    // The initialiser's order is lines, points, level, unlike the arguments of ExpectShown.
    ShowStats(Stats{12, 3450, 9});
    ExpectShown(12, 9, 3450);
    EXPECT_EQ(Screen.textRow, 20);
    EXPECT_EQ(Screen.textColumn, 1);
}

}  // namespace

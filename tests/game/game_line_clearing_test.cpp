// Line clearing: settling, the flash, the black-out, row removal step by step, rubble rows.
#include "game/game_fixture.h"

namespace {

using Row = std::vector<int16_t>;

const Row kEmpty(11, 0);
const Row kRowD = {33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36};
const Row kRowA = {0, 39, 39, 0, 0, 0, 0, 0, 0, 0, 0};
const Row kRowB = {4, 4, 0, 0, 45, 0, 0, 0, 0, 0, 0};  // the landed piece, not yet settled
const Row kRowBSettled = {36, 36, 0, 0, 45, 0, 0, 0, 0, 0, 0};
const Row kRowC = {0, 0, 0, 0, 0, 0, 0, 0, 0, 54, 54};
const Row kFullMixed = {33, 36, 39, 42, 45, 48, 51, 54, 4, 4, 4};

class LineClearingTest : public GameTest {
   protected:
    // Full rows 17 and 19 with row A (16) between, B (18) and C (20), and D above (15).
    void TwoFullRows() {
        std::memset(&Board, 0, sizeof Board);
        SetWalls();
        SetRow(15, kRowD);
        SetRow(16, kRowA);
        SetRow(17, kFullMixed);
        SetRow(18, kRowB);
        SetRow(19, Row(11, 54));
        SetRow(20, kRowC);
        RedrawRows(1, 20);
    }
    void ExpectRowShows(int row, const Row& cells) {
        for (int c = 1; c <= 11; ++c) {
            if (cells[c - 1] > 0) {
                ExpectBlock(c, row, cells[c - 1] - 32);
            } else {
                ExpectBlack(c, row);
            }
        }
    }
};

TEST_F(LineClearingTest, NoFullRowSettlesOnlyWithoutDrawingSoundOrWait) {
    SoundOn = -1;
    SetWalls();
    SetRow(20, {0, 4, 4, 4, 4, 33, 22, 1, 19, 25, 57});
    SetRow(19, {26, 27, 28, 0, 0, 0, 0, 0, 0, 0, 0});
    RedrawRows(1, 20);
    Board(4, 19) = -2;  // values outside 1..25 stay as they are
    const Snapshot before = Take();
    const double start = headless::Now();
    EXPECT_EQ(CheckLines(), 0);
    const Row settled20 = {0, 36, 36, 36, 36, 33, 54, 33, 51, 57, 57};
    const Row settled19 = {26, 27, 28, -2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(RowOf(20), settled20);
    EXPECT_EQ(RowOf(19), settled19);
    EXPECT_EQ(Board(0, 20), -1);
    EXPECT_EQ(Board(12, 20), -1);
    EXPECT_EQ(Board(5, 21), -1);
    const Snapshot after = Take();
    EXPECT_EQ(after.frame, before.frame);
    EXPECT_EQ(after.colours, before.colours);
    EXPECT_TRUE(headless::Tones().empty());
    EXPECT_EQ(headless::Now(), start);  // not even a clock reading
}

TEST_F(LineClearingTest, TwoFullRowsFlashTurnBlackAndGoTopmostFirst) {
    AlignToTick(0.001);
    const int64_t k = TickAt(headless::Now());

    // During the 0.15 s wait: both rows flash, the others are settled but not yet moved.
    TwoFullRows();
    headless::SetTimeLimit(TickStart(k + 2) + 0.02);
    EXPECT_THROW(CheckLines(), headless::TimeLimitReached);
    for (int row : {17, 19}) {
        EXPECT_EQ(RowOf(row), Row(11, 28));
        for (int c = 1; c <= 11; ++c) {
            ExpectBlock(c, row, 28);
        }
    }
    EXPECT_EQ(RowOf(18), kRowBSettled);
    EXPECT_EQ(RowOf(16), kRowA);

    // During the first 0.1 s pause: row 17 was removed and holds A, row 19 is still black.
    headless::Reset(dir);
    InitVGA();
    AlignToTick(0.001);
    const int64_t k2 = TickAt(headless::Now());
    TwoFullRows();
    headless::SetTimeLimit(TickStart(k2 + 4) + 0.02);
    EXPECT_THROW(CheckLines(), headless::TimeLimitReached);
    EXPECT_EQ(RowOf(1), kEmpty);
    EXPECT_EQ(RowOf(16), kRowD);
    EXPECT_EQ(RowOf(17), kRowA);
    EXPECT_EQ(RowOf(18), kRowBSettled);
    EXPECT_EQ(RowOf(19), Row(11, -2));
    EXPECT_EQ(RowOf(20), kRowC);
    ExpectRowShows(16, kRowD);
    ExpectRowShows(17, kRowA);
    ExpectRowShows(19, kEmpty);
    ExpectRowShows(20, kRowC);

    // The whole call: row 19 holds B, row 18 holds A, row 20 still C; two rows removed.
    headless::Reset(dir);
    InitVGA();
    AlignToTick(0.001);
    const int64_t k3 = TickAt(headless::Now());
    TwoFullRows();
    EXPECT_EQ(CheckLines(), 2);
    const auto well = Well();
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(RowOf(r), kEmpty) << r;
    }
    EXPECT_EQ(RowOf(17), kRowD);
    EXPECT_EQ(RowOf(18), kRowA);
    EXPECT_EQ(RowOf(19), kRowBSettled);
    EXPECT_EQ(RowOf(20), kRowC);
    for (int r = 1; r <= 20; ++r) {
        ExpectRowShows(r, RowOf(r));
    }
    EXPECT_EQ(Board(0, 19), -1);
    EXPECT_EQ(Board(12, 17), -1);
    EXPECT_TRUE(headless::Tones().empty());
    // 0.15 s (three ticks of the clock), then two steps of 0.1 s (two ticks each).
    EXPECT_GE(headless::Now(), TickStart(k3 + 7));
    EXPECT_LT(headless::Now(), TickStart(k3 + 7) + 0.001);
}

TEST_F(LineClearingTest, FourRowsSoundBetweenTheFlashAndThePause) {
    auto fourRows = [&] {
        std::memset(&Board, 0, sizeof Board);
        SetWalls();
        SetRow(16, kRowA);
        for (int r = 17; r <= 20; ++r) {
            SetRow(r, kFullMixed);
        }
        RedrawRows(1, 20);
    };
    SoundOn = -1;
    // The effect's ten tones, 0.5 tick each, at 100 Hz plus a fresh random number x 200.
    SeedRandom(7.0f);
    std::vector<int> hertz;
    for (int i = 0; i < 10; ++i) {
        hertz.push_back(static_cast<int>(std::floor(Random() * 200.0f)) + 100);
    }

    // Stopped while the tones still play: the rows already show the flash.
    AlignToTick(0.001);
    fourRows();
    SeedRandom(7.0f);
    headless::SetTimeLimit(headless::Now() + 2.2 * kTickSeconds);
    EXPECT_THROW(CheckLines(), headless::TimeLimitReached);
    EXPECT_EQ(headless::Tones().size(), 5u);
    for (int r = 17; r <= 20; ++r) {
        EXPECT_EQ(RowOf(r), Row(11, 28));
        ExpectBlock(1, r, 28);
    }

    headless::Reset(dir);
    InitVGA();
    AlignToTick(0.001);
    const double t0 = headless::Now();
    const int64_t k = TickAt(t0);
    fourRows();
    SeedRandom(7.0f);
    EXPECT_EQ(CheckLines(), 4);
    const auto& tones = headless::Tones();
    ASSERT_EQ(tones.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tones[i].hertz, hertz[i]);
        EXPECT_GE(tones[i].hertz, 100);
        EXPECT_LE(tones[i].hertz, 299);
        EXPECT_EQ(tones[i].ticks, 0.5f);
        // Back to back from the moment of the flash: no wait comes before the sound.
        EXPECT_NEAR(tones[i].start, t0 + 0.5 * i * kTickSeconds, 1e-6);
    }
    // The 0.15 s wait begins when the last tone has been handed over (tick k + 4) and ends
    // three ticks later; four removal steps of two ticks each follow.
    EXPECT_GE(headless::Now(), TickStart(k + 7 + 4 * 2));
    EXPECT_LT(headless::Now(), TickStart(k + 7 + 4 * 2) + 0.001);
    EXPECT_EQ(RowOf(20), kRowA);
    for (int r = 1; r <= 19; ++r) {
        EXPECT_EQ(RowOf(r), kEmpty) << r;
    }
}

TEST_F(LineClearingTest, SoundOnlyForExactlyFourRows) {
    SoundOn = -1;
    for (int full : {1, 3, 5}) {
        SCOPED_TRACE(full);
        headless::Reset(dir);
        InitVGA();
        std::memset(&Board, 0, sizeof Board);
        SetWalls();
        for (int r = 21 - full; r <= 20; ++r) {
            SetRow(r, Row(11, 42));
        }
        AlignToTick(0.001);
        const int64_t k = TickAt(headless::Now());
        EXPECT_EQ(CheckLines(), full);
        EXPECT_TRUE(headless::Tones().empty());
        EXPECT_GE(headless::Now(), TickStart(k + 3 + 2 * full));
        EXPECT_LT(headless::Now(), TickStart(k + 3 + 2 * full) + 0.001);
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(RowOf(r), kEmpty) << r;
        }
    }
}

TEST_F(LineClearingTest, RowsSettledBeforeTheCallCountAsFull) {
    SetWalls();
    SetRow(20, Row(11, 54));
    SetRow(19, {0, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54});
    EXPECT_EQ(CheckLines(), 1);
    EXPECT_EQ(RowOf(20), (Row{0, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54}));
    EXPECT_EQ(RowOf(19), kEmpty);
}

TEST_F(LineClearingTest, RubbleFillsOnlyTheBottomRowsOneNumberPerCell) {
    struct Case {
        int16_t setting;
        int rows;  // rubble rows the game uses
    };
    const Case cases[] = {{14, 14}, {1, 1}, {15, 14}, {20, 14},    {21, 14},
                          {99, 14}, {0, 0}, {-3, 0},  {32767, 14}, {-32768, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        headless::Reset(dir);
        InitVGA();
        std::memset(&Board, 0, sizeof Board);
        SetWalls();
        StartLines = c.setting;
        // The expected rubble: a block wherever the cell's number lies above 0.666.
        SeedRandom(3.0f);
        std::vector<std::vector<bool>> filled(21, std::vector<bool>(12, false));
        for (int r = 21 - c.rows; r <= 20; ++r) {
            int count = 0;
            for (int col = 1; col <= 11; ++col) {
                filled[r][col] = Random() > 0.666f;
                count += filled[r][col];
            }
            ASSERT_LT(count, 11) << "the seed makes a full row";
        }
        const float following = Random();

        SeedRandom(3.0f);
        AddStartLines();
        EXPECT_EQ(Random(), following);
        EXPECT_EQ(StartLines, c.setting);  // the setting keeps its value
        int blocks = 0;
        for (int r = 1; r <= 20; ++r) {
            for (int col = 1; col <= 11; ++col) {
                EXPECT_EQ(Board(col, r), filled[r][col] ? 54 : 0) << col << "," << r;
                if (filled[r][col]) {
                    ExpectBlock(col, r, 22);
                    ++blocks;
                } else {
                    ExpectBlack(col, r);
                }
            }
        }
        if (c.rows == 14) {
            EXPECT_GT(blocks, 30);  // about a third of the 154 cells
        }
    }
}

}  // namespace

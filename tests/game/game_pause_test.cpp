// The pause: the hidden well, "Paused", the key that ends it, the screen saver after 10 s.
#include "game/game_fixture.h"

namespace {

class PauseTest : public GameTest {
   protected:
    void SetUp() override {
        GameTest::SetUp();
        WritePicture("Lev3", 103);
        WritePicture("Save", 250);
    }
    // The level-3 playfield with a settled block, a falling piece's cell and an empty well.
    void Playfield() {
        DrawPlayfield(3, 0);
        Board(2, 20) = 42;
        Board(6, 1) = 4;
        RedrawRows(1, 20);
        DrawCell(6, 1, 4, -1, 0);  // the falling piece as the game draws it
    }
    void ExpectWellRepainted() {
        ExpectBlock(2, 20, 10);
        ExpectBlock(6, 1, 228);  // outside the block colours until the game redraws it
        ExpectBlack(3, 20);
        ExpectBlack(11, 1);
        EXPECT_EQ(Board(2, 20), 42);
        EXPECT_EQ(Board(6, 1), 4);
        ExpectFilled(240, 160, 287, 167, 0);  // "Paused" is gone
    }
};

TEST_F(PauseTest, TheWellIsHiddenAndPausedShownUntilAKey) {
    Playfield();
    const Snapshot before = Take();
    headless::SetTimeLimit(1.0);
    EXPECT_THROW(PauseGame(3), headless::TimeLimitReached);
    ExpectFilled(ColX[1], RowY[1], ColX[12] - 1, RowY[21] - 1, 0);
    EXPECT_TRUE(ShowsText(21, 31, "Paused", 10));
    EXPECT_EQ(Take().board, before.board);
    // Beside the well and the word, nothing changed.
    const Snapshot during = Take();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool well = x >= 103 && x <= 223 && y >= 5 && y <= 184;
            const bool word = x >= 240 && x <= 287 && y >= 160 && y <= 167;
            if (!well && !word) {
                ASSERT_EQ(during.frame[y * kScreenWidth + x], before.frame[y * kScreenWidth + x]);
            }
        }
    }
}

TEST_F(PauseTest, AKeyEndsThePauseAndIsUsedUp) {
    for (const char* key : {"x", "q", "p"}) {
        SCOPED_TRACE(key);
        headless::Reset(dir);
        InitVGA();
        Playfield();
        headless::QueueKey(3.0, key);
        PauseGame(3);
        EXPECT_LT(headless::Now() - 3.0, 0.001);
        EXPECT_EQ(headless::PendingKeys(), 0);
        EXPECT_EQ(headless::RetraceCount(), 0);
        ExpectWellRepainted();
        EXPECT_EQ(Screen.textColour, 10);
        EXPECT_EQ(headless::Pixel(0, 0), 103);
    }
}

TEST_F(PauseTest, TheScreenSaverStartsOnceElevenSecondsHavePassed) {
    struct Case {
        double clock;  // seconds since midnight at the start
        double key;    // seconds into the pause
        bool saver;
    };
    const Case cases[] = {
        {36000.0, 10.9, false},
        {36000.0, 11.1, true},
        {kDaySeconds - 5.0, 10.9, false},  // across midnight
        {kDaySeconds - 5.0, 11.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " " << c.key);
        RestartAt(c.clock);
        Playfield();
        AlignToTick(0.001);
        const double start = headless::Now();
        const int64_t k = TickAt(start);
        headless::QueueKey(start + c.key, "x");
        PauseGame(3);
        if (c.saver) {
            // 201 ticks (11.04 s) is the first whole count above 10; the first rotation step
            // follows at the next refresh.
            ASSERT_GT(headless::RetraceCount(), 0);
            EXPECT_GE(headless::RetraceTimes()[0], TickStart(k + 201));
            EXPECT_LE(headless::RetraceTimes()[0], TickStart(k + 201) + 1.0 / kRetraceHz);
            EXPECT_LT(headless::Now() - (start + c.key), 1.0 / kRetraceHz);
        } else {
            EXPECT_EQ(headless::RetraceCount(), 0);
            EXPECT_LT(headless::Now() - (start + c.key), 0.001);
        }
        EXPECT_EQ(headless::PendingKeys(), 0);
        EXPECT_EQ(headless::Pixel(0, 0), 103);
        ExpectWellRepainted();
    }
}

TEST_F(PauseTest, AfterTheSaverTheSamePassTakesOneMoreKey) {
    Playfield();
    headless::QueueKey(12.0, "a");  // ends the screen saver
    headless::QueueKey(12.0, "b");  // taken by the pause's poll right after it
    headless::QueueKey(12.5, "c");
    PauseGame(3);
    EXPECT_EQ(headless::PendingKeys(), 1);
    EXPECT_EQ(PollKey(), "");
    headless::Advance(0.5);
    EXPECT_EQ(PollKey(), "c");
}

}  // namespace

// The game loop: spawning, keys, fall timing, landing, swap, drop, quit, pause, start settings.
#include "game/game_loop_fixture.h"

namespace {

// The intervals are in ten-thousandths of a second: 9677 at level 1 is 0.9677 s. The loop tests
// below turn them into whole ticks of about 0.055 s, so a changed entry here also moves the tick
// counts they expect.
TEST_F(GameLoopTest, FallIntervalFollowsTheLevel) {
    const std::pair<int16_t, int16_t> table[] = {{1, 9677},  {5, 7277},  {10, 4777},
                                                 {15, 2833}, {20, 1444}, {25, 611},
                                                 {29, 344},  {30, 333},  {2, 9044}};
    for (auto [level, interval] : table) {
        EXPECT_EQ(FallInterval(level), interval) << level;
    }
}

TEST_F(GameLoopTest, NewPieceStandsAtColumnFiveRowOneAndThePreviewShowsTheNext) {
    // The kinds are worked out from the same seed that Begin gives the generator, so the two must
    // stay equal. Later tests call Begin() without a seed and rely on its default of 5.0.
    const auto kinds = KindsDealt(5.0f, 2);
    const int64_t k0 = Begin(5.0f);
    // Keys have to be queued before PlayGame, because that call runs the whole game and returns
    // only once it has ended. The board and the screen are then read as the game left them.
    headless::QueueKey(TickStart(k0) + 0.01, "q");
    PlayGame();
    ExpectWellHoldsOnly({{Lying(5, 1), PieceColor[kinds[0]]}});
    ExpectPreview(Lying(14, 4), PieceColor[kinds[1]]);
    // The checks above read the board; these two read the screen, at the first cell of the falling
    // bar and at the last of the preview bar, which covers columns 14 to 17.
    ExpectBlock(5, 1, PieceColor[kinds[0]]);
    ExpectBlock(17, 4, PieceColor[kinds[1]]);
    EXPECT_TRUE(ShowsText(16, 31, "     1", 4));
    EXPECT_TRUE(headless::Tones().empty());
    EXPECT_LT(headless::Now(), TickStart(k0) + 0.011);  // the quit ends the game at once
}

TEST_F(GameLoopTest, APieceFallsAtTheFirstTickPastItsInterval) {
    // 0.9677 s at level 1: 17 ticks are 0.934 s, 18 ticks 0.989 s.
    const auto kinds = KindsDealt(5.0f, 1);
    // The quit comes 1 ms before or 1 ms after tick 18 of the row wait begins, which pins the fall
    // to that one tick.
    for (auto [offset, row] : {std::pair{-0.001, 1}, {+0.001, 2}}) {
        SCOPED_TRACE(offset);
        const int64_t k0 = Begin(5.0f);
        headless::QueueKey(TickStart(k0 + 18) + offset, "q");
        PlayGame();
        // The preview cannot disturb this check even if the next piece has the same colour: it
        // lies in columns 14 to 17, and CellsHolding looks only at 1 to 11.
        EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(5, row));
    }
}

TEST_F(GameLoopTest, APieceLandsAfterTwentyRowWaitsAtItsLevelsPace) {
    struct Case {
        int16_t level;
        int ticksPerRow;
        double clock;  // seconds since midnight at the start
    };
    // The tick counts are the intervals rounded up to whole ticks: level 2 needs 0.9044 s, 16
    // ticks give 0.879 s and 17 give 0.934 s. At levels 29 and 30 the interval is shorter than one
    // tick, so each row takes one. For the midnight cases the banner's 37 ticks (about 2.03 s)
    // count too: at level 30 the fall lasts from about 2.03 s to 3.13 s, so midnight after 2.5 s
    // lies inside it.
    const Case cases[] = {
        {1, 18, 36000.0},
        {2, 17, 36000.0},
        {20, 3, 36000.0},
        {29, 1, 36000.0},
        {30, 1, 36000.0},
        {1, 18, kDaySeconds - 12.0},  // midnight comes while the piece falls
        {30, 1, kDaySeconds - 2.5},
    };
    // SetUp writes pictures only for levels 1 and 2, so the other starting levels used here need
    // their own.
    WriteLevelPictures(20, 20);
    WriteLevelPictures(29, 30);
    const auto kinds = KindsDealt(5.0f, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " clock " << c.clock);
        StartLevel = c.level;
        clockOffset = c.clock;
        const int64_t k0 = Begin(5.0f, c.clock);
        // 19 falls from row 1 to row 20, and the 20th wait ends with the refused fall.
        const double landing = TickStart(k0 + 20 * c.ticksPerRow);
        // The 10 ms are less than one tick, so even at one tick per row the next piece is still in
        // row 1 when the game ends.
        headless::QueueKey(landing + 0.01, "q");
        PlayGame();
        const auto effects = Effects();
        // This has to be an ASSERT: with an empty list, reading effects[0] below would be
        // undefined.
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].number, 2);
        EXPECT_GE(effects[0].start, landing);
        EXPECT_LT(effects[0].start, landing + 0.001);
        // A landed piece is stored as its colour plus 32, while a falling one holds the plain
        // colour. The sum therefore shows that the first piece has settled and the second has not.
        ExpectWellHoldsOnly(
            {{Lying(5, 20), PieceColor[kinds[0]] + 32}, {Lying(5, 1), PieceColor[kinds[1]]}});
    }
}

TEST_F(GameLoopTest, TheWallsRefuseASideMoveWithEffectThree) {
    struct Case {
        std::vector<std::string> keys;
        int col;  // where the lying bar ends up
    };
    // The bar starts at columns 5 to 8. Four steps left reach column 1 and the fifth is refused;
    // three steps right reach columns 8 to 11 and the fourth is refused. Each list thus ends with
    // exactly one refused key.
    const Case cases[] = {
        {{kLeft, kLeft, kLeft, kLeft, kLeft}, 1},
        {{"4", "4", "4", "4", "4"}, 1},
        {{kRight, kRight, kRight, kRight}, 8},
        {{"6", "6", "6", "6"}, 8},
    };
    const auto kinds = KindsDealt(5.0f, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        const int64_t k0 = Begin();
        // Keys returns the time 2 ms after its last key, so the step is taken off again. Five keys
        // from 0.010 s end at 0.018 s, and the return value is 0.020 s.
        const double last = Keys(TickStart(k0) + 0.01, c.keys) - 0.002;
        headless::QueueKey(TickStart(k0) + 0.05, "q");
        PlayGame();
        EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(c.col, 1));
        const auto effects = Effects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].number, 3);
        EXPECT_GE(effects[0].start, last);  // played for the last key, the refused one
        EXPECT_LT(effects[0].start, last + 0.001);
    }
}

TEST_F(GameLoopTest, ARefusedTurnPlaysOneThenThreeAndKeepsTheRotation) {
    const auto kinds = KindsDealt(5.0f, 1);
    for (const auto& turn : {kUp, std::string("8")}) {
        const int64_t k0 = Begin();
        // The first turn stands the bar in column 5 and six steps take it to column 11, where the
        // last turn is refused. The quit at 0.5 s leaves time for both turn sounds, about 0.13 s
        // each, and still comes before the first fall at 18 ticks.
        Keys(TickStart(k0) + 0.01, {turn, kRight, kRight, kRight, kRight, kRight, kRight, turn});
        headless::QueueKey(TickStart(k0) + 0.5, "q");
        PlayGame();
        // Standing against the right wall, it cannot lie down.
        EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Standing(11, 1));
        const auto effects = Effects();
        ASSERT_EQ(EffectNumbers(), (std::vector<int>{1, 1, 3}));
        // The refusal's tone waits for the end of the turn's 46 tones.
        EXPECT_NEAR(effects[2].start, effects[1].start + 46 * 0.05 * kTickSeconds, 1e-4);
    }
}

TEST_F(GameLoopTest, TheTurnKeyStepsThroughTheFourRotationsAndBackToTheFirst) {
    // Rotation r of every kind is a single block in box column r, so the column tells the
    // rotation.
    std::string shapes;
    // The shape text runs kind by kind, then rotation by rotation, with 16 characters for each 4
    // by 4 box. Characters 0 to 3 are the box's top row, so index r - 1 puts the block in column
    // r.
    for (int k = 1; k <= 7; ++k) {
        for (int r = 1; r <= 4; ++r) {
            std::string picture(16, '0');
            picture[r - 1] = '1';
            shapes += picture;
        }
    }
    Prepare(shapes);
    const auto kinds = KindsDealt(5.0f, 1);
    // Nine turns go round twice and one step further: 9 % 4 is 1, so the block ends in column 6.
    for (int turns = 0; turns <= 9; ++turns) {
        SCOPED_TRACE(turns);
        const int64_t k0 = Begin();
        Keys(TickStart(k0) + 0.01, std::vector<std::string>(static_cast<size_t>(turns), kUp));
        // Each turn's sound holds the loop 0.12 s, so the piece may fall a row meanwhile.
        headless::QueueKey(TickStart(k0) + 0.05 + 0.13 * turns, "q");
        PlayGame();
        // Only the column is compared. With nine turns the quit comes at 1.22 s, after the first
        // fall at about 0.99 s, so the row differs between the cases.
        const Cells cells = CellsHolding(PieceColor[kinds[0]]);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].first, 5 + turns % 4);
        EXPECT_EQ(EffectNumbers(), std::vector<int>(static_cast<size_t>(turns), 1));
    }
}

TEST_F(GameLoopTest, SwapExchangesTheKindsWhenTheOtherFitsAndIsRefusedOtherwise) {
    Prepare(BarsAndSquareShapes());
    // The seed must deal a bar first and the square, kind 7, second. Otherwise the swap would not
    // change the shape and the cases below would prove nothing.
    const float seed =
        SeedWhere([](const std::vector<int16_t>& k) { return k[0] != 7 && k[1] == 7; }, 2);
    const int16_t bar = PieceColor[KindsDealt(seed, 1)[0]];
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::pair<Cells, int16_t> falling;
        std::pair<Cells, int16_t> preview;
        std::vector<int> effects;
    };
    // In the last case the bar stands in column 11. The square would also need column 12, which is
    // outside the well, so the swap is refused: one turn effect, then effect 3, with both pieces
    // where they were.
    const Case cases[] = {
        {"s at the spawn", {"s"}, {Square(5, 1), 19}, {Lying(14, 4), bar}, {6}},
        {"S at the spawn", {"S"}, {Square(5, 1), 19}, {Lying(14, 4), bar}, {6}},
        {"twice", {"s", "S"}, {Lying(5, 1), bar}, {Square(14, 4), 19}, {6, 6}},
        {"against the right wall",
         {kUp, kRight, kRight, kRight, kRight, kRight, kRight, "s"},
         {Standing(11, 1), bar},
         {Square(14, 4), 19},
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t k0 = Begin(seed);
        Keys(TickStart(k0) + 0.01, c.keys);
        headless::QueueKey(TickStart(k0) + 0.6, "q");
        PlayGame();
        // Since no other cell may be non-zero, this also shows that a swap leaves nothing of the
        // old shape behind.
        ExpectWellHoldsOnly({c.falling});
        ExpectPreview(c.preview.first, c.preview.second);
        for (auto [col, row] : c.falling.first) {
            ExpectBlock(col, row, c.falling.second);
        }
        EXPECT_EQ(EffectNumbers(), c.effects);
    }
}

TEST_F(GameLoopTest, DropFallsToTheFloorAndTheNextPieceWaitsNormally) {
    const auto kinds = KindsDealt(5.0f, 2);
    for (const auto& drop : {kDown, std::string("5")}) {
        const int64_t k0 = Begin();
        const double pressed = TickStart(k0) + 0.01;
        headless::QueueKey(pressed, drop);
        // The second piece would fall 0.9677 s after its wait began, so at 0.9 s it must still be
        // in row 1. If the drop carried over to it, it would be further down.
        headless::QueueKey(pressed + 0.9, "q");
        PlayGame();
        const auto effects = Effects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].number, 2);
        EXPECT_LT(effects[0].start, pressed + 0.005);  // 19 rows, one per poll
        ExpectWellHoldsOnly(
            {{Lying(5, 20), PieceColor[kinds[0]] + 32}, {Lying(5, 1), PieceColor[kinds[1]]}});
    }
}

TEST_F(GameLoopTest, QuitKeysEndTheGameAtOnceEvenMidDrop) {
    const auto kinds = KindsDealt(5.0f, 1);
    for (const auto& quit : {std::string("q"), std::string("Q"), kEsc}) {
        SCOPED_TRACE(static_cast<int>(quit[0]));
        const int64_t k0 = Begin();
        const double pressed = TickStart(k0) + 0.01;
        headless::QueueKey(pressed, kDown);
        // The drop moves one row per poll, so a quit 1 ms later arrives while the piece is still
        // on its way. The exact row depends on how long a poll takes, hence the check for any row
        // strictly between 1 and 20.
        headless::QueueKey(pressed + 0.001, quit);
        PlayGame();
        EXPECT_LT(headless::Now(), pressed + 0.0015);
        // A landing would have played effect 2, so silence shows that the quit did not let the
        // drop finish.
        EXPECT_TRUE(headless::Tones().empty());
        const Cells cells = CellsHolding(PieceColor[kinds[0]]);
        ASSERT_EQ(cells.size(), 4u);
        const int row = cells[0].second;
        EXPECT_GT(row, 1);
        EXPECT_LT(row, 20);
        EXPECT_EQ(cells, Lying(5, row));
    }
}

TEST_F(GameLoopTest, OtherKeysOnlyRedrawThePieceInPlace) {
    const auto kinds = KindsDealt(5.0f, 1);
    const int64_t k0 = Begin();
    Keys(TickStart(k0) + 0.01, {"x", kF1, "z", " ", "7"});
    headless::QueueKey(TickStart(k0) + 0.05, "q");
    PlayGame();
    ExpectWellHoldsOnly({{Lying(5, 1), PieceColor[kinds[0]]}});
    ExpectBlock(8, 1, PieceColor[kinds[0]]);
    EXPECT_TRUE(headless::Tones().empty());
}

TEST_F(GameLoopTest, APauseKeepsTheRestOfTheRowsWait) {
    // The pause begins 0.4 s (7 ticks) into the row; afterwards the piece falls once the
    // remaining 0.5677 s have passed: 18 - 7 = 11 ticks after the pause ended.
    const auto kinds = KindsDealt(5.0f, 1);
    // The keys q and p have meanings of their own in the game. They are tried here to show that
    // ending the pause uses them up: q does not quit and p does not pause again.
    for (const char* endKey : {"x", "q", "p"}) {
        for (auto [offset, row] : {std::pair{-0.001, 1}, {+0.001, 2}}) {
            SCOPED_TRACE(testing::Message() << endKey << " " << offset);
            const int64_t k0 = Begin();
            headless::QueueKey(TickStart(k0) + 0.4, "p");
            const double ended = TickStart(k0) + 3.4;
            headless::QueueKey(ended, endKey);  // ends the pause and nothing else
            // The 3.4 s fall in tick 61 after k0, and 61 + 11 gives the 72 asserted next.
            const int64_t fall = TickAt(ended) + 18 - 7;
            ASSERT_EQ(fall, k0 + 72);
            headless::QueueKey(TickStart(fall) + offset, "q");
            PlayGame();
            EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(5, row));
            ExpectBlock(5, row, PieceColor[kinds[0]]);  // repainted in its own colours
            ExpectFilled(240, 160, 287, 167, 0);        // "Paused" is gone
            EXPECT_EQ(headless::RetraceCount(), 0);     // no screen saver
        }
    }
}

// The desktop adds the player's own keys for the game's actions exactly while a game runs: from
// its first poll, through the pause, until it ends.
TEST_F(GameLoopTest, TheGamesKeysAreInForceWhileAGameRunsAndOnlyThen) {
    // The poll hook is a lambda without captures, so it can reach the list only because the list
    // is static. Being static, it also outlives the test and is emptied first in case the test
    // runs again.
    static std::vector<bool> seen;
    seen.clear();
    const int64_t k0 = Begin();
    headless::QueueKey(TickStart(k0) + 0.1, "p");
    headless::QueueKey(TickStart(k0) + 0.5, "x");  // ends the pause
    headless::QueueKey(TickStart(k0) + 0.9, "q");
    headless::SetPollHook([] { seen.push_back(GameKeysInForce()); });
    EXPECT_FALSE(GameKeysInForce());
    PlayGame();
    headless::SetPollHook(nullptr);
    EXPECT_FALSE(GameKeysInForce()) << "after the game";
    // Without this check the count below would pass on an empty list, that is, if the hook had
    // never been called.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "a poll of the game without them";
    // An error that ends the game takes them away as well.
    SetGameKeysInForce(false);
    Begin();
    // The error is raised from inside a poll, in the middle of the game. It has to reach the
    // caller, and the keys must be withdrawn on the way out although the normal end is never
    // reached.
    headless::SetPollHook([] { throw VornaError{kDiskFull}; });
    EXPECT_THROW(PlayGame(), VornaError);
    headless::SetPollHook(nullptr);
    EXPECT_FALSE(GameKeysInForce()) << "after a game ended by an error";
}

TEST_F(GameLoopTest, AfterTheScreenSaverThePanelAndThePieceArePaintedAgain) {
    WritePicture("Save", 250);
    const auto kinds = KindsDealt(5.0f, 2);
    const int64_t k0 = Begin();
    Keys(TickStart(k0) + 0.01, {kRight, kRight});
    headless::QueueKey(TickStart(k0) + 0.4, "p");
    // This key comes 12 s into the pause, later than the roughly 11 s after which the screen saver
    // starts. The retrace count asserted below confirms that it did run.
    headless::QueueKey(TickStart(k0) + 12.4, "x");  // ends the screen saver, not the game
    headless::QueueKey(TickStart(k0) + 12.41, "q");
    PlayGame();
    ASSERT_GT(headless::RetraceCount(), 0);
    // The test pictures are filled with 100 plus the level, so 101 is the level 1 panel and 250
    // would be the screen saver's picture. The board alone could not show this, as it stays right
    // even if nothing is repainted.
    EXPECT_EQ(headless::Pixel(0, 0), 101);
    EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(7, 1));
    for (auto [c, r] : Lying(7, 1)) {
        ExpectBlock(c, r, PieceColor[kinds[0]]);
    }
    ExpectPreview(Lying(14, 4), PieceColor[kinds[1]]);
    for (auto [c, r] : Lying(14, 4)) {
        ExpectBlock(c, r, PieceColor[kinds[1]]);
    }
    EXPECT_TRUE(ShowsText(13, 31, "     0", 1));
    EXPECT_TRUE(ShowsText(16, 31, "     1", 4));
    EXPECT_TRUE(ShowsText(19, 31, "     0", 7));
    EXPECT_TRUE(ShowsText(12, 31, "Lines ", 1));
}

TEST_F(GameLoopTest, TheStartingLevelIsKeptWithinOneToThirty) {
    WriteLevelPictures(7, 7);
    WriteLevelPictures(30, 30);
    const std::pair<int16_t, int16_t> table[] = {{0, 1}, {-5, 1}, {31, 30}, {99, 30}, {7, 7}};
    for (auto [setting, level] : table) {
        SCOPED_TRACE(setting);
        StartLevel = setting;
        const int64_t k0 = Begin();
        headless::QueueKey(TickStart(k0) + 0.01, "q");
        PlayGame();
        // PlayGame writes the limited level back to the setting, which is why each pass sets
        // StartLevel anew.
        EXPECT_EQ(StartLevel, level);
        EXPECT_EQ(headless::Pixel(0, 0), 100 + level);
        // The number is right-aligned in six characters: five blanks before one digit, four before
        // two.
        EXPECT_TRUE(ShowsText(16, 31, (level < 10 ? "     " : "    ") + std::to_string(level), 4));
    }
}

TEST_F(GameLoopTest, StartRowsAreFilledBeforeTheFirstPiece) {
    // The setting is capped at 14 rows: 5 fills rows 16 to 20, while 20 fills only rows 7 to 20.
    for (auto [setting, rows] : {std::pair<int16_t, int>{5, 5}, {20, 14}}) {
        SCOPED_TRACE(setting);
        StartLines = setting;
        SeedRandom(11.0f);
        std::vector<std::vector<int16_t>> expected(21, std::vector<int16_t>(12, 0));
        for (int r = 21 - rows; r <= 20; ++r) {
            int count = 0;
            for (int c = 1; c <= 11; ++c) {
                // This repeats the game's own draws, so the order matters: one number per cell,
                // rows from the top down and columns from left to right. An extra or missing draw
                // would shift every later cell and the first piece's kind.
                expected[r][c] = Random() > 0.666f ? 54 : 0;
                count += expected[r][c] != 0;
            }
            // The expected well makes no allowance for a complete row, so the seed must not
            // produce one with all 11 cells filled.
            ASSERT_LT(count, 11);
        }
        // The draw right after the rubble picks the first kind: 0.5 gives 0.5 * 7 + 1 = 4.5,
        // rounded down to kind 4.
        const auto first = static_cast<int16_t>(std::floor(Random() * 7.0f + 1.0f));
        for (auto [c, r] : Lying(5, 1)) {
            expected[r][c] = PieceColor[first];
        }
        // The replay above has used up numbers, so the generator must be seeded with 11 again
        // before the game draws the same ones.
        const int64_t k0 = Begin(11.0f);
        headless::QueueKey(TickStart(k0) + 0.01, "q");
        PlayGame();
        EXPECT_EQ(Well(), expected);
        // Unlike the starting level, this setting is not written back when it is capped: it stays
        // 20 although 14 rows were filled.
        EXPECT_EQ(StartLines, setting);
    }
}

// A whole game: 22 standing bars clear four rows twice, seven more pieces clear two rows and

}  // namespace

// The game loop: spawning, keys, fall timing, landing, swap, drop, quit, pause, whole games.
#include <algorithm>
#include <chrono>
#include <utility>

#include "game_fixture.h"

namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kF1("\0;", 2);
const std::string kEsc("\x1b");

using Cells = std::vector<std::pair<int, int>>;

Cells Lying(int col, int row) { return {{col, row}, {col + 1, row}, {col + 2, row}, {col + 3, row}}; }
Cells Standing(int col, int row) { return {{col, row}, {col, row + 1}, {col, row + 2}, {col, row + 3}}; }
Cells Square(int col, int row) { return {{col, row}, {col + 1, row}, {col, row + 1}, {col + 1, row + 1}}; }

class GameLoopTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteLevelPictures(1, 2);
        StartLevel = 1;
        StartLines = 0;
        SoundOn = -1;
        LevelFades = 0;
    }

    // A fresh machine with the clock 1 ms into a tick and the generator seeded. Returns the
    // tick in which the first piece's first row wait begins: the banner takes 37 ticks.
    int64_t Begin(float seed = 5.0f, double secondsSinceMidnight = 36000.0) {
        RestartAt(secondsSinceMidnight);
        AlignToTick(0.001);
        SeedRandom(seed);
        return TickAt(headless::Now()) + 37;
    }

    // Keys one after the other, 2 ms apart, from a virtual time on; returns the time after.
    static double Keys(double at, const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            headless::QueueKey(at, key);
            at += 0.002;
        }
        return at;
    }

    // The well's cells (columns 1..11, rows 1..20) that hold a value.
    static Cells CellsHolding(int16_t value) {
        Cells cells;
        for (int r = 1; r <= 20; ++r) {
            for (int c = 1; c <= 11; ++c) {
                if (Board(c, r) == value) {
                    cells.emplace_back(c, r);
                }
            }
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    static Cells Sorted(Cells cells) {
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    // Nothing but the given cells is non-zero in the well.
    static void ExpectWellHoldsOnly(const std::vector<std::pair<Cells, int16_t>>& pieces) {
        std::vector<std::vector<int16_t>> expected(21, std::vector<int16_t>(12, 0));
        for (const auto& [cells, value] : pieces) {
            for (auto [c, r] : cells) {
                expected[r][c] = value;
            }
        }
        EXPECT_EQ(Well(), expected);
    }
    static void ExpectPreview(const Cells& cells, int16_t value) {
        for (int r = 4; r <= 7; ++r) {
            for (int c = 14; c <= 17; ++c) {
                const bool in = std::find(cells.begin(), cells.end(), std::pair{c, r}) != cells.end();
                EXPECT_EQ(Board(c, r), in ? value : 0) << c << "," << r;
            }
        }
    }
};

TEST_F(GameLoopTest, FallIntervalFollowsTheLevel) {
    const std::pair<int16_t, int16_t> table[] = {{1, 9677}, {5, 7277},  {10, 4777}, {15, 2833},
                                                 {20, 1444}, {25, 611}, {29, 344},  {30, 333},
                                                 {2, 9044}};
    for (auto [level, interval] : table) {
        EXPECT_EQ(FallInterval(level), interval) << level;
    }
}

TEST_F(GameLoopTest, NewPieceStandsAtColumnFiveRowOneAndThePreviewShowsTheNext) {
    // KindsDealt seeds the generator and draws from it, so it runs before Begin, which seeds it
    // again with the same number. Called the other way round, the game would go on from the third
    // number and deal other kinds than the ones expected here.
    const auto kinds = KindsDealt(5.0f, 2);
    const int64_t k0 = Begin(5.0f);
    // Ten milliseconds into the first row wait the piece has been placed and drawn but cannot have
    // fallen yet, so the board shows the spawn position itself.
    headless::QueueKey(TickStart(k0) + 0.01, "q");
    PlayGame();
    ExpectWellHoldsOnly({{Lying(5, 1), PieceColor[kinds[0]]}});
    ExpectPreview(Lying(14, 4), PieceColor[kinds[1]]);
    ExpectBlock(5, 1, PieceColor[kinds[0]]);
    ExpectBlock(17, 4, PieceColor[kinds[1]]);
    EXPECT_TRUE(ShowsText(16, 31, "     1", 4));
    EXPECT_TRUE(headless::Tones().empty());
    EXPECT_LT(headless::Now(), TickStart(k0) + 0.011);  // the quit ends the game at once
}

TEST_F(GameLoopTest, APieceFallsAtTheFirstTickPastItsInterval) {
    // 0.9677 s at level 1: 17 ticks are 0.934 s, 18 ticks 0.989 s.
    const auto kinds = KindsDealt(5.0f, 1);
    // The two quits lie 1 ms on either side of tick k0 + 18. The same piece is seen in row 1 just
    // before that tick and in row 2 just after it, which pins the fall to one tick of the clock.
    for (auto [offset, row] : {std::pair{-0.001, 1}, {+0.001, 2}}) {
        SCOPED_TRACE(offset);
        const int64_t k0 = Begin(5.0f);
        headless::QueueKey(TickStart(k0 + 18) + offset, "q");
        PlayGame();
        EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(5, row));
    }
}

TEST_F(GameLoopTest, APieceLandsAfterTwentyRowWaitsAtItsLevelsPace) {
    struct Case {
        int16_t level;
        int ticksPerRow;
        double clock;  // seconds since midnight at the start
    };
    const Case cases[] = {
        {1, 18, 36000.0},
        {2, 17, 36000.0},
        {20, 3, 36000.0},
        {29, 1, 36000.0},
        {30, 1, 36000.0},
        {1, 18, kDaySeconds - 12.0},  // midnight comes while the piece falls
        {30, 1, kDaySeconds - 2.5},
    };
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
        headless::QueueKey(landing + 0.01, "q");
        PlayGame();
        const auto effects = Effects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].number, 2);
        EXPECT_GE(effects[0].start, landing);
        EXPECT_LT(effects[0].start, landing + 0.001);
        ExpectWellHoldsOnly({{Lying(5, 20), PieceColor[kinds[0]] + 32},
                             {Lying(5, 1), PieceColor[kinds[1]]}});
    }
}

TEST_F(GameLoopTest, TheWallsRefuseASideMoveWithEffectThree) {
    struct Case {
        std::vector<std::string> keys;
        int col;  // where the lying bar ends up
    };
    // The bar starts at column 5 and covers four columns. Four moves left bring it to column 1 and
    // the fifth is refused; three moves right bring it to column 8, where it ends at column 11,
    // and the fourth is refused.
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
        // Keys returns the time 2 ms after its last key, so taking 2 ms off gives the moment of
        // the refused key. The single effect must start there, which also shows that the accepted
        // moves are silent.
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
        // The first turn stands the bar up in column 5 and six moves take it to column 11. Lying
        // down there would need columns 11 to 14, and the wall is at 12. The second turn is
        // refused, yet it plays effect 1 before the refusal's effect 3.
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

TEST_F(GameLoopTest, SwapExchangesTheKindsWhenTheOtherFitsAndIsRefusedOtherwise) {
    Prepare(BarsAndSquareShapes());
    const float seed = SeedWhere(
        [](const std::vector<int16_t>& k) { return k[0] != 7 && k[1] == 7; }, 2);
    const int16_t bar = PieceColor[KindsDealt(seed, 1)[0]];
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::pair<Cells, int16_t> falling;
        std::pair<Cells, int16_t> preview;
        std::vector<int> effects;
    };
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
        headless::QueueKey(pressed + 0.9, "q");
        PlayGame();
        const auto effects = Effects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].number, 2);
        EXPECT_LT(effects[0].start, pressed + 0.005);  // 19 rows, one per poll
        ExpectWellHoldsOnly({{Lying(5, 20), PieceColor[kinds[0]] + 32},
                             {Lying(5, 1), PieceColor[kinds[1]]}});
    }
}

TEST_F(GameLoopTest, QuitKeysEndTheGameAtOnceEvenMidDrop) {
    const auto kinds = KindsDealt(5.0f, 1);
    for (const auto& quit : {std::string("q"), std::string("Q"), kEsc}) {
        SCOPED_TRACE(static_cast<int>(quit[0]));
        const int64_t k0 = Begin();
        const double pressed = TickStart(k0) + 0.01;
        headless::QueueKey(pressed, kDown);
        // The drop moves one row per poll, so 1 ms after its key the bar is somewhere between the
        // top and the floor. The exact row is left open; the bar must be whole, unsettled and
        // silent.
        headless::QueueKey(pressed + 0.001, quit);
        PlayGame();
        EXPECT_LT(headless::Now(), pressed + 0.0015);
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
    for (const char* endKey : {"x", "q", "p"}) {
        for (auto [offset, row] : {std::pair{-0.001, 1}, {+0.001, 2}}) {
            SCOPED_TRACE(testing::Message() << endKey << " " << offset);
            const int64_t k0 = Begin();
            headless::QueueKey(TickStart(k0) + 0.4, "p");
            // 3.4 s falls in tick k0 + 61, and the 11 ticks left of the row's 18 lead to k0 + 72.
            // The pause lasts 3 s, too short for the screen saver, which the last check confirms.
            const double ended = TickStart(k0) + 3.4;
            headless::QueueKey(ended, endKey);  // ends the pause and nothing else
            const int64_t fall = TickAt(ended) + 18 - 7;
            ASSERT_EQ(fall, k0 + 72);
            headless::QueueKey(TickStart(fall) + offset, "q");
            PlayGame();
            EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(5, row));
            ExpectBlock(5, row, PieceColor[kinds[0]]);  // repainted in its own colours
            // The rectangle is 48 by 8 pixels, six characters of 8 pixels each.
            ExpectFilled(240, 160, 287, 167, 0);        // "Paused" is gone
            EXPECT_EQ(headless::RetraceCount(), 0);     // no screen saver
        }
    }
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
        // The corrected level is written back to the setting: 99 becomes 30 and -5 becomes 1.
        // StartLines behaves differently and keeps a value that is out of range, as the next test
        // shows.
        EXPECT_EQ(StartLevel, level);
        EXPECT_EQ(headless::Pixel(0, 0), 100 + level);
        EXPECT_TRUE(ShowsText(16, 31, (level < 10 ? "     " : "    ") + std::to_string(level), 4));
    }
}

TEST_F(GameLoopTest, StartRowsAreFilledBeforeTheFirstPiece) {
    for (auto [setting, rows] : {std::pair<int16_t, int>{5, 5}, {20, 14}}) {
        SCOPED_TRACE(setting);
        StartLines = setting;
        // The expected board repeats the game's draws in the same order: 11 numbers for each
        // rubble row from the top one down, 55 for five rows or 154 for fourteen, and then the
        // number that chooses the first piece.
        SeedRandom(11.0f);
        std::vector<std::vector<int16_t>> expected(21, std::vector<int16_t>(12, 0));
        for (int r = 21 - rows; r <= 20; ++r) {
            int count = 0;
            for (int c = 1; c <= 11; ++c) {
                expected[r][c] = Random() > 0.666f ? 54 : 0;
                count += expected[r][c] != 0;
            }
            // A full row would make the seed unsuitable, since the rubble is meant to stay as
            // dealt.
            ASSERT_LT(count, 11);
        }
        const auto first = static_cast<int16_t>(std::floor(Random() * 7.0f + 1.0f));
        // Fourteen rubble rows reach up to row 7, so the piece in row 1 does not overlap them.
        for (auto [c, r] : Lying(5, 1)) {
            expected[r][c] = PieceColor[first];
        }
        const int64_t k0 = Begin(11.0f);
        headless::QueueKey(TickStart(k0) + 0.01, "q");
        PlayGame();
        EXPECT_EQ(Well(), expected);
        EXPECT_EQ(StartLines, setting);
    }
}

// A whole game: 22 standing bars clear four rows twice, seven more pieces clear two rows and
// raise the level, then 20 bars stacked in the middle reach the top and end the game.
class WholeGameTest : public GameLoopTest {
protected:
    struct Move {
        bool stand;
        int shift;  // columns to the right (negative: left)
    };
    static std::vector<Move> Plan() {
        std::vector<Move> plan;
        for (int round = 0; round < 2; ++round) {
            for (int c = 1; c <= 11; ++c) {
                plan.push_back({true, c - 5});
            }
        }
        plan.insert(plan.end(), {{false, -4}, {false, -4}, {false, 0}, {false, 0}});
        plan.insert(plan.end(), {{true, 4}, {true, 5}, {true, 6}});
        for (int i = 0; i < 20; ++i) {
            plan.push_back({false, 0});
        }
        return plan;
    }
    // Each piece's keys come 3 s after the previous piece's: long enough for the clears and
    // the banner, and the piece falls no more than three rows meanwhile.
    void QueuePlan(double start) {
        const auto plan = Plan();
        for (size_t i = 0; i < plan.size(); ++i) {
            const bool digits = i % 2 == 1;  // the number keys do the same as the arrows
            std::vector<std::string> keys;
            if (plan[i].stand) {
                keys.push_back(digits ? "8" : kUp);
            }
            for (int s = 0; s < std::abs(plan[i].shift); ++s) {
                keys.push_back(plan[i].shift < 0 ? (digits ? "4" : kLeft)
                                                 : (digits ? "6" : kRight));
            }
            keys.push_back(digits ? "5" : kDown);
            Keys(start + 3.0 * static_cast<double>(i + 1), keys);
        }
    }
};

TEST_F(WholeGameTest, AScriptedGameEndsWithTheExpectedBoardAndScore) {
    const float seed = 21.0f;
    // Kinds 13 and 24 come after the ten random tones of a four-row clear.
    std::vector<int> skips(24, 0);
    skips[12] = 10;
    skips[23] = 10;
    const auto kinds = KindsDealt(seed, 51, skips);
    auto kindOf = [&](int piece) { return kinds[piece - 1]; };  // pieces counted from 1
    std::vector<std::vector<int16_t>> expected(21, std::vector<int16_t>(12, 0));
    for (int j = 0; j < 20; ++j) {
        for (int c = 5; c <= 8; ++c) {
            expected[20 - j][c] = static_cast<int16_t>(PieceColor[kindOf(30 + j)] + 32);
        }
    }
    for (int i = 0; i < 3; ++i) {
        expected[19][9 + i] = expected[20][9 + i] =
            static_cast<int16_t>(PieceColor[kindOf(27 + i)] + 32);
    }

    // The same game at ten in the morning, with midnight during the banner, and with
    // midnight while a piece waits for its keys.
    for (double clock : {36000.0, 86399.0, kDaySeconds - 50.5}) {
        SCOPED_TRACE(clock);
        clockOffset = clock;
        Begin(seed, clock);
        QueuePlan(headless::Now());
        const auto began = std::chrono::steady_clock::now();
        PlayGame();
        const std::chrono::duration<double> real = std::chrono::steady_clock::now() - began;
        EXPECT_LT(real.count(), 1.0);

        EXPECT_EQ(Well(), expected);
        // The 50th piece did not fit; the preview shows the kind chosen for after it.
        ExpectPreview(Lying(14, 4), PieceColor[kindOf(51)]);
        EXPECT_EQ(UpdateScore(-2, 0), 170);
        EXPECT_TRUE(ShowsText(13, 31, "    10", 1));
        EXPECT_TRUE(ShowsText(16, 31, "     2", 4));
        EXPECT_TRUE(ShowsText(19, 31, "   170", 7));
        EXPECT_EQ(headless::Pixel(0, 0), 102);  // the second level's picture
        for (auto [c, r] : Lying(5, 1)) {
            ExpectBlock(c, r, PieceColor[kindOf(49)]);
        }
        const auto numbers = EffectNumbers();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 2), 49);  // every landing
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1), 25);  // every turn
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 4), 2);   // two four-row clears
        EXPECT_EQ(numbers.size(), 76u);
        EXPECT_EQ(numbers.back(), 2);  // nothing sounds at the game's end
        EXPECT_LT(headless::Now(), 3.0 * 50);
        EXPECT_GT(headless::PendingKeys(), 0);  // the game ended before the script did
    }
}

}  // namespace

// The edges of the well: no move or turn may carry a block past a wall, into the side panel or
// through the floor, whatever the shapes file holds.
#include <random>

#include "game/game_loop_fixture.h"

namespace {

// One block per shape that jumps three columns and three rows with every turn: rotations 1
// and 3 hold it at box (4, 1), rotations 2 and 4 at box (1, 4). Every shape fits at the spawn,
// so the game accepts the file, yet a turn beside a wall or on the floor aims past the well.
std::string JumpingShapes() {
    std::string file;
    for (int k = 1; k <= 7; ++k) {
        for (int r = 1; r <= 4; ++r) {
            std::string picture(16, '0');
            picture[r % 2 == 1 ? 3 : 12] = '1';
            file += picture;
        }
    }
    return file;
}

class WellEdgesTest : public GameLoopTest {
   protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        Prepare(JumpingShapes());
    }

    // Outside the well the board holds what the playfield drew there and the preview's one
    // block at (17, 4): no block of the falling piece ever lands outside.
    static void ExpectNothingOutsideTheWell() {
        for (int c = BoardGrid::kFirstColumn; c <= BoardGrid::kLastColumn; ++c) {
            for (int r = 0; r <= BoardGrid::kLastRow; ++r) {
                if (c >= 1 && c <= 11 && r >= 1 && r <= 20) {
                    continue;
                }
                const bool walls =
                    ((c == 0 || c == 12) && r >= 1 && r <= 21) || (r == 21 && c >= 0 && c <= 12);
                const bool frame =
                    ((r == 2 || r == 20) && c >= 13 && c <= 18) || (c == 18 && r >= 3 && r <= 19);
                if (walls || frame) {
                    ASSERT_EQ(Board(c, r), -1) << c << "," << r;
                } else if (c == 17 && r == 4) {
                    ASSERT_GE(Board(c, r), 1);
                    ASSERT_LE(Board(c, r), 19);
                } else {
                    ASSERT_EQ(Board(c, r), 0) << c << "," << r;
                }
            }
        }
    }
};

TEST_F(WellEdgesTest, TurnsAndMovesAreRefusedAtBothWallsAndTheFloor) {
    // The piece spawns with its block at (8, 1); each row's wait at level 1 is 18 ticks.
    const auto kinds = KindsDealt(5.0f, 2);
    const int16_t falling = PieceColor[kinds[0]];
    struct Case {
        const char* what;
        int rowsFallen;  // the keys come this many row waits after the first one began
        std::vector<std::string> keys;
        std::pair<int, int> block;  // where the falling block ends up
        std::vector<int> effects;
    };
    const Case cases[] = {
        {"turn over the left wall",
         0,
         {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kUp},
         {1, 1},
         {1, 3}},
        {"move into the left wall", 0, std::vector<std::string>(8, kLeft), {1, 1}, {3}},
        {"turn over the right wall",
         0,
         {kUp, kRight, kRight, kRight, kRight, kRight, kRight, "8"},
         {11, 4},
         {1, 1, 3}},
        {"move into the right wall", 0, std::vector<std::string>(4, "6"), {11, 1}, {3}},
        {"turn into the preview",
         3,
         {kUp, kRight, kRight, kRight, kRight, kRight, kRight, kUp},
         {11, 7},
         {1, 1, 3}},
        {"turn through the floor", 19, {kUp}, {8, 20}, {1, 3}},
        {"turn over the left wall on the floor",
         19,
         {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kUp, "4"},
         {1, 20},
         {1, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board = {};
        const int64_t k0 = Begin();
        const int64_t wait = k0 + 18 * c.rowsFallen;
        Keys(TickStart(wait) + 0.01, c.keys);
        headless::QueueKey(TickStart(wait) + 0.6, "q");
        PlayGame();
        EXPECT_EQ(CellsHolding(falling), (Cells{c.block}));
        ExpectBlock(c.block.first, c.block.second, falling);
        ExpectNothingOutsideTheWell();
        ExpectBlock(17, 4, PieceColor[kinds[1]]);
        EXPECT_EQ(EffectNumbers(), c.effects);
    }
}

TEST_F(WellEdgesTest, TheBlockTurnedAtTheFloorLandsThere) {
    const auto kinds = KindsDealt(5.0f, 2);
    const int64_t k0 = Begin();
    const int64_t lastWait = k0 + 18 * 19;
    Keys(TickStart(lastWait) + 0.01, {kUp, kUp, kUp});
    headless::QueueKey(TickStart(lastWait + 18) + 0.5, "q");
    PlayGame();
    ExpectWellHoldsOnly({{{{8, 20}}, static_cast<int16_t>(PieceColor[kinds[0]] + 32)},
                         {{{8, 1}}, PieceColor[kinds[1]]}});
    ExpectNothingOutsideTheWell();
    EXPECT_EQ(EffectNumbers(), (std::vector<int>{1, 3, 1, 3, 1, 3, 2}));
}

TEST_F(WellEdgesTest, AWholeGameOfRandomKeysStaysInsideTheWell) {
    // A minute of keys at random (moves, turns, drops, swaps), then drops only, which stack
    // the blocks in column 8 until a new piece cannot enter: game over, with no quit key.
    WriteLevelPictures(1, 30);
    std::mt19937 generator(7);
    const std::vector<std::string> keys = {kLeft, kRight, kUp, kDown, "4", "6", "8", "5", "s"};
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    const int64_t k0 = Begin();
    double at = TickStart(k0) + 0.01;
    for (; at < 60.0; at += 0.03) {
        headless::QueueKey(at, keys[pick(generator)]);
    }
    for (int i = 0; i < 400; ++i, at += 0.5) {
        headless::QueueKey(at, kDown);
    }
    headless::SetTimeLimit(at);
    PlayGame();
    ExpectNothingOutsideTheWell();
    for (int r = 1; r <= 20; ++r) {
        for (int c = 1; c <= 11; ++c) {
            const int16_t v = Board(c, r);
            const bool settled = v >= 33 && v <= 51 && (v - 33) % 3 == 0;
            EXPECT_TRUE(v == 0 || settled) << c << "," << r << " holds " << v;
        }
    }
    EXPECT_GE(Board(8, 1), 33);  // the spawn's cell is taken
    EXPECT_GT(headless::Now(), 60.0);
}

}  // namespace

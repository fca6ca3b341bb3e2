// A whole game played from the first piece to game over, also across midnight.
#include <chrono>
#include <cstdlib>

#include "game/game_loop_fixture.h"

namespace {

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

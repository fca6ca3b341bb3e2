// What the game-loop tests share: the keys, the piece footprints, and a game begun on a known
// clock tick with helpers to script keys and read the well.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/game_fixture.h"

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kF1("\0;", 2);
const std::string kEsc("\x1b");

using Cells = std::vector<std::pair<int, int>>;

inline Cells Lying(int col, int row) {
    return {{col, row}, {col + 1, row}, {col + 2, row}, {col + 3, row}};
}
inline Cells Standing(int col, int row) {
    return {{col, row}, {col, row + 1}, {col, row + 2}, {col, row + 3}};
}
inline Cells Square(int col, int row) {
    return {{col, row}, {col + 1, row}, {col, row + 1}, {col + 1, row + 1}};
}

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
                const bool in =
                    std::find(cells.begin(), cells.end(), std::pair{c, r}) != cells.end();
                EXPECT_EQ(Board(c, r), in ? value : 0) << c << "," << r;
            }
        }
    }
};

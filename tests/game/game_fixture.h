// What the game's tests share: a machine in the graphics mode with the tables, shapes and
// palette loaded, pictures on disk, the clock's ticks, and checks of board cells on screen.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/memory/screen_memory.h"
#include "platform/platform.h"
#include "support/fixture.h"

// Seven kinds with one and the same geometry: lying, a bar along the top row of its box;
// standing, a bar down the box's left column. Only the colours tell the kinds apart, so a
// scripted game does not depend on which kinds the generator deals.
inline std::string BarShapes() {
    const std::string lying = "1111000000000000";
    const std::string standing = "1000100010001000";
    std::string file;
    for (int k = 1; k <= 7; ++k) {
        file += lying + standing + lying + standing;
    }
    return file;
}

// The bars for kinds 1..6 and a 2 x 2 square (top-left of its box) for kind 7.
inline std::string BarsAndSquareShapes() {
    std::string file = BarShapes().substr(0, 6 * 64);
    for (int r = 1; r <= 4; ++r) {
        file += "1100110000000000";
    }
    return file;
}

// The pixel pattern of a finished block: the amount added to its base colour.
inline const char* const kBlockRows[9] = {
    "11111111111", "10000000002", "10222222202", "10200000102", "10200000102",
    "10200000102", "10211111102", "10000000002", "12222222222",
};

// The first kinds that PlayGame deals after the generator is seeded with `seed`, skipping the
// numbers drawn by other users of the generator before the draw of a kind: skips[i] numbers
// come before the draw of kind i + 1 (1-based kinds, counted from the game's first draw).
inline std::vector<int16_t> KindsDealt(float seed, int count, const std::vector<int>& skips = {}) {
    SeedRandom(seed);
    std::vector<int16_t> kinds;
    for (int i = 0; i < count; ++i) {
        if (i < static_cast<int>(skips.size())) {
            for (int s = 0; s < skips[i]; ++s) {
                Random();
            }
        }
        kinds.push_back(static_cast<int16_t>(std::floor(Random() * 7.0f + 1.0f)));
    }
    return kinds;
}

// The first seed 0, 1, 2, ... whose first dealt kinds satisfy `wanted`.
template <typename Predicate>
float SeedWhere(Predicate wanted, int count) {
    for (int s = 0; s < 100000; ++s) {
        if (wanted(KindsDealt(static_cast<float>(s), count))) {
            return static_cast<float>(s);
        }
    }
    ADD_FAILURE() << "no seed found";
    return 0.0f;
}

class GameTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        Prepare();
    }

    // The tables, the shapes, the start palette and the graphics mode, as start-up leaves
    // them. Index 0 of the start palette is black, entry i of 1..39 is (i, 2i, 3i) in six bits.
    void Prepare(const std::string& shapes = BarShapes()) {
        InitTables();
        WriteFile("vorna.pce", shapes);
        InitPieces();
        WriteTestStartPalette();
        InitVGA();
    }

    // A fresh machine whose clock starts at the given seconds since midnight; the files stay.
    void RestartAt(double secondsSinceMidnight) {
        headless::Reset(dir, secondsSinceMidnight);
        clockOffset = secondsSinceMidnight;
        InitVGA();
    }

    // Level n's picture fills the screen with index 100 + n; the screen saver's with 250.
    void WriteLevelPictures(int first, int last) {
        for (int n = first; n <= last; ++n) {
            WritePicture("Lev" + std::to_string(n), static_cast<uint8_t>(100 + n));
        }
    }

    // The walls, floor and panel frame as the playfield stores them, without drawing them.
    static void SetWalls() {
        for (int r = 1; r <= 21; ++r) {
            Board(0, r) = -1;
            Board(12, r) = -1;
        }
        for (int c = 0; c <= 12; ++c) {
            Board(c, 21) = -1;
        }
        for (int c = 13; c <= 18; ++c) {
            Board(c, 2) = -1;
            Board(c, 20) = -1;
        }
        for (int r = 3; r <= 19; ++r) {
            Board(18, r) = -1;
        }
    }

    // The clock's tick that a virtual time falls in, and the virtual time a tick begins at
    // (ticks counted from midnight without the wrap).
    int64_t TickAt(double virtualTime) const {
        return static_cast<int64_t>(std::floor((clockOffset + virtualTime) / kTickSeconds + 1e-9));
    }
    double TickStart(int64_t tick) const { return tick * kTickSeconds - clockOffset; }
    // Lets time pass up to `into` seconds after the start of the next tick.
    void AlignToTick(double into) {
        headless::Advance(TickStart(TickAt(headless::Now()) + 1) + into - headless::Now());
    }

    // The cell shows a finished block of base colour `base` (indices taken modulo 256).
    void ExpectBlock(int col, int row, int base) {
        const int x = ColX[col];
        const int y = RowY[row];
        for (int dy = 0; dy < 9; ++dy) {
            for (int dx = 0; dx < 11; ++dx) {
                const int expected = (base + (kBlockRows[dy][dx] - '0')) & 0xFF;
                ASSERT_EQ(headless::Pixel(x + dx, y + dy), expected)
                    << "cell " << col << "," << row << " pixel " << dx << "," << dy;
            }
        }
    }
    void ExpectBlack(int col, int row) {
        for (int dy = 0; dy < 9; ++dy) {
            for (int dx = 0; dx < 11; ++dx) {
                ASSERT_EQ(headless::Pixel(ColX[col] + dx, RowY[row] + dy), 0)
                    << "cell " << col << "," << row;
            }
        }
    }
    // Every pixel of the rectangle holds `index`.
    void ExpectFilled(int x1, int y1, int x2, int y2, int index) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                ASSERT_EQ(headless::Pixel(x, y), index) << "pixel " << x << "," << y;
            }
        }
    }

    // Well rows 1..20, columns 1..11, as strings of cell values for readable comparisons.
    static std::vector<std::vector<int16_t>> Well() {
        std::vector<std::vector<int16_t>> rows(21, std::vector<int16_t>(12, 0));
        for (int r = 1; r <= 20; ++r) {
            for (int c = 1; c <= 11; ++c) {
                rows[r][c] = Board(c, r);
            }
        }
        return rows;
    }
    static void SetRow(int row, const std::vector<int16_t>& cells) {
        for (int c = 1; c <= 11; ++c) {
            Board(c, row) = cells[c - 1];
        }
    }
    static std::vector<int16_t> RowOf(int row) {
        std::vector<int16_t> cells;
        for (int c = 1; c <= 11; ++c) {
            cells.push_back(Board(c, row));
        }
        return cells;
    }

    struct Snapshot {
        std::vector<uint8_t> frame;
        std::vector<uint8_t> colours;
        std::vector<int16_t> board;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take() {
        Snapshot s;
        const auto* frame = reinterpret_cast<const uint8_t*>(Screen.frame);
        s.frame.assign(frame, frame + sizeof Screen.frame);
        const auto* colours = reinterpret_cast<const uint8_t*>(Screen.colours);
        s.colours.assign(colours, colours + sizeof Screen.colours);
        const auto* board = reinterpret_cast<const int16_t*>(Board.cells);
        s.board.assign(board, board + sizeof Board.cells / sizeof(int16_t));
        return s;
    }

    // How many times a sound effect started, told apart by its first tone.
    static int CountTones(int hertz, float ticks) {
        int n = 0;
        for (const auto& tone : headless::Tones()) {
            n += tone.hertz == hertz && tone.ticks == ticks;
        }
        return n;
    }

    // The recorded tones read back as the sound effects that played them, with the start of
    // each effect's first tone; a tone that belongs to no effect reads as 0.
    struct Effect {
        int number;
        double start;
        bool operator==(const Effect&) const = default;
    };
    static std::vector<Effect> Effects() {
        std::vector<Effect> effects;
        const auto& tones = headless::Tones();
        size_t i = 0;
        auto run = [&](int from, int to, int step, size_t at) {
            for (int hz = from; step > 0 ? hz <= to : hz >= to; hz += step, ++at) {
                if (at >= tones.size() || tones[at].hertz != hz || tones[at].ticks != 0.05f) {
                    return false;
                }
            }
            return true;
        };
        while (i < tones.size()) {
            const auto& t = tones[i];
            if (t.hertz == 50 && t.ticks == 0.8f) {
                effects.push_back({2, t.start});
                i += 1;
            } else if (t.hertz == 500 && t.ticks == 0.1f) {
                effects.push_back({3, t.start});
                i += 1;
            } else if (run(50, 1000, 10, i) && run(1000, 500, -10, i + 96)) {
                effects.push_back({6, t.start});
                i += 147;
            } else if (run(50, 500, 10, i)) {
                effects.push_back({1, t.start});
                i += 46;
            } else if (t.ticks == 0.5f && i + 10 <= tones.size()) {
                effects.push_back({4, t.start});
                i += 10;
            } else {
                effects.push_back({0, t.start});
                i += 1;
            }
        }
        return effects;
    }
    static std::vector<int> EffectNumbers() {
        std::vector<int> numbers;
        for (const Effect& e : Effects()) {
            numbers.push_back(e.number);
        }
        return numbers;
    }

    double clockOffset = 36000.0;
};

// The bot's board evaluation and the paths of its pieces, on the board as the game keeps it.
#include "soak/soak_player.h"

#include "shell/globals.h"

namespace {

// The length is given because the key starts with a zero byte: built from the literal alone, the
// string would end there and be empty.
const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

bool Solid(int col, int row) {
    // This check comes first so that Board is asked only about cells of the interior. Rows above 1
    // count as solid too, so a block may not stick out of the top.
    if (col < 1 || col > 11 || row < 1 || row > 20) {
        return true;
    }
    return Board(col, row) > 32;
}

// A copy of the well's interior: true where a block lies.
struct Well {
    // Indexed by column and row from 1, as Board is; column 0 and row 0 stay unused.
    bool cell[12][21] = {};
};

Well SettledWell() {
    Well well;
    for (int col = 1; col <= 11; ++col) {
        for (int row = 1; row <= 20; ++row) {
            well.cell[col][row] = Board(col, row) > 32;
        }
    }
    return well;
}

// Rows cleared ten times over, less the height, the holes and the unevenness of what is left.
double Evaluate(Well well) {
    // The well is passed by value, so clearing rows here leaves the caller's copy alone.
    int cleared = 0;
    for (int row = 1; row <= 20; ++row) {
        bool full = true;
        for (int col = 1; col <= 11 && full; ++col) {
            full = well.cell[col][row];
        }
        if (full) {
            ++cleared;
            // Copying from the full row upwards reads each row before it is overwritten. The row
            // that moves into this place was already found not full, so the scan can go on
            // downwards without looking again.
            for (int r = row; r > 1; --r) {
                for (int col = 1; col <= 11; ++col) {
                    well.cell[col][r] = well.cell[col][r - 1];
                }
            }
            for (int col = 1; col <= 11; ++col) {
                well.cell[col][1] = false;
            }
        }
    }
    int heights[12] = {};
    int holes = 0;
    for (int col = 1; col <= 11; ++col) {
        int row = 1;
        // An empty column stops at row 21 and gets height 0; a topmost block in row 20 gives 1, in
        // row 1 gives 20. Empty cells below that block are the holes.
        while (row <= 20 && !well.cell[col][row]) {
            ++row;
        }
        heights[col] = 21 - row;
        for (; row <= 20; ++row) {
            holes += !well.cell[col][row];
        }
    }
    int total = 0;
    int bumps = 0;
    int highest = 0;
    for (int col = 1; col <= 11; ++col) {
        total += heights[col];
        highest = std::max(highest, heights[col]);
        if (col > 1) {
            bumps += std::abs(heights[col] - heights[col - 1]);
        }
    }
    // Higher is better. A lone two-by-two block on the floor away from the walls scores -2.04 -
    // 0.72 - 1.0 = -3.76; against a wall it has one step less at its side and scores -3.40.
    return 7.6 * cleared - 0.51 * total - 3.6 * holes - 0.18 * bumps - 0.5 * highest;
}

}  // namespace

bool SoakFits(int kind, int rotation, int col, int row) {
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) {
            // Only the filled cells of the 4 by 4 box are tested, so its empty columns may hang
            // over a wall or a settled block.
            if (PieceShape[kind][rotation][x][y] == 1 && Solid(col + x - 1, row + y - 1)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> SoakPath(int kind, int rotation, int col) {
    std::vector<std::string> keys;
    // All turns come first, at the spawn place (column 5, row 1), then the moves along row 1.
    // Rotation 2 at column 7 gives up, right, right, down.
    for (int r = 1; r < rotation; ++r) {
        if (!SoakFits(kind, r + 1, 5, 1)) {
            return {};
        }
        keys.push_back(kUp);
    }
    for (int c = 5; c != col;) {
        const int next = c < col ? c + 1 : c - 1;
        if (!SoakFits(kind, rotation, next, 1)) {
            return {};
        }
        keys.push_back(next > c ? kRight : kLeft);
        c = next;
    }
    // The drop is always added, so a path that works is never empty and an empty result can only
    // mean a blocked one.
    keys.push_back(kDown);
    return keys;
}

std::vector<std::string> SoakBotKeys(int kind) {
    // If no path fits, the piece is simply dropped where it is.
    std::vector<std::string> best{kDown};
    double bestScore = -1e9;
    const Well start = SettledWell();
    for (int rotation = 1; rotation <= 4; ++rotation) {
        // The box may start left of the well: at -2 its fourth column lies on column 1. Places
        // that do not fit come back from SoakPath as empty.
        for (int col = -3; col <= 11; ++col) {
            std::vector<std::string> keys = SoakPath(kind, rotation, col);
            if (keys.empty()) {
                continue;
            }
            int row = 1;
            // The floor counts as solid, which ends this loop, provided the shape has at least one
            // filled cell.
            while (SoakFits(kind, rotation, col, row + 1)) {
                ++row;
            }
            Well well = start;
            for (int y = 1; y <= 4; ++y) {
                for (int x = 1; x <= 4; ++x) {
                    if (PieceShape[kind][rotation][x][y] == 1) {
                        well.cell[col + x - 1][row + y - 1] = true;
                    }
                }
            }
            const double score = Evaluate(well);
            // Of equal scores the first stays: the lower rotation, then the column further left.
            if (score > bestScore) {
                bestScore = score;
                best = std::move(keys);
            }
        }
    }
    return best;
}

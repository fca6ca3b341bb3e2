// The seven piece kinds, each turned clockwise through its four rotations.
#include <array>

#include "datagen/datagen.h"

namespace {

using Box = std::array<std::array<char, 4>, 4>;  // [y][x], '1' occupied

struct Kind {
    const char* rows[4];
    int turnSize;  // the square the shape turns in: 4 for the bar, 3 for most, 0 for none
};

// Kind order follows the block colours 1..7.
constexpr Kind kKinds[7] = {
    {{"0000", "1111", "0000", "0000"}, 4},  // bar
    {{"0110", "0110", "0000", "0000"}, 0},  // square
    {{"0100", "1110", "0000", "0000"}, 3},  // tee
    {{"0010", "1110", "0000", "0000"}, 3},  // hook right
    {{"1000", "1110", "0000", "0000"}, 3},  // hook left
    {{"0110", "1100", "0000", "0000"}, 3},  // step up
    {{"1100", "0110", "0000", "0000"}, 3},  // step down
};

Box Turn(const Box& box, int size) {
    if (size == 0) {
        return box;
    }
    Box turned{};
    for (auto& row : turned) {
        row.fill('0');
    }
    // A quarter turn clockwise inside the top-left size x size square of the box.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            turned[x][size - 1 - y] = box[y][x];
        }
    }
    return turned;
}

}  // namespace

std::string PieceShapesFile() {
    std::string file;
    for (const Kind& kind : kKinds) {
        Box box{};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                box[y][x] = kind.rows[y][x];
            }
        }
        for (int rotation = 1; rotation <= 4; ++rotation) {
            for (const auto& row : box) {
                file.append(row.data(), 4);
            }
            box = Turn(box, kind.turnSize);
        }
    }
    return file;  // 448 characters, no line breaks: every byte is a cell
}

void WritePieceShapes(const std::string& directory) {
    WriteDataFile(directory, "vorna.pce", PieceShapesFile());
}

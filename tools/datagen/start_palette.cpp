// vorna.pal: black, the ten block colours in three shades, the frame bevel, a grey ramp.
#include "datagen/art.h"
#include "datagen/datagen.h"

namespace {

struct Shades {
    uint8_t base[3], lit[3], shadow[3];
};

// Block colours 1..10 at indices 1, 4, ..., 28: the seven piece kinds, the start rows, the
// walls and the flash of a full row. Every base and every shadow shade stands out on black,
// because the game also prints its labels in them (1, 4, 7, 10, 13, 15 and 16).
constexpr Shades kBlocks[10] = {
    {{58, 18, 16}, {63, 40, 34}, {38, 8, 8}},    // 1 ruby
    {{60, 36, 6}, {63, 52, 26}, {42, 22, 2}},    // 4 amber
    {{58, 54, 12}, {63, 63, 38}, {40, 36, 4}},   // 7 lemon
    {{16, 50, 18}, {36, 62, 34}, {6, 34, 10}},   // 10 leaf
    {{10, 48, 56}, {36, 60, 63}, {6, 36, 42}},   // 13 ice
    {{24, 32, 63}, {44, 52, 63}, {12, 16, 44}},  // 16 sapphire
    {{46, 20, 58}, {58, 40, 63}, {28, 8, 38}},   // 19 amethyst
    {{34, 34, 36}, {48, 48, 50}, {20, 20, 22}},  // 22 stone grey, the start rows
    {{36, 28, 18}, {52, 43, 29}, {20, 14, 8}},   // 25 bronze, the walls
    {{57, 57, 50}, {63, 63, 63}, {42, 42, 38}},  // 28 white flash
};

// The frame bevel, outermost line (39) first: bright bronze falling to near black inside.
constexpr uint8_t kBevel[8][3] = {{58, 49, 33}, {52, 43, 28}, {46, 37, 23}, {40, 31, 19},
                                  {33, 25, 15}, {27, 20, 11}, {20, 14, 8},  {13, 9, 5}};

}  // namespace

void StartPaletteEntries(uint8_t palette[256][3]) {
    for (int i = 0; i < 40; ++i) {
        palette[i][0] = palette[i][1] = palette[i][2] = 0;
    }
    for (int k = 0; k < 10; ++k) {
        const int c = 3 * k + 1;
        for (int j = 0; j < 3; ++j) {
            palette[c][j] = kBlocks[k].base[j];
            palette[c + 1][j] = kBlocks[k].lit[j];
            palette[c + 2][j] = kBlocks[k].shadow[j];
        }
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j) {
            palette[39 - i][j] = kBevel[i][j];
        }
    }
}

void StartPalette(uint8_t palette[256][3]) {
    StartPaletteEntries(palette);
    // Seen only until the first picture is loaded: an even grey ramp from black to white.
    for (int i = 40; i < 256; ++i) {
        const uint8_t level = static_cast<uint8_t>(((i - 40) * 63 + 107) / 215);
        palette[i][0] = palette[i][1] = palette[i][2] = level;
    }
}

void WriteStartPalette(const std::string& directory) {
    uint8_t palette[256][3] = {};
    StartPalette(palette);
    WriteDataFile(directory, "vorna.pal", PaletteFileBytes(palette));
}

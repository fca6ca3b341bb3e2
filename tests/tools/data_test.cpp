// The game's data set as the build writes it: pictures, palettes, shapes, font, generator runs.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "base/errors.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/memory/font.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> GameFile(const std::string& name) {
    std::ifstream in(fs::path(VORNA_GAME_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> PictureNames() {
    std::vector<std::string> names = {"Title",  "Menu", "End",  "Help",
                                      "Option", "Save", "High", "Name"};
    for (int level = 1; level <= 31; ++level) {
        names.push_back("Lev" + std::to_string(level));
    }
    return names;
}

// The 320 x 200 indices of a picture, from its two half files.
std::vector<uint8_t> PicturePixels(const std::string& name) {
    std::vector<uint8_t> pixels;
    for (int half = 1; half <= 2; ++half) {
        const std::vector<uint8_t> file = GameFile(name + "_" + std::to_string(half) + ".vrn");
        EXPECT_EQ(file.size(), 32011u) << name;
        if (file.size() == 32011u) {
            pixels.insert(pixels.end(), file.begin() + 11, file.end());
        }
    }
    return pixels;
}

struct Rgb6 {
    int r, g, b;
};

Rgb6 Entry(const std::vector<uint8_t>& palette, int i) {
    return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// Brightness as the eye weighs it, on the six-bit scale.
double Luminance(Rgb6 c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// What a player sees at an index of a picture: 0..39 from the start palette.
Rgb6 Shown(const std::vector<uint8_t>& start, const std::vector<uint8_t>& own, int index) {
    return index < 40 ? Entry(start, index) : Entry(own, index);
}

int RunTool(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DataTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        CopyGameData();
        InitTables();
        EnterGraphicsMode();
    }
};

}  // namespace

TEST_F(DataTest, EveryPictureLoadsAndShowsItsOwnPixelsAndColours) {
    for (int16_t n = 1; n <= 39; ++n) {
        const std::string name = ScreenName[n];
        try {
            LoadScreen(n);
        } catch (const VornaError& error) {
            FAIL() << name << " raised error " << error.code;
        }
        const std::vector<uint8_t> pixels = PicturePixels(name);
        ASSERT_EQ(pixels.size(), 64000u) << name;
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                wrong += headless::Pixel(x, y) != pixels[y * 320 + x];
            }
        }
        EXPECT_EQ(wrong, 0) << name;
        const std::vector<uint8_t> palette = GameFile(name + ".pal");
        for (int i = 40; i < 256; ++i) {
            ASSERT_EQ(SavedPalette[i][1], palette[3 * i]) << name << " entry " << i;
            ASSERT_EQ(SavedPalette[i][3], palette[3 * i + 2]) << name << " entry " << i;
        }
    }
}

TEST(DataFiles, ImageFilesAreHalfScreenMemoryImages) {
    for (const std::string& name : PictureNames()) {
        for (int half = 1; half <= 2; ++half) {
            const std::vector<uint8_t> file = GameFile(name + "_" + std::to_string(half) + ".vrn");
            ASSERT_EQ(file.size(), 32011u) << name << " half " << half;
            EXPECT_EQ(file[0], 0xFD) << name;
            EXPECT_EQ(file[5] | file[6] << 8, 32004) << name;
            EXPECT_EQ(file[7] | file[8] << 8, 2560) << name;
            EXPECT_EQ(file[9] | file[10] << 8, 100) << name;
        }
    }
}

TEST(DataFiles, PaletteFilesHoldSixBitComponents) {
    std::vector<std::string> files = {"vorna.pal", "save.pal"};
    for (const std::string& name : PictureNames()) {
        files.push_back(name + ".pal");
    }
    for (const std::string& name : files) {
        const std::vector<uint8_t> palette = GameFile(name);
        ASSERT_EQ(palette.size(), 768u) << name;
        EXPECT_LE(*std::max_element(palette.begin(), palette.end()), 63) << name;
    }
    EXPECT_EQ(GameFile("save.pal"), GameFile("Save.pal"));
}

TEST(DataFiles, OnlyTheSaverPictureDrawsInTheStartPaletteIndices) {
    for (const std::string& name : PictureNames()) {
        const std::vector<uint8_t> pixels = PicturePixels(name);
        const long low = std::count_if(pixels.begin(), pixels.end(),
                                       [](uint8_t p) { return p >= 1 && p <= 39; });
        if (name == "Save") {
            // It is made for the rotation and uses every index but 0, which never turns.
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 0);
            EXPECT_EQ(std::set<uint8_t>(pixels.begin(), pixels.end()).size(), 255u);
        } else {
            EXPECT_EQ(low, 0) << name;
        }
    }
}

// The saver turns the colours one index a frame, so its wheel must close on itself without a
// seam and its picture must run through neighbouring indices.
TEST(DataFiles, SaverWheelAndPictureFlowWithoutSeams) {
    const std::vector<uint8_t> wheel = GameFile("save.pal");
    ASSERT_EQ(wheel.size(), 768u);
    int largest = 0;
    for (int i = 0; i < 256; ++i) {
        const Rgb6 a = Entry(wheel, i);
        const Rgb6 b = Entry(wheel, (i + 1) % 256);
        largest =
            std::max({largest, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    EXPECT_LE(largest, 3);
    std::set<std::tuple<int, int, int>> distinct;
    for (int i = 0; i < 256; ++i) {
        distinct.insert({wheel[3 * i], wheel[3 * i + 1], wheel[3 * i + 2]});
    }
    EXPECT_GE(distinct.size(), 150u) << "a wheel of many colours, not a few";

    const std::vector<uint8_t> pixels = PicturePixels("Save");
    ASSERT_EQ(pixels.size(), 64000u);
    int smooth = 0;
    int pairs = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x + 1 < 320; ++x) {
            // Distance on the ring 1..255, which the rotation closes from 255 back to 1.
            const int d = std::abs(pixels[y * 320 + x] - pixels[y * 320 + x + 1]);
            smooth += std::min(d, 255 - d) <= 12;
            ++pairs;
        }
    }
    EXPECT_GT(smooth, pairs * 99 / 100);
}

TEST(DataFiles, PicturePalettesRepeatTheStartPaletteBelowForty) {
    // The game ignores these entries; repeating them lets the picture tool give a picture's
    // palette file back byte for byte.
    const std::vector<uint8_t> start = GameFile("vorna.pal");
    for (const std::string& name : PictureNames()) {
        if (name == "Save") {
            continue;
        }
        const std::vector<uint8_t> palette = GameFile(name + ".pal");
        EXPECT_TRUE(std::equal(start.begin(), start.begin() + 120, palette.begin())) << name;
    }
}

TEST(DataFiles, LevelPicturesAllDiffer) {
    // Each against every earlier one: ordering the pictures in a set makes g++ 12 at -O2 see
    // a comparison of unbounded length (-Wstringop-overread).
    std::vector<std::vector<uint8_t>> seen;
    for (int level = 1; level <= 31; ++level) {
        std::vector<uint8_t> both = PicturePixels("Lev" + std::to_string(level));
        for (size_t earlier = 0; earlier < seen.size(); ++earlier) {
            EXPECT_NE(both, seen[earlier]) << "Lev" << level << " and Lev" << earlier + 1;
        }
        seen.push_back(std::move(both));
    }
}

TEST(DataFiles, StartPaletteShadesBlocksFrameAndText) {
    const std::vector<uint8_t> pal = GameFile("vorna.pal");
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(Luminance(Entry(pal, 0)), 0);
    for (int c = 1; c <= 28; c += 3) {
        // Lit edges brighter than the face, the face brighter than the shadow.
        EXPECT_GT(Luminance(Entry(pal, c + 1)), Luminance(Entry(pal, c)) + 4) << c;
        EXPECT_GT(Luminance(Entry(pal, c)), Luminance(Entry(pal, c + 2)) + 4) << c;
    }
    // The seven pieces, the start rows and the walls look different from one another.
    for (int a = 1; a <= 25; a += 3) {
        for (int b = a + 3; b <= 25; b += 3) {
            const Rgb6 x = Entry(pal, a);
            const Rgb6 y = Entry(pal, b);
            const int distance = std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
            EXPECT_GE(distance, 20) << a << " and " << b;
        }
    }
    // The bevel darkens steadily from the outermost line (39) to the innermost (32).
    for (int i = 32; i < 39; ++i) {
        EXPECT_GT(Luminance(Entry(pal, i + 1)), Luminance(Entry(pal, i))) << i;
    }
    // Every colour the game prints text in reads on black.
    for (int colour : {1, 4, 7, 10, 13, 15, 16}) {
        EXPECT_GE(Luminance(Entry(pal, colour)), 20) << colour;
    }
    // Above 39 a grey ramp, seen only until the first picture is loaded.
    for (int i = 40; i < 256; ++i) {
        const Rgb6 c = Entry(pal, i);
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << i;
        if (i > 40) {
            EXPECT_GE(c.r, Entry(pal, i - 1).r) << i;
        }
    }
    EXPECT_EQ(Entry(pal, 40).r, 0);
    EXPECT_EQ(Entry(pal, 255).r, 63);
}

// Each item's band: where its highlight index lies. The highlight must light that band and
// nothing else, so each index keeps to one box of its own, the boxes run from item 1 at the top
// to item 5, and the lettering in a band is bright enough to read on black and on grey.
TEST(DataFiles, MenuBandsCarryTheHighlightIndicesAndNothingElseDoes) {
    const std::vector<uint8_t> pixels = PicturePixels("Menu");
    const std::vector<uint8_t> palette = GameFile("Menu.pal");
    const std::vector<uint8_t> start = GameFile("vorna.pal");
    ASSERT_EQ(pixels.size(), 64000u);
    struct Box {
        int x1 = 320, y1 = 200, x2 = -1, y2 = -1;
        int count = 0;
    } boxes[6];
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int p = pixels[y * 320 + x];
            if (p >= 101 && p <= 105) {
                Box& b = boxes[p - 100];
                b.x1 = std::min(b.x1, x);
                b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x);
                b.y2 = std::max(b.y2, y);
                ++b.count;
            }
        }
    }
    for (int i = 1; i <= 5; ++i) {
        const Box& b = boxes[i];
        ASSERT_GT(b.count, 0) << "item " << i;
        EXPECT_EQ(Entry(palette, 100 + i).r + Entry(palette, 100 + i).g + Entry(palette, 100 + i).b,
                  0)
            << "entry " << 100 + i << " must be black until its item is selected";
        // A band, not a scatter: wide, a text row or more high, mostly its own index.
        EXPECT_GE(b.x2 - b.x1, 150) << i;
        EXPECT_GE(b.y2 - b.y1, 12) << i;
        const int area = (b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1);
        EXPECT_GT(b.count * 100, area * 45) << i;
        if (i > 1) {
            EXPECT_GT(b.y1, boxes[i - 1].y2) << "item " << i << " below item " << i - 1;
        }
        int bright = 0;
        for (int y = b.y1; y <= b.y2; ++y) {
            for (int x = b.x1; x <= b.x2; ++x) {
                const int p = pixels[y * 320 + x];
                if (p >= 101 && p <= 105) {
                    EXPECT_EQ(p, 100 + i) << "item " << i << " at " << x << "," << y;
                } else if (Luminance(Shown(start, palette, p)) >= 40) {
                    ++bright;
                }
            }
        }
        EXPECT_GT(bright, 40) << "item " << i << " needs its label";
    }
}

TEST(DataFiles, HighScoreTableAreaAndNamePromptRowsStayDark) {
    const std::vector<uint8_t> start = GameFile("vorna.pal");
    struct Area {
        const char* picture;
        int x1, y1, x2, y2;
    };
    const Area areas[] = {{"High", 16, 80, 271, 159}, {"Name", 0, 0, 319, 23}};
    for (const Area& area : areas) {
        const std::vector<uint8_t> pixels = PicturePixels(area.picture);
        const std::vector<uint8_t> palette = GameFile(std::string(area.picture) + ".pal");
        int light = 0;
        for (int y = area.y1; y <= area.y2; ++y) {
            for (int x = area.x1; x <= area.x2; ++x) {
                const Rgb6 c = Shown(start, palette, pixels[y * 320 + x]);
                light += std::max({c.r, c.g, c.b}) > 6;
            }
        }
        EXPECT_EQ(light, 0) << area.picture;
    }
}

// The strips beside the walls stay darker than the walls' bronze, so the walls stand clear of
// every background.
TEST(DataFiles, LevelBackgroundsStayDarkerThanTheWallsBesideThem) {
    const std::vector<uint8_t> start = GameFile("vorna.pal");
    const double wall = Luminance(Entry(start, 25));
    for (int level = 1; level <= 31; ++level) {
        const std::string name = "Lev" + std::to_string(level);
        const std::vector<uint8_t> pixels = PicturePixels(name);
        const std::vector<uint8_t> palette = GameFile(name + ".pal");
        double sum = 0;
        int count = 0;
        for (int y = 5; y <= 193; ++y) {
            for (int x : {86, 87, 88, 89, 90, 91, 301, 302, 303}) {
                sum += Luminance(Shown(start, palette, pixels[y * 320 + x]));
                ++count;
            }
        }
        EXPECT_LT(sum / count, wall) << name;
    }
}

TEST_F(DataTest, EveryShapeFitsWhereANewPieceAppears) {
    InitPieces();
    ClearBoard();
    for (int row = 1; row <= 21; ++row) {
        Board(0, row) = -1;
        Board(12, row) = -1;
    }
    for (int col = 0; col <= 12; ++col) {
        Board(col, 21) = -1;
    }
    for (int16_t kind = 1; kind <= 7; ++kind) {
        for (int16_t rotation = 1; rotation <= 4; ++rotation) {
            int cells = 0;
            for (int y = 1; y <= 4; ++y) {
                for (int x = 1; x <= 4; ++x) {
                    cells += PieceShape[kind][rotation][x][y] == 1;
                }
            }
            EXPECT_EQ(cells, 4) << "kind " << kind << " rotation " << rotation;
            EXPECT_EQ(PieceFits(Piece{kind, 1, 5, rotation}), kTrue)
                << "kind " << kind << " rotation " << rotation;
        }
    }
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyphAndTheRestAreBlank) {
    // Glyphs told apart by their eight rows as one 64-bit number (a map keyed by the rows as
    // a vector makes g++ 12 at -O2 see a comparison of unbounded length).
    std::map<uint64_t, int> seen;
    for (int ch = 0; ch < 256; ++ch) {
        const std::vector<uint8_t> glyph(Font8x8[ch], Font8x8[ch] + 8);
        uint64_t rows = 0;
        for (uint8_t row : glyph) {
            rows = rows << 8 | row;
        }
        const int lit = std::count_if(glyph.begin(), glyph.end(), [](uint8_t b) { return b != 0; });
        if (ch <= 32 || ch >= 127) {
            EXPECT_EQ(lit, 0) << "code " << ch;
            continue;
        }
        EXPECT_GT(lit, 0) << "'" << static_cast<char>(ch) << "'";
        // Text on the screen is read back glyph by glyph, so no two may look alike.
        const auto [where, fresh] = seen.emplace(rows, ch);
        EXPECT_TRUE(fresh) << "'" << static_cast<char>(ch) << "' looks like '"
                           << static_cast<char>(where->second) << "'";
    }
}

TEST(Font, LettersKeepTheRightColumnAndOnlyDescendersTheBottomRow) {
    const std::string descenders = ",_gjpqy";
    for (int ch = 33; ch < 127; ++ch) {
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(Font8x8[ch][row] & 1, 0) << "'" << static_cast<char>(ch) << "' row " << row;
        }
        const bool below = Font8x8[ch][7] != 0;
        EXPECT_EQ(below, descenders.find(static_cast<char>(ch)) != std::string::npos)
            << "'" << static_cast<char>(ch) << "'";
    }
}

TEST(Font, GlyphsReadAsDrawn) {
    // A few glyphs row by row, so a shifted or mirrored table shows at once.
    struct Case {
        char ch;
        uint8_t rows[8];
    };
    const Case cases[] = {
        {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
        {'0', {0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00}},
        {'g', {0x00, 0x00, 0x7E, 0xC6, 0xC6, 0x7E, 0x06, 0xFC}},
        {'/', {0x02, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x00}},
        {'~', {0x00, 0x00, 0x76, 0xDC, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(Font8x8[static_cast<int>(c.ch)][row], c.rows[row]) << c.ch << " row " << row;
        }
    }
}

#ifdef VORNA_DATA_TOOL
// Same bytes on every run, and the player's own files are only ever created, never replaced.
TEST_F(HeadlessTest, GeneratorWritesTheSameBytesAndKeepsThePlayersFiles) {
    WriteFile("vorna.ini", std::string("[VORNA]\r\nmine\r\n"));
    ASSERT_EQ(RunTool(std::string(VORNA_DATA_TOOL) + " " + dir), 0);
    EXPECT_EQ(ReadBack("vorna.ini"), "[VORNA]\r\nmine\r\n");
    EXPECT_EQ(ReadBack("vorna.scr").size(), GameFile("vorna.scr").size());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name == "vorna.ini" || name == "vorna.scr") {
            continue;
        }
        const std::string made = ReadBack(name);
        const std::vector<uint8_t> built = GameFile(name);
        EXPECT_EQ(made, std::string(built.begin(), built.end())) << name;
        ++files;
    }
    // vorna.pal, vorna.pce, save.pal and three files for each of the 39 pictures.
    EXPECT_EQ(files, 3 + 39 * 3);
}
#endif

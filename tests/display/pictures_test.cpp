// Full-screen pictures: the palette file's entries 40..255, the two halves, the failures.
#include "base/errors.h"
#include "display/display.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

// A half-screen image file: marker, segment, offset, length, then the block.
std::vector<uint8_t> HalfFile(int widthBits, int height, uint8_t fill, int length = 32004,
                              size_t pixels = 32000) {
    // Widths are stored in bits, eight to a pixel, so 2560 means 320 pixels. The length counts the
    // four size bytes as well as the pixels, 4 + 32000 = 32004, and is stored low byte first.
    std::vector<uint8_t> file = {0xFD, 0x00, 0xA0, 0x00, 0x00, static_cast<uint8_t>(length & 0xFF),
                                 static_cast<uint8_t>(length >> 8)};
    file.push_back(static_cast<uint8_t>(widthBits & 0xFF));
    file.push_back(static_cast<uint8_t>(widthBits >> 8));
    file.push_back(static_cast<uint8_t>(height & 0xFF));
    file.push_back(static_cast<uint8_t>(height >> 8));
    for (size_t i = 0; i < pixels; ++i) {
        // The index rises by one every 320 pixels, so in a full-width half the value tells the
        // row: with fill 40, row 99 holds 139.
        file.push_back(static_cast<uint8_t>(fill + i / 320));
    }
    return file;
}

std::vector<uint8_t> PaletteFile(uint8_t base) {
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 768; ++i) {
        pal[i] = static_cast<uint8_t>((base + i) % 64);
    }
    return pal;
}

// Starts each test with known saved colours in entries 0..39, already shown, so that a load which
// overwrites them or leaves the table lit is noticed.
class PicturesTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        InitTables();
        EnterGraphicsMode();
        for (int i = 0; i < 40; ++i) {
            SavedPalette[i][1] = static_cast<int16_t>(i);
            SavedPalette[i][2] = 7;
            SavedPalette[i][3] = 9;
        }
        SetPalette(1);
    }
    // Gives the code of the error thrown, or 0 when the load succeeds; any other exception passes
    // through and fails the test.
    int LoadError(int16_t n) {
        try {
            LoadScreen(n);
        } catch (const VornaError& error) {
            return error.code;
        }
        return 0;
    }
};

}  // namespace

TEST_F(PicturesTest, LevelOneReadsItsThreeFiles) {
    WriteFile("Lev1.pal", PaletteFile(3));
    WriteFile("Lev1_1.vrn", HalfFile(2560, 100, 40));
    WriteFile("Lev1_2.vrn", HalfFile(2560, 100, 140));
    LoadScreen(9);
    // Upper half from the first file, lower half from the second, row by row.
    EXPECT_EQ(headless::Pixel(0, 0), 40);
    EXPECT_EQ(headless::Pixel(319, 99), 139);
    EXPECT_EQ(headless::Pixel(0, 100), 140);
    EXPECT_EQ(headless::Pixel(319, 199), 239);
    for (int i = 0; i < 256; ++i) {
        // The set-up had lit the table, so the load itself turned it black; the new colours wait
        // in the saved palette.
        EXPECT_EQ(headless::Colour(i), (headless::Rgb{0, 0, 0})) << i;
        if (i < 40) {
            EXPECT_EQ(SavedPalette[i][1], i);  // the start palette keeps 0..39
            EXPECT_EQ(SavedPalette[i][2], 7);
        } else {
            // Entry i takes bytes 3i to 3i + 2 of the file: entry 40 starts at byte 120, so its
            // red is 123 mod 64 = 59.
            EXPECT_EQ(SavedPalette[i][1], (3 + 3 * i) % 64);
            EXPECT_EQ(SavedPalette[i][3], (3 + 3 * i + 2) % 64);
        }
    }
}

TEST_F(PicturesTest, NamesInAnyCaseAndAMissingPaletteIsBlack) {
    WriteFile("title_1.vrn", HalfFile(2560, 100, 50));
    WriteFile("TITLE_2.VRN", HalfFile(2560, 100, 60));
    SavedPalette[200][1] = 33;
    LoadScreen(1);
    EXPECT_EQ(headless::Pixel(5, 150), 110);
    EXPECT_FALSE(FileExists("Title.pal"));  // nothing is made for it
    EXPECT_EQ(SavedPalette[200][1], 0);
    EXPECT_EQ(SavedPalette[20][1], 20);
}

TEST_F(PicturesTest, SmallerBlockDrawsAtTheLeft) {
    WriteFile("Menu_1.vrn", HalfFile(80, 2, 77, 24, 20));  // 10 x 2 pixels
    WriteFile("Menu_2.vrn", HalfFile(2560, 100, 0));
    FillRect(0, 0, 319, 199, 9);
    LoadScreen(2);
    EXPECT_EQ(headless::Pixel(9, 1), 77);
    // Pixels the block does not cover keep the 9 painted beforehand: the load clears nothing
    // around it.
    EXPECT_EQ(headless::Pixel(10, 0), 9);
    EXPECT_EQ(headless::Pixel(0, 2), 9);
}

TEST_F(PicturesTest, FailuresRaiseTheirCodes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> first;
        int code;
    };
    std::vector<uint8_t> truncated = HalfFile(2560, 100, 0);
    // A full half is 7 + 4 + 32000 = 32011 bytes, so this one lacks only its last byte.
    truncated.resize(32010);
    const Case cases[] = {
        {"shorter than the header", {0xFD, 0, 0, 0, 0, 0}, 54},
        {"shorter than its length", truncated, 54},
        {"length past the buffer", HalfFile(2560, 100, 0, 32006, 32002), 54},
        {"more pixels than its length", HalfFile(2560, 100, 0, 1004, 1000), 54},
        {"wider than the screen", HalfFile(2568, 10, 0, 3214, 3210), 5},
        {"zero width", HalfFile(0, 100, 0), 5},
        {"zero height", HalfFile(2560, 0, 0), 5},
        {"past the last row", HalfFile(2560, 201, 0, 32004, 32000), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("End_1.vrn", c.first);
        WriteFile("End_2.vrn", HalfFile(2560, 100, 0));
        // The dimensions are judged before the amount of data: 201 rows of 320 pixels need more
        // than the 32000 given, yet the code is 5, not 54.
        EXPECT_EQ(LoadError(3), c.code);
    }
    // The lower half's block may not run past row 199 either.
    WriteFile("End_1.vrn", HalfFile(2560, 100, 0));
    // The block is 40 pixels wide and holds 40 * 101 = 4040 of them; starting at row 100, its last
    // row would be 200.
    WriteFile("End_2.vrn", HalfFile(320, 101, 0, 4044, 4040));
    EXPECT_EQ(LoadError(3), 5);
    std::remove((dir + "/End_1.vrn").c_str());
    // A missing picture is an error, while a missing palette is not: no palette file was written
    // for these loads either.
    EXPECT_EQ(LoadError(3), 53);
}

TEST_F(PicturesTest, MissingSecondHalfDrawsTheFirstThenFails) {
    WriteFile("High_1.vrn", HalfFile(2560, 100, 45));
    EXPECT_EQ(LoadError(7), 53);
    EXPECT_EQ(headless::Pixel(100, 50), 45 + 50);  // each row of the fixture one index up
    EXPECT_EQ(headless::Pixel(100, 150), 0);
}

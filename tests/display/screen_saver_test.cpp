// The screen saver: the colour rotation, index 0, the key that ends it, the rebuilt playfield.
#include <cmath>

#include "game/game_fixture.h"

namespace {

// What the colour table showed at each retrace wait (before that step writes its colours).
std::vector<std::vector<headless::Rgb>> seen;

void RecordColours(int) {
    std::vector<headless::Rgb> table;
    for (int i = 0; i < 256; ++i) {
        table.push_back(headless::Colour(i));
    }
    seen.push_back(table);
}

std::vector<int> IndicesShowing(const std::vector<headless::Rgb>& table, headless::Rgb colour) {
    std::vector<int> at;
    for (int i = 0; i < 256; ++i) {
        if (table[i] == colour) {
            at.push_back(i);
        }
    }
    return at;
}

class ScreenSaverTest : public GameTest {
   protected:
    void SetUp() override {
        GameTest::SetUp();
        seen.clear();
        headless::SetRetraceHook(RecordColours);
        for (int i = 0; i < 256; ++i) {
            SavedPalette[i][1] = static_cast<int16_t>(i & 63);
            SavedPalette[i][2] = 1;
            SavedPalette[i][3] = 2;
        }
    }
    void WriteSavePalette(int index, uint8_t red, uint8_t green, uint8_t blue) {
        std::vector<uint8_t> bytes(768, 0);
        bytes[3 * index] = red;
        bytes[3 * index + 1] = green;
        bytes[3 * index + 2] = blue;
        WriteFile("save.pal", bytes);
    }
    static void ExpectSavedPalette() {
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(headless::Colour(i),
                      (headless::Rgb{SavedPalette[i][1], SavedPalette[i][2], SavedPalette[i][3]}))
                << i;
        }
    }
};

const headless::Rgb kBlack{0, 0, 0};
const headless::Rgb kRed{63, 0, 0};
const headless::Rgb kGreen{0, 63, 0};

TEST_F(ScreenSaverTest, ColoursMoveDownOneIndexPerStepAndWrapToTheTop) {
    WriteSavePalette(1, 63, 0, 0);
    headless::QueueKey(0.1, "x");
    CyclePalette("save.pal");
    // Hook call n sees the table as step n - 1 left it.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(IndicesShowing(seen[1], kRed), std::vector<int>{});     // after one step
    EXPECT_EQ(IndicesShowing(seen[2], kRed), std::vector<int>{255});  // after two
    EXPECT_EQ(IndicesShowing(seen[3], kRed), std::vector<int>{254});  // after three
    EXPECT_EQ(IndicesShowing(seen[3], kBlack).size(), 255u);
    for (const auto& table : seen) {
        EXPECT_EQ(table[0], kBlack);
    }
    ExpectSavedPalette();  // index 0 included, which the rotation never wrote
    EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST_F(ScreenSaverTest, IndexZeroStaysBlackWhileItsColourTravels) {
    WriteSavePalette(0, 0, 63, 0);
    headless::QueueKey(0.5, "x");
    CyclePalette("save.pal");
    ASSERT_GE(seen.size(), 30u);
    // After k steps, index i shows the file's entry (i + k) mod 256: entry 0 is at 256 - k.
    for (size_t k = 1; k + 1 < seen.size(); ++k) {
        EXPECT_EQ(seen[k][0], kBlack) << k;
        EXPECT_EQ(IndicesShowing(seen[k], kGreen), std::vector<int>{static_cast<int>(256 - k)})
            << k;
    }
}

TEST_F(ScreenSaverTest, OneStepPerRefreshUntilTheKey) {
    WriteSavePalette(1, 63, 0, 0);
    const double key = 2.005;  // between two refreshes
    headless::QueueKey(key, "x");
    headless::QueueKey(key, "y");
    CyclePalette("save.pal");
    // The key is seen by the poll after the first refresh at or after it arrives.
    EXPECT_EQ(headless::RetraceCount(), static_cast<int>(std::ceil(key * kRetraceHz)));
    EXPECT_LT(headless::Now() - key, 1.0 / kRetraceHz);
    EXPECT_EQ(headless::PendingKeys(), 1);  // only one key is taken
}

TEST_F(ScreenSaverTest, AMissingPaletteFileRotatesBlackAndNothingIsMade) {
    headless::QueueKey(0.2, "x");
    CyclePalette("save.pal");
    EXPECT_FALSE(FileExists("save.pal"));
    for (size_t k = 1; k < seen.size(); ++k) {
        EXPECT_EQ(IndicesShowing(seen[k], kBlack).size(), 256u);
    }
    ExpectSavedPalette();
}

TEST_F(ScreenSaverTest, TheSaverShowsItsPictureAndRebuildsThePlayfield) {
    WritePicture("Save", 250);
    WritePicture("Lev12", 112);
    Board(3, 20) = 45;
    headless::QueueKey(1.0, "x");
    ScreenSaver(12);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], std::vector<headless::Rgb>(256, kBlack));  // the picture is drawn unseen
    EXPECT_EQ(headless::Pixel(0, 0), 112);
    ExpectBlock(0, 5, 25);
    ExpectFilled(ColX[1], RowY[1], ColX[12] - 1, RowY[21] - 1, 0);  // the well: the caller's
    EXPECT_EQ(Board(3, 20), 45);
    // The level's colours are back, shown at once: no banner, no wait.
    EXPECT_EQ(SavedPalette[100][1], 112 & 63);
    EXPECT_EQ(SavedPalette[100][2], 100 & 63);
    ExpectSavedPalette();
    EXPECT_LT(headless::Now(), 1.0 + 1.0 / kRetraceHz);
    EXPECT_EQ(headless::PendingKeys(), 0);
}

}  // namespace

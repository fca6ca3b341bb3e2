// The colour table: start palette, restore, black, the two fades, single entries.
#include "display/display.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

// Steps the fades one retrace at a time and checks entry 5's exact colour after each step, then
// checks the modes that act at once and the loading of the start palette. The saved palette is
// what the fades and the restore read; the colour table is what is shown, and the tests compare
// the two. Entry 5 is saved as 63, 0, 10, so one entry covers a full, an empty and a dim channel.
class PaletteTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        EnterGraphicsMode();
        SavedPalette[5][1] = 63;
        SavedPalette[5][2] = 0;
        SavedPalette[5][3] = 10;
        steps.clear();
        // The hook captures nothing and so writes to a static list. The list outlives each test
        // and must be emptied first, or the step numbers would shift.
        headless::SetRetraceHook([](int) { steps.push_back(headless::Colour(5)); });
    }
    // Entry 5 as the colour table showed it at each retrace wait: the wait of step k comes
    // after step k - 1 has been written.
    static std::vector<headless::Rgb> steps;
    // No wait follows the last step, so step 63 is read from the table itself, before anything
    // else writes entry 5.
    headless::Rgb AfterStep(int k) { return k < 63 ? steps[k + 1] : headless::Colour(5); }
};

std::vector<headless::Rgb> PaletteTest::steps;

}  // namespace

TEST_F(PaletteTest, FadeInSteps) {
    SetPalette(3);
    ASSERT_EQ(steps.size(), 64u);
    // Each channel shows the smaller of k + 1 and its saved value: at step 10 red goes on to 11
    // while blue stays at 10, and a saved 0 never lights.
    EXPECT_EQ(AfterStep(0), (headless::Rgb{1, 0, 1}));
    EXPECT_EQ(AfterStep(9), (headless::Rgb{10, 0, 10}));
    EXPECT_EQ(AfterStep(10), (headless::Rgb{11, 0, 10}));
    EXPECT_EQ(AfterStep(62), (headless::Rgb{63, 0, 10}));
    EXPECT_EQ(AfterStep(63), (headless::Rgb{63, 0, 10}));
    EXPECT_EQ(headless::Colour(6), (headless::Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, FadeOutStopsAtOne) {
    SetPaletteEntry(5, RGBTriple{22, 22, 22});
    SetPalette(4);
    EXPECT_EQ(steps[0], (headless::Rgb{22, 22, 22}));  // whatever was shown before
    // Each channel shows its saved value less k, but not below 1 unless it was saved as 0: at step
    // 9 red is 63 - 9 = 54 and blue is 10 - 9 = 1.
    EXPECT_EQ(AfterStep(0), (headless::Rgb{63, 0, 10}));
    EXPECT_EQ(AfterStep(9), (headless::Rgb{54, 0, 1}));
    EXPECT_EQ(AfterStep(10), (headless::Rgb{53, 0, 1}));
    EXPECT_EQ(AfterStep(62), (headless::Rgb{1, 0, 1}));
    EXPECT_EQ(AfterStep(63), (headless::Rgb{1, 0, 1}));
    EXPECT_EQ(headless::Colour(6), (headless::Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, BlackStaysBlackThroughBothFades) {
    SetPalette(1);
    SetPalette(3);
    SetPalette(4);
    for (int i = 0; i < 256; ++i) {
        if (i != 5) {
            EXPECT_EQ(headless::Colour(i), (headless::Rgb{0, 0, 0})) << i;
        }
    }
}

TEST_F(PaletteTest, FadeTakesSixtyFourRetraces) {
    const double start = headless::Now();
    SetPalette(3);
    EXPECT_EQ(headless::RetraceCount(), 64);
    EXPECT_NEAR(headless::Now() - start, 64 / 70.086, 1 / 70.086);
    EXPECT_NEAR(headless::Now() - start, 0.91, 0.015);
}

TEST_F(PaletteTest, RestoreBlackEntriesAndOtherModes) {
    SavedPalette[255][1] = 70;  // a byte above 63 is handed on as it is
    SetPalette(1);
    EXPECT_EQ(headless::Colour(5), (headless::Rgb{63, 0, 10}));
    EXPECT_EQ(headless::Colour(255), (headless::Rgb{70, 0, 0}));
    SetPaletteEntry(101, RGBTriple{22, 22, 22});
    EXPECT_EQ(headless::Colour(101), (headless::Rgb{22, 22, 22}));
    // A single entry is written to the colour table alone, so the next restore wipes it.
    EXPECT_EQ(SavedPalette[101][1], 0);
    for (int16_t mode : {0, 5, -1, 100}) {
        const uint64_t before = Screen.changes;
        SetPalette(mode);
        EXPECT_EQ(Screen.changes, before) << mode;
        EXPECT_EQ(headless::Colour(101), (headless::Rgb{22, 22, 22}));
    }
    SetPalette(1);
    EXPECT_EQ(headless::Colour(101), (headless::Rgb{0, 0, 0}));
    SetPalette(2);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(headless::Colour(i), (headless::Rgb{0, 0, 0})) << i;
    }
    EXPECT_EQ(headless::RetraceCount(), 0);  // neither restore nor black waits
}

TEST_F(PaletteTest, InitVgaLoadsTheStartPalette) {
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 768; ++i) {
        pal[i] = static_cast<uint8_t>(i % 64);
    }
    WriteFile("vorna.pal", pal);
    Screen.graphics = false;
    InitVGA();
    EXPECT_TRUE(InGraphicsMode());
    EXPECT_EQ(Screen.textColour, 15);
    EXPECT_EQ(headless::ConsoleTranscript().back(), "InitVGA");
    for (int i = 0; i < 256; ++i) {
        for (int c = 1; c <= 3; ++c) {
            // The channel index starts at 1: entry 21 takes bytes 63, 64 and 65, which hold 63, 0
            // and 1.
            EXPECT_EQ(SavedPalette[i][c], (3 * i + c - 1) % 64);
        }
        EXPECT_EQ(headless::Colour(i).green, (3 * i + 1) % 64);
    }
}

TEST_F(PaletteTest, MissingOrShortStartPaletteIsBlack) {
    SavedPalette[5][1] = 63;
    Screen.graphics = false;
    InitVGA();
    EXPECT_FALSE(FileExists("vorna.pal"));  // nothing is made for it
    EXPECT_EQ(SavedPalette[5][1], 0);
    // Four bytes fill entry 0 and the red of entry 1; everything after them counts as zero.
    WriteFile("vorna.pal", std::string("\x3f\x3f\x3f\x01", 4));
    InitVGA();
    EXPECT_EQ(headless::Colour(0), (headless::Rgb{63, 63, 63}));
    EXPECT_EQ(headless::Colour(1), (headless::Rgb{1, 0, 0}));
    EXPECT_EQ(headless::Colour(2), (headless::Rgb{0, 0, 0}));
}

// The options screen: bands and labels, the marker, the keys, the limits, and the settings
// stored back and saved on every way out.
#include "frontend/frontend_fixture.h"
#include "shell/shell.h"

namespace {

// The brace lists in the tests fill this by position, so the member order must stay level, lines,
// sound, fades, the order in which SettingsFile passes them on.
struct Settings {
    int16_t level, lines, sound, fades;
};

// The expected text comes from SettingsFileText, so comparing with it checks the four values; the
// layout itself is spelled out literally in LeavingAtOnceRewritesTheFileNormalised.
std::string SettingsFile(const Settings& s) {
    return SettingsFileText(s.level, s.lines, s.sound, s.fades);
}

class OptionsTest : public FrontendTest {
   protected:
    // Puts the start values straight into the globals, without going through the file, and leaves
    // the results there for ExpectSettings. The keys must end with one that leaves the screen. The
    // check for pending keys catches a screen that was left before the last key was read.
    void Run(const Settings& start, const std::vector<std::string>& keys) {
        StartLevel = start.level;
        StartLines = start.lines;
        SoundOn = start.sound;
        LevelFades = start.fades;
        QueueKeys(0.1, keys);
        OptionsScreen();
        EXPECT_EQ(headless::PendingKeys(), 0);
    }
    static void ExpectSettings(const Settings& s) {
        EXPECT_EQ(StartLevel, s.level);
        EXPECT_EQ(StartLines, s.lines);
        EXPECT_EQ(SoundOn, s.sound);
        EXPECT_EQ(LevelFades, s.fades);
    }
    // The four values as shown at column 22 in colour 13.
    static std::vector<std::string> Shown() {
        // Numbers are read two characters wide and truth values three, so the expected strings
        // carry their padding: " 1" and "No ". A longer text such as "%-32768" would be cut here.
        return {ScreenText(3, 22, 2, 13), ScreenText(8, 22, 2, 13), ScreenText(13, 22, 3, 13),
                ScreenText(18, 22, 3, 13)};
    }
    // Whether every pixel of field f's marker outline holds `index`.
    static bool MarkerIs(int f, int index) {
        // Fields lie 40 pixel rows apart: field 1 has its outline at rows 13 and 26, field 4 at
        // 133 and 146. Text row 3 covers pixel rows 16 to 23 and column 22 starts at x = 168, so
        // the value sits inside the outline.
        const int top = 40 * f - 27;
        const int bottom = 40 * f - 14;
        for (int x = 160; x <= 195; ++x) {
            if (headless::Pixel(x, top) != index || headless::Pixel(x, bottom) != index) {
                return false;
            }
        }
        // Only the four edges are compared; the inside holds the value's text.
        for (int y = top; y <= bottom; ++y) {
            if (headless::Pixel(160, y) != index || headless::Pixel(195, y) != index) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

TEST_F(OptionsTest, BandsLabelsAndColoursOnEntry) {
    SetPalette(2);
    Run({1, 0, -1, -1}, {"\r"});
    // Five bands of 40 rows fill the 200-row screen. Each is sampled near two opposite corners: 39
    // at the outer edge, 32 seven pixels in, 0 from the eighth on. For k = 4 the sampled rows are
    // 160, 199, 167, 192, 168 and 191.
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const int top = 40 * k;
        EXPECT_EQ(headless::Pixel(0, top), 39);
        EXPECT_EQ(headless::Pixel(319, top + 39), 39);
        EXPECT_EQ(headless::Pixel(7, top + 7), 32);
        EXPECT_EQ(headless::Pixel(312, top + 32), 32);
        EXPECT_EQ(headless::Pixel(8, top + 8), 0);
        EXPECT_EQ(headless::Pixel(311, top + 31), 0);
    }
    // The labels are five text rows apart, which is 40 pixels, so each band holds one.
    EXPECT_EQ(ScreenText(3, 2, 15, 7), "Starting Level:");
    EXPECT_EQ(ScreenText(8, 2, 15, 7), "Starting Lines:");
    EXPECT_EQ(ScreenText(13, 2, 11, 7), "Game Sound:");
    EXPECT_EQ(ScreenText(18, 2, 19, 7), "Level Screen Fades:");
    EXPECT_EQ(ScreenText(23, 2, 38, 7), "Press ENTER to exit and save settings.");
    EXPECT_EQ(Shown(), (std::vector<std::string>{" 1", " 0", "Yes", "Yes"}));
    // Revealed at once with the saved colours; leaving changes neither screen nor palette.
    EXPECT_EQ(headless::RetraceCount(), 0);
    ExpectShowsSavedPalette();
    EXPECT_EQ(headless::Colour(13), StartColour(13));
    EXPECT_TRUE(MarkerIs(1, 4));
}

TEST_F(OptionsTest, KeysLimitsAndWhatIsStored) {
    // The screen text and the stored values are given separately, because a value may be shown
    // correctly and still be stored wrongly.
    struct Case {
        const char* what;
        Settings start;
        std::vector<std::string> keys;
        std::vector<std::string> shown;
        Settings saved;
    };
    // Right or 6 raises a number by one and sets a truth value to -1; Left or 4 lowers it or sets
    // 0. Neither flips a truth value, so Right on "Yes" keeps "Yes". In "one step per key" the
    // level goes 5, 6, 7, 6, then Down leads to the lines, which go from 3 to 4.
    const Case cases[] = {
        {"upper limits hold",
         {30, 14, -1, -1},
         {kRightKey, kDownKey, "6", kDownKey, kRightKey, "5", "6", "\r"},
         {"30", "14", "Yes", "Yes"},
         {30, 14, -1, -1}},
        {"lower limits hold",
         {1, 0, 0, 0},
         {kLeftKey, "5", "4", "5", kLeftKey, "5", "4", "\r"},
         {" 1", " 0", "No ", "No "},
         {1, 0, 0, 0}},
        {"truth values toggle",
         {1, 0, -1, 0},
         {"5", "5", kLeftKey, "5", kRightKey, "\r"},
         {" 1", " 0", "No ", "Yes"},
         {1, 0, 0, -1}},
        {"one step per key",
         {5, 3, -1, -1},
         {kRightKey, "6", kLeftKey, kDownKey, kRightKey, "\r"},
         {" 6", " 4", "Yes", "Yes"},
         {6, 4, -1, -1}},
        {"2 does nothing, 5 moves down",
         {1, 0, -1, -1},
         {"2", kRightKey, "5", kRightKey, "\r"},
         {" 2", " 1", "Yes", "Yes"},
         {2, 1, -1, -1}},
        {"other keys change nothing",
         {7, 2, 0, -1},
         {"x", "2", " ", std::string("\0G", 2), "\r"},
         {" 7", " 2", "No ", "Yes"},
         {7, 2, 0, -1}},
        {"file values past the upper limits are shown and saved at the limits",
         {40, 99, 1, 7},
         {"\r"},
         {"30", "14", "Yes", "Yes"},
         {30, 14, -1, -1}},
        {"values below the lower limits stay as they are",
         {0, -3, 0, 0},
         {kLeftKey, "5", kLeftKey, "\r"},
         {" 0", "-3", "No ", "No "},
         {0, -3, 0, 0}},
        {"a raise from below the limit goes one step",
         {-4, -3, 0, 0},
         {kRightKey, "5", "6", "\r"},
         {"-3", "-2", "No ", "No "},
         {-3, -2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Run(c.start, c.keys);
        EXPECT_EQ(Shown(), c.shown);
        ExpectSettings(c.saved);
        EXPECT_EQ(ReadBack("vorna.ini"), SettingsFile(c.saved));
    }
}

TEST_F(OptionsTest, EveryLeaveKeySavesAlike) {
    for (const std::string leave : {"\r", "\x1b", "q", "Q"}) {
        SCOPED_TRACE(testing::PrintToString(leave));
        Restart();
        Run({2, 5, 0, -1}, {kRightKey, kDownKey, kLeftKey, leave});
        ExpectSettings({3, 4, 0, -1});
        EXPECT_EQ(ReadBack("vorna.ini"), SettingsFile({3, 4, 0, -1}));
    }
}

TEST_F(OptionsTest, LeavingAtOnceRewritesTheFileNormalised) {
    // A hand-written file with commas and a truth value of 1: read, then saved in the
    // program's layout with -1.
    WriteFile("vorna.ini", "[VORNA]\r\n4,2,1,0\r\n");
    // Must come after the file is written and before Run, whose argument is built from the globals
    // this fills.
    ReadSettings();
    Run({StartLevel, StartLines, SoundOn, LevelFades}, {"\r"});
    EXPECT_EQ(SoundOn, -1);
    EXPECT_EQ(ReadBack("vorna.ini"),
              "[VORNA]\r\n"
              " 4            "
              " 2            "
              "-1            "
              " 0 \r\n");
}

TEST_F(OptionsTest, OneMarkerFollowsTheSelection) {
    struct Case {
        std::vector<std::string> keys;
        int marked;
    };
    // The selection starts at field 1 and wraps both ways. Up and 8 go back, so two of them lead
    // 1, 4, 3; Down and 5 go forward, so four of them lead 1, 2, 3, 4, 1.
    const Case cases[] = {
        {{"\r"}, 1},
        {{kUpKey, "\r"}, 4},
        {{kUpKey, kDownKey, "\r"}, 1},
        {{"8", "8", "\r"}, 3},
        {{kDownKey, "5", kDownKey, "5", "\r"}, 1},
        {{kDownKey, "5", kDownKey, "\r"}, 4},
        {{"5", "x", "\r"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        Restart();
        Run({1, 0, -1, -1}, c.keys);
        for (int f = 1; f <= 4; ++f) {
            // Unselected fields must have an outline entirely of 0, which proves that the marker
            // was erased when the selection moved on.
            EXPECT_EQ(MarkerIs(f, f == c.marked ? 4 : 0), true) << "field " << f;
        }
    }
}

// A limit on file sizes is POSIX's (setrlimit).
#ifndef _WIN32
TEST_F(OptionsTest, FailedSaveKeepsTheOldFileAndTheNewSettings) {
    const std::string old = SettingsFile({1, 0, -1, -1});
    WriteFile("vorna.ini", old);
    StartLevel = 1;
    StartLines = 0;
    SoundOn = -1;
    LevelFades = -1;
    // Right raises the level to 2, so the new settings differ from the old file and an unchanged
    // file really shows that the save did not replace it.
    QueueKeys(0.1, {kRightKey, "\r"});
    // A write that really fails part way, as on a full disk.
    const int code = ErrorOfWithFileLimit(20, OptionsScreen);
    EXPECT_EQ(code, 61);
    EXPECT_EQ(StartLevel, 2);  // stored before the write
    EXPECT_EQ(ReadBack("vorna.ini"), old);
    EXPECT_TRUE(HiddenEntries().empty());  // no temporary file left behind
}
#endif

TEST_F(OptionsTest, EdgeValuesFromTheFileAreShownAndSavedWithoutOverflow) {
    // Each setting in turn takes a value from a hand-edited file while the others keep
    // {5, 3, -1, 0}; the screen is left at once, after one Right and after one Left on that
    // field. The level is shown as edited value + 1, so a level far below 1 is shown whole
    // after "%" and kept; any truth value other than 0 is "Yes".
    struct Outcome {
        // The length of this text also sets how many characters are read from the screen.
        std::string shown;
        int16_t saved;
    };
    struct Case {
        int field;
        int16_t value;
        Outcome atOnce, right, left;
    };
    // Values past the upper limit are brought down before the key acts: level 31 becomes 30, so
    // Left gives 29, not 30. Below the lower limit Left changes nothing, while Right still goes up
    // by one.
    const Case cases[] = {
        {1, -32768, {"%-32768", -32768}, {"%-32767", -32767}, {"%-32768", -32768}},
        {1, -1, {"-1", -1}, {" 0", 0}, {"-1", -1}},
        {1, 0, {" 0", 0}, {" 1", 1}, {" 0", 0}},
        {1, 1, {" 1", 1}, {" 2", 2}, {" 1", 1}},
        {1, 30, {"30", 30}, {"30", 30}, {"29", 29}},
        {1, 31, {"30", 30}, {"30", 30}, {"29", 29}},
        {1, 32767, {"30", 30}, {"30", 30}, {"29", 29}},
        {2, -32768, {"%-32768", -32768}, {"%-32767", -32767}, {"%-32768", -32768}},
        {2, -1, {"-1", -1}, {" 0", 0}, {"-1", -1}},
        {2, 0, {" 0", 0}, {" 1", 1}, {" 0", 0}},
        {2, 1, {" 1", 1}, {" 2", 2}, {" 0", 0}},
        {2, 30, {"14", 14}, {"14", 14}, {"13", 13}},
        {2, 31, {"14", 14}, {"14", 14}, {"13", 13}},
        {2, 32767, {"14", 14}, {"14", 14}, {"13", 13}},
    };
    // Copied into a vector so that the truth-value cases can be generated: 14 listed and 14 added
    // make 28, each run in three ways.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int field : {3, 4}) {
        for (int16_t value :
             {int16_t{-32768}, int16_t{-1}, int16_t{1}, int16_t{30}, int16_t{31}, int16_t{32767}}) {
            // Even when left at once, a nonzero truth value is saved as -1, whatever number the
            // file held.
            all.push_back({field, value, {"Yes", -1}, {"Yes", -1}, {"No ", 0}});
        }
        all.push_back({field, 0, {"No ", 0}, {"Yes", -1}, {"No ", 0}});
    }
    // Entry 0 is a filler, as are the null pointers below, so that field numbers 1 to 4 serve as
    // indexes directly.
    const int rows[] = {0, 3, 8, 13, 18};
    for (const Case& c : all) {
        for (const char* way : {"at once", "Right", "Left"}) {
            SCOPED_TRACE(testing::Message()
                         << "field " << c.field << " value " << c.value << " " << way);
            Settings file{5, 3, -1, 0};
            int16_t* setting[] = {nullptr, &file.level, &file.lines, &file.sound, &file.fades};
            *setting[c.field] = c.value;
            // The first letter of the way picks the outcome here and the key further down.
            const Outcome& outcome = way[0] == 'a' ? c.atOnce : way[0] == 'R' ? c.right : c.left;
            Settings saved{5, 3, -1, 0};
            int16_t* savedSetting[] = {nullptr, &saved.level, &saved.lines, &saved.sound,
                                       &saved.fades};
            *savedSetting[c.field] = outcome.saved;

            Restart();
            WriteFile("vorna.ini", SettingsFile(file));
            ReadSettings();
            // Field 1 is selected on entry, so field n needs n - 1 Downs: two for field 3.
            std::vector<std::string> keys(static_cast<size_t>(c.field - 1), kDownKey);
            if (way[0] != 'a') {
                keys.push_back(way[0] == 'R' ? kRightKey : kLeftKey);
            }
            keys.push_back("\r");
            // An error raised by an edge value is caught as a code and reported with the case's
            // trace; 0 means none was raised.
            EXPECT_EQ(ErrorOf([&] {
                          Run({StartLevel, StartLines, SoundOn, LevelFades}, keys);
                      }),
                      0);
            EXPECT_EQ(ScreenText(rows[c.field], 22, static_cast<int>(outcome.shown.size()), 13),
                      outcome.shown);
            ExpectSettings(saved);
            // The whole file is compared, so the three settings that were not touched are checked
            // as well.
            EXPECT_EQ(ReadBack("vorna.ini"), SettingsFile(saved));
        }
    }
}

// The main menu: the selection shown through palette entries 101..105, the keys, the five
// actions and their results, and the title's wait handing no key on.
#include "frontend/frontend_fixture.h"

namespace {

class MenuTest : public FrontendTest {
   protected:
    // Entries 101..105 as the test sees them: 'H' highlighted, 'D' dimmed, 'P' the menu
    // picture's own colour.
    static void ExpectItems(const std::string& marks) {
        for (int item = 1; item <= 5; ++item) {
            const char mark = marks[item - 1];
            const headless::Rgb expected = mark == 'H'   ? kHighlight
                                           : mark == 'D' ? kDim
                                                         : PictureColour(kMenuFill, 100 + item);
            EXPECT_EQ(headless::Colour(100 + item), expected) << "item " << item;
        }
    }

    // What a game needs: the shapes, the first level's picture, the score file.
    void PrepareGame(const std::string& scores) {
        WriteFile("vorna.pce", StandingBars());
        InitPieces();
        WritePicture("Lev1", kLevelOneFill);
        WriteFile("vorna.scr", scores);
        StartLevel = 1;
        StartLines = 0;
        SoundOn = -1;
        LevelFades = -1;
    }
};

const std::string kZeroTable = [] {
    std::string file;
    for (int i = 0; i < 10; ++i) {
        file += ScoreEntry("", 0);
    }
    return file;
}();

// "P1", "P2", ...: built by appending, since g++ 12 at -O2 takes the insert of a prefix into a
// temporary for an overlapping copy (-Wrestrict).
std::string PlayerName(int i) {
    std::string name = "P";
    name += std::to_string(i);
    return name;
}

}  // namespace

TEST_F(MenuTest, SelectionMovesAndWrapsThroughThePalette) {
    struct Case {
        std::vector<std::string> keys;
        const char* marks;
    };
    const Case cases[] = {
        {{}, "HPPPP"},
        {{kUpKey}, "DPPPH"},
        {{"8"}, "DPPPH"},
        {{kUpKey, kDownKey}, "HPPPD"},
        {{kDownKey}, "DHPPP"},
        {{"2"}, "DHPPP"},
        {{kUpKey, "8"}, "DPPHD"},
        {{kDownKey, "2", kDownKey, "2", kDownKey}, "HDDDD"},
        // Only the arrows and 8 / 2 move; nothing else does anything at all.
        {{"\x1b", "q", "Q", "x", kLeftKey, kRightKey, "5", "4", "6", " ", std::string("\0G", 2)},
         "HPPPP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        Restart();
        QueueKeys(0.1, c.keys);
        StopAt(1.0, MainMenu);
        ExpectItems(c.marks);
        EXPECT_EQ(headless::PendingKeys(), 0);  // every key was read
        // Still the menu: its picture and its colours, nothing chosen.
        ExpectFilled(0, 0, 319, 199, kMenuFill);
        EXPECT_EQ(headless::Colour(200), PictureColour(kMenuFill, 200));
        EXPECT_EQ(headless::Colour(7), StartColour(7));
    }
}

TEST_F(MenuTest, EachItemDoesItsActionAndReturnsItsResult) {
    struct Case {
        int item;
        int16_t result;
        uint8_t lastPicture;  // 0: the options bands, which load no picture
        bool fadedOut;        // else black
    };
    const Case cases[] = {
        {1, 0, kHighFill, false}, {2, 0, kHighFill, false}, {3, 0, 0, false},
        {4, 0, kHelpFill, false}, {5, -1, kEndFill, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Restart();
        PrepareGame(ScoreFile({{"Ann", 40},
                               {"Bob", 50},
                               {"", 0},
                               {"", 0},
                               {"", 0},
                               {"", 0},
                               {"", 0},
                               {"", 0},
                               {"", 0},
                               {"", 0}}));
        WriteFile("vorna.ini", "[VORNA]\r\n1,0,-1,-1\r\n");
        std::vector<std::string> keys(static_cast<size_t>(c.item - 1), kDownKey);
        keys.push_back("\r");
        // In a game, "q" quits; on the options screen it leaves and saves.
        keys.push_back("q");
        QueueKeys(0.1, keys);
        EXPECT_EQ(MainMenu(), c.result);
        EXPECT_EQ(headless::PendingKeys(), 0);
        if (c.lastPicture != 0) {
            EXPECT_EQ(headless::Pixel(319, 0), c.lastPicture);
            EXPECT_EQ(headless::Pixel(0, 199), c.lastPicture);
        } else {
            EXPECT_EQ(headless::Pixel(0, 0), 39);  // the top band's bevel
            EXPECT_EQ(headless::Pixel(8, 8), 0);
        }
        if (c.fadedOut) {
            ExpectFadedOut();
        } else if (c.item != 3) {
            ExpectBlack();
        } else {
            ExpectShowsSavedPalette();  // the options screen leaves its colours on
        }
        // Only the options screen rewrites the settings; only a game rewrites the scores,
        // which it leaves sorted.
        EXPECT_EQ(ReadBack("vorna.ini") == "[VORNA]\r\n1,0,-1,-1\r\n", c.item != 3);
        const std::string best = ScoreEntry("Bob", 50);
        const bool sorted = ReadBack("vorna.scr").substr(0, best.size()) == best;
        EXPECT_EQ(sorted, c.item == 1);
        // The game-over box sounded only after a game.
        const bool boxSound = !headless::Tones().empty() && headless::Tones().back().hertz == 50 &&
                              headless::Tones().back().ticks == 5.0f;
        EXPECT_EQ(boxSound, c.item == 1);
    }
}

TEST_F(MenuTest, QuitGameStillShowsTheBoxAndEntersTheScore) {
    // Scores below 0 let even a game with no points in: after the quit key the box is shown,
    // the name is asked for and the table is shown with it.
    std::vector<Score> entries;
    for (int i = 1; i <= 10; ++i) {
        entries.push_back({PlayerName(i), -i});
    }
    PrepareGame(ScoreFile(entries));
    QueueKeys(0.1, {"\r", "q"});
    // The box waits 5 s; the name is typed later, and a key ends the table's wait.
    headless::QueueText(20.0, "Quitter\r");
    headless::QueueKey(30.0, "x");
    EXPECT_EQ(MainMenu(), 0);
    std::vector<Score> expected = {{"Quitter", 0}};
    for (int i = 1; i <= 9; ++i) {
        expected.push_back({PlayerName(i), -i});
    }
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(expected));
    EXPECT_EQ(ScreenText(11, 3, 31, 1), "Quitter" + std::string(23, ' ') + "0");
    EXPECT_EQ(ScreenText(20, 3, 31, 1), "P9" + std::string(27, ' ') + "-9");
    // The box's two tones, 150 Hz then 50 Hz.
    ASSERT_GE(headless::Tones().size(), 2u);
    EXPECT_EQ(headless::Tones()[headless::Tones().size() - 2].hertz, 150);
    EXPECT_EQ(headless::Tones().back().hertz, 50);
    EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST_F(MenuTest, KeyDuringTheTitleNeverReachesTheMenu) {
    headless::QueueKey(2.0, kDownKey);
    TitleScreen();
    EXPECT_EQ(headless::PendingKeys(), 0);
    StopAt(headless::Now() + 1.0, MainMenu);
    ExpectItems("HPPPP");
}

TEST_F(MenuTest, AfterHelpTheMenuStartsAtItemOneAgain) {
    QueueKeys(0.1, {kDownKey, kDownKey, kDownKey, "\r"});
    headless::QueueKey(3.0, "x");  // ends the help picture's wait
    EXPECT_EQ(MainMenu(), 0);
    ExpectFilled(0, 0, 319, 199, kHelpFill);
    EXPECT_LT(headless::Now(), 3.01);
    StopAt(headless::Now() + 1.0, MainMenu);
    ExpectItems("HPPPP");
    ExpectFilled(0, 0, 319, 199, kMenuFill);
}

TEST_F(MenuTest, MissingScoreFileEndsTheTableItem) {
    QueueKeys(0.1, {kDownKey, "\r"});
    EXPECT_EQ(ErrorOf(MainMenu), 53);
    EXPECT_FALSE(FileExists("vorna.scr"));  // nothing creates it
}

// The edges of the game's numbers: settings and scores at the ends of 16 bits in whole
// sessions, points at their stop entering the table, and midnight inside a paused game.
#include <memory>

#include "frontend/frontend_fixture.h"
#include "game/game_loop_fixture.h"
#include "shell/shell.h"

namespace {

// The screen at the first keyboard poll at or after a moment of a session.
struct Probe {
    double at = 0.0;
    bool taken = false;
    std::unique_ptr<ScreenMemory> screen = std::make_unique<ScreenMemory>();
};
Probe* probe = nullptr;

void TakeProbe() {
    if (!probe->taken && headless::Now() >= probe->at) {
        *probe->screen = Screen;
        probe->taken = true;
    }
}

std::string SettingsLine(int level, int lines, int sound, int fades) {
    return "[VORNA]\r\n" + std::to_string(level) + "," + std::to_string(lines) + "," +
           std::to_string(sound) + "," + std::to_string(fades) + "\r\n";
}

std::string ZeroScores() {
    std::string file;
    for (int i = 0; i < 10; ++i) {
        file += ScoreEntry("", 0);
    }
    return file;
}

constexpr uint8_t kLevelThirtyFill = 130;

class RangeLimitsTest : public FrontendTest {
   protected:
    void SetUp() override {
        FrontendTest::SetUp();
        headless::Reset(dir);
        ResetGlobals();
        WritePicture("Lev1", kLevelOneFill);
        WritePicture("Lev30", kLevelThirtyFill);
        WriteFile("vorna.pce", StandingBars());
        WriteFile("vorna.scr", ZeroScores());
    }
    void TearDown() override {
        headless::SetPollHook(nullptr);
        probe = nullptr;
        FrontendTest::TearDown();
    }
    // Runs the whole program with a look at the screen at `at`.
    int RunWithProbe(Probe& p) {
        probe = &p;
        headless::SetPollHook(TakeProbe);
        const int status = RunVorna();
        headless::SetPollHook(nullptr);
        return status;
    }
};

}  // namespace

TEST_F(RangeLimitsTest, SettingsAtTheEdgesPlayAndSaveAsPromised) {
    // A session: the title, a game quit at once, its table, the options screen left at once,
    // and the end. The game starts within 1..30 and lays at most 14 rows of rubble; only -1
    // sounds; the options screen shows what the game corrected and saves what it shows.
    struct Case {
        int level, lines, sound, fades;  // as written by hand in vorna.ini
        int playedLevel;
        int rubbleRows;
        bool sounds;
        std::vector<std::string> shown;  // the options screen's four values
        std::string saved;
    };
    const Case cases[] = {
        {-32768,
         -32768,
         -32768,
         -32768,
         1,
         0,
         false,
         {" 1", "%-32768", "Yes", "Yes"},
         SettingsFileText(1, -32768, -1, -1)},
        {32767,
         32767,
         32767,
         32767,
         30,
         14,
         false,
         {"30", "14", "Yes", "Yes"},
         SettingsFileText(30, 14, -1, -1)},
        {-5, 15, 0, 0, 1, 14, false, {" 1", "14", "No ", "No "}, SettingsFileText(1, 14, 0, 0)},
        {31, 21, -1, 0, 30, 14, true, {"30", "14", "Yes", "No "}, SettingsFileText(30, 14, -1, 0)},
        {1, 99, 1, -1, 1, 14, false, {" 1", "14", "Yes", "Yes"}, SettingsFileText(1, 14, -1, -1)},
        {30,
         20,
         -1,
         -1,
         30,
         14,
         true,
         {"30", "14", "Yes", "Yes"},
         SettingsFileText(30, 14, -1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.level << "," << c.lines << "," << c.sound << "," << c.fades);
        headless::Reset(dir);
        ResetGlobals();
        WriteFile("vorna.ini", SettingsLine(c.level, c.lines, c.sound, c.fades));
        headless::QueueKey(6.0, "x");
        headless::QueueKey(8.5, "\r");
        headless::QueueKey(12.0, "q");
        headless::QueueKey(25.0, "x");
        QueueKeys(27.0, {kDownKey, kDownKey, "\r"});
        headless::QueueKey(30.0, "\r");
        QueueKeys(32.0, {kUpKey, "\r"});
        Probe options;
        options.at = 29.0;
        EXPECT_EQ(RunWithProbe(options), 0);
        EXPECT_EQ(headless::PendingKeys(), 0);

        // The well as the quit left it: rubble only in the bottom rows, the first piece on top.
        int above = 0;
        int within = 0;
        for (int r = 1; r <= 20; ++r) {
            for (int col = 1; col <= 11; ++col) {
                (r > 20 - c.rubbleRows ? within : above) += Board(col, r) == 54;
            }
        }
        EXPECT_EQ(above, 0);
        if (c.rubbleRows > 0) {
            EXPECT_GT(within, 30);  // about a third of 14 rows of 11
        }
        EXPECT_EQ(headless::Tones().empty(), !c.sounds);
        ASSERT_TRUE(options.taken);
        Screen = *options.screen;
        EXPECT_EQ(ScreenText(3, 22, static_cast<int>(c.shown[0].size()), 13), c.shown[0]);
        EXPECT_EQ(ScreenText(8, 22, static_cast<int>(c.shown[1].size()), 13), c.shown[1]);
        EXPECT_EQ(ScreenText(13, 22, 3, 13), c.shown[2]);
        EXPECT_EQ(ScreenText(18, 22, 3, 13), c.shown[3]);
        EXPECT_EQ(ReadBack("vorna.ini"), c.saved);
        EXPECT_EQ(ReadBack("vorna.scr"), ZeroScores());
        EXPECT_EQ(StartLevel, c.playedLevel);
    }
}

TEST_F(RangeLimitsTest, TheGameStartsAtItsCorrectedLevel) {
    // The level banner and the counter of the first piece, for levels from far outside.
    struct Case {
        int16_t setting;
        int level;
        uint8_t fill;
    };
    const Case cases[] = {{-32768, 1, kLevelOneFill},
                          {-5, 1, kLevelOneFill},
                          {31, 30, kLevelThirtyFill},
                          {32767, 30, kLevelThirtyFill}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        headless::Reset(dir);
        ResetGlobals();
        WriteFile("vorna.ini", SettingsLine(c.setting, 0, 0, 0));
        headless::QueueKey(6.0, "x");
        headless::QueueKey(8.5, "\r");
        headless::QueueKey(12.0, "q");
        headless::QueueKey(25.0, "x");
        QueueKeys(27.0, {kUpKey, "\r"});
        Probe game;
        game.at = 11.5;
        EXPECT_EQ(RunWithProbe(game), 0);
        ASSERT_TRUE(game.taken);
        Screen = *game.screen;
        EXPECT_EQ(headless::Pixel(0, 0), c.fill);
        EXPECT_EQ(ScreenText(16, 31, 6, 4),
                  (c.level < 10 ? "     " : "    ") + std::to_string(c.level));
    }
}

TEST_F(RangeLimitsTest, FilesPastSixteenBitsEndTheProgramWithSix) {
    // The settings are read at start-up, the scores when the table is first shown: a value
    // outside -32768..32767 there ends the program with error 6; the edges themselves work.
    const std::string nine = ZeroScores().substr(0, 9 * ScoreEntry("", 0).size());
    struct Case {
        const char* what;
        std::string settings;
        std::string scores;
        int status;
        std::string topRow;  // the table's first row when shown
    };
    const Case cases[] = {
        {"a setting of 32768", SettingsLine(1, 0, -1, 32768), ZeroScores(), 6, ""},
        {"a setting of -32769", SettingsLine(-32769, 0, -1, -1), ZeroScores(), 6, ""},
        {"a score of 32768", SettingsLine(1, 0, -1, -1), "P1\r\n 32768 \r\n" + nine, 6, ""},
        {"a score of -32769", SettingsLine(1, 0, -1, -1), nine + "P10\r\n-32769 \r\n", 6, ""},
        {"scores of 32767 and -32768", SettingsLine(1, 0, -1, -1),
         ScoreEntry("Top", 32767) + ZeroScores().substr(0, 8 * ScoreEntry("", 0).size()) +
             ScoreEntry("Bottom", -32768),
         0, "Top" + std::string(23, ' ') + "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset(dir);
        ResetGlobals();
        WriteFile("vorna.ini", c.settings);
        WriteFile("vorna.scr", c.scores);
        headless::QueueKey(6.0, "x");
        QueueKeys(8.5, {kDownKey, "\r"});  // the table
        headless::QueueKey(12.0, "x");
        QueueKeys(14.0, {kUpKey, "\r"});
        Probe table;
        table.at = 11.5;
        const int status = RunWithProbe(table);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(headless::ConsoleRow(1), "Error Num:  " + std::to_string(c.status));
            EXPECT_FALSE(InGraphicsMode());
            continue;
        }
        ASSERT_TRUE(table.taken);
        Screen = *table.screen;
        EXPECT_EQ(ScreenText(11, 3, 31, 1), c.topRow);
        EXPECT_EQ(ScreenText(20, 3, 31, 1), "Bottom" + std::string(19, ' ') + "-32768");
        EXPECT_EQ(ReadBack("vorna.scr"), c.scores);  // showing the table writes nothing
    }
}

TEST_F(RangeLimitsTest, PointsAtTheirStopEnterTheTableAsTheirOwnScore) {
    // 469 clears of four rows reach 32767, where the points stop; that score enters below
    // equal ones and is stored as it stands, the widest score the file holds.
    struct Case {
        int lowest;  // the other nine hold 32767
        bool enters;
    };
    for (const Case c : {Case{32767, false}, Case{32766, true}, Case{-32768, true}}) {
        SCOPED_TRACE(c.lowest);
        InitTables();
        Restart();
        std::vector<Score> table;
        for (int i = 1; i <= 9; ++i) {
            table.push_back({std::string{'P', static_cast<char>('0' + i)}, 32767});
        }
        table.push_back({"Low", c.lowest});
        WriteFile("vorna.scr", ScoreFile(table));
        UpdateScore(-1, 30);
        for (int i = 0; i < 470; ++i) {
            UpdateScore(4, 30);
        }
        ASSERT_EQ(UpdateScore(-2, 0), 32767);
        if (c.enters) {
            QueueKeys(1.0, {"M", "a", "x", "\r"});
        }
        CheckHighScore();
        EXPECT_EQ(headless::PendingKeys(), 0);
        if (c.enters) {
            table.back() = {"Max", 32767};
        }
        EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(table));
    }
}

namespace {

class MidnightGameTest : public GameLoopTest {};

}  // namespace

TEST_F(MidnightGameTest, APauseAcrossMidnightKeepsTheRestOfTheRowsWait) {
    // The pause begins 0.4 s (7 ticks) into the first row; the row then falls once the other
    // 11 of its 18 ticks have passed after the pause ended, wherever midnight comes.
    WritePicture("Save", 250);
    const auto kinds = KindsDealt(5.0f, 1);
    struct Case {
        const char* what;
        double midnight;  // seconds into the first row's wait at which the clock wraps
        int endTick;      // ticks into the row at which the key ends the pause
        bool saver;
    };
    const Case cases[] = {
        {"no midnight", 1.0e6, 56, false},
        {"midnight during the pause", 1.9, 56, false},
        {"midnight between the row's start and the pause", 0.2, 56, false},
        {"midnight just before a short pause ends", 0.47, 9, false},
        {"midnight before the screen saver starts", 5.0, 226, true},
        {"midnight during the screen saver", 11.8, 226, true},
    };
    for (const Case& c : cases) {
        for (auto [offset, row] : {std::pair{-0.001, 1}, {+0.001, 2}}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << offset);
            // The first row's wait begins 37 ticks (the banner) after the tick Begin aligns to.
            const double clock =
                c.midnight > 1.0e5 ? 36000.0 : kDaySeconds - c.midnight - 38 * kTickSeconds;
            const int64_t k0 = Begin(5.0f, clock);
            headless::QueueKey(TickStart(k0) + 0.4, "p");
            const double ended = TickStart(k0 + c.endTick) + 0.005;
            headless::QueueKey(ended, "x");
            const int64_t fall = k0 + c.endTick + 11;
            headless::QueueKey(TickStart(fall) + offset, "q");
            PlayGame();
            EXPECT_EQ(CellsHolding(PieceColor[kinds[0]]), Lying(5, row));
            ExpectBlock(5, row, PieceColor[kinds[0]]);
            EXPECT_EQ(headless::RetraceCount() > 0, c.saver);
        }
    }
}

// The high-score table: the file's exact bytes, reading and its failures, the table screen,
// the sort, the rank, and a game's score entering the table.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "frontend/frontend_fixture.h"
#include "platform/system/files.h"
#ifndef _WIN32
#include "platform/system/system_calls.h"
#endif

namespace {

class HighScoresTest : public FrontendTest {
   protected:
    // A game's points, then the high-score step with the name typed once the name picture
    // is up.
    void Check(int points, const std::string& typed = "") {
        GivePoints(points);
        std::vector<std::string> keys;
        for (char ch : typed) {
            keys.emplace_back(1, ch);
        }
        QueueKeys(1.0, keys);
        CheckHighScore();
        EXPECT_EQ(headless::PendingKeys(), 0);
    }
};

std::vector<Score> Scores(const std::vector<int>& scores, const std::string& prefix = "P") {
    std::vector<Score> entries;
    for (size_t i = 0; i < scores.size(); ++i) {
        entries.push_back({prefix + std::to_string(i + 1), scores[i]});
    }
    return entries;
}

void Fill(HighScoreTable& table, const std::vector<Score>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        table[i + 1].Name = entries[i].name + std::string(20 - entries[i].name.size(), ' ');
        table[i + 1].Score = static_cast<int16_t>(entries[i].score);
    }
}

std::vector<Score> EntriesOf(const HighScoreTable& table) {
    std::vector<Score> entries;
    for (int i = 1; i <= 10; ++i) {
        std::string name = table[i].Name;
        name.erase(name.find_last_not_of(' ') + 1);
        entries.push_back({name, table[i].Score});
    }
    return entries;
}

}  // namespace

bool operator==(const Score& a, const Score& b) {
    return a.name == b.name && a.score == b.score;
}
void PrintTo(const Score& s, std::ostream* os) {
    *os << s.name << ":" << s.score;
}

TEST_F(HighScoresTest, WritesTheExactBytes) {
    std::vector<Score> entries = Scores({1500, 0, -7, 32767, -32768, 9, 10, 99, 100, 12345});
    entries[0].name = "Anna";
    entries[1].name = "";
    entries[2].name = "Exactly twenty chars";
    HighScoreTable table{};
    Fill(table, entries);
    WriteHighScores(table);
    const std::string file = ReadBack("vorna.scr");
    // A four-letter name with 1500 points: 30 bytes.
    EXPECT_EQ(file.substr(0, 30), "Anna                \r\n 1500 \r\n");
    EXPECT_EQ(file.substr(30, 27), std::string(20, ' ') + "\r\n 0 \r\n");
    EXPECT_EQ(file.substr(57, 27), "Exactly twenty chars\r\n-7 \r\n");
    EXPECT_EQ(file, ScoreFile(entries));
    EXPECT_EQ(file.size(), 30u + 27 + 27 + 31 + 31 + 27 + 28 + 28 + 29 + 31);
    // What is written reads back the same.
    HighScoreTable back{};
    ReadHighScores(back);
    EXPECT_EQ(EntriesOf(back), entries);
}

TEST_F(HighScoresTest, ReadingNamesAndScores) {
    // Names cut or padded to 20; LF inside a line is part of the name; blanks around a score
    // and a comma after it are taken, the next name starting right after the comma; anything
    // after the tenth entry is ignored.
    std::string file = "A name that is far too long\r\n 5 \r\n";
    file += "Line\nfeed\r\n   6  ,x\r\n";
    file += "7\r\n";
    for (int i = 4; i <= 10; ++i) {
        file += ScoreEntry("", i);
    }
    file += "trailing rubbish\r\n";
    WriteFile("vorna.scr", file);
    HighScoreTable table{};
    ReadHighScores(table);
    EXPECT_EQ(table[1].Name, "A name that is far t");
    EXPECT_EQ(table[1].Score, 5);
    EXPECT_EQ(table[2].Name, "Line\nfeed" + std::string(11, ' '));
    EXPECT_EQ(table[2].Score, 6);
    EXPECT_EQ(table[3].Name, "x" + std::string(19, ' '));
    EXPECT_EQ(table[3].Score, 7);
    EXPECT_EQ(table[10].Score, 10);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(table[i].Name.size(), 20u);
    }
}

// A table whose lines all end in LF alone, as a player's editor may leave it, is read as the
// same table with CR LF; the next save writes CR LF again. A file with any CR in it is read with
// CR line ends as ever (a LF inside a name stays part of it, see above).
TEST_F(HighScoresTest, ATableWithLineFeedsAloneIsReadAsTheSameTable) {
    const std::string written = ScoreFile(Scores({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    std::string lfOnly;
    for (char ch : written) {
        if (ch != '\r') {
            lfOnly.push_back(ch);
        }
    }
    const std::string tight = "Ann\n12\nBo\n11,Cy\n10\n" + lfOnly.substr(lfOnly.find("P4"));
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Score> entries;
    } cases[] = {
        {"as the game writes it, without the CRs", lfOnly, Scores({9, 8, 7, 6, 5, 4, 3, 2, 1, 0})},
        {"no blanks around the scores, a comma after one",
         tight,
         {{"Ann", 12},
          {"Bo", 11},
          {"Cy", 10},
          {"P4", 6},
          {"P5", 5},
          {"P6", 4},
          {"P7", 3},
          {"P8", 2},
          {"P9", 1},
          {"P10", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("vorna.scr", c.bytes);
        HighScoreTable table{};
        ReadHighScores(table);
        EXPECT_EQ(EntriesOf(table), c.entries);
        Restart();
        Check(0);
        EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(c.entries));
    }
}

// A name line that runs on past the bytes any score file can have is said to be so, not taken
// for a file that ends too early.
TEST_F(HighScoresTest, ATableThatGoesOnPastItsReachSaysSo) {
    WriteFile("vorna.scr", std::string(kLongestFile + 1, 'x'));
    HighScoreTable table{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([&] { ReadHighScores(table); }), 62);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorna: " + ResolveFileName("vorna.scr", false) +
                  ": line 1: the file goes on past the 32011 bytes a file of the game can have\n");
}

TEST_F(HighScoresTest, ReadFailures) {
    const std::string nine = ScoreFile(Scores({9, 8, 7, 6, 5, 4, 3, 2, 1}));
    const std::string ten = nine + ScoreEntry("P10", 0);
    std::string lfOnly;
    for (char ch : nine) {
        if (ch != '\r') {
            lfOnly.push_back(ch);
        }
    }
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"missing", nullptr, "", 53},
        {"empty", "", "", 62},
        {"nine entries", "", nine, 62},
        {"tenth name without its score", "", nine + "P10\r\n", 62},
        {"nine entries with LF line ends", "", lfOnly, 62},
        {"score too large", "", ten.substr(0, ten.size() - 5) + "32768 \r\n", 6},
        {"score too small", "", "P1\r\n-32769\r\n" + ten.substr(ScoreEntry("P1", 9).size()), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir + "/vorna.scr").c_str());
        if (c.content) {
            WriteFile("vorna.scr", c.bytes);
        }
        HighScoreTable table{};
        EXPECT_EQ(ErrorOf([&] { ReadHighScores(table); }), c.code);
        EXPECT_EQ(ErrorOf(ShowHighScores), c.code);
        Restart();
        EXPECT_EQ(ErrorOf(CheckHighScore), c.code);
        // A failed read never touches the file, and nothing creates it.
        EXPECT_EQ(FileExists("vorna.scr"), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(ReadBack("vorna.scr"), c.bytes);
        }
    }
    WriteFile("vorna.scr", ten);
    EXPECT_EQ(ErrorOf(ShowHighScores), 0);
}

TEST_F(HighScoresTest, TableScreenShowsTheFileUnsorted) {
    std::vector<Score> entries = Scores({10, 300, -5, 0, 32767, -32768, 7, 7, 123456 % 1000, 1});
    entries[0].name = "A name of twenty-five ch";
    WriteFile("vorna.scr", ScoreFile(entries));
    headless::QueueKey(2.0, "x");
    ShowHighScores();
    const std::vector<std::string> rows = {
        "A name of twenty-fiv         10",  //
        "P2                          300",  //
        "P3                           -5",  //
        "P4                            0",  //
        "P5                        32767",  //
        "P6                       -32768",  //
        "P7                            7",  //
        "P8                            7",  //
        "P9                          456",  //
        "P10                           1",
    };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ScreenText(11 + i, 3, 31, 1), rows[i]) << "row " << 11 + i;
    }
    // Columns 1..2 and 34.. stay the picture's; the rows above and below too.
    EXPECT_EQ(headless::Pixel(15, 80), kHighFill);
    EXPECT_EQ(headless::Pixel(272, 159), kHighFill);
    EXPECT_EQ(headless::Pixel(16, 79), kHighFill);
    EXPECT_EQ(headless::Pixel(16, 160), kHighFill);
    EXPECT_EQ(headless::Pixel(16, 80), 0);
    EXPECT_EQ(headless::RetraceCount(), 0);
    ExpectBlack();
    EXPECT_LT(headless::Now(), 2.01);
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(entries));  // shown, never written
}

TEST_F(HighScoresTest, TableWaitsSixtySecondsThenGoesBlack) {
    WriteFile("vorna.scr", ScoreFile(Scores({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
    StopAt(59.0, ShowHighScores);
    ExpectShowsSavedPalette();
    EXPECT_EQ(headless::Colour(200), PictureColour(kHighFill, 200));
    Restart();
    ShowHighScores();
    EXPECT_GT(headless::Now(), 60.0 - kTickSeconds);
    EXPECT_LT(headless::Now(), 60.0 + kTickSeconds);
    ExpectBlack();
}

TEST_F(HighScoresTest, SortIsStableAndRankFindsTheLastEqual) {
    HighScoreTable table{};
    Fill(table, {{"a", 5},
                 {"b", 9},
                 {"c", 5},
                 {"d", -1},
                 {"e", 9},
                 {"f", 0},
                 {"g", 5},
                 {"h", 32767},
                 {"i", -32768},
                 {"j", 0}});
    SortHighScores(table);
    EXPECT_EQ(EntriesOf(table), (std::vector<Score>{{"h", 32767},
                                                    {"b", 9},
                                                    {"e", 9},
                                                    {"a", 5},
                                                    {"c", 5},
                                                    {"g", 5},
                                                    {"f", 0},
                                                    {"j", 0},
                                                    {"d", -1},
                                                    {"i", -32768}}));
    EXPECT_EQ(FindScoreRank(table, 5), 6);
    EXPECT_EQ(FindScoreRank(table, 9), 3);
    EXPECT_EQ(FindScoreRank(table, 32767), 1);
    EXPECT_EQ(FindScoreRank(table, -32768), 10);
    EXPECT_EQ(FindScoreRank(table, 4), 0);
    // Reversed input: every entry has to travel the whole way.
    HighScoreTable reversed{};
    Fill(reversed, Scores({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    SortHighScores(reversed);
    EXPECT_EQ(EntriesOf(reversed), (std::vector<Score>{{"P10", 10},
                                                       {"P9", 9},
                                                       {"P8", 8},
                                                       {"P7", 7},
                                                       {"P6", 6},
                                                       {"P5", 5},
                                                       {"P4", 4},
                                                       {"P3", 3},
                                                       {"P2", 2},
                                                       {"P1", 1}}));
}

TEST_F(HighScoresTest, EqualToTheLowestDoesNotEnterOnePointMoreDoes) {
    // Points come in tens, so the lowest entry is set one below or equal to the game's points.
    struct Case {
        int lowest;
        bool enters;
    };
    for (const Case c : {Case{60, false}, Case{59, true}}) {
        SCOPED_TRACE(c.lowest);
        Restart();
        const std::vector<int> scores = {900, 800, 700, 600, 500, 400, 300, 200, 100, c.lowest};
        WriteFile("vorna.scr", ScoreFile(Scores(scores)));
        Check(60, c.enters ? "New\r" : "");
        std::vector<Score> expected = Scores(scores);
        if (c.enters) {
            expected[9] = {"New", 60};
            EXPECT_EQ(headless::Pixel(319, 199), kNameFill);  // the name was asked for
        } else {
            EXPECT_NE(headless::Pixel(319, 199), kNameFill);
        }
        EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(expected));
    }
}

TEST_F(HighScoresTest, EqualScoresStayAboveTheNewEntry) {
    WriteFile("vorna.scr", ScoreFile(Scores({500, 400, 300, 300, 200, 100, 90, 80, 70, 60})));
    Check(300, "X\r");
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile({{"P1", 500},
                                                {"P2", 400},
                                                {"P3", 300},
                                                {"P4", 300},
                                                {"X", 300},
                                                {"P5", 200},
                                                {"P6", 100},
                                                {"P7", 90},
                                                {"P8", 80},
                                                {"P9", 70}}));
}

TEST_F(HighScoresTest, NewBestGoesToTheTop) {
    WriteFile("vorna.scr", ScoreFile(Scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10})));
    Check(200, "Best\r");
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile({{"Best", 200},
                                                {"P1", 100},
                                                {"P2", 90},
                                                {"P3", 80},
                                                {"P4", 70},
                                                {"P5", 60},
                                                {"P6", 50},
                                                {"P7", 40},
                                                {"P8", 30},
                                                {"P9", 20}}));
}

TEST_F(HighScoresTest, NamesAsStored) {
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {"empty line", "\r", ""},
        {"25 characters", "abcdefghijklmnopqrstuvwxy\r", "abcdefghijklmnopqrst"},
        {"comma, then quoted", "Doe, Jane\r\"Doe, Jane\"\r", "Doe, Jane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        WriteFile("vorna.scr", ScoreFile(Scores({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
        Check(10, c.typed);
        const std::string file = ReadBack("vorna.scr");
        EXPECT_EQ(file.substr(0, 28), ScoreEntry(c.stored, 10));
        EXPECT_EQ(file.substr(28), ScoreFile(Scores({0, 0, 0, 0, 0, 0, 0, 0, 0})));
    }
}

TEST_F(HighScoresTest, HandEditedFileShownUnsortedWrittenBackSorted) {
    const std::vector<Score> unsorted = Scores({5, 50, 0, 500, 20, 30, 10, 40, 60, 1});
    WriteFile("vorna.scr", ScoreFile(unsorted));
    headless::QueueKey(1.0, "x");
    ShowHighScores();
    EXPECT_EQ(ScreenText(11, 3, 31, 1), "P1" + std::string(28, ' ') + "5");
    EXPECT_EQ(ScreenText(14, 3, 31, 1), "P4" + std::string(26, ' ') + "500");
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(unsorted));
    // A game that does not qualify rewrites the file sorted.
    Restart();
    Check(0);
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile({{"P4", 500},
                                                {"P9", 60},
                                                {"P2", 50},
                                                {"P8", 40},
                                                {"P6", 30},
                                                {"P5", 20},
                                                {"P7", 10},
                                                {"P1", 5},
                                                {"P10", 1},
                                                {"P3", 0}}));
}

TEST_F(HighScoresTest, TrailingContentIsDroppedByTheRewrite) {
    const std::string table = ScoreFile(Scores({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    WriteFile("vorna.scr", table + "P11\r\n 0 \r\nmore\r\n");
    Check(0);
    EXPECT_EQ(ReadBack("vorna.scr"), table);
}

// A limit on file sizes is POSIX's (setrlimit).
#ifndef _WIN32
TEST_F(HighScoresTest, FailedWriteKeepsTheOldTable) {
    const std::string old = ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    WriteFile("vorna.scr", old);
    GivePoints(100);
    headless::QueueText(1.0, "Lost\r");
    // A write that really fails part way, as on a full disk.
    const int code = ErrorOfWithFileLimit(100, CheckHighScore);
    EXPECT_EQ(code, 61);
    EXPECT_EQ(ReadBack("vorna.scr"), old);
    EXPECT_TRUE(HiddenEntries().empty());  // no temporary file left behind
    // With room again the same step goes through.
    Restart();
    headless::QueueText(1.0, "Kept\r");
    CheckHighScore();
    EXPECT_EQ(ReadBack("vorna.scr").substr(0, 29), ScoreEntry("Kept", 100));
}
#endif

// A link planted under the lock file's name is never followed: nothing is made or opened
// where it points, the player is told, and the score is saved all the same. (Links a player can
// plant are POSIX's; Windows' lock is tested with its own file rules.)
#ifndef _WIN32
TEST_F(HighScoresTest, ALinkPlantedAsTheLockIsNotFollowed) {
    WriteFile("vorna.scr", ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0})));
    std::filesystem::create_directory(dir + "/elsewhere");
    std::filesystem::create_symlink(dir + "/elsewhere/made", dir + "/.vorna.lock");
    ::testing::internal::CaptureStderr();
    Check(100, "Linked\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere/made"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/.vorna.lock"));
    EXPECT_EQ(said, "vorna: cannot lock " + dir +
                        "/.vorna.lock: Too many levels of symbolic links; saving without it\n");
    EXPECT_EQ(ReadBack("vorna.scr").substr(0, 29), ScoreEntry("Linked", 100));
}
#endif

// Two games at once, each in a process of its own: fork and pipes are POSIX's.
#ifndef _WIN32
namespace {

// The pipes between the test and the first of two games.
int toTest[2];
int toFirstGame[2];

// The first game stops at its first poll, its name entry, until the test lets it go on.
void WaitAtTheNameEntry() {
    static bool waited = false;
    if (!waited) {
        waited = true;
        char ready = 'r';
        char go = 0;
        if (::write(toTest[1], &ready, 1) != 1 || ::read(toFirstGame[0], &go, 1) != 1) {
            ::_exit(98);
        }
    }
}

// The test's own hold of the lock: a forked game closes its copy, or the lock would stay for
// as long as that game itself, which would then wait for its own copy.
int heldByTheTest = -1;

// A game's first try for the lock, told to the test: the game has its name and waits for the
// lock from now on.
int TellTheFirstLockTry(const char* call, const std::string&) {
    static bool told = false;
    if (!told && std::string(call) == "flock") {
        told = true;
        const char ready = 'l';
        if (::write(toTest[1], &ready, 1) != 1) {
            ::_exit(97);
        }
    }
    return 0;
}

int StatusOf(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TwoGamesTest : public HighScoresTest {
   protected:
    // One game's high-score step and table in a process of its own, as a second running game
    // is; its exit status is 0 when its table screen shows `rows` (from row 11).
    static pid_t PlayInAProcess(int points, const std::string& name, void (*poll)(),
                                const std::vector<std::string>& rows) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (heldByTheTest >= 0) {
                ::close(heldByTheTest);
            }
            int status = 0;
            try {
                headless::SetPollHook(poll);
                GivePoints(points);
                headless::QueueText(1.0, name + "\r");
                CheckHighScore();
                headless::QueueKey(headless::Now() + 1.0, "x");
                ShowHighScores();
                for (size_t i = 0; i < rows.size(); ++i) {
                    if (ScreenText(11 + static_cast<int>(i), 3, 31, 1) != rows[i]) {
                        status = 1;
                    }
                }
            } catch (...) {
                status = 2;
            }
            std::fflush(nullptr);
            ::_exit(status);
        }
        return child;
    }
};

}  // namespace

// Two games of the same player take names at overlapping times: the first has read the table
// and asks for its name while the second enters its own and saves. The first's save reads the
// table again and keeps the second's entry, and each game shows the table as it was written.
TEST_F(TwoGamesTest, TakingNamesAtOnceKeepsBothEntries) {
    WriteFile("vorna.scr", ScoreFile(Scores({900, 800, 700, 600, 500, 400, 300, 200, 100, 0})));
    ASSERT_EQ(::pipe(toTest), 0);
    ASSERT_EQ(::pipe(toFirstGame), 0);
    const std::vector<std::string> both = {
        "P1                          900",  //
        "P2                          800",  //
        "P3                          700",  //
        "P4                          600",  //
        "Aye                         550",  //
        "P5                          500",  //
        "P6                          400",  //
        "Bee                         350",  //
        "P7                          300",  //
        "P8                          200",
    };
    const pid_t first = PlayInAProcess(550, "Aye", WaitAtTheNameEntry, both);
    char ready = 0;
    ASSERT_EQ(::read(toTest[0], &ready, 1), 1);  // the first game waits at its name entry
    const std::vector<std::string> secondsTable = {
        "P1                          900", "P2                          800",
        "P3                          700", "P4                          600",
        "P5                          500", "P6                          400",
        "Bee                         350", "P7                          300",
    };
    EXPECT_EQ(StatusOf(PlayInAProcess(350, "Bee", nullptr, secondsTable)), 0);
    const char go = 'g';
    ASSERT_EQ(::write(toFirstGame[1], &go, 1), 1);
    EXPECT_EQ(StatusOf(first), 0);
    for (int fd : {toTest[0], toTest[1], toFirstGame[0], toFirstGame[1]}) {
        ::close(fd);
    }
    EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile({{"P1", 900},
                                                {"P2", 800},
                                                {"P3", 700},
                                                {"P4", 600},
                                                {"Aye", 550},
                                                {"P5", 500},
                                                {"P6", 400},
                                                {"Bee", 350},
                                                {"P7", 300},
                                                {"P8", 200}}));
}

// While one game holds the player's folder, another's save waits for it.
TEST_F(TwoGamesTest, ASaveWaitsWhileAnotherGameHoldsThePlayersFiles) {
    WriteFile("vorna.scr", ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0})));
    pid_t waiting = 0;
    {
        const PlayerFilesLock held;
        ASSERT_GE(held.handle, 0);
        heldByTheTest = held.handle;
        waiting = PlayInAProcess(100, "Late", nullptr, {"Late                        100"});
        heldByTheTest = -1;
        // However fast or slow the machine, the other game cannot have saved meanwhile.
        ::usleep(300000);
        int status = 0;
        EXPECT_EQ(::waitpid(waiting, &status, WNOHANG), 0);
        EXPECT_EQ(ReadBack("vorna.scr"),
                  ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0})));
    }
    EXPECT_EQ(StatusOf(waiting), 0);
    EXPECT_EQ(ReadBack("vorna.scr").substr(0, 29), ScoreEntry("Late", 100));
}

// While a game waits for the lock, the other game that holds it saves its own table: what the
// waiting game writes is decided by that table, read again once it has the lock. Its score
// enters where it belongs now, or, pushed out by the other game's entries, not at all.
TEST_F(TwoGamesTest, TheTableIsReadAgainOnceTheLockIsHeld) {
    struct Case {
        const char* what;
        int points;
        std::vector<int> othersTable;  // what the other game saves while it holds the lock
        std::vector<Score> written;
    };
    const std::vector<Score> others = Scores({95, 85, 75, 65, 55, 45, 35, 25, 15, 11}, "O");
    std::vector<Score> withLate = others;
    withLate.insert(withLate.begin() + 3, Score{"Late", 70});
    withLate.pop_back();
    const Case cases[] = {
        {"the score still fits", 70, {95, 85, 75, 65, 55, 45, 35, 25, 15, 11}, withLate},
        {"the score no longer fits", 10, {95, 85, 75, 65, 55, 45, 35, 25, 15, 11}, others},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("vorna.scr", ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0})));
        ASSERT_EQ(::pipe(toTest), 0);
        pid_t waiting = 0;
        {
            const PlayerFilesLock held;
            ASSERT_GE(held.handle, 0);
            heldByTheTest = held.handle;
            WatchSystemCalls = TellTheFirstLockTry;
            waiting = PlayInAProcess(c.points, "Late", nullptr, {});
            WatchSystemCalls = nullptr;
            heldByTheTest = -1;
            char ready = 0;
            ASSERT_EQ(::read(toTest[0], &ready, 1), 1);
            WriteFile("vorna.scr", ScoreFile(Scores(c.othersTable, "O")));
        }
        EXPECT_EQ(StatusOf(waiting), 0);
        EXPECT_EQ(ReadBack("vorna.scr"), ScoreFile(c.written));
        ::close(toTest[0]);
        ::close(toTest[1]);
    }
}

// A stop while the save waits for another game's lock: the wait is the game's own, so the stop
// cuts it short and the score is saved at once (without the lock), long before the patience
// of seconds that a hung game gets.
TEST_F(TwoGamesTest, AStopWhileTheSaveWaitsForTheLockSavesTheScoreAtOnce) {
    WriteFile("vorna.scr", ScoreFile(Scores({90, 80, 70, 60, 50, 40, 30, 20, 10, 0})));
    const PlayerFilesLock held;
    ASSERT_GE(held.handle, 0);
    heldByTheTest = held.handle;
    const auto before = std::chrono::steady_clock::now();
    const pid_t stopped = PlayInAProcess(100, "Late", [] { headless::RequestStop(); },
                                         {"Late                        100"});
    heldByTheTest = -1;
    EXPECT_EQ(StatusOf(stopped), 0);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(took, 2.5);
    EXPECT_EQ(ReadBack("vorna.scr").substr(0, 29), ScoreEntry("Late", 100));
}
#endif

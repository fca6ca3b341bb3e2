// The replays kept beside the table whatever happens around the save: another game saving at the
// same time, a full disk, a kill between the files, a link planted under a replay's name, the
// settings file changed while the game runs.
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#ifndef _WIN32
#include "platform/system/system_calls.h"
#endif
#include "platform/replay/replay_fixture.h"

namespace fs = std::filesystem;

namespace {

// What happens at the first poll of the name entry (the "Name" picture on the screen), once.
std::function<void()> atNameEntry;
void WatchForNameEntry() {
    if (atNameEntry && headless::Pixel(160, 150) == kNameFill) {
        const auto work = std::move(atNameEntry);
        atNameEntry = nullptr;
        work();
    }
}

// What happens at the first poll after a moment of virtual time, once.
double pollMoment = 0;
std::function<void()> atPollMoment;
void WatchForMoment() {
    if (atPollMoment && headless::Now() >= pollMoment) {
        const auto work = std::move(atPollMoment);
        atPollMoment = nullptr;
        work();
    }
}

// The table as its scores, rows of "Row N" names for the rows given.
std::string TableOf(const std::vector<std::pair<std::string, int>>& rows) {
    std::string file;
    for (const auto& [name, score] : rows) {
        file += ScoreEntry(name, score);
    }
    return file;
}

// The plan of a move as a game leaves it in the player's folder: the first row, the table's
// digest, then each row's mark and the digest of the replay it is to hold, from `first` down.
std::string MovePlan(int first, const std::string& table, const std::vector<std::string>& rows) {
    std::string bytes(1, static_cast<char>(first));
    auto put = [&](const std::string& text) {
        const uint64_t value = Digest64(text.data(), text.size());
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    put(table);
    for (const std::string& replay : rows) {
        bytes.push_back('\1');
        put(replay);
    }
    return bytes;
}

class ReplaySavesTest : public ReplaySessionTest {
   protected:
    void TearDown() override {
        headless::SetPollHook(nullptr);
        atNameEntry = nullptr;
        atPollMoment = nullptr;
#ifndef _WIN32
        WatchSystemCalls = nullptr;
#endif
        ReplaySessionTest::TearDown();
    }
    void MarkRowReplays() {
        for (int i = 1; i <= 10; ++i) {
            WriteFile("score" + std::to_string(i) + ".vrp", "old " + std::to_string(i));
        }
    }
};

}  // namespace

// Another game of the player enters its score and saves while this one waits at its name entry;
// this one then saves. Each row keeps its own game's replay: the other game's entry and replay
// stay where that game put them, and this game's replay goes to the row its score took in the
// table as it was then, or to none.
TEST_F(ReplaySavesTest, AnotherGameSavingMeanwhileKeepsItsRowsReplay) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, int>> before;  // the table this game finds
        int otherRow;                                     // where the other game's 75 goes
        std::vector<std::pair<std::string, int>> after;   // the table at the end
        int ownRow;                                       // where this game's 70 goes, or 0
        // The other game killed once its table took its place, before its rows' replays
        // moved: its plan and its replay (last.vrp) are left for this game to finish with.
        bool otherKilled = false;
    } cases[] = {
        {"both enter",
         {{"P1", 100},
          {"P2", 90},
          {"P3", 80},
          {"P4", 70},
          {"P5", 60},
          {"P6", 50},
          {"P7", 40},
          {"P8", 30},
          {"P9", 20},
          {"P10", 10}},
         4,
         {{"P1", 100},
          {"P2", 90},
          {"P3", 80},
          {"Other", 75},
          {"P4", 70},
          {"Ann", 70},
          {"P5", 60},
          {"P6", 50},
          {"P7", 40},
          {"P8", 30}},
         6},
        {"both enter, the other killed before its rows moved",
         {{"P1", 100},
          {"P2", 90},
          {"P3", 80},
          {"P4", 70},
          {"P5", 60},
          {"P6", 50},
          {"P7", 40},
          {"P8", 30},
          {"P9", 20},
          {"P10", 10}},
         4,
         {{"P1", 100},
          {"P2", 90},
          {"P3", 80},
          {"Other", 75},
          {"P4", 70},
          {"Ann", 70},
          {"P5", 60},
          {"P6", 50},
          {"P7", 40},
          {"P8", 30}},
         6,
         true},
        {"the other's entry pushes this game's out",
         {{"P1", 100},
          {"P2", 95},
          {"P3", 90},
          {"P4", 85},
          {"P5", 84},
          {"P6", 83},
          {"P7", 82},
          {"P8", 81},
          {"P9", 80},
          {"P10", 60}},
         10,
         {{"P1", 100},
          {"P2", 95},
          {"P3", 90},
          {"P4", 85},
          {"P5", 84},
          {"P6", 83},
          {"P7", 82},
          {"P8", 81},
          {"P9", 80},
          {"Other", 75}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".vrp") {
                fs::remove(entry.path());
            }
        }
        WriteFile("vorna.scr", TableOf(c.before));
        MarkRowReplays();
        // The other game, as it leaves the player's folder: its entry in the table, the rows
        // below it moved down with their replays, its own replay at its row.
        atNameEntry = [&] {
            std::vector<std::pair<std::string, int>> table = c.before;
            table.insert(table.begin() + (c.otherRow - 1), {"Other", 75});
            table.pop_back();
            WriteFile("vorna.scr", TableOf(table));
            if (c.otherKilled) {
                std::vector<std::string> rows = {"the other game"};
                for (int i = c.otherRow; i <= 9; ++i) {
                    rows.push_back(ReadBack("score" + std::to_string(i) + ".vrp"));
                }
                WriteFile(".vorna-rows.vrp", MovePlan(c.otherRow, TableOf(table), rows));
                WriteFile("last.vrp", "the other game");
                return;
            }
            fs::remove(dir + "/score10.vrp");
            for (int i = 9; i >= c.otherRow; --i) {
                fs::rename(dir + "/score" + std::to_string(i) + ".vrp",
                           dir + "/score" + std::to_string(i + 1) + ".vrp");
            }
            WriteFile("score" + std::to_string(c.otherRow) + ".vrp", "the other game");
        };
        headless::SetPollHook(WatchForNameEntry);
        ASSERT_EQ(RunSessionOfSeventy(), 0);
        headless::SetPollHook(nullptr);
        EXPECT_EQ(atNameEntry, nullptr) << "the name entry was never reached";
        EXPECT_EQ(ReadBack("vorna.scr"), TableOf(c.after));
        const std::string last = ReadBack("last.vrp");
        // Row by row: the other game's replay at its row, this game's at its own, every other
        // row the replay of the score it holds.
        int old = 1;
        for (int row = 1; row <= 10; ++row) {
            const std::string name = "score" + std::to_string(row) + ".vrp";
            if (row == c.otherRow) {
                EXPECT_EQ(ReadBack(name), "the other game") << name;
            } else if (row == c.ownRow) {
                EXPECT_EQ(ReadBack(name), last) << name;
            } else {
                EXPECT_EQ(ReadBack(name), "old " + std::to_string(old++)) << name;
            }
        }
        EXPECT_FALSE(FileExists(".vorna-rows.vrp"));
        ResetGlobals();
        headless::Reset(dir);
    }
}

#ifndef _WIN32
// System calls watched, processes forked, links made: POSIX's.
// A disk that is full once a file more is saved: the table has its room before any replay is
// written, and the replay, which does not fit, is dropped with a line that says so. The game
// ends as usual with the score saved; an older game's last.vrp goes, as it is not this game's.
TEST_F(ReplaySavesTest, AReplayThatDoesNotFitIsDroppedAndTheScoreIsSaved) {
    static int fullWith = 0;
    static int saved = 0;
    for (const auto& [error, older] :
         {std::pair{ENOSPC, false}, std::pair{EFBIG, false}, std::pair{ENOSPC, true}}) {
        SCOPED_TRACE(std::to_string(error) + (older ? " with an older last.vrp" : ""));
        WriteFile("vorna.scr", TableOfTens());
        for (const char* name : {"last.vrp", "score5.vrp"}) {
            fs::remove(dir + "/" + name);
        }
        if (older) {
            WriteFile("last.vrp", "an older game's replay");
        }
        fullWith = error;
        saved = 0;
        // Every write after the first save's fails.
        WatchSystemCalls = [](const char* call, const std::string&) {
            if (std::string(call) == "rename") {
                ++saved;
            }
            return std::string(call) == "write" && saved >= 1 ? fullWith : 0;
        };
        testing::internal::CaptureStderr();
        const int status = RunSessionOfSeventy();
        const std::string said = testing::internal::GetCapturedStderr();
        WatchSystemCalls = nullptr;
        EXPECT_EQ(status, 0);
        EXPECT_NE(ReadBack("vorna.scr").find(ScoreEntry("Ann", 70)), std::string::npos);
        EXPECT_NE(said.find("the replay of this game is dropped; its score and the settings are "
                            "kept"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(FileExists("last.vrp"));
        EXPECT_FALSE(FileExists("score5.vrp"));
        EXPECT_TRUE(HiddenEntries().empty());
        ResetGlobals();
        headless::Reset(dir);
    }
}
#endif

// A game whose window is closed at its name entry saves no table; its replay is kept as the
// last game's all the same, as the program ends.
TEST_F(ReplaySavesTest, AGameEndedAtItsNameEntryKeepsItsReplay) {
    WriteFile("vorna.scr", TableOfTens());
    MarkRowReplays();
    atNameEntry = [] { throw ProgramExit{0}; };
    headless::SetPollHook(WatchForNameEntry);
    EXPECT_EQ(RunSessionOfSeventy(true), 0);
    EXPECT_EQ(atNameEntry, nullptr);
    EXPECT_EQ(ReadBack("vorna.scr"), TableOfTens());
    EXPECT_EQ(ReadBack("score5.vrp"), "old 5");
    ASSERT_TRUE(FileExists("last.vrp"));
    EXPECT_TRUE(Watch("last.vrp").asRecorded);
}

#ifndef _WIN32
// System calls watched, processes forked, links made: POSIX's.
// Each move and removal of a row's replay is on the disk before the next: the folder is flushed
// after it, as after every save, so a power cut never brings back an older order of the rows.
TEST_F(ReplaySavesTest, EachMoveOfARowsReplayIsFlushedToTheDisk) {
    static std::vector<std::pair<std::string, std::string>> calls;
    calls.clear();
    WriteFile("vorna.scr", TableOfTens());
    MarkRowReplays();
    fs::remove(dir + "/score8.vrp");
    WatchSystemCalls = [](const char* call, const std::string& path) {
        calls.emplace_back(call, path);
        return 0;
    };
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    WatchSystemCalls = nullptr;
    int moves = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& [call, path] = calls[i];
        const std::string name = fs::path(path).filename().string();
        if ((call != "rename" && call != "unlink") || !name.starts_with("score")) {
            continue;
        }
        ++moves;
        bool flushed = false;
        for (size_t j = i + 1; j < calls.size() && !flushed; ++j) {
            if (calls[j].first == "rename" || calls[j].first == "unlink") {
                break;
            }
            flushed = calls[j].first == "fsync" && calls[j].second == dir;
        }
        EXPECT_TRUE(flushed) << call << " " << path;
    }
    // score10 removed; 9, 7, 6, 5 moved down; 8 (none) clears 9; the new 5 written.
    EXPECT_GE(moves, 6);
}
#endif

#ifndef _WIN32
// System calls watched, processes forked, links made: POSIX's.
// A game killed anywhere from the plan of the replays' move to its end: the next start
// finishes the move when the table was saved, so each row has its own game's replay and the
// new row the killed game's; when the table was not saved, the replays stay as they were.
TEST_F(ReplaySavesTest, AKillAroundTheTablesSaveLeavesEachRowItsOwnReplay) {
    // The renames and removals once the plan of the move is on the disk, counted; the game is
    // killed at the chosen one, before it is made.
    static int killAt = 0;
    static int counted = 0;
    static bool planned = false;
    int kill = 1;
    bool tableKilled = false;  // a kill before the table took its place was seen
    for (;; ++kill) {
        SCOPED_TRACE("killed at call " + std::to_string(kill));
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".vrp") {
                fs::remove(entry.path());
            }
        }
        WriteFile("vorna.scr", TableOfTens());
        MarkRowReplays();
        fs::remove(dir + "/score7.vrp");  // a row without a replay moves down as one
        killAt = kill;
        counted = 0;
        planned = false;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            WatchSystemCalls = [](const char* call, const std::string& path) {
                const std::string name = call;
                if (planned && (name == "rename" || name == "unlink") && ++counted == killAt) {
                    ::_exit(9);
                }
                if (name == "rename" && path.ends_with("/.vorna-rows.vrp")) {
                    planned = true;
                }
                return 0;
            };
            RunSessionOfSeventy();
            ::_exit(planned ? 0 : 8);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 8) << "no plan of the move was written";
        const bool killed = WEXITSTATUS(status) == 9;
        const bool saved = ReadBack("vorna.scr") != TableOfTens();
        tableKilled = tableKilled || !saved;
        // The next start of the game.
        ResetGlobals();
        headless::Reset(dir);
        SetRecording(true);
        SetRecording(false);
        EXPECT_FALSE(FileExists(".vorna-rows.vrp"));
        for (int row = 1; row <= 4; ++row) {
            EXPECT_EQ(ReadBack("score" + std::to_string(row) + ".vrp"),
                      "old " + std::to_string(row));
        }
        if (!saved) {
            for (int row = 5; row <= 10; ++row) {
                EXPECT_EQ(FileExists("score" + std::to_string(row) + ".vrp"), row != 7) << row;
                if (row != 7) {
                    EXPECT_EQ(ReadBack("score" + std::to_string(row) + ".vrp"),
                              "old " + std::to_string(row));
                }
            }
            continue;
        }
        EXPECT_NE(ReadBack("vorna.scr").find(ScoreEntry("Ann", 70)), std::string::npos);
        ASSERT_TRUE(FileExists("last.vrp"));
        EXPECT_EQ(ReadBack("score5.vrp"), ReadBack("last.vrp"));
        EXPECT_EQ(ReadBack("score6.vrp"), "old 5");
        EXPECT_EQ(ReadBack("score7.vrp"), "old 6");
        EXPECT_FALSE(FileExists("score8.vrp"));
        EXPECT_EQ(ReadBack("score9.vrp"), "old 8");
        EXPECT_EQ(ReadBack("score10.vrp"), "old 9");
        if (!killed || HasFailure()) {
            break;
        }
    }
    EXPECT_TRUE(tableKilled);
    // Every step of the move was a kill point, the last of them past the end.
    EXPECT_GT(kill, 6);
}
#endif

#ifndef _WIN32
// System calls watched, processes forked, links made: POSIX's.
// A link planted under a replay's name is replaced by the replay; the file it points to, the
// player's own, stays as it was.
TEST_F(ReplaySavesTest, ALinkUnderAReplaysNameIsNeverWrittenThrough) {
    const struct {
        const char* name;
    } cases[] = {{"last.vrp"}, {"score5.vrp"}, {"score6.vrp"}, {"score10.vrp"}};
    char pattern[] = "/tmp/vorna-notes-XXXXXX";
    const std::string notes = ::mkdtemp(pattern);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("vorna.scr", TableOfTens());
        MarkRowReplays();
        fs::remove(dir + "/last.vrp");
        std::ofstream(notes + "/notes.txt") << "my notes";
        fs::remove(dir + "/" + c.name);
        fs::create_symlink(notes + "/notes.txt", dir + "/" + c.name);
        ASSERT_EQ(RunSessionOfSeventy(), 0);
        EXPECT_EQ(ReadBack("../" + fs::path(notes).filename().string() + "/notes.txt"), "my notes");
        const std::string last = ReadBack("last.vrp");
        Replay replay;
        EXPECT_EQ(DecodeReplay(last, replay), "");
        EXPECT_EQ(ReadBack("score5.vrp"), last);
        EXPECT_FALSE(fs::is_symlink(dir + "/last.vrp"));
        EXPECT_FALSE(fs::is_symlink(dir + "/score5.vrp"));
        ResetGlobals();
        headless::Reset(dir);
    }
    fs::remove_all(notes);
}
#endif

// The replay holds the settings the game played with, not the file as it stands when the game
// begins: another game's options, or the player's editor, may have changed it meanwhile.
TEST_F(ReplaySavesTest, AReplayHoldsTheSettingsItsGamePlayedWith) {
    const std::string longest = kSettings + std::string(1024 - kSettings.size(), ' ');
    const struct {
        const char* what;
        std::string settings;  // the file at the start
        std::string changed;   // the file written while the game sits at the menu; "" none
        bool recorded;
    } cases[] = {
        {"changed to level 5 with rubble", kSettings, SettingsFileText(5, 6, 0, 0), true},
        {"changed to no settings file", kSettings, "[VORNA]\r\n", true},
        {"a settings file of 1024 bytes", longest, "", true},
        {"a settings file of 1025 bytes", longest + " ", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("vorna.scr", TableOfTens());
        WriteFile("vorna.ini", c.settings);
        fs::remove(dir + "/last.vrp");
        pollMoment = 7.0;
        atPollMoment = [&] {
            if (!c.changed.empty()) {
                WriteFile("vorna.ini", c.changed);
            }
        };
        headless::SetPollHook(WatchForMoment);
        testing::internal::CaptureStderr();
        ASSERT_EQ(RunSessionOfSeventy(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        headless::SetPollHook(nullptr);
        EXPECT_EQ(recorded.Points, 70);
        ASSERT_EQ(FileExists("last.vrp"), c.recorded);
        EXPECT_EQ(said.find("vorna: the replay of this game is dropped: it would be malformed: "
                            "the settings are too long\n") != std::string::npos,
                  !c.recorded)
            << said;
        if (c.recorded) {
            Replay replay;
            ASSERT_EQ(DecodeReplay(ReadBack("last.vrp"), replay), "");
            EXPECT_EQ(replay.settings, c.settings);
            const ReplayOutcome outcome = Watch("last.vrp");
            EXPECT_TRUE(outcome.asRecorded) << outcome.refusal << outcome.difference;
            EXPECT_EQ(outcome.stats.Points, 70);
        }
        ResetGlobals();
        headless::Reset(dir);
    }
}

// A game whose machine stood still for more than a minute between two looks at the clock (its
// process stopped) is no game a player could pace: its replay is not kept, and a line says so.
// Up to a minute it is kept, and plays back as it went.
TEST_F(ReplaySavesTest, AGameWhoseClockJumpsForMinutesIsNotKept) {
    const struct {
        double jump;
        bool kept;
    } cases[] = {{59.0, true}, {61.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump);
        WriteFile("vorna.scr", TableOfTens());
        fs::remove(dir + "/last.vrp");
        static double jump = 0;
        jump = c.jump;
        // The game starts at 8.5 s; at 10 s its machine stands still, then it is quit.
        headless::QueueKey(6.0, "x");
        headless::QueueKey(8.5, "\r");
        headless::QueueKey(12.0 + c.jump, "q");
        headless::QueueKey(25.0 + c.jump, "x");
        QueueKeys(27.0 + c.jump, {kUpKey, "\r"});
        pollMoment = 10.0;
        atPollMoment = [] { headless::Advance(jump); };
        headless::SetPollHook(WatchForMoment);
        testing::internal::CaptureStderr();
        SetRecording(true);
        const int status = RunVorna();
        FinishRecording();
        SetRecording(false);
        const std::string said = testing::internal::GetCapturedStderr();
        headless::SetPollHook(nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(atPollMoment, nullptr);
        EXPECT_EQ(FileExists("last.vrp"), c.kept);
        EXPECT_EQ(said.find("the replay of this game is dropped: it would be malformed: its "
                            "clock jumps further than a game's goes between two looks") !=
                      std::string::npos,
                  !c.kept)
            << said;
        if (c.kept) {
            const ReplayOutcome outcome = Watch("last.vrp");
            EXPECT_TRUE(outcome.asRecorded);
            EXPECT_GT(outcome.gameSeconds, c.jump);
        }
        ResetGlobals();
        headless::Reset(dir);
    }
}

#ifndef _WIN32
// System calls watched, processes forked, links made: POSIX's.
// A row's old replay that cannot be removed is said, and the move waits in its plan: the next
// start, when the folder lets it, finishes it.
TEST_F(ReplaySavesTest, AReplayThatCannotBeRemovedIsSaidAndTheMoveFinishedLater) {
    WriteFile("vorna.scr", TableOfTens());
    MarkRowReplays();
    WatchSystemCalls = [](const char* call, const std::string& path) {
        return std::string(call) == "unlink" && path.ends_with("/score10.vrp") ? EPERM : 0;
    };
    fs::remove(dir + "/score9.vrp");  // so the tenth's replay is removed, not replaced
    testing::internal::CaptureStderr();
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    WatchSystemCalls = nullptr;
    EXPECT_NE(said.find("vorna: cannot remove " + dir + "/score10.vrp: Operation not permitted"),
              std::string::npos)
        << said;
    EXPECT_TRUE(FileExists(".vorna-rows.vrp"));
    ResetGlobals();
    headless::Reset(dir);
    SetRecording(true);
    SetRecording(false);
    EXPECT_FALSE(FileExists(".vorna-rows.vrp"));
    EXPECT_FALSE(FileExists("score10.vrp"));
    EXPECT_EQ(ReadBack("score9.vrp"), "old 8");
    EXPECT_EQ(ReadBack("score6.vrp"), "old 5");
    EXPECT_EQ(ReadBack("score5.vrp"), ReadBack("last.vrp"));
}

// A table that cannot take its place ends the program with the save's error: the rows keep
// their replays, and no plan of a move is left for the next start.
TEST_F(ReplaySavesTest, ATableThatCannotTakeItsPlaceLeavesTheRowsAsTheyWere) {
    WriteFile("vorna.scr", TableOfTens());
    MarkRowReplays();
    WatchSystemCalls = [](const char* call, const std::string& path) {
        return std::string(call) == "rename" && path.ends_with("/vorna.scr") ? EACCES : 0;
    };
    testing::internal::CaptureStderr();
    const int status = RunSessionOfSeventy();
    const std::string said = testing::internal::GetCapturedStderr();
    WatchSystemCalls = nullptr;
    EXPECT_EQ(status, kPermissionDenied) << said;
    EXPECT_NE(said.find("vorna: cannot write " + dir + "/vorna.scr: Permission denied"),
              std::string::npos)
        << said;
    EXPECT_EQ(ReadBack("vorna.scr"), TableOfTens());
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(ReadBack("score" + std::to_string(row) + ".vrp"), "old " + std::to_string(row));
    }
    EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
}
#endif

// A plan of a move that is none a game left (damaged, cut, or for another table) moves nothing
// and goes.
TEST_F(ReplaySavesTest, APlanThatNoGameLeftMovesNothing) {
    WriteFile("vorna.scr", TableOfTens());
    const uint64_t table = Digest64(TableOfTens().data(), TableOfTens().size());
    // Row 9 to take the game's replay (last.vrp), row 10 row 9's: a plan as the game writes it.
    const std::string game = "the game";
    WriteFile("last.vrp", game);
    auto plan = [](int first, uint64_t tableDigest) {
        std::string bytes(1, static_cast<char>(first));
        auto put = [&](uint64_t value) {
            for (int i = 0; i < 8; ++i) {
                bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
            }
        };
        put(tableDigest);
        for (int row = first; row <= 10; ++row) {
            const std::string above = row == first ? "the game" : "old " + std::to_string(row - 1);
            bytes.push_back('\1');
            put(Digest64(above.data(), above.size()));
        }
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool moved;
    } cases[] = {
        {"the game's own", plan(9, table), true},
        {"for another table", plan(9, table ^ 1), false},
        {"cut by a byte", plan(9, table).substr(0, 26), false},
        {"a byte more", plan(9, table) + "x", false},
        {"row 0", std::string(1, '\0') + plan(9, table).substr(1), false},
        {"row 11", std::string(1, '\x0b') + plan(9, table).substr(1), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkRowReplays();
        WriteFile(".vorna-rows.vrp", c.bytes);
        // Finished as the run begins, before any game of it.
        SetRecording(true);
        EXPECT_FALSE(FileExists(".vorna-rows.vrp"));
        EXPECT_EQ(ReadBack("score8.vrp"), "old 8");
        EXPECT_EQ(ReadBack("score9.vrp"), c.moved ? game : "old 9");
        EXPECT_EQ(ReadBack("score10.vrp"), c.moved ? "old 9" : "old 10");
        SetRecording(false);
    }
}

// The game of the day as the whole program plays it: straight after the title, its pieces from
// the date alone, at level 1 with no start rows whatever vorna.ini says (which stays as it was),
// its replay naming the day; the menu's games after it are ordinary ones, seeded by the clock.
#include <cstring>
#include <vector>

#include "platform/replay/replay_fixture.h"

namespace {

constexpr const char* kDay = "2027-01-02";

class DayGameTest : public ReplaySessionTest {
   protected:
    // A game of four bars dropped a second apart and then quit, from `from` on; returns when the
    // table that follows it may be left.
    static double FourDropsAndQuit(double from) {
        for (int k = 0; k < 4; ++k) {
            headless::QueueKey(from + k, kDownKey);
        }
        headless::QueueKey(from + 5, "q");
        // The game-over box (five seconds at most), then the score table.
        return from + 16;
    }

    // The program from its start at `clock` seconds past midnight: the title, the day's game
    // when `day` names one (else the menu's first item), the table, and the closing picture.
    // Returns the board as the game left it and keeps the last game's replay in `replay`.
    BoardGrid RunSession(const std::string& day, double clock, bool menuGameAfter = false) {
        headless::Reset(dir, clock);
        ResetGlobals();
        headless::SetPollHook(pollHook);
        headless::QueueKey(6.0, "x");
        double at = 0;
        if (!day.empty()) {
            WantDayGame(day);
            at = FourDropsAndQuit(9.0);
        } else {
            headless::QueueKey(8.5, "\r");
            at = FourDropsAndQuit(10.0);
        }
        headless::QueueKey(at, "x");
        if (menuGameAfter) {
            headless::QueueKey(at + 2, "\r");
            at = FourDropsAndQuit(at + 4);
            headless::QueueKey(at, "x");
        }
        QueueKeys(at + 2, {kUpKey, "\r"});
        SetRecording(true);
        status = RunVorna();
        FinishRecording();
        SetRecording(false);
        const BoardGrid board = Board;
        stats = GameStats();
        replay = Replay{};
        decoded = DecodeReplay(ReadBack("last.vrp"), replay);
        return board;
    }

    // The cells of the well that are not empty.
    static int FilledCells(BoardGrid board) {
        int filled = 0;
        for (int c = 1; c <= 11; ++c) {
            for (int r = 1; r <= 20; ++r) {
                filled += board(c, r) != 0;
            }
        }
        return filled;
    }

    static bool Same(const BoardGrid& a, const BoardGrid& b) {
        return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
    }

    headless::PollHook pollHook = nullptr;  // called at every poll of the keyboard
    int status = -1;
    Stats stats{};  // the last game's, as it ended
    Replay replay;
    std::string decoded = "not read";
};

TEST_F(DayGameTest, TheDaysGamePlaysAtLevelOneWithoutStartRowsAndLeavesTheSettingsAlone) {
    WriteFile("vorna.scr", TableOfTens());
    WritePicture("Lev3", kLevelOneFill + 2);
    const std::string settings = SettingsFileText(3, 5, 0, -1);
    WriteFile("vorna.ini", settings);
    const BoardGrid board = RunSession(kDay, 36000.0);
    ASSERT_EQ(status, 0);
    // Four bars settled and the fifth falling: nothing else in the well.
    EXPECT_EQ(FilledCells(board), 20);
    EXPECT_EQ(ReadBack("vorna.ini"), settings);
    ASSERT_EQ(decoded, "");
    EXPECT_EQ(replay.day, kDay);
    EXPECT_EQ(replay.randomState, DailyRandomState(kDay));
    // The settings it played with: the player's sound (off) and fades, level 1, no rows.
    EXPECT_EQ(replay.settings, SettingsFileText(1, 0, 0, -1));
    EXPECT_EQ(DailyReplayProblem(replay), "");

    const ReplayOutcome outcome = Watch("last.vrp");
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_TRUE(outcome.asRecorded) << outcome.difference;
    EXPECT_EQ(outcome.day, kDay);
    EXPECT_EQ(outcome.stats.Level, 1);
    EXPECT_EQ(ReplayFigures(outcome, false), "game of 2027-01-02\nscore 0 rows 0 level 1\n");
    EXPECT_EQ(FilledCells(Board), 20);

    // The menu's game after it, in the same run, is the player's: level 3 and five rows of
    // rubble.
    const BoardGrid ordinary = RunSession(kDay, 36000.0, true);
    EXPECT_GT(FilledCells(ordinary), 20);
    EXPECT_EQ(stats.Level, 3);
    ASSERT_EQ(decoded, "");
    EXPECT_EQ(replay.day, "");
    EXPECT_EQ(replay.settings, settings);
    EXPECT_EQ(ReadBack("vorna.ini"), settings);
}

// Which screen each poll of the keyboard finds: the picture's own fill in the corner.
std::vector<int> screensSeen;
void NoteScreen() {
    const int fill = headless::Pixel(0, 0);
    if (screensSeen.empty() || screensSeen.back() != fill) {
        screensSeen.push_back(fill);
    }
}

TEST_F(DayGameTest, TheTitleLeadsStraightIntoTheDaysGameThenItsTableThenTheMenu) {
    WriteFile("vorna.scr", TableOfTens());
    screensSeen.clear();
    pollHook = NoteScreen;
    RunSession(kDay, 36000.0);
    headless::SetPollHook(nullptr);
    ASSERT_EQ(status, 0);
    std::vector<int> screens;
    for (const int fill : screensSeen) {
        if (fill == kTitleFill || fill == kMenuFill || fill == kHighFill || fill == kEndFill ||
            fill == kLevelOneFill) {
            screens.push_back(fill);
        }
    }
    const std::vector<int> wanted = {kTitleFill, kLevelOneFill, kHighFill, kMenuFill, kEndFill};
    EXPECT_EQ(screens, wanted);
}

TEST_F(DayGameTest, OneDayDealsTheSamePiecesAtAnyHourAndAnotherDayOthers) {
    WriteFile("vorna.scr", TableOfTens());
    const BoardGrid morning = RunSession(kDay, 3600.0);
    const Replay morningReplay = replay;
    const BoardGrid evening = RunSession(kDay, 80000.0);
    ASSERT_EQ(decoded, "");
    EXPECT_NE(morningReplay.startTicks, replay.startTicks);
    EXPECT_TRUE(Same(morning, evening));
    EXPECT_EQ(morningReplay.pictureDigest, replay.pictureDigest);
    const BoardGrid nextDay = RunSession("2027-01-03", 3600.0);
    EXPECT_EQ(replay.randomState, DailyRandomState("2027-01-03"));
    EXPECT_FALSE(Same(morning, nextDay));
    // Ordinary games take their pieces from the clock, as they always did.
    const BoardGrid ordinaryMorning = RunSession("", 3600.0);
    const uint32_t morningState = replay.randomState;
    const BoardGrid ordinaryEvening = RunSession("", 80000.0);
    EXPECT_NE(morningState, replay.randomState);
    EXPECT_FALSE(Same(ordinaryMorning, ordinaryEvening));
    EXPECT_FALSE(Same(ordinaryMorning, morning));
}

TEST_F(DayGameTest, TheMenusGameAfterTheDaysIsTheOneTheClockGave) {
    WriteFile("vorna.scr", TableOfTens());
    RunSession("", 45000.0);
    ASSERT_EQ(decoded, "");
    const uint32_t clockState = replay.randomState;
    RunSession(kDay, 45000.0, true);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(decoded, "");
    EXPECT_EQ(replay.day, "");
    EXPECT_EQ(replay.settings, kSettings);
    EXPECT_EQ(replay.randomState, clockState);
    EXPECT_NE(replay.randomState, DailyRandomState(kDay));
}

// The four-row effect draws ten numbers from the generator for its tones: in a day's game it
// draws them with the sound off too, so a silent player's pieces after four rows are the same.
TEST_F(DayGameTest, TheSoundSettingNeverChangesTheDaysPieces) {
    BoardGrid boards[2];
    std::string replays[2];
    for (const int sound : {-1, 0}) {
        headless::Reset(dir);
        ResetGlobals();
        WriteFile("vorna.scr", TableOfTens());
        WriteFile("vorna.ini", SettingsFileText(1, 0, sound, -1));
        WantDayGame(kDay);
        ASSERT_EQ(RunSessionOfSeventy(), 0);
        EXPECT_EQ(recorded.Points, 70) << sound;
        boards[sound + 1] = Board;
        replays[sound + 1] = ReadBack("last.vrp");
    }
    EXPECT_TRUE(Same(boards[0], boards[1]));
    for (const std::string& bytes : replays) {
        WriteFile("case.vrp", bytes);
        const ReplayOutcome outcome = Watch("case.vrp");
        EXPECT_TRUE(outcome.asRecorded) << outcome.refusal << outcome.difference;
        EXPECT_EQ(outcome.stats.Points, 70);
    }
}

// Silent, an ordinary game's four-row effect takes nothing from the generator, as it always
// did: after a day's game, played or watched, as before it.
TEST_F(DayGameTest, OrdinaryGamesDrawNothingForASilentEffect) {
    WriteFile("vorna.scr", TableOfTens());
    auto drawnBySilentEffect = [] {
        SoundOn = 0;
        const uint32_t before = RandomState();
        PlaySound(4);
        return RandomState() != before;
    };
    EXPECT_FALSE(drawnBySilentEffect());
    RunSession(kDay, 36000.0, true);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(drawnBySilentEffect());
    RunSession(kDay, 36000.0);
    ASSERT_EQ(Watch("last.vrp").refusal, "");
    EXPECT_FALSE(drawnBySilentEffect());
}

// A day's game that never began (its playfield's first file cannot be read) leaves nothing of
// the day to the next run's games.
TEST_F(DayGameTest, ADaysGameThatFailedToBeginLeavesTheNextRunOrdinary) {
    WriteFile("vorna.scr", TableOfTens());
    const std::string palette = ReadBack("Lev1.pal");
    std::filesystem::remove(dir + "/Lev1.pal");
    std::filesystem::create_directory(dir + "/Lev1.pal");
    RunSession(kDay, 36000.0);
    EXPECT_NE(status, 0);
    std::filesystem::remove(dir + "/Lev1.pal");
    WriteFile("Lev1.pal", palette);
    RunSession("", 36000.0);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(decoded, "");
    EXPECT_EQ(replay.day, "");
    EXPECT_EQ(replay.settings, kSettings);
}

// A replay that names a day it was not played as is refused, as its reader says why; the
// figures of one that was name the day.
TEST_F(DayGameTest, AReplayOfADayPlayedOtherwiseIsRefused) {
    WriteFile("vorna.scr", TableOfTens());
    RunSession(kDay, 36000.0);
    ASSERT_EQ(decoded, "");
    const struct {
        const char* what;
        void (*change)(Replay&);
        std::string refusal;
    } cases[] = {
        {"another day's pieces", [](Replay& r) { r.day = "2027-01-03"; },
         "it is no game of 2027-01-03"},
        {"another level", [](Replay& r) { r.settings = SettingsFileText(4, 0, -1, -1); },
         "it starts at level 4, and every game of 2027-01-02 at level 1"},
        {"start rows", [](Replay& r) { r.settings = SettingsFileText(1, 2, -1, -1); },
         "it starts with 2 rows, and every game of 2027-01-02 with none"},
    };
    for (const auto& c : cases) {
        Replay changed = replay;
        c.change(changed);
        WriteFile("case.vrp", EncodeReplay(changed));
        const auto before = Folder();
        const ReplayOutcome outcome = Watch("case.vrp");
        EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
        EXPECT_EQ(Folder(), before) << c.what;
        EXPECT_FALSE(InGraphicsMode()) << c.what;
    }
    // Without its day the same game is an ordinary one, and plays as recorded.
    Replay ordinary = replay;
    ordinary.day = "";
    WriteFile("case.vrp", EncodeReplay(ordinary));
    const ReplayOutcome outcome = Watch("case.vrp");
    EXPECT_TRUE(outcome.asRecorded) << outcome.refusal << outcome.difference;
    EXPECT_EQ(ReplayFigures(outcome, false), "score 0 rows 0 level 1\n");
}

// `vorna --daily` says on standard output that it is today's game, and plays it.
TEST_F(DayGameTest, TheCommandLinePlaysTodaysGame) {
    WriteFile("vorna.scr", TableOfTens());
    headless::QueueKey(6.0, "x");
    const double at = FourDropsAndQuit(9.0);
    headless::QueueKey(at, "x");
    QueueKeys(at + 2, {kUpKey, "\r"});
    const std::string before = TodayUtc();
    testing::internal::CaptureStdout();
    const int ended = RunCommandLine({"--data-dir", dir, "--save-dir", dir, "--daily"});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string after = TodayUtc();
    ASSERT_EQ(ended, 0);
    ASSERT_EQ(DecodeReplay(ReadBack("last.vrp"), replay), "");
    // Run across midnight, either date is right.
    EXPECT_TRUE(replay.day == before || replay.day == after) << replay.day;
    EXPECT_EQ(out, "vorna: Today's game, " + replay.day + "\n");
    EXPECT_EQ(replay.randomState, DailyRandomState(replay.day));
    EXPECT_EQ(ReadBack("vorna.ini"), kSettings);
}

}  // namespace

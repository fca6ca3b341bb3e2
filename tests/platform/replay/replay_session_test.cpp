// Games recorded by the machine while the whole program runs, the replays kept beside the score
// table, and each replay played back to the very end it had; refusals change nothing.
#include <filesystem>
#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/replay/replay_fixture.h"

namespace fs = std::filesystem;

TEST_F(ReplaySessionTest, AGameIsKeptAtItsRowAndTheRowsBelowMoveDown) {
    WriteFile("vorna.scr", TableOfTens());
    for (int i = 1; i <= 10; ++i) {
        WriteFile("score" + std::to_string(i) + ".vrp", "old " + std::to_string(i));
    }
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    EXPECT_EQ(recorded.Points, 70);
    ASSERT_TRUE(FileExists("last.vrp"));
    const std::string last = ReadBack("last.vrp");
    // 70 enters below the 70 already there (row 4): row 5 is the new game's, rows 5..9 moved to
    // 6..10, and the tenth's replay left with its score.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(ReadBack("score" + std::to_string(i) + ".vrp"), "old " + std::to_string(i));
    }
    EXPECT_EQ(ReadBack("score5.vrp"), last);
    for (int i = 6; i <= 10; ++i) {
        EXPECT_EQ(ReadBack("score" + std::to_string(i) + ".vrp"), "old " + std::to_string(i - 1));
    }
    EXPECT_TRUE(HiddenEntries().empty());

    const ReplayOutcome outcome = Watch("last.vrp");
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_EQ(outcome.difference, "");
    EXPECT_TRUE(outcome.asRecorded);
    EXPECT_EQ(outcome.stats.Points, 70);
    EXPECT_EQ(outcome.stats.Lines, 4);
    EXPECT_EQ(outcome.stats.Level, 1);
    EXPECT_GT(outcome.gameSeconds, 25.0);
    EXPECT_LT(outcome.gameSeconds, 40.0);
    EXPECT_EQ(ReplayFigures(outcome, false), "score 70 rows 4 level 1\n");
}

// A missing palette reads as no bytes (its colours black) and nothing is made in its place, so
// the same data folder, still without it, plays the game back; the palette put back is other data.
TEST_F(ReplaySessionTest, AGamePlayedWithAMissingPaletteIsWatchedOnTheSameData) {
    WriteFile("vorna.scr", TableOfTens());
    fs::remove(dir + "/Lev1.pal");
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    ASSERT_TRUE(FileExists("last.vrp"));
    EXPECT_FALSE(FileExists("Lev1.pal"));
    const ReplayOutcome outcome = Watch("last.vrp");
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_TRUE(outcome.asRecorded) << outcome.difference;
    EXPECT_EQ(outcome.stats.Points, 70);
    EXPECT_FALSE(FileExists("Lev1.pal"));

    WritePicture("Lev1", kLevelOneFill);
    EXPECT_EQ(Watch("last.vrp").refusal, "it was made with other data files: Lev1.pal differs");
}

TEST_F(ReplaySessionTest, AScoreThatDoesNotEnterKeepsTheTableReplays) {
    std::string table;
    for (int i = 1; i <= 10; ++i) {
        table += ScoreEntry("High", 1000);
    }
    WriteFile("vorna.scr", table);
    WriteFile("score10.vrp", "the tenth");
    headless::QueueKey(6.0, "x");
    headless::QueueKey(8.5, "\r");
    headless::QueueKey(12.0, "q");
    headless::QueueKey(25.0, "x");
    QueueKeys(27.0, {kUpKey, "\r"});
    SetRecording(true);
    ASSERT_EQ(RunVorna(), 0);
    SetRecording(false);
    EXPECT_EQ(ReadBack("score10.vrp"), "the tenth");
    EXPECT_FALSE(FileExists("score1.vrp"));
    ASSERT_TRUE(FileExists("last.vrp"));
    const ReplayOutcome outcome = Watch("last.vrp");
    EXPECT_TRUE(outcome.asRecorded) << outcome.refusal << outcome.difference;
    EXPECT_EQ(outcome.stats.Points, 0);
}

TEST_F(ReplaySessionTest, NothingIsRecordedUnlessTheEntryAsks) {
    WriteFile("vorna.scr", TableOfTens());
    headless::QueueKey(6.0, "x");
    headless::QueueKey(8.5, "\r");
    headless::QueueKey(12.0, "q");
    headless::QueueKey(25.0, "x");
    QueueKeys(27.0, {kUpKey, "\r"});
    ASSERT_EQ(RunVorna(), 0);
    EXPECT_FALSE(FileExists("last.vrp"));
}

TEST_F(ReplaySessionTest, RefusalsNameTheirCauseAndChangeNothing) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const std::string good = ReadBack("last.vrp");
    Replay decoded;
    ASSERT_EQ(DecodeReplay(good, decoded), "");
    Replay otherVersion = decoded;
    otherVersion.version = "0.9.0";
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 1);
    // Each field wrong in its own way, the check sum made good: the reader itself must refuse.
    auto changed = [&](auto change) {
        Replay replay = decoded;
        change(replay);
        return EncodeReplay(replay);
    };
    // The bytes up to the check sum, with its length and check sum made good.
    auto sealed = [](std::string body) {
        const size_t total = body.size() + 8;
        for (int i = 0; i < 4; ++i) {
            body[5 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
        }
        const uint64_t sum = Digest64(body.data(), body.size());
        for (int i = 0; i < 8; ++i) {
            body.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
        }
        return body;
    };
    const std::string unsealed = good.substr(0, good.size() - 8);
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 20), "cut short ("},
        {"cut in the header", good.substr(0, 7), "cut short"},
        {"a flipped byte", flipped, "damaged (its check sum does not match)"},
        {"another version", EncodeReplay(otherVersion),
         "it was made by vorna 0.9.0, and this is vorna "},
        {"no replay", "[VORNA]\r\n", "not a Vorna replay"},
        {"a random state over 24 bits", changed([](Replay& r) { r.randomState = 1u << 24; }),
         "malformed: the start state is out of range"},
        {"a day that is no date", changed([](Replay& r) { r.day = "2027-02-30"; }),
         "malformed: its day is no date"},
        {"a day of eleven characters", changed([](Replay& r) { r.day = "2027-01-022"; }),
         "malformed: its day is no date"},
        {"a day of 255 characters", changed([](Replay& r) { r.day = std::string(255, '1'); }),
         "malformed: its day is no date"},
        {"a day written otherwise", changed([](Replay& r) { r.day = "2027/01/02"; }),
         "malformed: its day is no date"},
        {"settings of 1025 bytes", changed([](Replay& r) {
             r.settings = kSettings + std::string(1025 - kSettings.size(), ' ');
         }),
         "malformed: the settings are too long"},
        {"a backslash in a data name", changed([](Replay& r) {
             r.files.push_back({"..\\vorna.pce", 448, 0});
         }),
         "malformed: a data file's name is no bare name"},
        {"more than 2^25 answers", changed([](Replay& r) { r.answers = (1u << 25) + 1; }),
         "malformed: it names more answers than hours of play give"},
        {"bytes between its fields", sealed(unsealed + "x"), "malformed: bytes between its fields"},
        {"more answers than it names", changed([](Replay& r) { --r.answers; }),
         "malformed: it holds "},
        {"a bad token after the answers it names", changed([](Replay& r) { r.stream += "\xEA"; }),
         "malformed: an unknown token"},
        {"a clock step of a day less a tick", changed([](Replay& r) {
             r.stream += "\xE0\xAF\x81\x60";  // 0x1800AF
             ++r.answers;
         }),
         "malformed: its clock jumps further than a game's goes between two looks"},
        {"empty", "", "not a Vorna replay"},
    };
    for (const auto& c : cases) {
        WriteFile("case.vrp", c.bytes);
        const auto before = Folder();
        const ReplayOutcome outcome = Watch("case.vrp");
        EXPECT_EQ(outcome.refusal.substr(0, c.refusal.size()), c.refusal) << c.what;
        EXPECT_EQ(Folder(), before) << c.what;
        EXPECT_FALSE(InGraphicsMode()) << c.what;
        EXPECT_EQ(headless::RetraceCount(), 0) << c.what;
    }
    // Other data: a palette of the game changed by one colour level (read as raw bytes, it is
    // still data the game was played with).
    WriteFile("case.vrp", good);
    const std::string palette = ReadBack("Lev1.pal");
    std::string otherPalette = palette;
    otherPalette[10] = static_cast<char>(otherPalette[10] ^ 1);
    WriteFile("Lev1.pal", otherPalette);
    EXPECT_EQ(Watch("case.vrp").refusal, "it was made with other data files: Lev1.pal differs");
    WriteFile("Lev1.pal", palette);
    // The shapes and the start palette, read once at start-up before the game began, are data
    // the game was played with as much as its level's files.
    for (const std::string name : {"vorna.pce", "vorna.pal"}) {
        const std::string kept = ReadBack(name);
        std::string other = kept;
        other[10] = static_cast<char>(other[10] ^ 1);
        WriteFile(name, other);
        EXPECT_EQ(Watch("case.vrp").refusal,
                  "it was made with other data files: " + name + " differs");
        WriteFile(name, kept);
    }
    // A picture of the game changed by one pixel, or gone.
    WriteFile("case.vrp", good);
    std::string picture = ReadBack("Lev1_1.vrn");
    picture[100] = static_cast<char>(picture[100] ^ 1);
    WriteFile("Lev1_1.vrn", picture);
    auto before = Folder();
    ReplayOutcome outcome = Watch("case.vrp");
    EXPECT_EQ(outcome.refusal, "it was made with other data files: Lev1_1.vrn differs");
    EXPECT_EQ(Folder(), before);
    fs::remove(dir + "/Lev1_1.vrn");
    before = Folder();
    outcome = Watch("case.vrp");
    EXPECT_EQ(outcome.refusal, "it was made with other data files: Lev1_1.vrn cannot be read here");
    EXPECT_EQ(Folder(), before);
    EXPECT_FALSE(InGraphicsMode());
    outcome = Watch("nothing-there.vrp");
    EXPECT_EQ(outcome.refusal, "cannot be opened");
}

#ifndef _WIN32
// The file to watch is named by the player and may be anything: a pipe with no writer, a folder
// or a huge sparse file is refused at once, never waited on nor read whole.
TEST_F(ReplaySessionTest, APipeAFolderOrAHugeFileToWatchIsRefusedAtOnce) {
    char pattern[] = "/tmp/vorna-odd-replays-XXXXXX";
    const std::string odd = ::mkdtemp(pattern);
    ASSERT_EQ(::mkfifo((odd + "/pipe.vrp").c_str(), 0600), 0);
    fs::create_directory(odd + "/folder.vrp");
    { std::ofstream huge(odd + "/huge.vrp", std::ios::binary); }
    fs::resize_file(odd + "/huge.vrp", std::uintmax_t{1} << 32);
    // The longest a replay may be is read whole, and refused only for what it holds.
    for (const auto& [name, size] : {std::pair{"longest.vrp", kLongestReplay},
                                     std::pair{"one-more.vrp", kLongestReplay + 1}}) {
        { std::ofstream file(odd + "/" + name, std::ios::binary); }
        fs::resize_file(odd + "/" + name, size);
    }
    const struct {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"pipe.vrp", "cannot be read"},
        {"folder.vrp", "cannot be read"},
        {"huge.vrp", "is too long for a replay"},
        {"longest.vrp", "not a Vorna replay"},
        {"one-more.vrp", "is too long for a replay"},
    };
    // A read that waits for the pipe's writer would hold the test for good.
    ::alarm(20);
    for (const auto& c : cases) {
        headless::Reset(dir);
        ResetGlobals();
        const ReplayOutcome outcome = WatchReplay(odd + "/" + c.name, false);
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name;
        EXPECT_FALSE(InGraphicsMode()) << c.name;
    }
    ::alarm(0);
    fs::remove_all(odd);
}
#endif

TEST_F(ReplaySessionTest, AGameThatPartsFromItsRecordingIsNoted) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    Replay replay;
    ASSERT_EQ(DecodeReplay(ReadBack("last.vrp"), replay), "");
    struct Case {
        const char* what;
        Replay replay;
        std::string difference;
    };
    std::vector<Case> cases;
    Replay otherPicture = replay;
    otherPicture.pictureDigest ^= 1;
    cases.push_back(
        {"another last picture", otherPicture, "the last picture is not the recorded one"});
    // The answers without the last three: the game asks past them.
    std::vector<Answer> answers;
    StreamReader reader;
    StartStream(reader, replay.stream, static_cast<uint32_t>(replay.startTicks));
    Answer answer;
    std::string problem;
    while (NextAnswer(reader, answer, problem)) {
        answers.push_back(answer);
    }
    StreamWriter writer;
    for (size_t i = 0; i + 3 < answers.size(); ++i) {
        if (answers[i].kind == AnswerKind::kPoll) {
            WritePoll(writer, answers[i].key);
        } else {
            WriteClock(writer, answers[i].raw);
        }
    }
    FinishStream(writer);
    Replay shorter = replay;
    shorter.stream = writer.bytes;
    shorter.answers = writer.count;
    cases.push_back({"the last answers missing", shorter, "the game asked for "});
    // An empty poll more at the end: the game is over before it is asked.
    Replay longer = replay;
    longer.stream += "\x80";
    ++longer.answers;
    cases.push_back({"an answer past the game's end", longer,
                     "the game ended before the last recorded answer"});
    // Another random state deals other pieces, and the game goes elsewhere.
    Replay otherSeed = replay;
    otherSeed.randomState ^= 0x5A5A5A;
    cases.push_back({"another seed", otherSeed, ""});
    for (const Case& c : cases) {
        WriteFile("case.vrp", EncodeReplay(c.replay));
        const ReplayOutcome outcome = Watch("case.vrp");
        EXPECT_EQ(outcome.refusal, "") << c.what;
        EXPECT_FALSE(outcome.asRecorded) << c.what;
        EXPECT_EQ(outcome.difference.substr(0, c.difference.size()), c.difference) << c.what;
        EXPECT_NE(outcome.difference, "") << c.what;
    }
}

// The machine that plays a replay back may fail itself (a window that cannot open, a display
// that goes): no figures then, the machine's code, and the machine answers from the device
// again, as a game after it would need.
TEST_F(ReplaySessionTest, AMachineThatFailsWhileWatchingEndsWithItsCode) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    headless::Reset(dir);
    ResetGlobals();
    headless::SetRetraceHook([](int count) {
        if (count == 50) {
            RaiseError(kIllegalFunctionCall);
        }
    });
    const ReplayOutcome outcome = WatchReplay(dir + "/last.vrp", false);
    headless::SetRetraceHook(nullptr);
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_EQ(outcome.failure, kIllegalFunctionCall);
    EXPECT_FALSE(outcome.asRecorded);
    EXPECT_EQ(OutcomeLine("vorna", "a\x1b.vrp", outcome),
              "vorna: a\\x1b.vrp: cannot be played here (error 5)\n");
    // The device's own clock and keys, not the replay's.
    headless::Advance(100.0);
    EXPECT_NEAR(Clock(), 36000.0 + headless::Now(), 0.1);
    headless::TypeKey("z");
    EXPECT_EQ(PollKey(), "z");
}

// The program's own --replay, in its machine's real time: the figures on standard output, the
// status for the outcome, one line on standard error unless it ended as recorded.
TEST_F(ReplaySessionTest, TheProgramSaysHowEachReplayEnded) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    Replay replay;
    ASSERT_EQ(DecodeReplay(ReadBack("last.vrp"), replay), "");
    replay.pictureDigest ^= 1;
    WriteFile("other.vrp", EncodeReplay(replay));
    const struct {
        const char* file;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"last.vrp", 0, "score 70 rows 4 level 1\n", ""},
        {"other.vrp", 1, "score 70 rows 4 level 1\n",
         "vorna: " + dir +
             "/other.vrp: did not end as recorded: the last picture is not the "
             "recorded one\n"},
        {"none.vrp", 3, "", "vorna: " + dir + "/none.vrp: refused: cannot be opened\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        headless::Reset(dir);
        ResetGlobals();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status =
            RunCommandLine({"--data-dir", dir, "--save-dir", dir, "--replay", dir + "/" + c.file});
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(out.ends_with(c.out)) << out;
        EXPECT_EQ(out.find("score"), c.out.empty() ? std::string::npos : out.find(c.out)) << out;
        EXPECT_TRUE(err.ends_with(c.err)) << err;
        if (c.status == 0) {
            EXPECT_EQ(err, "");
        }
    }
}

// The games recorded on the desktop, by real keys through the X server, played back here to the
// end they had there.
TEST(KeptReplays, EachEndsAsItDidOnTheDesktop) {
    std::ifstream list(std::string(VORNA_KEPT_REPLAYS) + "/expected.txt");
    ASSERT_TRUE(list) << "tests/replays/expected.txt";
    ChooseFolders("", VORNA_GAME_DIR, "");
    std::string line;
    int count = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name, figures, picture;
        fields >> name;
        std::getline(fields, figures);
        const size_t cut = figures.find(" picture ");
        ASSERT_NE(cut, std::string::npos) << line;
        picture = figures.substr(cut + 9);
        figures = figures.substr(1, cut - 1);
        headless::Reset(VORNA_GAME_DIR);
        ChooseFolders("", VORNA_GAME_DIR, "");
        headless::SetTimeLimit(1e9);
        ResetGlobals();
        const ReplayOutcome outcome =
            WatchReplay(std::string(VORNA_KEPT_REPLAYS) + "/" + name, false);
        EXPECT_EQ(outcome.refusal, "") << name;
        EXPECT_EQ(outcome.difference, "") << name;
        EXPECT_TRUE(outcome.asRecorded) << name;
        EXPECT_EQ(ReplayFigures(outcome, true), figures + "\npicture " + picture + "\n") << name;
        ++count;
    }
    EXPECT_GE(count, 4);
}

// Games recorded by the machine while the whole program runs, the replays kept beside the score
// table, and each replay played back to the very end it had; refusals change nothing.
#include <filesystem>
#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "replay_fixture.h"

namespace fs = std::filesystem;

// Most sessions here are scripted: the program runs to its end and the files it left in the folder
// are read back. A recorded game goes to last.vrp, and to the scoreN.vrp of its row when its score
// enters the table. Playing a file back gives a ReplayOutcome, in which refusal means the file was
// not played, difference tells where play left the recording, and asRecorded says the end matched.
// Later tests damage or alter one good recording to tell these results apart, and the last plays
// replays kept with the tests.
TEST_F(ReplaySessionTest, AGameIsKeptAtItsRowAndTheRowsBelowMoveDown) {
    WriteFile("vorna.scr", TableOfTens());
    for (int i = 1; i <= 10; ++i) {
        // The old replays are only numbered markers, so each file's text shows which row it came
        // from after the move.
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

TEST_F(ReplaySessionTest, AScoreThatDoesNotEnterKeepsTheTableReplays) {
    std::string table;
    for (int i = 1; i <= 10; ++i) {
        // Ten entries of 1000 fill the table, so the session's score of 0 cannot enter it.
        table += ScoreEntry("High", 1000);
    }
    WriteFile("vorna.scr", table);
    WriteFile("score10.vrp", "the tenth");
    // The keys are queued with their times before RunVorna, which returns only when the program
    // has ended.
    headless::QueueKey(6.0, "x");
    headless::QueueKey(8.5, "\r");
    headless::QueueKey(12.0, "q");
    headless::QueueKey(25.0, "x");
    QueueKeys(27.0, {kUpKey, "\r"});
    SetRecording(true);
    ASSERT_EQ(RunVorna(), 0);
    SetRecording(false);
    // Neither the tenth row's file nor the first's may be touched, yet last.vrp is still written:
    // it does not depend on entering the table.
    EXPECT_EQ(ReadBack("score10.vrp"), "the tenth");
    EXPECT_FALSE(FileExists("score1.vrp"));
    ASSERT_TRUE(FileExists("last.vrp"));
    const ReplayOutcome outcome = Watch("last.vrp");
    EXPECT_TRUE(outcome.asRecorded) << outcome.refusal << outcome.difference;
    EXPECT_EQ(outcome.stats.Points, 0);
}

TEST_F(ReplaySessionTest, NothingIsRecordedUnlessTheEntryAsks) {
    WriteFile("vorna.scr", TableOfTens());
    // These are the keys and times of the test above; what is left out is SetRecording(true), so a
    // last.vrp here would mean that recording had started unasked.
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
    // The version is changed in the decoded replay and encoded again. Changing its bytes in place
    // would be refused for the check sum before the version could be the cause.
    Replay otherVersion = decoded;
    otherVersion.version = "0.9.0";
    std::string flipped = good;
    // Flipping the lowest bit of the middle byte keeps the length as it was, so the refusal has to
    // come from the check sum and not from the file being short.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 1);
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
        {"empty", "", "not a Vorna replay"},
    };
    for (const auto& c : cases) {
        WriteFile("case.vrp", c.bytes);
        // The folder is noted after case.vrp is written, so that the case's own file does not
        // count as a change made by watching it.
        const auto before = Folder();
        const ReplayOutcome outcome = Watch("case.vrp");
        // Only the start of the message is compared, as some refusals go on with details: "cut
        // short (" has more after the bracket, and the version message ends with this program's
        // own version.
        EXPECT_EQ(outcome.refusal.substr(0, c.refusal.size()), c.refusal) << c.what;
        EXPECT_EQ(Folder(), before) << c.what;
        EXPECT_FALSE(InGraphicsMode()) << c.what;
        // No retrace and no graphics mode together show that the refusal came before the game
        // began to draw.
        EXPECT_EQ(headless::RetraceCount(), 0) << c.what;
    }
    // Other data: a picture of the game changed by one pixel, or gone.
    WriteFile("case.vrp", good);
    std::string picture = ReadBack("Lev1_1.vrn");
    picture[100] = static_cast<char>(picture[100] ^ 1);
    WriteFile("Lev1_1.vrn", picture);
    auto before = Folder();
    ReplayOutcome outcome = Watch("case.vrp");
    EXPECT_EQ(outcome.refusal, "it was made with other data files: Lev1_1.vrn differs");
    EXPECT_EQ(Folder(), before);
    fs::remove(dir + "/Lev1_1.vrn");
    // The folder has to be noted again, since the test itself has just removed the picture.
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
    // Resizing sets the length to 2^32 bytes, 4 GiB, without writing them, so the case is quick to
    // set up.
    fs::resize_file(odd + "/huge.vrp", std::uintmax_t{1} << 32);
    // The longest a replay may be is read whole, and refused only for what it holds.
    for (const auto& [name, size] : {std::pair{"longest.vrp", kLongestReplay},
                                     std::pair{"one-more.vrp", kLongestReplay + 1}}) {
        { std::ofstream file(odd + "/" + name, std::ios::binary); }
        // The two files hold nothing but zero bytes and lie on either side of the limit: at
        // kLongestReplay the length passes and the content is refused, one byte more is refused
        // for length alone.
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
    // The 20 seconds are for all five cases together. SIGALRM ends the whole test process by
    // default, so the alarm is called off after the loop, or it would strike a later test.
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

// Every altered replay here is encoded afresh and must be accepted for playing; what is tested is
// that the playback then reports a difference instead of a refusal.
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
    // The answers are untouched, so the game runs as recorded and only the comparison of the last
    // picture can fail.
    otherPicture.pictureDigest ^= 1;
    cases.push_back(
        {"another last picture", otherPicture, "the last picture is not the recorded one"});
    // The answers without the last three: the game asks past them.
    std::vector<Answer> answers;
    // The stream is decoded into single answers and written again, so that the cut falls between
    // two answers and FinishStream can close the shorter stream properly.
    StreamReader reader;
    StartStream(reader, replay.stream, static_cast<uint32_t>(replay.startTicks));
    Answer answer;
    std::string problem;
    while (NextAnswer(reader, answer, problem)) {
        answers.push_back(answer);
    }
    StreamWriter writer;
    // With 10 answers this copies indexes 0 to 6 and leaves out three. Adding 3 to i avoids size()
    // - 3, which would wrap round to a huge number if there were fewer than three answers.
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
    // The count has to change along with the bytes, so that the shortened replay still agrees with
    // itself.
    shorter.answers = writer.count;
    cases.push_back({"the last answers missing", shorter, "the game asked for "});
    // Another random state deals other pieces, and the game goes elsewhere.
    Replay otherSeed = replay;
    // An exclusive or with a nonzero number gives a different state whatever the recorded one was.
    otherSeed.randomState ^= 0x5A5A5A;
    cases.push_back({"another seed", otherSeed, ""});
    for (const Case& c : cases) {
        WriteFile("case.vrp", EncodeReplay(c.replay));
        const ReplayOutcome outcome = Watch("case.vrp");
        EXPECT_EQ(outcome.refusal, "") << c.what;
        EXPECT_FALSE(outcome.asRecorded) << c.what;
        EXPECT_EQ(outcome.difference.substr(0, c.difference.size()), c.difference) << c.what;
        // The other seed's expected text is empty, and an empty prefix matches any message, so
        // this check is what makes that case demand one.
        EXPECT_NE(outcome.difference, "") << c.what;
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
        // For "a.vrp score 70 rows 4 level 1 picture P", reading the name leaves figures starting
        // with a space, and cut is 24. The picture starts at 24 + 9 = 33, past the nine characters
        // of " picture ", and the 23 characters from index 1 are the figures. The picture is taken
        // first because figures is then overwritten.
        const size_t cut = figures.find(" picture ");
        ASSERT_NE(cut, std::string::npos) << line;
        picture = figures.substr(cut + 9);
        figures = figures.substr(1, cut - 1);
        // Each replay starts from reset globals and a reset headless machine, so the result of one
        // line cannot depend on the replay before it.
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
    // Without a least count, a list that was empty or held only comments would pass with nothing
    // played.
    EXPECT_GE(count, 4);
}

// The headless replay tool run as its own program.
#include <sys/wait.h>

#include <cstdlib>

#include "replay_fixture.h"

// The headless tool's answers: the figures on standard output, the status for the outcome.
TEST_F(ReplaySessionTest, TheToolSaysHowEachReplayEnded) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const std::string good = ReadBack("last.vrp");
    Replay replay;
    ASSERT_EQ(DecodeReplay(good, replay), "");
    // The game still plays to the same figures, so the tool prints them and then reports the
    // different last picture with status 1.
    replay.pictureDigest ^= 1;
    WriteFile("other.vrp", EncodeReplay(replay));
    WriteFile("cut.vrp", good.substr(0, 30));
    const struct {
        const char* file;
        // 0 for a replay that ended as recorded, 1 for one that parted from its recording, 3 for
        // one that was refused and so printed no figures.
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"last.vrp", 0, "score 70 rows 4 level 1\npicture ", ""},
        {"other.vrp", 1, "score 70 rows 4 level 1\npicture ",
         "did not end as recorded: the last picture is not the recorded one"},
        {"cut.vrp", 3, "", "refused: cut short ("},
    };
    for (const auto& c : cases) {
        // Both output streams go to files in the test's folder, where ReadBack can fetch them.
        const std::string command = std::string(VORNA_REPLAY_TOOL) + " --data-dir " + dir + " " +
                                    dir + "/" + c.file + " >" + dir + "/out.txt 2>" + dir +
                                    "/err.txt";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not the exit code; WEXITSTATUS has a meaning just when
        // the tool exited by itself.
        ASSERT_TRUE(WIFEXITED(status)) << c.file;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.file;
        EXPECT_EQ(ReadBack("out.txt").substr(0, c.out.size()), c.out) << c.file;
        EXPECT_NE(ReadBack("err.txt").find(c.err), std::string::npos) << ReadBack("err.txt");
    }
}

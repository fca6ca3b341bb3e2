// The headless replay tool run as its own program.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/replay/replay_fixture.h"

// The headless tool's answers: the figures on standard output, the status for the outcome, and
// nothing of the player's read or made, whatever the replay names.
TEST_F(ReplaySessionTest, TheToolSaysHowEachReplayEnded) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const std::string good = ReadBack("last.vrp");
    Replay replay;
    ASSERT_EQ(DecodeReplay(good, replay), "");
    Replay other = replay;
    other.pictureDigest ^= 1;
    WriteFile("other.vrp", EncodeReplay(other));
    WriteFile("cut.vrp", good.substr(0, 30));
    // The player's own files named as data, as a hostile replay may: with reach 0 their digest
    // is that of no bytes, whatever they hold.
    for (const char* name : {"vorna.scr", "VORNA.INI", "score1.vrp", ".vrp"}) {
        Replay hostile = replay;
        hostile.files.push_back({name, 0, Digest64("", 0)});
        WriteFile(std::string("names-") + name + ".vrp", EncodeReplay(hostile));
    }
    Replay badSettings = replay;
    badSettings.settings = "[VORNA]\r\n 1 \r\n";
    WriteFile("settings.vrp", EncodeReplay(badSettings));
    // The same game played as the game of a day (the bars clear the rows whatever the pieces),
    // and that game with other settings.
    headless::Reset(dir);
    ResetGlobals();
    WriteFile("vorna.scr", TableOfTens());
    WantDayGame("2027-01-02");
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const std::string day = ReadBack("last.vrp");
    WriteFile("day.vrp", day);
    WriteFile("last.vrp", good);
    Replay dayReplay;
    ASSERT_EQ(DecodeReplay(day, dayReplay), "");
    dayReplay.settings = "[VORNA]\r\n 2             0            -1            -1 \r\n";
    WriteFile("day-level.vrp", EncodeReplay(dayReplay));
    // The data alone in a folder of its own, so the player's folder is the automatic one.
    std::filesystem::create_directory(dir + "/data");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && ext != ".ini" && ext != ".scr" && ext != ".vrp") {
            std::filesystem::copy_file(entry.path(),
                                       dir + "/data/" + entry.path().filename().string());
        }
    }
    const std::string tool = std::string(VORNA_REPLAY_TOOL) + " --data-dir " + dir + "/data ";
    const struct {
        std::string arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {dir + "/last.vrp", 0, "score 70 rows 4 level 1\npicture ", ""},
        {dir + "/other.vrp", 1, "score 70 rows 4 level 1\npicture ",
         "did not end as recorded: the last picture is not the recorded one"},
        {dir + "/cut.vrp", 3, "", "refused: cut short ("},
        {"", 2, "", "Usage: vorna-replay"},
        {"'" + dir + "/a\x1b[2Jb.vrp'", 3, "",
         "vorna-replay: " + dir + "/a\\x1b[2Jb.vrp: refused: cannot be opened\n"},
        {"--bogus\x1b[2J", 2, "", "vorna-replay: unexpected argument '--bogus\\x1b[2J'\n"},
        {dir + "/names-vorna.scr.vrp", 3, "",
         "refused: malformed: its data files name vorna.scr, a file of the player's\n"},
        {dir + "/names-VORNA.INI.vrp", 3, "",
         "refused: malformed: its data files name VORNA.INI, a file of the player's\n"},
        {dir + "/names-score1.vrp.vrp", 3, "",
         "refused: malformed: its data files name score1.vrp, a file of the player's\n"},
        // No name of the player's, only a data file that is not there.
        {dir + "/names-.vrp.vrp", 3, "",
         "refused: it was made with other data files: .vrp cannot be read here\n"},
        {dir + "/settings.vrp", 3, "", "settings.vrp: refused: malformed: its settings: line 3: "},
        {dir + "/day.vrp", 0, "game of 2027-01-02\nscore 70 rows 4 level 1\npicture ", ""},
        {dir + "/day-level.vrp", 3, "",
         "day-level.vrp: refused: it starts at level 2, and every game of 2027-01-02 at level "
         "1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // A player whose folder is not made yet.
        const std::string command = "env HOME=" + dir + "/home XDG_DATA_HOME=" + dir +
                                    "/home/data " + tool + c.arguments + " >" + dir +
                                    "/out.txt 2>" + dir + "/err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(ReadBack("out.txt").substr(0, c.out.size()), c.out);
        const std::string err = ReadBack("err.txt");
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        if (c.status == 0) {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        EXPECT_EQ(err.find("vorna.ini"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/home")) << err;
    }
}

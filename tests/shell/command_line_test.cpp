// The command line: the parser's table of cases, the entry's answers before the game starts,
// and the real program's output and exit status.
#include "shell/command_line.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/player_defaults.h"
#include "platform/replay/replay.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

struct ParseCase {
    std::vector<std::string> arguments;
    CommandAction action;
    bool fullScreen;
    bool noSound;
    std::string dataDir;
    std::string saveDir;
    std::string problem;  // for a misuse: the message
};

const ParseCase kParseCases[] = {
    {{}, CommandAction::kPlay, false, false, "", "", ""},
    {{"--fullscreen"}, CommandAction::kPlay, true, false, "", "", ""},
    {{"--fullscreen", "--window"}, CommandAction::kPlay, false, false, "", "", ""},
    {{"--window", "--fullscreen"}, CommandAction::kPlay, true, false, "", "", ""},
    {{"--nosound"}, CommandAction::kPlay, false, true, "", "", ""},
    {{"--data-dir", "/opt/v data", "--save-dir", "s"},
     CommandAction::kPlay,
     false,
     false,
     "/opt/v data",
     "s",
     ""},
    {{"--data-dir=/d", "--save-dir=/s"}, CommandAction::kPlay, false, false, "/d", "/s", ""},
    // The folder is taken as it is, even when it looks like an option.
    {{"--save-dir", "--nosound"}, CommandAction::kPlay, false, false, "", "--nosound", ""},
    {{"--data-dir", "a", "--data-dir", "b"}, CommandAction::kPlay, false, false, "b", "", ""},
    {{"--help"}, CommandAction::kHelp, false, false, "", "", ""},
    {{"-h", "--nosound"}, CommandAction::kHelp, false, true, "", "", ""},
    {{"--version"}, CommandAction::kVersion, false, false, "", "", ""},
    {{"--version", "--help"}, CommandAction::kHelp, false, false, "", "", ""},
    {{"--data-dir"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "option '--data-dir' needs a folder"},
    {{"--save-dir="},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "option '--save-dir' needs a folder"},
    {{"--fullscreen", "--sound"},
     CommandAction::kMisuse,
     true,
     false,
     "",
     "",
     "unknown option '--sound'"},
    {{"-x"}, CommandAction::kMisuse, false, false, "", "", "unknown option '-x'"},
    {{"--datadir", "x"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "unknown option '--datadir'"},
    // A longer name that begins with an option's is another option, with "=" or without.
    {{"--data-dirs=/x"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "unknown option '--data-dirs=/x'"},
    {{"--save-dirs", "/x"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "unknown option '--save-dirs'"},
    {{"level5"}, CommandAction::kMisuse, false, false, "", "", "unexpected argument 'level5'"},
    // A misuse wins over help; the first problem is the one reported.
    {{"--help", "--bad", "--worse"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "unknown option '--bad'"},
    {{"--version", "--window=yes"},
     CommandAction::kMisuse,
     false,
     false,
     "",
     "",
     "unknown option '--window=yes'"},
};

TEST(CommandLineTest, ParsesEveryCase) {
    for (const ParseCase& c : kParseCases) {
        std::string joined;
        for (const auto& a : c.arguments) {
            joined += "[" + a + "]";
        }
        SCOPED_TRACE(joined);
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.problem, c.problem);
        if (c.action != CommandAction::kMisuse) {
            EXPECT_EQ(line.fullScreen, c.fullScreen);
            EXPECT_EQ(line.noSound, c.noSound);
            EXPECT_EQ(line.dataDir, c.dataDir);
            EXPECT_EQ(line.saveDir, c.saveDir);
        }
    }
}

TEST(CommandLineTest, WindowGivenLastWinsOverARememberedFullScreen) {
    const struct {
        std::vector<std::string> arguments;
        bool windowed;
    } cases[] = {
        {{}, false},
        {{"--window"}, true},
        {{"--window", "--fullscreen"}, false},
        {{"--fullscreen", "--window"}, true},
        {{"--nosound"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.arguments).windowed, c.windowed) << c.arguments.size();
    }
}

TEST(CommandLineTest, ReplayTakesItsFile) {
    const struct {
        std::vector<std::string> arguments;
        CommandAction action;
        std::string file;
        std::string problem;
    } cases[] = {
        {{"--replay", "game.vrp"}, CommandAction::kReplay, "game.vrp", ""},
        {{"--nosound", "--replay=a b.vrp"}, CommandAction::kReplay, "a b.vrp", ""},
        {{"--replay", "x.vrp", "--help"}, CommandAction::kHelp, "x.vrp", ""},
        {{"--replay"}, CommandAction::kMisuse, "", "option '--replay' needs a file"},
        {{"--replay="}, CommandAction::kMisuse, "", "option '--replay' needs a file"},
        // A replay plays its own game, never today's.
        {{"--daily", "--replay", "x.vrp"},
         CommandAction::kMisuse,
         "x.vrp",
         "options '--daily' and '--replay' cannot go together"},
        {{"--replay=x.vrp", "--daily", "--help"},
         CommandAction::kMisuse,
         "x.vrp",
         "options '--daily' and '--replay' cannot go together"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.arguments[0];
        EXPECT_EQ(line.replayFile, c.file);
        EXPECT_EQ(line.problem, c.problem);
    }
}

TEST(CommandLineTest, DailyAsksForTodaysGame) {
    EXPECT_FALSE(ParseCommandLine({}).daily);
    EXPECT_FALSE(ParseCommandLine({"--nosound"}).daily);
    const CommandLine line = ParseCommandLine({"--nosound", "--daily"});
    EXPECT_EQ(line.action, CommandAction::kPlay);
    EXPECT_TRUE(line.daily);
    EXPECT_TRUE(line.noSound);
    EXPECT_EQ(ParseCommandLine({"--daily", "--help"}).action, CommandAction::kHelp);
}

TEST(CommandLineTest, UsageNamesEveryOptionAndTheFolders) {
    EXPECT_EQ(VersionText(), "vorna 1.0.0\n");
    const std::string usage = UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: vorna [OPTION]...\n"));
    for (const char* option :
         {"--fullscreen", "--window", "--nosound", "--data-dir DIR", "--save-dir DIR",
          "--replay FILE", "--daily", "--help", "--version", "vorna.ini", "vorna.scr", "last.vrp",
          "~/.local/share/vorna",
          "not a terminal (a start from the desktop's menu), a message\n  box"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

class CommandLineEntryTest : public HeadlessTest {};

// Help, version and a misuse answer on the console streams and end before the machine is
// touched: no start-up report, no options handed on.
TEST_F(CommandLineEntryTest, AnswersBeforeTheGameStarts) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;  // "@" stands for the usage text, with the folders as chosen
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "@", ""},
        {{"--version", "--fullscreen"}, 0, "vorna 1.0.0\n", ""},
        {{"--nosound", "--frobnicate"}, 2, "", "vorna: unknown option '--frobnicate'\n@"},
        // What the player typed is shown, but never acts on the terminal.
        {{"--\x1b[2J\nsound"}, 2, "", "vorna: unknown option '--\\x1b[2J\\nsound'\n@"},
    };
    auto expand = [](std::string text) {
        const size_t at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, UsageText());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        headless::Reset(dir);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunCommandLine(c.arguments);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, expand(c.out));
        EXPECT_EQ(err, expand(c.err));
        EXPECT_TRUE(headless::ConsoleTranscript().empty());
        EXPECT_FALSE(headless::GivenMachineOptions().fullScreen);
        EXPECT_FALSE(headless::GivenMachineOptions().noSound);
    }
}

TEST_F(CommandLineEntryTest, HandsTheMachineItsOptionsAndFoldersThenRunsTheGame) {
    // The data folder lacks the shapes: the game starts in the folders given, writes the
    // player's first files into the save folder, and stops with 53 naming the missing file.
    const std::string data = dir + "/data";
    const std::string saves = dir + "/saves";
    fs::create_directory(data);
    testing::internal::CaptureStderr();
    const int status =
        RunCommandLine({"--fullscreen", "--data-dir", data, "--nosound", "--save-dir=" + saves});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 53);
    EXPECT_TRUE(headless::GivenMachineOptions().fullScreen);
    EXPECT_TRUE(headless::GivenMachineOptions().noSound);
    ASSERT_FALSE(headless::ConsoleTranscript().empty());
    EXPECT_EQ(headless::ConsoleTranscript().front(), "Main()");
    EXPECT_EQ(ReadBack("saves/vorna.ini"), DefaultSettingsFile());
    EXPECT_NE(err.find(data + "/vorna.pce"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(data + "/vorna.ini"));
}

// The last of --fullscreen and --window reaches the machine as it was asked for.
TEST_F(CommandLineEntryTest, TheWindowOptionsReachTheMachine) {
    fs::create_directory(dir + "/data");
    const struct {
        std::vector<std::string> arguments;
        bool fullScreen;
        bool windowed;
    } cases[] = {
        {{}, false, false},
        {{"--window"}, false, true},
        {{"--fullscreen"}, true, false},
        {{"--fullscreen", "--window"}, false, true},
        {{"--window", "--fullscreen"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " options, windowed " << c.windowed
                                        << ", full screen " << c.fullScreen);
        headless::Reset(dir);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--data-dir=" + dir + "/data");  // no shapes: it stops with 53
        // The first player's files it makes on the way stay in the scratch folder, never in
        // the home of whoever runs the tests.
        arguments.push_back("--save-dir=" + dir);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunCommandLine(arguments), 53);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(headless::GivenMachineOptions().fullScreen, c.fullScreen);
        EXPECT_EQ(headless::GivenMachineOptions().windowed, c.windowed);
    }
}

TEST_F(CommandLineEntryTest, WithoutSoundTonesTakeTheirTimeSilently) {
    SetMachineOptions({.fullScreen = false, .noSound = true});
    Tone(440, 10.0f);
    Tone(880, 1.0f);  // waits for the first tone to end
    EXPECT_TRUE(headless::Tones().empty());
    EXPECT_NEAR(headless::Now(), 10.0 * kTickSeconds, 1e-9);
}

#ifdef VORNA_GAME_PROGRAM
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The real program, started without a display: it must answer without opening a window.
TEST_F(CommandLineEntryTest, TheProgramAnswersWithoutAWindow) {
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> out;  // lines the output holds
        std::string errStart;
        std::string errHas = "";  // a line standard error holds
    };
    // A replay whose version field (its check sum made good) holds a terminal's control bytes.
    Replay replay;
    ASSERT_EQ(DecodeReplay(Slurp(std::string(VORNA_KEPT_REPLAYS) + "/level-one.vrp"), replay), "");
    replay.version = "\x1b]0;owned\x07";
    std::ofstream(dir + "/version.vrp", std::ios::binary) << EncodeReplay(replay);
    const std::string dataDir = std::string(" --data-dir ") + VORNA_GAME_DIR;
    const Case cases[] = {
        {"--help", 0, {"Usage: vorna [OPTION]...", "  --save-dir DIR    keep"}, ""},
        // The folders as the options choose them, nothing made.
        {"--data-dir " + dir + "/d --save-dir=" + dir + "/s --help",
         0,
         {"  data files:  " + dir + "/d", "  your files:  " + dir + "/s"},
         ""},
        {"--version", 0, {"vorna 1.0.0"}, ""},
        {"--window --bogus", 2, {}, "vorna: unknown option '--bogus'\nUsage: vorna [OPTION]...\n"},
        {"--save-dir", 2, {}, "vorna: option '--save-dir' needs a folder\nUsage: vorna"},
        // Watching needs the window: no score, the display's code, and no player's file made.
        {"--save-dir=" + dir + "/s" + dataDir + " --replay " + VORNA_KEPT_REPLAYS +
             "/level-one.vrp",
         5,
         {"InitVGA"},
         "",
         "/level-one.vrp: cannot be played here (error 5)\n"},
        // What a replay or its name holds reaches the terminal escaped.
        {"--save-dir=" + dir + "/s" + dataDir + " --replay " + dir + "/version.vrp",
         3,
         {},
         "",
         "/version.vrp: refused: it was made by vorna \\x1b]0;owned\\x07, and this is vorna "},
        {"--save-dir=" + dir + "/s --replay '" + dir + "/a\x1b[2Jb.vrp'",
         3,
         {},
         "",
         "/a\\x1b[2Jb.vrp: refused: cannot be opened\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                    std::string(VORNA_GAME_PROGRAM) + "' " + c.arguments + " >" +
                                    dir + "/out 2>" + dir + "/err </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        const std::string out = Slurp(dir + "/out");
        for (const std::string& line : c.out) {
            EXPECT_NE(("\n" + out).find("\n" + line), std::string::npos) << out;
        }
        if (c.out.empty()) {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(("\n" + out).find("\nscore "), std::string::npos) << out;
        const std::string err = Slurp(dir + "/err");
        EXPECT_TRUE(err.starts_with(c.errStart)) << err;
        EXPECT_NE(err.find(c.errHas), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        if (c.status == 0) {
            EXPECT_EQ(err, "");
        }
    }
    EXPECT_FALSE(fs::exists(dir + "/s"));
}
#endif

}  // namespace

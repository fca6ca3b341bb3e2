// The command line: the eight options, the usage and version texts, and the entry that acts on
// them before the game starts.
#include "shell/command_line.h"

#include <cstdio>

#include "base/errors.h"
#include "base/version.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "shell/replay_playback.h"
#include "shell/shell.h"

namespace {

// Keeps the first mistake only: once the action is kMisuse, later calls change nothing. For "--foo
// --bar" the message names '--foo'.
void Misuse(CommandLine& line, const std::string& problem) {
    if (line.action != CommandAction::kMisuse) {
        line.action = CommandAction::kMisuse;
        line.problem = problem;
    }
}

// Takes the folder of --data-dir or --save-dir: "--name=DIR" or "--name DIR". Returns false
// when the argument is not this option.
bool TakeFolder(const std::vector<std::string>& arguments, size_t& i, const std::string& name,
                std::string& folder, CommandLine& line, const char* what = "a folder") {
    const std::string& argument = arguments[i];
    // The spelling with a space takes the next argument whatever it looks like, so "--data-dir
    // --window" makes "--window" the folder. Stepping `i`, which is the caller's own loop index,
    // keeps the value from being parsed as an option afterwards.
    if (argument == name) {
        if (i + 1 >= arguments.size()) {
            Misuse(line, "option '" + name + "' needs " + what);
            return true;
        }
        folder = arguments[++i];
    } else if (argument.starts_with(name + "=")) {
        // The one extra character skipped is the "=". Only the first one counts: "--save-dir=a=b"
        // gives "a=b".
        folder = argument.substr(name.size() + 1);
    } else {
        // Lets the caller try the next option. A longer name such as "--data-dirs" matches neither
        // spelling and ends up as an unknown option.
        return false;
    }
    // Catches an empty value from either spelling, "--replay=" as well as "--replay" followed by
    // an empty argument.
    if (folder.empty()) {
        Misuse(line, "option '" + name + "' needs " + what);
    }
    return true;
}

// Watches a replay in the window; the figures of its end go to standard output.
int RunReplay(const std::string& file) {
    ReplayOutcome outcome;
    try {
        outcome = WatchReplay(file, true);
    } catch (const ProgramExit& exit) {
        // WatchReplay has returned no outcome on this path, so no outcome line or figures are
        // printed and the exit's own status is passed on.
        return exit.status;  // the window was closed
    }
    // Goes to standard error whatever the outcome, which leaves standard output to the figures
    // alone.
    std::fputs(OutcomeLine("vorna", file, outcome).c_str(), stderr);
    // A refusal is tested before a failure, so it gives 3 even if a failure number is set too.
    if (!outcome.refusal.empty()) {
        return 3;
    }
    if (outcome.failure != 0) {
        return outcome.failure;
    }
    std::fputs(ReplayFigures(outcome, false).c_str(), stdout);
    // Status 1 means the replay was not stopped and yet differed from its recording. One that was
    // stopped early gives 0, whether it matched or not.
    return !outcome.stopped && !outcome.asRecorded ? 1 : 0;
}

}  // namespace

// The loop only gathers what was asked for; the action is settled after it, so the order of the
// options hardly matters. Misuse wins over help, help over version, and version over a replay or a
// game: "--version --help" shows the help, while "--help --bogus" is still a misuse.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false;
    bool version = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--fullscreen") {
            // Both fields are set each time so that the last of the two options wins:
            // "--fullscreen --window" leaves only `windowed` true.
            line.fullScreen = true;
            line.windowed = false;
        } else if (argument == "--window") {
            line.fullScreen = false;
            line.windowed = true;
        } else if (argument == "--nosound") {
            line.noSound = true;
        } else if (argument == "--daily") {
            line.daily = true;
        } else if (TakeFolder(arguments, i, "--data-dir", line.dataDir, line) ||
                   TakeFolder(arguments, i, "--save-dir", line.saveDir, line) ||
                   TakeFolder(arguments, i, "--replay", line.replayFile, line, "a file")) {
        } else if (argument.starts_with("-")) {
            // Reached only after each TakeFolder call has declined the argument. A lone "-" lands
            // here too, as does a switch given a value, such as "--window=1".
            Misuse(line, "unknown option '" + argument + "'");
        } else {
            Misuse(line, "unexpected argument '" + argument + "'");
        }
    }
    // A misuse found in the loop must stay, so the file name turns only a plain game into a
    // replay.
    if (line.action == CommandAction::kPlay && !line.replayFile.empty()) {
        line.action = CommandAction::kReplay;
    }
    // A replay plays the game it holds, whatever day it is.
    if (line.action == CommandAction::kReplay && line.daily) {
        Misuse(line, "options '--daily' and '--replay' cannot go together");
    }
    if (line.action != CommandAction::kMisuse && help) {
        line.action = CommandAction::kHelp;
    } else if (line.action != CommandAction::kMisuse && version) {
        line.action = CommandAction::kVersion;
    }
    return line;
}

std::string VersionText() {
    return std::string("vorna ") + VORNA_VERSION + "\n";
}

std::string UsageText() {
    std::string folders;
    const std::string described = DescribeFolders();
    // Indents each line by two spaces and keeps its newline. For "a\nb" the first pass takes 0 to
    // 2 and adds "  a\n", the second takes 2 to 3 and adds "  b"; an empty description adds
    // nothing.
    for (size_t start = 0; start < described.size();) {
        const size_t end = described.find('\n', start);
        const size_t stop = end == std::string::npos ? described.size() : end + 1;
        folders += "  " + described.substr(start, stop - start);
        start = stop;
    }
    return "Usage: vorna [OPTION]...\n"
           "Vorna, a falling-block puzzle game.\n"
           "\n"
           "Options:\n"
           "  --fullscreen      start in full screen (Alt+Enter or F11 toggles it)\n"
           "  --window          start in a window (the default)\n"
           "  --nosound         keep the speaker silent\n"
           "  --data-dir DIR    read the pictures, palettes and shapes from DIR\n"
           "  --save-dir DIR    keep the settings, scores and screenshots in DIR\n"
           "  --replay FILE     watch the game recorded in FILE (any key ends it)\n"
           "  --daily           play today's game after the title: the game of the day\n"
           "                    (UTC), the same pieces for every player, at level 1 with\n"
           "                    no start rows; the menu's games stay ordinary ones\n"
           "  -h, --help        show this help and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "Files:\n" +
           folders + FolderRules() +
           "  Every game is recorded there too: last.vrp is the last game, scoreN.vrp the\n"
           "  game of row N of the score table.\n"
           "\n"
           "Errors:\n"
           "  A failure shows \"Error Num:\" and its number for a second and ends the game\n"
           "  with that status; the reason (which file, and why) goes to standard error. When\n"
           "  standard error is not a terminal (a start from the desktop's menu), a message\n"
           "  box then shows the reason too. The README's table says what each number means.\n";
}

int RunCommandLine(const std::vector<std::string>& arguments) {
    const CommandLine line = ParseCommandLine(arguments);
    if (line.action == CommandAction::kMisuse) {
        // The problem quotes the argument as it was typed; ReportProblem escapes control bytes in
        // it before it reaches the terminal.
        ReportProblem(line.problem);
        std::fputs(UsageText().c_str(), stderr);
        return 2;
    }
    // Only chosen here, nothing made yet: the player's folder appears when a file needs it.
    ChooseFolders("", line.dataDir, line.saveDir);
    switch (line.action) {
        case CommandAction::kHelp:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandAction::kVersion:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        // A misuse has already returned above; a game and a replay go on below the switch.
        case CommandAction::kMisuse:
        case CommandAction::kPlay:
        case CommandAction::kReplay:
            break;
    }
    SetMachineOptions(
        {.fullScreen = line.fullScreen, .windowed = line.windowed, .noSound = line.noSound});
    if (line.action == CommandAction::kReplay) {
        // Returns before SetRecording, so watching a replay does not switch recording on here.
        return RunReplay(line.replayFile);
    }
    if (line.daily) {
        // The day is read once and used for both the message and the game, so the two agree even
        // if midnight UTC passes in between.
        const std::string day = TodayUtc();
        // The start-up report's first line follows at once, and flushes it.
        std::fputs(("vorna: Today's game, " + day + "\n").c_str(), stdout);
        WantDayGame(day);
    }
    SetRecording(true);
    // The status is held back until FinishRecording has run, which happens whatever number the
    // game returned.
    const int status = RunVorna();
    FinishRecording();
    return status;
}

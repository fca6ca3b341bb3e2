// The command line: eight options, read before anything of the game starts.
#pragma once

#include <string>
#include <vector>

enum class CommandAction {
    kPlay,     // start the game with the options below
    kReplay,   // watch the recorded game of replayFile in the window
    kHelp,     // print the usage and end
    kVersion,  // print the version and end
    kMisuse,   // print the problem and the usage on standard error, end with status 2
};

struct CommandLine {
    CommandAction action = CommandAction::kPlay;
    bool fullScreen = false;  // --fullscreen; a later --window takes it back
    bool windowed = false;    // --window came last: a window even after a run left in full screen
    bool noSound = false;
    std::string dataDir;     // empty: the game finds its data itself
    std::string saveDir;     // empty: the player's usual folder
    std::string replayFile;  // --replay FILE
    bool daily = false;      // --daily: the game of the day (UTC) after the title
    std::string problem;     // what was wrong, for kMisuse
};

// Reads the arguments after the program's name. Options may be given in any order; the last
// of --fullscreen and --window counts. A folder follows its option as the next argument or
// after "=". --help and --version win over everything else except a misuse.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "vorna 1.0.0".
std::string VersionText();
// The usage: how to start the game, every option, and where its files are (the folders as
// chosen last).
std::string UsageText();

// The program's entry for a command line: parses it, answers a misuse (before anything else),
// chooses the folders, answers --help and --version (returning the exit status before any
// window opens), else hands the options to the machine and runs the game.
int RunCommandLine(const std::vector<std::string>& arguments);

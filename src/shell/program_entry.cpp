// The executable's main: the command line first, then everything else happens in RunVorna.
#include <string>
#include <vector>

#include "shell/command_line.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCommandLine(arguments);
}

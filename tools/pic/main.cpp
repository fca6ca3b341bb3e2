// vorna-pic: a game picture as a PNG image and back, for looking at and painting pictures.
#include <cstdio>
#include <string>

#include "base/version.h"
#include "pic/png_picture.h"

namespace {

// Checks the command line, hands the conversion to ToPng or FromPng and turns the result into an
// exit status: 0 for success, 1 for a failed conversion, 2 for wrong usage.
constexpr const char* kUsage =
    "usage: vorna-pic topng NAME OUT.png   (picture NAME of this folder, with its vorna.pal)\n"
    "       vorna-pic frompng IN.png NAME  (a 320 x 200 indexed PNG)\n"
    "       vorna-pic --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the command stays empty and falls through to the usage error.
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (command == "--help" || command == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && command == "--version") {
        std::fputs("vorna-pic " VORNA_VERSION "\n", stdout);
        return 0;
    }
    if (argc != 4 || (command != "topng" && command != "frompng")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The picture's folder is the current one; its name comes first for topng but last for
    // frompng.
    const std::string problem =
        command == "topng" ? ToPng(".", argv[2], argv[3]) : FromPng(argv[2], ".", argv[3]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vorna-pic: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

// vorna-pic: a game picture as a PNG image and back, for looking at and painting pictures.
#include <cstdio>
#include <string>

#include "pic/png_picture.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc != 4 || (command != "topng" && command != "frompng")) {
        std::fprintf(stderr,
                     "usage: vorna-pic topng NAME OUT.png   (picture NAME of this folder)\n"
                     "       vorna-pic frompng IN.png NAME  (a 320 x 200 indexed PNG)\n");
        return 2;
    }
    const std::string problem =
        command == "topng" ? ToPng(".", argv[2], argv[3]) : FromPng(argv[2], ".", argv[3]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vorna-pic: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

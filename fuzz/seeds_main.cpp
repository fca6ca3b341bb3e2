// vorna-fuzz-seeds GAME_DIR OUT_DIR: the first inputs of every fuzz target, from the data set.
#include <cstdio>

#include "targets.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorna-fuzz-seeds GAME_DIR OUT_DIR\n");
        return 2;
    }
    fuzz::WriteSeeds(argv[1], argv[2]);
    return 0;
}

// One libFuzzer program per target: the target's name comes from the build.
#include <cstdio>
#include <cstdlib>

#include "targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* game = std::getenv("VORNA_GAME_DIR");
    fuzz::Prepare(game ? game : VORNA_GAME_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::TargetRun run = fuzz::FindTarget(VORNA_FUZZ_TARGET);
    const std::string problem = run(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "vorna fuzz %s: %s\n", VORNA_FUZZ_TARGET, problem.c_str());
        std::abort();
    }
    return 0;
}

// A sent replay played back, never in the server's own process: a child (this program in its
// hidden --verify mode) with limits on its processor time, memory, open files and file size
// (none: it writes nothing), in a folder of its own, killed by its pid at a wall-clock deadline.
#pragma once

#include <cstdint>
#include <string>

// A build with the address sanitizer: its shadow memory takes terabytes of address space, so
// the child's memory limit is left off there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

struct VerifierSetup {
    std::string program;  // the server's own binary, run again as the child
    std::string dataDir;  // the game's data, which the replay must have been made with
    std::string scratch;  // a private folder (0700) for each check's replay and empty folder
    double seconds = 10;  // the wall-clock deadline, and the processor seconds, of one check
    uint64_t memory = 512u << 20;  // address space of the child
};

struct Verdict {
    enum Kind { kEndedAsRecorded, kRefused, kFailed };
    Kind kind = kFailed;  // kRefused: the replay's fault (422); kFailed: the server's (500)
    std::string reason;   // for kRefused and kFailed, in words for the player
    int score = 0;
    int rows = 0;
    int level = 0;
    std::string day;  // a game of the day (checked fair for its day): its date; else ""
};

// Plays `replay` in a child and says what it came to.
Verdict VerifyReplay(const VerifierSetup& setup, const std::string& replay);

// The child's side: `PROGRAM --verify --data-dir DIR --seconds S --memory BYTES FILE`. It sets
// its own limits before it reads anything, plays FILE and prints its verdict line on standard
// output. Returns the exit status.
int RunVerifier(int argc, char** argv);

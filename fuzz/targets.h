// What each fuzz target does with an input: put it where the game reads it, run the real
// routines on the headless machine, then use what they read. Shared by the libFuzzer programs
// and by the ordinary test that replays every input that ever found a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// An input is fine when it works or ends in the game's error with a code the game reports.
// Anything else (a wrong result, an error code the game never reports, another exception,
// a machine still waiting after the virtual time limit) comes back as a description.
using TargetRun = std::string (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;
    TargetRun run;
};

const std::vector<Target>& Targets();
// Nullptr when there is no target of that name.
TargetRun FindTarget(const std::string& name);

// A scratch folder with the whole game data set copied from `gameDirectory`, the start-up tables
// built once; every run starts from it as left here. Safe to call again.
void Prepare(const std::string& gameDirectory);

// Several files in one input: each part but the last follows a two-byte length (low byte
// first); the last takes the rest. Missing parts come back empty.
std::vector<std::string> Unpack(const uint8_t* data, size_t size, size_t parts);
std::string Pack(const std::vector<std::string>& parts);

// Writes each target's seed inputs, made from the game data set, into `folder`/<target>/.
void WriteSeeds(const std::string& gameDirectory, const std::string& folder);

}  // namespace fuzz

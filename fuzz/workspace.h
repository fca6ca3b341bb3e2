// The fuzz targets' common ground: the scratch game folder, the fresh state of every run, and
// the verdict on how a run ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A wrong result found by a target's own checks.
struct Finding {
    std::string what;
};
[[noreturn]] void Fail(const std::string& what);

// The scratch folder Prepare made.
const std::string& WorkFolder();

// Back to the state Prepare left: data files as generated, the player's files as new, the
// globals as after start-up, a fresh headless machine in graphics mode with the start palette.
void BeginRun(double virtualSecondsLimit);
// Writes one file of the input into the scratch folder.
void PutFile(const std::string& name, std::string_view content);
std::vector<uint8_t> GetFile(const std::string& name);

// Whether the game's error report knows this code.
bool ReportableCode(int code);
// Runs a step: "" when it returns or ends in the game's error with a reportable code;
// otherwise what went wrong. A Finding is passed on as its text.
std::string Verdict(const std::function<void()>& step);
// As Verdict for a file reader: `read` tells whether the step returned, so that what it read
// can be used.
std::string Verdict(const std::function<void()>& step, bool& read);
// As Verdict, but a game error is a fault too: the step must simply work.
std::string MustWork(const std::function<void()>& step);

// Keys arriving one after another from virtual time `at` on, `gap` seconds apart; returns the
// time after the last.
double QueueKeys(double at, double gap, const std::vector<std::string>& keys);

// The well's walls and floor are all wall cells, the interior holds only empty cells, blocks
// of the falling piece or settled blocks, and the wall cells on screen show the wall colour.
void CheckWell();

}  // namespace fuzz

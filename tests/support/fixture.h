// The tests' common ground: a fresh headless machine and a scratch folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/headless/headless.h"

// A fresh scratch folder, a reset machine, and the game's globals as a new run has them.
class HeadlessTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the scratch folder.
    void WriteFile(const std::string& name, const std::string& content);
    void WriteFile(const std::string& name, const std::vector<uint8_t>& content);
    std::string ReadBack(const std::string& name);
    bool FileExists(const std::string& name);
    // The hidden entries of the scratch folder, where a save's temporary file would be left.
    std::vector<std::string> HiddenEntries();
    // Copies the named data files (or all of them when none are named) from the built game
    // folder into the scratch folder.
    void CopyGameData(const std::vector<std::string>& names = {});
    // The start-up tables (names, cell positions, colours) as Initialize leaves them, without
    // the start-up report or the wait.
    void InitTables();
    // A full-screen picture: its palette file name.pal (768 bytes; entry i is fill, i and
    // 63 - i, each in six bits) and both half-screen files name_1.vrn and name_2.vrn, whose
    // pixels all hold the index `fill`.
    void WritePicture(const std::string& name, uint8_t fill);
    // A start palette vorna.pal whose entry i (0..39) is (i, 2i, 3i) in six bits and whose
    // other entries are black, so every fixed colour can be told apart.
    void WriteTestStartPalette();

    std::string dir;
};

// The game's globals back to what a new run starts with.
void ResetGlobals();

// The code of the error an operation raises; 0 when it raises none.
template <typename Operation>
int ErrorOf(Operation operation) {
    try {
        operation();
    } catch (const VornaError& error) {
        return error.code;
    }
    return 0;
}

#ifndef _WIN32
#include <sys/types.h>

// Runs `body` in a child process as the unprivileged user 65534 (nobody) and returns its exit
// status (or 128 + the signal that ended it). The tests run as root, which may write anything;
// the rules of write permission show only for an ordinary user.
int RunAsNobody(int (*body)());
constexpr uid_t kNobody = 65534;

// Runs an operation with every file limited to `bytes`, so a write really fails part way, as
// on a full disk; returns the code of the error it raises.
int ErrorOfWithFileLimit(size_t bytes, void (*operation)());
#endif
// The text printed at a text position of the graphics screen: `length` characters in text
// colour `colour` on index 0. A cell that is no glyph in that colour reads as '?'.
std::string ScreenText(int row, int column, int length, int colour);
// Whether the cells from a text position show exactly `text` as printed in `colour`: the set
// pixels of each glyph in that colour, all others index 0.
bool ShowsText(int row, int column, const std::string& text, int colour);

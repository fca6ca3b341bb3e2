// The tests' common ground: scratch folders, data files and a clean set of globals.
#include "fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/globals.h"

namespace fs = std::filesystem;

// Gives each test a folder of its own and zeroed globals. SetUp makes the folder, resets the
// headless platform onto it and then clears the globals; TearDown deletes the folder with its
// contents. The file helpers prefix names with dir and use standard streams, independent of the
// program's own file functions. InitTables must run after SetUp, since the reset wipes what it
// fills.
void ResetGlobals() {
    ErrorNum = 0;
    for (auto& name : ScreenName) {
        name.clear();
    }
    std::memset(ColX, 0, sizeof ColX);
    std::memset(RowY, 0, sizeof RowY);
    std::memset(PieceColor, 0, sizeof PieceColor);
    HighlightRGB = {};
    DimRGB = {};
    StartLevel = StartLines = SoundOn = LevelFades = 0;
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    std::memset(&Board, 0, sizeof Board);
    std::memset(PieceShape, 0, sizeof PieceShape);
}

void HeadlessTest::SetUp() {
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/vorna-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir = made;
    headless::Reset(dir);
    ResetGlobals();
}

void HeadlessTest::TearDown() {
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void HeadlessTest::WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << content;
}

void HeadlessTest::WriteFile(const std::string& name, const std::vector<uint8_t>& content) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

// A missing file also gives an empty string, so pair this with FileExists where the difference
// matters.
std::string HeadlessTest::ReadBack(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool HeadlessTest::FileExists(const std::string& name) { return fs::exists(dir + "/" + name); }

void HeadlessTest::CopyGameData(const std::vector<std::string>& names) {
    const fs::path game = VORNA_GAME_DIR;
    // An empty list means every regular file except the one named vorna; subfolders are skipped.
    if (names.empty()) {
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.is_regular_file() && entry.path().filename() != "vorna") {
                fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
        return;
    }
    for (const auto& name : names) {
        fs::copy_file(game / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
    }
}

void HeadlessTest::InitTables() {
    const char* fixedNames[] = {"Title", "Menu", "End", "Help", "Option", "Save", "High", "Name"};
    for (int i = 1; i <= 8; ++i) {
        ScreenName[i] = fixedNames[i - 1];
    }
    for (int i = 9; i <= 39; ++i) {
        // Index 9 gives Lev1 and index 39 gives Lev31.
        ScreenName[i] = "Lev" + std::to_string(i - 8);
    }
    for (int c = 0; c <= 20; ++c) {
        // Runs from 92 at column 0 to 312 at column 20.
        ColX[c] = static_cast<int16_t>(92 + 11 * c);
    }
    for (int r = 1; r <= 21; ++r) {
        // Row 1 gives 5 and row 21 gives 185; entry 0 is not set here.
        RowY[r] = static_cast<int16_t>(9 * r - 4);
    }
    for (int i = 1; i <= 10; ++i) {
        // Steps by three: 1, 4, 7, up to 28 for entry 10.
        PieceColor[i] = static_cast<int16_t>(3 * i - 2);
    }
    HighlightRGB = {22, 22, 22};
    DimRGB = {0, 0, 0};
}

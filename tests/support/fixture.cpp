// The tests' common ground: scratch folders, data files and a clean set of globals.
#include "support/fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/memory/font.h"
#include "platform/memory/screen_memory.h"
#include "shell/globals.h"

namespace fs = std::filesystem;

// SetUp calls this for each test, and the soak calls it again before each run and each playback,
// because globals outlive a run within one process. A new global that a run changes needs its line
// here, or one run's value leaks into the next.
void ResetGlobals() {
    ErrorNum = 0;
    for (auto& name : ScreenName) {
        name.clear();
    }
    // sizeof covers the whole array, including index 0, which the tables counted from 1 leave
    // unset.
    std::memset(ColX, 0, sizeof ColX);
    std::memset(RowY, 0, sizeof RowY);
    std::memset(PieceColor, 0, sizeof PieceColor);
    HighlightRGB = {};
    DimRGB = {};
    StartLevel = StartLines = SoundOn = LevelFades = 0;
    DayGameInPlay = false;
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    std::memset(&Board, 0, sizeof Board);
    std::memset(PieceShape, 0, sizeof PieceShape);
}

void HeadlessTest::SetUp() {
    // A folder of its own in the system's temporary folder, made only where nothing is.
    std::random_device random;
    // With an error code the failure is reported by the assertion below instead of by an
    // exception.
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    ASSERT_FALSE(error) << error.message();
    // create_directory returns false when the name is already taken, so another random number is
    // tried, up to 100 times. dir is set only once a folder was really made, and that ends the
    // loop.
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
        const fs::path candidate = temporary / ("vorna-test-" + std::to_string(random()));
        if (fs::create_directory(candidate, error)) {
            // Private, as the player's own folders are.
            fs::permissions(candidate, fs::perms::owner_all, error);
            dir = candidate.string();
        }
    }
    ASSERT_FALSE(dir.empty());
    // The machine is reset onto dir, so the folder must exist by now.
    headless::Reset(dir);
    ResetGlobals();
}

void HeadlessTest::TearDown() {
    // GoogleTest runs TearDown even after a fatal failure in SetUp. dir may then be empty, and
    // remove_all on an empty path removes nothing.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// Binary mode keeps line ends such as \r\n byte for byte; a file of the same name is replaced.
void HeadlessTest::WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << content;
}

void HeadlessTest::WriteFile(const std::string& name, const std::vector<uint8_t>& content) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

// A missing file reads as "", just like an empty one; FileExists tells the two apart.
std::string HeadlessTest::ReadBack(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool HeadlessTest::FileExists(const std::string& name) {
    return fs::exists(dir + "/" + name);
}

std::vector<std::string> HeadlessTest::HiddenEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // The lock file of the score saves stays for good, and is no temporary.
        if (const std::string name = entry.path().filename().string();
            name[0] == '.' && name != ".vorna.lock") {
            names.push_back(name);
        }
    }
    return names;
}

// Files already in the scratch folder are overwritten. A named file that does not exist makes
// copy_file throw, which fails the test.
void HeadlessTest::CopyGameData(const std::vector<std::string>& names) {
    const fs::path game = VORNA_GAME_DIR;
    if (names.empty()) {
        for (const auto& entry : fs::directory_iterator(game)) {
            // The programs beside the data (the game, the picture tool) are no data.
            const fs::path name = entry.path().filename();
            if (entry.is_regular_file() && name != "vorna" && name != "vorna-pic" &&
                name != "vorna.exe" && name != "vorna-pic.exe" && name != "vorna-replay") {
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
    // ScreenName is counted from 1 and the local list from 0, hence i - 1.
    for (int i = 1; i <= 8; ++i) {
        ScreenName[i] = fixedNames[i - 1];
    }
    // Pictures 9 to 39 are the levels: 9 is Lev1 and 39 is Lev31.
    for (int i = 9; i <= 39; ++i) {
        ScreenName[i] = "Lev" + std::to_string(i - 8);
    }
    // Cells lie 11 pixels apart: column 0 starts at x 92, column 12 at 224 and column 20 at 312.
    for (int c = 0; c <= 20; ++c) {
        ColX[c] = static_cast<int16_t>(92 + 11 * c);
    }
    // Rows lie 9 pixels apart: row 1 starts at y 5 and row 21 at 185. RowY[0] is not set.
    for (int r = 1; r <= 21; ++r) {
        RowY[r] = static_cast<int16_t>(9 * r - 4);
    }
    // Each colour takes three neighbouring palette indices, and this is the first of them: 1, 4, 7
    // and so on up to 28. The walls use entry 9, which is 25.
    for (int i = 1; i <= 10; ++i) {
        PieceColor[i] = static_cast<int16_t>(3 * i - 2);
    }
    HighlightRGB = {22, 22, 22};
    DimRGB = {0, 0, 0};
}

void HeadlessTest::WritePicture(const std::string& name, uint8_t fill) {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        // Palette components have six bits, so the mask wraps larger values: a fill of 200 is
        // stored as 8.
        palette[3 * i] = fill & 63;
        palette[3 * i + 1] = static_cast<uint8_t>(i & 63);
        palette[3 * i + 2] = static_cast<uint8_t>((63 - i) & 63);
    }
    WriteFile(name + ".pal", palette);
    // 0xFD, four bytes nobody reads, the block length; then width in bits, height, pixels.
    const uint8_t header[11] = {0xFD, 0, 0, 0, 0, 0x04, 0x7D, 0x00, 0x0A, 100, 0};
    // Numbers in the header are low byte first: 0x7D04 is 32004, the 4 bytes of width and height
    // plus 32000 pixels. 0x0A00 is 2560 bits, or 320 pixels of 8 bits, and 100 is the rows of half
    // a screen.
    std::vector<uint8_t> half(11 + 32000, fill);
    std::copy(std::begin(header), std::end(header), half.begin());
    WriteFile(name + "_1.vrn", half);
    WriteFile(name + "_2.vrn", half);
}

// Reads each 8 x 8 cell back into a bit pattern and looks that up in the font. Positions count
// from 1, so row 13, column 31 starts at pixel 240, 96.
std::string ScreenText(int row, int column, int length, int colour) {
    std::string text;
    for (int k = 0; k < length; ++k) {
        const int left = 8 * (column - 1 + k);
        const int top = 8 * (row - 1);
        uint8_t bits[8] = {};
        bool clean = true;
        for (int dy = 0; dy < 8 && clean; ++dy) {
            for (int dx = 0; dx < 8; ++dx) {
                const uint8_t pixel = headless::Pixel(left + dx, top + dy);
                // Any pixel neither in the colour nor 0 spoils the cell, which then reads as '?'.
                // For colour 0 no bit is ever set.
                if (pixel == colour && colour != 0) {
                    // The leftmost pixel is the highest bit, as in the font's rows.
                    bits[dy] = static_cast<uint8_t>(bits[dy] | (0x80 >> dx));
                } else if (pixel != 0) {
                    clean = false;
                    break;
                }
            }
        }
        char found = '?';
        // The search starts at 32, so an all-black cell reads as a space.
        for (int ch = 32; clean && ch < 127; ++ch) {
            if (std::memcmp(Font8x8[ch], bits, 8) == 0) {
                found = static_cast<char>(ch);
                break;
            }
        }
        text.push_back(found);
    }
    return text;
}

// Draws the expected glyphs from the font and stops at the first pixel that differs, so a wrong
// screen is rejected quickly. An empty text is always shown.
bool ShowsText(int row, int column, const std::string& text, int colour) {
    for (size_t k = 0; k < text.size(); ++k) {
        const int left = 8 * (column - 1 + static_cast<int>(k));
        const int top = 8 * (row - 1);
        // The cast keeps codes above 127 from becoming a negative index.
        const auto* glyph = Font8x8[static_cast<unsigned char>(text[k])];
        for (int dy = 0; dy < 8; ++dy) {
            for (int dx = 0; dx < 8; ++dx) {
                const int expected = (glyph[dy] & (0x80 >> dx)) ? colour : 0;
                if (headless::Pixel(left + dx, top + dy) != expected) {
                    return false;
                }
            }
        }
    }
    return true;
}

void HeadlessTest::WriteTestStartPalette() {
    std::vector<uint8_t> palette(768, 0);
    // Entry 39 becomes 39, 14, 53, as 78 and 117 wrap at 64. The first component never wraps here,
    // so it alone keeps the forty entries distinct.
    for (int i = 0; i < 40; ++i) {
        palette[3 * i] = static_cast<uint8_t>(i & 63);
        palette[3 * i + 1] = static_cast<uint8_t>((2 * i) & 63);
        palette[3 * i + 2] = static_cast<uint8_t>((3 * i) & 63);
    }
    WriteFile("vorna.pal", palette);
}

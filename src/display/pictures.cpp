// Full-screen pictures: a palette file and two half-screen image files each.
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/platform.h"
#include "base/errors.h"

namespace {

// Loads a full-screen picture whose colours and pixels come from separate files. LoadScreen stores
// the colours in SavedPalette and turns the displayed table black before LoadHalf draws, so the
// picture stays unseen until a caller uses SetPalette, as ShowHighScores does. Both halves pass
// through one buffer in turn, and LoadHalf checks the sizes a file claims before it copies or
// draws.
constexpr size_t kHeaderBytes = 7;
constexpr size_t kBufferBytes = 32004;  // 16002 words

// Low byte first: 0x40 followed by 0x01 gives 320. The caller must make sure that both bytes
// exist.
int Word(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}
int Word(const uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

void LoadHalf(const std::string& name, int top, uint8_t* buffer) {
    const std::vector<uint8_t> file = ReadFile(name, kHeaderBytes + kBufferBytes);
    // The length word lies in bytes 5 and 6, so the header has to be complete before it is read.
    if (file.size() < kHeaderBytes) {
        BadFileContent(name,
                       "shorter (" + std::to_string(file.size()) + " bytes) than its 7-byte header",
                       kBadFileMode);
    }
    const size_t length = static_cast<size_t>(Word(file, 5));
    if (file.size() < kHeaderBytes + length) {
        BadFileContent(name,
                       "its header tells of " + std::to_string(length) + " bytes, the file holds " +
                           std::to_string(file.size() - kHeaderBytes),
                       kBadFileMode);
    }
    // The buffer holds one half-screen block; a longer one would run past it.
    if (length > kBufferBytes) {
        BadFileContent(name,
                       "a block of " + std::to_string(length) + " bytes is more than the " +
                           std::to_string(kBufferBytes) + " of a half screen",
                       kBadFileMode);
    }
    std::memcpy(buffer, file.data() + kHeaderBytes, length);
    // The block begins with the width times eight, so 2560 means 320 pixels; the height follows,
    // and the pixels start at byte 4. A block under four bytes leaves older buffer contents here,
    // but the checks below refuse it, since even one pixel needs five bytes.
    const int width = Word(buffer) / 8;
    const int height = Word(buffer + 2);
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0 || width > kScreenWidth || top + height > kScreenHeight) {
        BadFileContent(name, "a picture of " + size + " pixels does not fit its half of the screen",
                       kIllegalFunctionCall);
    }
    // A block that claims more pixels than the file brought is refused, not read past.
    if (4 + static_cast<size_t>(width) * static_cast<size_t>(height) > length) {
        BadFileContent(name,
                       "a picture of " + size + " pixels needs more than its block of " +
                           std::to_string(length) + " bytes",
                       kBadFileMode);
    }
    DrawImage(0, top, width, height, buffer + 4);
}

}  // namespace

void LoadScreen(int16_t n) {
    std::vector<uint8_t> buffer(kBufferBytes, 0);
    const std::string& name = ScreenName[n];
    const std::vector<uint8_t> palette = ReadRawFile(name + ".pal", kPaletteFileBytes);
    size_t next = 0;
    for (int i = 0; i <= 255; ++i) {
        for (int c = 1; c <= 3; ++c) {
            const uint8_t byte = next < palette.size() ? palette[next] : 0;
            // Counts on for the skipped entries too, so that entry 40 takes bytes 120 to 122.
            ++next;
            // Entries 0..39 keep the start palette on every screen.
            if (i >= 40) {
                SavedPalette[i][c] = byte;
            }
        }
        WriteColour(i, 0, 0, 0);
    }
    // The halves start at rows 0 and 100.
    for (int half = 1; half <= 2; ++half) {
        LoadHalf(name + "_" + std::to_string(half) + ".vrn", 100 * half - 100, buffer.data());
    }
}

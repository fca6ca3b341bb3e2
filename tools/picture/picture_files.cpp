// The game's picture files: palette bytes and half-screen memory-image files, both ways.
#include "picture/picture_files.h"

#include <fstream>
#include <iterator>

namespace {

// Turns a Picture into the bytes of its three files and back. ReadPicture and WritePicture drive
// the work: the palette goes through ReadPaletteFile and PaletteFileBytes, each half of the screen
// through ReadHalf and HalfImageFile, which must agree on one byte layout with words stored low
// byte first. Failures come back as message strings, and the first one ends the work.
constexpr int kHalfRows = kPictureHeight / 2;
constexpr int kBlockBytes = 4 + kPictureWidth * kHalfRows;  // 32004

void PutWord(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Needs at + 1 inside the vector; ReadHalf checks sizes before its calls. Bytes 04 7D give 0x7D04
// = 32004.
int Word(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

std::string ReadHalf(const std::string& path, Picture& picture, int half) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file)) {
        return "cannot read " + path;
    }
    if (file.size() < 7 || file[0] != 0xFD) {
        return path + " is not a half-screen image file";
    }
    const int length = Word(file, 5);
    // The length counts from byte 7, after the header. At least 4 makes the width and height words
    // at 7 and 9 readable.
    if (length < 4 || file.size() < 7 + static_cast<size_t>(length)) {
        return path + " is shorter than its length field says";
    }
    const int width = Word(file, 7) / 8;
    const int height = Word(file, 9);
    // The length test keeps the pixel loop inside the file: 7 + 32004 bytes hold the 11 bytes
    // ahead of the pixels and all 32000 pixels. Longer blocks pass and their tail is ignored.
    if (width != kPictureWidth || height != kHalfRows || length < kBlockBytes) {
        return path + " does not hold a 320 x 100 block";
    }
    const uint8_t* pixels = file.data() + 11;
    for (int y = 0; y < kHalfRows; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            picture.pixels[(half - 1) * kHalfRows + y][x] = pixels[y * kPictureWidth + x];
        }
    }
    return "";
}

}  // namespace

std::string PaletteFileBytes(const uint8_t palette[256][3]) {
    std::string out;
    out.reserve(kPaletteBytes);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            out.push_back(static_cast<char>(palette[i][c]));
        }
    }
    return out;
}

std::string HalfImageFile(const Picture& picture, int half) {
    std::string out;
    out.reserve(kHalfImageBytes);
    // The loader skips segment and offset; they name where the half lies in the VGA frame.
    out.push_back(static_cast<char>(0xFD));
    PutWord(out, 0xA000);
    // Half 2 starts at 1 * 100 * 320 = 32000 and half 1 at 0.
    PutWord(out, (half - 1) * kHalfRows * kPictureWidth);
    PutWord(out, kBlockBytes);
    PutWord(out, kPictureWidth * 8);
    PutWord(out, kHalfRows);
    for (int y = 0; y < kHalfRows; ++y) {
        const uint8_t* row = picture.pixels[(half - 1) * kHalfRows + y];
        out.append(reinterpret_cast<const char*>(row), kPictureWidth);
    }
    return out;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end is no error, so an empty file gives true and no bytes.
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state; a failed open
    // shows there too.
    out.close();
    return static_cast<bool>(out);
}

std::string ReadPaletteFile(const std::string& path, uint8_t palette[256][3]) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        return "cannot read " + path;
    }
    for (size_t i = 0; i < kPaletteBytes; ++i) {
        // Byte 5 goes to entry 1, blue; bytes past 768 are ignored. Values are not cut to six bits
        // here; ToPng masks them.
        palette[i / 3][i % 3] = i < bytes.size() ? bytes[i] : 0;
    }
    return "";
}

std::string ReadPicture(const std::string& directory, const std::string& name, Picture& picture) {
    const std::string base = directory + "/" + name;
    std::string problem = ReadPaletteFile(base + ".pal", picture.palette);
    // picture is filled in place, so after a failure it may hold some new parts.
    for (int half = 1; half <= 2 && problem.empty(); ++half) {
        problem = ReadHalf(base + "_" + std::to_string(half) + ".vrn", picture, half);
    }
    return problem;
}

std::string WritePicture(const std::string& directory, const std::string& name,
                         const Picture& picture) {
    const std::string base = directory + "/" + name;
    if (!WriteWholeFile(base + ".pal", PaletteFileBytes(picture.palette))) {
        return "cannot write " + base + ".pal";
    }
    for (int half = 1; half <= 2; ++half) {
        const std::string path = base + "_" + std::to_string(half) + ".vrn";
        if (!WriteWholeFile(path, HalfImageFile(picture, half))) {
            return "cannot write " + path;
        }
    }
    return "";
}

// The game's picture files as the tools see them: a 768-byte palette and two half-screen files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr size_t kPaletteBytes = 768;
constexpr size_t kHalfImageBytes = 32011;  // 7-byte header, then the 32004-byte image block

// One full-screen picture: its pixel indices and the bytes of its palette file.
struct Picture {
    uint8_t pixels[kPictureHeight][kPictureWidth] = {};
    uint8_t palette[256][3] = {};  // six-bit components, exactly as the .pal file holds them
};

// The palette file: entries 0..255, red, green and blue each.
std::string PaletteFileBytes(const uint8_t palette[256][3]);
// Half 1 (rows 0..99) or 2 (rows 100..199) as a memory-image file: marker FD, segment and
// offset words, the block length 32004, then width in bits 2560, height 100 and the pixels.
std::string HalfImageFile(const Picture& picture, int half);

// Whole-file input and output. ReadWholeFile returns false when the file cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteWholeFile(const std::string& path, std::string_view content);

// Reads NAME.pal, NAME_1.vrn and NAME_2.vrn from a directory. Returns an empty string on
// success, otherwise what is wrong, for a message. A short palette file reads as zeros, as the
// game reads it.
std::string ReadPicture(const std::string& directory, const std::string& name, Picture& picture);
// Reads a palette file into six-bit entries; a missing part reads as zeros.
std::string ReadPaletteFile(const std::string& path, uint8_t palette[256][3]);
// Writes the three files of a picture. Returns an empty string or what failed.
std::string WritePicture(const std::string& directory, const std::string& name,
                         const Picture& picture);

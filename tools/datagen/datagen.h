// The data generator's parts: each writes one family of data files into the game folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes a file whole; the generator stops with a message when it cannot.
void WriteDataFile(const std::string& directory, const std::string& name, std::string_view content);
bool DataFileExists(const std::string& directory, const std::string& name);

// vorna.pce: the seven piece kinds in four rotations.
std::string PieceShapesFile();
void WritePieceShapes(const std::string& directory);
// vorna.ini and vorna.scr, only when missing.
void WritePlayerFiles(const std::string& directory);

// The icon: the window's own (kWindowIconName in the data folder) and one per size of the
// desktop's icon theme (themeDirectory/NxN/apps/vorna.png). Needs libpng.
constexpr const char* kWindowIconName = "icon.png";
constexpr int kWindowIconSize = 64;
void WriteIcons(const std::string& directory, const std::string& themeDirectory);
// The page's icons for a phone's home screen, opaque, cut to the phone's shape:
// directory/maskable-512.png and directory/touch-180.png. Needs libpng.
void WritePhoneIcons(const std::string& directory);

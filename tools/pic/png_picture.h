// Pictures as indexed PNG images, for painting them outside the game and bringing them back.
#pragma once

#include <cstdint>
#include <string>

#include "picture/picture_files.h"

// A six-bit palette component as eight bits, and back; the pair is exact for 0..63.
uint8_t EightBits(uint8_t sixBits);
uint8_t SixBits(uint8_t eightBits);

// Renders picture `name` of `directory` as the player sees it: palette entries 0..39 from
// vorna.pal, 40..255 from the picture's own palette file. The PNG is indexed with the picture's
// pixels as they are, and it carries the picture's palette file in a private chunk ("vrPL"), so
// that FromPng can give the file back byte for byte. Returns an empty string or what failed.
std::string ToPng(const std::string& directory, const std::string& name,
                  const std::string& pngPath);

// Turns a 320 x 200 indexed PNG into picture `name` in `directory`: the pixel indices as they
// are, the palette in six bits. Where the PNG still carries a picture palette chunk, entries
// 0..39 (which the game never shows from a picture) come from it, and so does every other entry
// whose colour in the PNG is still the one the chunk gives. Refuses images of another size or
// without a palette. Returns an empty string or what is wrong.
std::string FromPng(const std::string& pngPath, const std::string& directory,
                    const std::string& name);

// The game's own 8 x 8 font: one byte per glyph row, bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

extern const uint8_t Font8x8[256][8];

// How the display turns colour-table entries and text attributes into host colours.
#pragma once

#include <cstdint>

namespace pc {

// One DAC component as an 8-bit level. The DAC only has six bits, so a byte above 63 shows its
// low six bits; 0..63 spread evenly over 0..255, rounded to the nearest level.
constexpr uint8_t DacLevel(uint8_t component) {
    const int c = component & 63;
    return static_cast<uint8_t>((c * 255 + 31) / 63);
}

// A colour-table entry (red, green, blue bytes) as 0xFFRRGGBB.
uint32_t DacColour(const uint8_t* rgb);

// One of the 16 colours of the text console as 0xFFRRGGBB.
uint32_t TextColour(int attribute);

}  // namespace pc

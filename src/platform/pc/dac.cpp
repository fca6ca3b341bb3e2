// The display's colour levels: the 6-bit colour table and the 16 text colours.
#include "platform/pc/dac.h"

namespace pc {
namespace {

// The text console's colours as the DAC holds them (6-bit red, green, blue): the dim colours at
// two thirds, the bright ones with a third added, and brown with its green halved.
constexpr uint8_t kTextDac[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

}  // namespace

uint32_t DacColour(const uint8_t* rgb) {
    return 0xFF000000u | (static_cast<uint32_t>(DacLevel(rgb[0])) << 16) |
           (static_cast<uint32_t>(DacLevel(rgb[1])) << 8) | DacLevel(rgb[2]);
}

uint32_t TextColour(int attribute) {
    return DacColour(kTextDac[attribute & 15]);
}

}  // namespace pc

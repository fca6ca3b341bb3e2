// The screen saver's picture and its colour wheel: the picture is made for the rotation, so its
// indices run smoothly over 1..255 and the wheel has no seam anywhere.
#include <cmath>

#include "datagen/art.h"
#include "datagen/datagen.h"

namespace {

constexpr float kTau = 6.2831853f;

// Stops of the wheel, met in turn and joined smoothly; the last leads back to the first.
constexpr float kStops[6][3] = {{4, 6, 26},   {6, 34, 46},  {46, 58, 60},
                                {60, 44, 14}, {46, 10, 26}, {20, 6, 40}};

void Wheel(uint8_t palette[256][3]) {
    for (int j = 0; j < 256; ++j) {
        const float phase = j * 6.0f / 256.0f;
        const int stop = static_cast<int>(phase);
        const float f = phase - stop;
        const float t = (1 - std::cos(f * kTau / 2)) / 2;
        for (int c = 0; c < 3; ++c) {
            const float a = kStops[stop][c];
            const float b = kStops[(stop + 1) % 6][c];
            palette[j][c] = static_cast<uint8_t>(std::lround(a + (b - a) * t));
        }
    }
}

// A double spiral with a slow ripple laid over it, as a phase 0..1 that wraps around.
float Phase(int x, int y) {
    const float ax = x - 118.0f;
    const float ay = y - 96.0f;
    const float bx = x - 250.0f;
    const float by = y - 140.0f;
    const float spiral = std::sqrt(ax * ax + ay * ay) / 44 + 2 * std::atan2(ay, ax) / kTau;
    const float ripple = 0.22f * std::sin(std::sqrt(bx * bx + by * by) / 13);
    const float swell = 0.12f * std::sin(x / 31.0f) * std::cos(y / 23.0f);
    const float v = spiral + ripple + swell;
    return v - std::floor(v);
}

}  // namespace

void WriteSaverPicture(const std::string& directory) {
    Picture picture;
    Wheel(picture.palette);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Index 0 never turns with the others, so the picture leaves it out.
            const int index = 1 + static_cast<int>(Phase(x, y) * 255);
            picture.pixels[y][x] = static_cast<uint8_t>(index > 255 ? 255 : index);
        }
    }
    WritePictureFiles(directory, "Save", picture);
    // The saver reads its wheel as save.pal; where names are told apart by case the picture's
    // own Save.pal is a second file, with the same bytes.
    WriteDataFile(directory, "save.pal", PaletteFileBytes(picture.palette));
}

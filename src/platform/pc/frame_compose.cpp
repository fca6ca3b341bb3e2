// Turns the screen memory into host pixels, and scales them the way the window does.
#include "platform/pc/frame_compose.h"

#include <cstddef>

#include "platform/memory/font.h"
#include "platform/pc/dac.h"
#include "platform/pc/picture_scale.h"

namespace pc {

// Reads the screen memory and fills buffers of 32-bit pixels, one path for the graphics frame and
// another for the text console. ComposeScreen picks the path by the mode showing and returns a
// tightly packed frame. ScaleFrame takes such a frame, so its pitch equals its width, and turns it
// into RGB bytes at the requested size.
void ComposeGraphics(const ScreenMemory& screen, uint32_t* pixels, int pitch) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        // Converting the 256 colours once leaves a single table lookup for each pixel.
        colours[i] = DacColour(screen.colours[i]);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < kScreenWidth; ++x) {
            row[x] = colours[screen.frame[y][x]];
        }
    }
}

void ComposeText(const ScreenMemory& screen, uint32_t* pixels, int pitch) {
    const uint32_t black = TextColour(0);
    for (int row = 0; row < kConsoleRows; ++row) {
        for (int column = 0; column < kConsoleColumns; ++column) {
            // Codes above 127 would index the font negatively where char is signed.
            const auto ch = static_cast<unsigned char>(screen.consoleChars[row][column]);
            const uint32_t ink = TextColour(screen.consoleColours[row][column]);
            for (int line = 0; line < 16; ++line) {
                const uint8_t bits = Font8x8[ch][line / 2];
                uint32_t* out =
                    pixels + static_cast<std::ptrdiff_t>(row * 16 + line) * pitch + column * 8;
                for (int dx = 0; dx < 8; ++dx) {
                    // The high bit is the cell's leftmost pixel.
                    out[dx] = (bits & (0x80 >> dx)) ? ink : black;
                }
            }
        }
    }
}

HostFrame ComposeScreen(const ScreenMemory& screen) {
    HostFrame frame;
    if (screen.graphics) {
        frame.width = kScreenWidth;
        frame.height = kScreenHeight;
        frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
        ComposeGraphics(screen, frame.pixels.data(), frame.width);
    } else {
        frame.width = kTextPixelWidth;
        frame.height = kTextPixelHeight;
        frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
        ComposeText(screen, frame.pixels.data(), frame.width);
    }
    return frame;
}

std::vector<uint8_t> ScaleFrame(const HostFrame& frame, int width, int height) {
    // A fresh scaler holds no earlier plan, so the taps are worked out on each call.
    PictureScaler scaler;
    PlanScale(scaler, frame.width, frame.height, width, height);
    std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
    ScalePicture(scaler, frame.pixels.data(), frame.width, scaled.data(), width);
    std::vector<uint8_t> rgb(scaled.size() * 3);
    for (size_t i = 0; i < scaled.size(); ++i) {
        // The casts keep the low byte: 0xFF112233 gives 0x11, 0x22, 0x33, and the top byte is
        // dropped.
        rgb[i * 3] = static_cast<uint8_t>(scaled[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(scaled[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(scaled[i]);
    }
    return rgb;
}

}  // namespace pc

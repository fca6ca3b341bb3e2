// Turns the screen memory into host pixels, and scales them the way the window does.
#include "platform/pc/frame_compose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/common/font.h"
#include "platform/pc/dac.h"
#include "platform/pc/picture_rect.h"

namespace pc {

void ComposeGraphics(const ScreenMemory& screen, uint32_t* pixels, int pitch) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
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
            const auto ch = static_cast<unsigned char>(screen.consoleChars[row][column]);
            const uint32_t ink = TextColour(screen.consoleColours[row][column]);
            for (int line = 0; line < 16; ++line) {
                const uint8_t bits = Font8x8[ch][line / 2];
                uint32_t* out =
                    pixels + static_cast<std::ptrdiff_t>(row * 16 + line) * pitch + column * 8;
                for (int dx = 0; dx < 8; ++dx) {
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

namespace {

// Where output pixel i of `out` samples the enlarged source (source x factor pixels): the two
// neighbours in source pixels and the weight of the second.
struct Tap {
    int first, second;
    float weight;
};

std::vector<Tap> Taps(int out, int source) {
    const int factor = SharpFactor(out, source);
    const int enlarged = source * factor;
    std::vector<Tap> taps(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Pixel centres: output pixel i covers enlarged pixels around u.
        const double u = (i + 0.5) * enlarged / out - 0.5;
        const double below = std::floor(u);
        const int a = std::clamp(static_cast<int>(below), 0, enlarged - 1);
        const int b = std::clamp(static_cast<int>(below) + 1, 0, enlarged - 1);
        taps[static_cast<size_t>(i)] = {a / factor, b / factor, static_cast<float>(u - below)};
    }
    return taps;
}

uint8_t Mix(uint32_t a, uint32_t b, int shift, float weight) {
    const float first = static_cast<float>((a >> shift) & 0xFF);
    const float second = static_cast<float>((b >> shift) & 0xFF);
    return static_cast<uint8_t>(std::lround(first + (second - first) * weight));
}

}  // namespace

std::vector<uint8_t> ScaleFrame(const HostFrame& frame, int width, int height) {
    const std::vector<Tap> across = Taps(width, frame.width);
    const std::vector<Tap> down = Taps(height, frame.height);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Columns first for each source row in use, then rows: the same two linear passes as the
    // display's filter.
    std::vector<float> rowA(static_cast<size_t>(width) * 3), rowB(rowA.size());
    auto spread = [&](int sourceRow, std::vector<float>& into) {
        const uint32_t* src = frame.pixels.data() + static_cast<size_t>(sourceRow) * frame.width;
        for (int x = 0; x < width; ++x) {
            const Tap& t = across[static_cast<size_t>(x)];
            for (int c = 0; c < 3; ++c) {
                into[static_cast<size_t>(x) * 3 + c] =
                    static_cast<float>(Mix(src[t.first], src[t.second], 16 - 8 * c, t.weight));
            }
        }
    };
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[static_cast<size_t>(y)];
        spread(t.first, rowA);
        spread(t.second, rowB);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (size_t i = 0; i < rowA.size(); ++i) {
            out[i] = static_cast<uint8_t>(std::lround(rowA[i] + (rowB[i] - rowA[i]) * t.weight));
        }
    }
    return rgb;
}

}  // namespace pc

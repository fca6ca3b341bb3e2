// The screen memory as host pixels: the graphics frame, the text console, the screenshot.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/screen_memory.h"

namespace pc {

// The text console is drawn with 8 x 16 cells: each row of the 8 x 8 font shown twice.
constexpr int kTextPixelWidth = kConsoleColumns * 8;  // 640
constexpr int kTextPixelHeight = kConsoleRows * 16;   // 400

// The 320 x 200 frame through the colour table, as 0xFFRRGGBB; `pitch` counts pixels.
void ComposeGraphics(const ScreenMemory& screen, uint32_t* pixels, int pitch);
// The 80 x 25 console at 640 x 400, each cell in its text colour on black.
void ComposeText(const ScreenMemory& screen, uint32_t* pixels, int pitch);

// Whatever mode is showing, in its own pixel size (320 x 200 or 640 x 400).
struct HostFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
HostFrame ComposeScreen(const ScreenMemory& screen);

// The frame as the window shows it: scaled to width x height (whole-multiple enlargement,
// then a linear pass), as RGB bytes, top row first.
std::vector<uint8_t> ScaleFrame(const HostFrame& frame, int width, int height);

}  // namespace pc

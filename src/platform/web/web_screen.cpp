// The canvas: the screen memory through the colour table (or the text console at 640 x 400),
// put on the page only when something changed since it was last shown.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/memory/screen_memory.h"
#include "platform/pc/dac.h"
#include "platform/pc/frame_compose.h"
#include "platform/web/web_backend.h"

// RGBA bytes, top row first, onto the page's canvas, which takes the frame's own size.
// clang-format off
EM_JS(void, VornaPutFrame, (const uint8_t* pixels, int width, int height), {
    Module.vornaShowFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// clang-format on

namespace web {
namespace {

bool shownOnce = false;
bool shownGraphics = false;
uint64_t shownChanges = 0;
std::vector<uint32_t> rgba;

// 0xFFRRGGBB to the canvas's byte order R, G, B, A (a little-endian word 0xAABBGGRR).
uint32_t CanvasWord(uint32_t c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

void ShowFrame() {
    if (shownOnce && Screen.changes == shownChanges && Screen.graphics == shownGraphics) {
        return;
    }
    shownOnce = true;
    shownChanges = Screen.changes;
    shownGraphics = Screen.graphics;
    if (!Screen.graphics) {
        const HostFrame frame = ComposeScreen(Screen);
        rgba.resize(frame.pixels.size());
        for (size_t i = 0; i < frame.pixels.size(); ++i) {
            rgba[i] = CanvasWord(frame.pixels[i]);
        }
        VornaPutFrame(reinterpret_cast<const uint8_t*>(rgba.data()), frame.width, frame.height);
        return;
    }
    // A picture 70 times a second (a fade, the screen saver's turning colours): the colour table
    // once in the canvas's order, then each pixel through it straight into the one buffer kept.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = CanvasWord(DacColour(Screen.colours[i]));
    }
    rgba.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    uint32_t* out = rgba.data();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            *out++ = colours[Screen.frame[y][x]];
        }
    }
    VornaPutFrame(reinterpret_cast<const uint8_t*>(rgba.data()), kScreenWidth, kScreenHeight);
}

}  // namespace web

// The canvas: the screen memory through the colour table (or the text console at 640 x 400),
// put on the page only when something changed since it was last shown.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/common/screen_memory.h"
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

}  // namespace

void ShowFrame() {
    if (shownOnce && Screen.changes == shownChanges && Screen.graphics == shownGraphics) {
        return;
    }
    shownOnce = true;
    shownChanges = Screen.changes;
    shownGraphics = Screen.graphics;
    HostFrame frame = ComposeScreen(Screen);
    rgba.resize(frame.pixels.size());
    // 0xFFRRGGBB to the canvas's byte order R, G, B, A (a little-endian word 0xAABBGGRR).
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint32_t c = frame.pixels[i];
        rgba[i] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    VornaPutFrame(reinterpret_cast<const uint8_t*>(rgba.data()), frame.width, frame.height);
}

}  // namespace web

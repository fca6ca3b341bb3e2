// The window's icon, read from the data folder. The icon is decoration: when it is missing or
// unreadable the window simply keeps the desktop's default icon.
#include <png.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace desktop {

void SetWindowIcon(SDL_Window* window) {
    // Read as every file of the game is: a pipe under its name is not waited on, and a file
    // far larger than any icon is not read whole.
    constexpr size_t kMostIconBytes = 4u << 20;
    OptionalFile file;
    try {
        file = ReadOptionalFile("icon.png", kMostIconBytes);
    } catch (const VornaError&) {
        return;  // said on standard error
    }
    if (!file.found || !file.whole) {
        return;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size())) {
        return;
    }
    // An icon is small; anything larger than the largest desktop icon is no icon of ours.
    if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
        png_image_free(&image);
        return;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
        SDL_FreeSurface(surface);
    }
}

}  // namespace desktop

// PrintScreen: the screen as the player sees it, written as a PNG into the player's folder.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/common/files.h"
#include "platform/common/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

constexpr int kShotWidth = 1280;
constexpr int kShotHeight = 960;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// vorna-YYYYMMDD-HHMMSS.png in the player's folder; a second shot within the same second gets -2, -3, ...
std::string ShotName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = PlayerPath(std::string("vorna-") + stamp + ".png");
    for (int n = 2; Exists(name); ++n) {
        name = PlayerPath(std::string("vorna-") + stamp + "-" + std::to_string(n) + ".png");
    }
    return name;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;  // set after the jump point, so kept in memory
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

}  // namespace

void SaveScreenshot() {
    const std::vector<uint8_t> rgb = ScaleFrame(ComposeScreen(Screen), kShotWidth, kShotHeight);
    const std::string name = ShotName();
    // Written beside its final name and renamed, so no half-written picture is ever left.
    const std::string temporary = name + ".tmp";
    if (!WritePng(temporary, rgb, kShotWidth, kShotHeight) ||
        std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "vorna: cannot write %s\n", name.c_str());
    }
}

}  // namespace desktop

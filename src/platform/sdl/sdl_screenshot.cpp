// PrintScreen: the screen as the player sees it, written as a PNG into the player's folder.
#include <png.h>

#include <csetjmp>
#include <ctime>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/memory/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace desktop {
namespace {

constexpr int kShotWidth = 1280;
constexpr int kShotHeight = 960;

// libpng's own words for what stopped it, said once as the game's.
void OnPngError(png_structp png, png_const_charp message) {
    ReportProblem(std::string("cannot make the screenshot: ") + message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// The PNG file's bytes; empty when libpng could not make them (it has said why).
std::string EncodePng(const std::vector<uint8_t>& rgb, int width, int height) {
    std::string bytes;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool made = false;  // set after the jump point, so kept in memory
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, AppendPng, FlushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
        }
        png_write_end(png, nullptr);
        made = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return made ? bytes : std::string();
}

}  // namespace

std::string SaveScreenshot() {
    const std::vector<uint8_t> rgb = ScaleFrame(ComposeScreen(Screen), kShotWidth, kShotHeight);
    const std::string png = EncodePng(rgb, kShotWidth, kShotHeight);
    if (png.empty()) {
        return "";
    }
    // vorna-YYYYMMDD-HHMMSS.png; a second shot within the same second gets -2, -3, ... Written
    // as every file of the game is: whole beside its name first, never through anything
    // planted there, never over another file.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    try {
        return WriteNewPlayerFile(std::string("vorna-") + stamp, ".png", png);
    } catch (const VornaError&) {
        // Said on standard error with its reason; a picture that could not be kept never ends
        // the game.
        return "";
    }
}

}  // namespace desktop

// The picture drawn by the processor straight into the window's own pixels, for a display no
// graphics card drives. The colour table turns the frame into pixels once per changed frame;
// the scaler writes each output row as a copy of one stretched source row (blending only where
// two source rows meet); and only the rows that changed go to the display.
#include <string>
#include <utility>
#include <vector>

#include "platform/common/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"
#include "platform/pc/picture_scale.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

namespace desktop {
namespace {

SDL_Window* shownOn = nullptr;
PictureScaler scaler;
std::vector<uint32_t> composed;  // the frame now
std::vector<uint32_t> shown;     // the frame last shown, to find the rows that changed
int shownWidth = 0;              // its size; 0 while nothing is shown
int shownHeight = 0;
// The window's pixels as last drawn into: a new surface (a resized window) is drawn whole.
SDL_Surface* lastSurface = nullptr;
void* lastPixels = nullptr;
int lastWidth = 0;
int lastHeight = 0;
Rect lastPicture{};
// Where the window's pixels are not 32-bit RGB, the picture is scaled here and converted.
SDL_Surface* converted = nullptr;

bool Direct(const SDL_Surface* surface) {
    const uint32_t format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The composed frame's size for the mode showing.
std::pair<int, int> SourceSize() {
    return Screen.graphics ? std::pair{kScreenWidth, kScreenHeight}
                           : std::pair{kTextPixelWidth, kTextPixelHeight};
}

void Compose(int width) {
    if (Screen.graphics) {
        ComposeGraphics(Screen, composed.data(), width);
    } else {
        ComposeText(Screen, composed.data(), width);
    }
}

SDL_Surface* ConversionSurface(const Rect& picture) {
    if (converted && (converted->w != picture.w || converted->h != picture.h)) {
        SDL_FreeSurface(converted);
        converted = nullptr;
    }
    if (!converted) {
        converted =
            SDL_CreateRGBSurfaceWithFormat(0, picture.w, picture.h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    return converted;
}

}  // namespace

bool OpenSurfacePicture(SDL_Window* window, std::string& reason) {
    // Otherwise SDL would put an OpenGL texture of its own behind the window's pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
        reason = SDL_GetError();
        return false;
    }
    shownOn = window;
    shownWidth = shownHeight = 0;
    lastSurface = nullptr;
    return true;
}

void CloseSurfacePicture() {
    if (converted) {
        SDL_FreeSurface(converted);
        converted = nullptr;
    }
    shownOn = nullptr;
    lastSurface = nullptr;
    shownWidth = shownHeight = 0;
    // The frames' memory goes back too: a window opened again starts afresh.
    std::vector<uint32_t>().swap(composed);
    std::vector<uint32_t>().swap(shown);
}

void PresentSurfacePicture(bool whole) {
    SDL_Surface* surface = shownOn ? SDL_GetWindowSurface(shownOn) : nullptr;
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        return;
    }
    const auto [width, height] = SourceSize();
    composed.resize(static_cast<size_t>(width) * height);
    Compose(width);
    if (surface != lastSurface || surface->pixels != lastPixels || surface->w != lastWidth ||
        surface->h != lastHeight || width != shownWidth || height != shownHeight) {
        whole = true;
    }
    const Rect picture = PictureRect(surface->w, surface->h, Desk.scaling);
    if (!(picture == lastPicture)) {
        whole = true;  // the bars moved
    }
    PlanScale(scaler, width, height, picture.w, picture.h);
    std::vector<uint8_t> changed;
    if (!whole) {
        changed = ChangedRows(shown.data(), composed.data(), width, height);
        bool any = false;
        for (uint8_t row : changed) {
            any = any || row != 0;
        }
        if (!any) {
            return;  // written again as it was: the display has it already
        }
    }
    const bool direct = Direct(surface);
    SDL_Surface* into = direct ? surface : ConversionSurface(picture);
    if (!into) {
        return;
    }
    if (whole) {
        // The bars; a resized window's pixels start undefined.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) {
        return;
    }
    const int pitch = into->pitch / 4;
    uint32_t* pixels = static_cast<uint32_t*>(into->pixels);
    if (direct) {
        pixels += static_cast<ptrdiff_t>(picture.y) * pitch + picture.x;
    }
    const std::vector<RowSpan> written =
        ScalePicture(scaler, composed.data(), width, pixels, pitch, whole ? nullptr : &changed);
    if (SDL_MUSTLOCK(into)) {
        SDL_UnlockSurface(into);
    }
    std::vector<SDL_Rect> rows;
    for (const RowSpan& span : written) {
        rows.push_back({picture.x, picture.y + span.first, picture.w, span.end - span.first});
    }
    if (!direct) {
        SDL_Rect where{picture.x, picture.y, picture.w, picture.h};
        SDL_BlitSurface(into, nullptr, surface, &where);
    }
    if (whole || !direct) {
        SDL_UpdateWindowSurface(shownOn);
    } else {
        SDL_UpdateWindowSurfaceRects(shownOn, rows.data(), static_cast<int>(rows.size()));
    }
    std::swap(shown, composed);
    shownWidth = width;
    shownHeight = height;
    lastSurface = surface;
    lastPixels = surface->pixels;
    lastWidth = surface->w;
    lastHeight = surface->h;
    lastPicture = picture;
}

}  // namespace desktop

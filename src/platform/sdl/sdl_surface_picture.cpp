// The picture drawn by the processor straight into the window's own pixels, for a display no
// graphics card drives. The graphics frame goes from its colour-table indices straight into the
// window's pixels (a fade or the screen saver changes only the colours, so nothing in between
// is worth keeping); the text console is composed first, then scaled. Only the rows that changed
// go to the display.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/screen_memory.h"
#include "platform/pc/dac.h"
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
// The graphics frame last shown: its indices, its colours, and which indices each row uses (so
// a change of colours finds its rows without looking at every pixel).
using IndexSet = std::array<uint64_t, 4>;
uint8_t shownIndices[kScreenHeight][kScreenWidth];
uint32_t shownColours[256];
IndexSet rowIndices[kScreenHeight];
// The window's pixels are shared with the X server by the game itself.
bool sharing = false;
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

// The rows of the graphics frame that look different from the frame last shown (all of them
// after `whole`), noting the frame and its colours as shown.
std::vector<uint8_t> GraphicsChanges(const uint32_t* colours, bool whole) {
    std::vector<uint8_t> changed(kScreenHeight, 1);
    IndexSet recoloured{};
    bool anyRecoloured = false;
    for (int i = 0; i < 256; ++i) {
        if (colours[i] != shownColours[i]) {
            recoloured[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
            anyRecoloured = true;
        }
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* row = Screen.frame[y];
        if (whole || std::memcmp(row, shownIndices[y], kScreenWidth) != 0) {
            std::memcpy(shownIndices[y], row, kScreenWidth);
            IndexSet used{};
            for (int x = 0; x < kScreenWidth; ++x) {
                used[row[x] / 64] |= uint64_t{1} << (row[x] % 64);
            }
            rowIndices[y] = used;
            continue;
        }
        const IndexSet& used = rowIndices[y];
        changed[static_cast<size_t>(y)] =
            anyRecoloured && ((used[0] & recoloured[0]) | (used[1] & recoloured[1]) |
                              (used[2] & recoloured[2]) | (used[3] & recoloured[3])) != 0;
    }
    std::memcpy(shownColours, colours, sizeof shownColours);
    return changed;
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
    shownOn = window;
    shownWidth = shownHeight = 0;
    lastSurface = nullptr;
    lastPixels = nullptr;
    // The window's pixels shared with the X server by the game itself where it can; else SDL's.
    sharing = OpenSharedPixels(window);
    if (sharing) {
        return true;
    }
    // Otherwise SDL would put an OpenGL texture of its own behind the window's pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
        reason = SDL_GetError();
        shownOn = nullptr;
        return false;
    }
    return true;
}

void CloseSurfacePicture() {
    if (converted) {
        SDL_FreeSurface(converted);
        converted = nullptr;
    }
    CloseSharedPixels();
    sharing = false;
    shownOn = nullptr;
    lastSurface = nullptr;
    shownWidth = shownHeight = 0;
    // The frames' memory goes back too: a window opened again starts afresh.
    std::vector<uint32_t>().swap(composed);
    std::vector<uint32_t>().swap(shown);
}

void PresentSurfacePicture(bool whole) {
    if (!shownOn) {
        return;
    }
    // Where the picture goes: the shared pixels, or SDL's surface of the window.
    SDL_Surface* surface = nullptr;
    SharedPixelsView view;
    int windowWidth = 0;
    int windowHeight = 0;
    if (sharing) {
        SDL_GetWindowSize(shownOn, &windowWidth, &windowHeight);
        if (!SharedPixels(windowWidth, windowHeight, view)) {
            return;
        }
        whole = whole || view.fresh;
    } else {
        surface = SDL_GetWindowSurface(shownOn);
        if (!surface || surface->w <= 0 || surface->h <= 0) {
            return;
        }
        windowWidth = surface->w;
        windowHeight = surface->h;
        if (surface != lastSurface || surface->pixels != lastPixels) {
            whole = true;
        }
    }
    const auto [width, height] = SourceSize();
    if (windowWidth != lastWidth || windowHeight != lastHeight || width != shownWidth ||
        height != shownHeight) {
        whole = true;
    }
    const Rect picture = PictureRect(windowWidth, windowHeight, Desk.scaling);
    if (!(picture == lastPicture)) {
        whole = true;  // the bars moved
    }
    PlanScale(scaler, width, height, picture.w, picture.h);
    std::vector<uint8_t> changed;
    uint32_t colours[256];
    if (Screen.graphics) {
        for (int i = 0; i < 256; ++i) {
            colours[i] = DacColour(Screen.colours[i]);
        }
        changed = GraphicsChanges(colours, whole);
    } else {
        composed.resize(static_cast<size_t>(width) * height);
        ComposeText(Screen, composed.data(), width);
        if (!whole) {
            changed = ChangedRows(shown.data(), composed.data(), width, height);
        }
    }
    if (!whole) {
        bool any = false;
        for (uint8_t row : changed) {
            any = any || row != 0;
        }
        if (!any) {
            return;  // written again as it was: the display has it already
        }
    }
    const bool direct = sharing || Direct(surface);
    SDL_Surface* into = direct ? surface : ConversionSurface(picture);
    if (!direct && !into) {
        shownWidth = 0;  // nothing drawn: the next picture is drawn whole
        return;
    }
    if (whole) {
        // The bars; a resized window's pixels start undefined.
        if (sharing) {
            for (int y = 0; y < windowHeight; ++y) {
                uint32_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
                std::fill(row, row + windowWidth, 0xFF000000u);
            }
        } else {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
    }
    if (into && SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) {
        shownWidth = 0;
        return;
    }
    int pitch = view.pitch;
    uint32_t* pixels = view.pixels;
    if (!sharing) {
        pitch = into->pitch / 4;
        pixels = static_cast<uint32_t*>(into->pixels);
    }
    if (direct) {
        pixels += static_cast<ptrdiff_t>(picture.y) * pitch + picture.x;
    }
    const std::vector<uint8_t>* rows = whole ? nullptr : &changed;
    const std::vector<RowSpan> written =
        Screen.graphics
            ? ScaleIndexed(scaler, &Screen.frame[0][0], kScreenWidth, colours, pixels, pitch, rows)
            : ScalePicture(scaler, composed.data(), width, pixels, pitch, rows);
    if (into && SDL_MUSTLOCK(into)) {
        SDL_UnlockSurface(into);
    }
    std::vector<SDL_Rect> rects;
    if (whole) {
        rects.push_back({0, 0, windowWidth, windowHeight});
    } else {
        for (const RowSpan& span : written) {
            rects.push_back({picture.x, picture.y + span.first, picture.w, span.end - span.first});
        }
    }
    if (sharing) {
        SendSharedPixels(rects.data(), static_cast<int>(rects.size()));
    } else {
        if (!direct) {
            SDL_Rect where{picture.x, picture.y, picture.w, picture.h};
            SDL_BlitSurface(into, nullptr, surface, &where);
        }
        if (whole || !direct) {
            SDL_UpdateWindowSurface(shownOn);
        } else {
            SDL_UpdateWindowSurfaceRects(shownOn, rects.data(), static_cast<int>(rects.size()));
        }
        lastSurface = surface;
        lastPixels = surface->pixels;
    }
    if (!Screen.graphics) {
        std::swap(shown, composed);
    }
    shownWidth = width;
    shownHeight = height;
    lastWidth = windowWidth;
    lastHeight = windowHeight;
    lastPicture = picture;
}

}  // namespace desktop

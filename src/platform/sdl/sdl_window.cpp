// The window: the screen memory through the colour table into a streaming texture, enlarged by
// a whole multiple without smoothing, then smoothly to the 4:3 picture, black bars around it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/common/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* graphicsTexture = nullptr;  // 320 x 200
SDL_Texture* textTexture = nullptr;      // 640 x 400
SDL_Texture* enlarged = nullptr;         // the whole-multiple step
int enlargedWidth = 0;
int enlargedHeight = 0;
int maxTextureWidth = 4096;
int maxTextureHeight = 4096;

uint64_t shownChanges = 0;
bool windowDirty = true;
double lastShown = -1.0;

bool fullScreen = false;
SDL_Rect savedWindow{};

SDL_Texture* Streaming(int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    return texture;
}

// The enlargement target for a source of the given size shown in `picture`.
SDL_Texture* EnlargedFor(int sourceWidth, int sourceHeight, const Rect& picture) {
    int width = sourceWidth * SharpFactor(picture.w, sourceWidth);
    int height = sourceHeight * SharpFactor(picture.h, sourceHeight);
    // A very large window falls back to the largest whole multiple the renderer holds.
    while (width > maxTextureWidth && width > sourceWidth) {
        width -= sourceWidth;
    }
    while (height > maxTextureHeight && height > sourceHeight) {
        height -= sourceHeight;
    }
    if (enlarged && width == enlargedWidth && height == enlargedHeight) {
        return enlarged;
    }
    if (enlarged) {
        SDL_DestroyTexture(enlarged);
    }
    enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 width, height);
    enlargedWidth = width;
    enlargedHeight = height;
    if (enlarged) {
        SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
    }
    return enlarged;
}

void Fill(SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    if (Screen.graphics) {
        ComposeGraphics(Screen, static_cast<uint32_t*>(pixels), pitch / 4);
    } else {
        ComposeText(Screen, static_cast<uint32_t*>(pixels), pitch / 4);
    }
    SDL_UnlockTexture(texture);
}

// True when the renderer draws through OpenGL that a processor emulates (no graphics card, or
// a virtual display): SDL's own software renderer then costs a fifth of the processor time.
bool EmulatedOpenGl(SDL_Renderer* candidate) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(candidate, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* emulated : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (text.find(emulated) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Starts SDL's video on a driver that shows something. Without a display SDL would fall back
// to drawing off screen, and the game would run in a window nobody sees; so unless the player
// names a driver (SDL_VIDEODRIVER), those are passed over and every driver's reason reported.
bool StartVideo(std::string& reason) {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (named && *named) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        reason = SDL_GetError();
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        reason += (reason.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (reason.empty()) {
        reason = "no video driver";
    }
    return false;
}

}  // namespace

bool OpenWindow(std::string& reason) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // the retrace is timed here, not by the monitor
    if (!StartVideo(reason)) {
        return false;
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            desktop = {0, 0, mode.w, mode.h};
        }
    }
    const int scale = InitialWindowScale(desktop.w, desktop.h);
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale};
    RememberedWindowPlace(desktop, place);
    window = SDL_CreateWindow("Vorna", place.x, place.y, place.w, place.h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        reason = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    SetWindowIcon(window);
    // No vsync flag: a present must never wait for the monitor.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    // A renderer the player chose by SDL_RENDER_DRIVER is kept as it is.
    if (renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && EmulatedOpenGl(renderer)) {
        SDL_DestroyRenderer(renderer);
        // The window's pixels then go straight to the display, not through OpenGL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        reason = SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0) {
        maxTextureWidth = info.max_texture_width;
        maxTextureHeight = info.max_texture_height;
    }
    graphicsTexture = Streaming(kScreenWidth, kScreenHeight);
    textTexture = Streaming(kTextPixelWidth, kTextPixelHeight);
    if (!graphicsTexture || !textTexture) {
        reason = SDL_GetError();
        CloseWindow();
        return false;
    }
    WatchWindowSystem(window);
    SDL_StartTextInput();
    windowDirty = true;
    return true;
}

void CloseWindow() {
    if (enlarged) {
        SDL_DestroyTexture(enlarged);
        enlarged = nullptr;
    }
    if (graphicsTexture) {
        SDL_DestroyTexture(graphicsTexture);
        graphicsTexture = nullptr;
    }
    if (textTexture) {
        SDL_DestroyTexture(textTexture);
        textTexture = nullptr;
    }
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    WatchWindowSystem(nullptr);
}

bool HaveWindow() {
    return window != nullptr;
}

bool FrameChanged() {
    return windowDirty || Screen.changes != shownChanges;
}

// A poll loop shows a change as soon as a refresh has passed since the last frame, so a key's
// effect is on the screen at once; a retrace wait shows its frame at the boundary itself.
double NextFrameTime() {
    return lastShown + 1.0 / kRetraceHz - 0.0005;
}

void PresentFrame(double now) {
    shownChanges = Screen.changes;
    windowDirty = false;
    lastShown = now;
    SDL_Texture* source = Screen.graphics ? graphicsTexture : textTexture;
    const int sourceWidth = Screen.graphics ? kScreenWidth : kTextPixelWidth;
    const int sourceHeight = Screen.graphics ? kScreenHeight : kTextPixelHeight;
    Fill(source);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const Rect picture = PictureRect(outputWidth, outputHeight, Desk.scaling);
    const SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
    SDL_Texture* step = EnlargedFor(sourceWidth, sourceHeight, picture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (step && SDL_SetRenderTarget(renderer, step) == 0) {
        SDL_RenderCopy(renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, step, nullptr, &target);
    } else {
        // Without render targets the picture is at least shown, enlarged without smoothing.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, source, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

void WindowNeedsDrawing() {
    windowDirty = true;
}

void ToggleFullScreen() {
    if (!window) {
        return;
    }
    if (!fullScreen) {
        SDL_GetWindowPosition(window, &savedWindow.x, &savedWindow.y);
        SDL_GetWindowSize(window, &savedWindow.w, &savedWindow.h);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            fullScreen = true;
            SDL_ShowCursor(SDL_DISABLE);
        }
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, savedWindow.w, savedWindow.h);
        SDL_SetWindowPosition(window, savedWindow.x, savedWindow.y);
        fullScreen = false;
        SDL_ShowCursor(SDL_ENABLE);
    }
    windowDirty = true;
}

bool WindowPlace(SDL_Rect& place) {
    if (!window) {
        return false;
    }
    if (fullScreen) {
        place = savedWindow;  // the window it goes back to
    } else {
        SDL_GetWindowPosition(window, &place.x, &place.y);
        SDL_GetWindowSize(window, &place.w, &place.h);
    }
    return true;
}

bool InFullScreen() {
    return fullScreen;
}

void ResetRenderTargets() {
    if (enlarged) {
        SDL_DestroyTexture(enlarged);
        enlarged = nullptr;
    }
    enlargedWidth = enlargedHeight = 0;
    windowDirty = true;
}

}  // namespace desktop

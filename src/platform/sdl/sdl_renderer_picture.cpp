// The picture through SDL's renderer, for a display a graphics card drives: the screen memory
// through the colour table into a streaming texture, enlarged by a whole multiple without
// smoothing, then smoothly to the 4:3 picture, black bars around it.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/memory/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

namespace desktop {
namespace {

SDL_Renderer* renderer = nullptr;
SDL_Texture* graphicsTexture = nullptr;  // 320 x 200
SDL_Texture* textTexture = nullptr;      // 640 x 400
SDL_Texture* enlarged = nullptr;         // the whole-multiple step
int enlargedWidth = 0;
int enlargedHeight = 0;
int maxTextureWidth = 4096;
int maxTextureHeight = 4096;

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

}  // namespace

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

bool OpenRendererPicture(SDL_Window* window, std::string& reason) {
    // No vsync flag: a present must never wait for the monitor.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    // A renderer the player chose by SDL_RENDER_DRIVER is kept as it is. Where this one is an
    // emulated OpenGL after all, SDL's own software renderer costs a fifth of it.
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
        CloseRendererPicture();
        return false;
    }
    return true;
}

void CloseRendererPicture() {
    ResetRendererTargets();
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
}

void PresentRendererPicture() {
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

void ResetRendererTargets() {
    if (enlarged) {
        SDL_DestroyTexture(enlarged);
        enlarged = nullptr;
    }
    enlargedWidth = enlargedHeight = 0;
}

}  // namespace desktop

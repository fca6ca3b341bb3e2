// The window: opened on a driver that shows something, with the picture drawn by a graphics
// card through SDL's renderer where one drives the display, and by the processor straight into
// the window's pixels where none does; its size, full screen, and when a frame is due.
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/memory/screen_memory.h"
#include "platform/pc/picture_rect.h"
#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

SDL_Window* window = nullptr;
// The way the picture is drawn: SDL's renderer, or the processor into the window's pixels.
bool withRenderer = false;

uint64_t shownChanges = 0;
bool windowDirty = true;
double lastShown = -1.0;

bool fullScreen = false;
SDL_Rect savedWindow{};  // the window's own place and size before full screen
SDL_Point savedFrame{};  // its frame's top left then

// The top left of the window's frame: where a window manager puts what a new window asks for
// (the window itself lies inside by the frame's left and top). Without a frame, the window's.
SDL_Point FramePlace() {
    SDL_Point place{};
    SDL_GetWindowPosition(window, &place.x, &place.y);
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        place.x -= left;
        place.y -= top;
    }
    return place;
}

// Why the driver did not start, as SDL says. Its X driver says only that it is not available
// when it cannot open the display; the player can mend what it was asked to open, so that is
// named.
std::string DriverFailure(const std::string& driver) {
    std::string said = SDL_GetError();
    if (driver == "x11") {
        const char* display = std::getenv("DISPLAY");
        said += display && *display
                    ? std::string(" (the display ") + display + " could not be opened)"
                    : std::string(" (DISPLAY is not set)");
    }
    return said;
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
        reason = DriverFailure(named);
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
        reason += (reason.empty() ? "" : "; ") + driver + ": " + DriverFailure(driver);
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
    // A renderer the player names by SDL_RENDER_DRIVER is used as named; otherwise OpenGL is
    // asked about before this process starts its video (see sdl_gpu_probe.cpp).
    const char* namedRenderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool rendererNamed = namedRenderer && *namedRenderer;
    const bool probing = !rendererNamed && GpuProbeWanted();
    if (probing) {
        StartGpuProbe();
    }
    if (!StartVideo(reason)) {
        if (probing) {
            GpuProbeAnswer();
        }
        return false;
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            desktop = {0, 0, mode.w, mode.h};
        }
    }
    // The window shows once the game is ready to draw into it, so the answer comes first.
    const bool graphicsCard = probing ? GpuProbeAnswer() : true;
    // On a display Windows scales, the multiple is chosen from the display's size in scaled
    // units and then enlarged by the scale: the window looks as large as it would on a display
    // of that size at 100 %.
    const Rect size = InitialWindowSize(desktop.w, desktop.h, DisplayScale(0));
    SDL_Rect place{0, 0, size.w, size.h};
    RememberedWindowPlace(place);
    // The place kept is the frame's top left. An X window manager puts a new window's frame
    // where it asks to be; Windows puts its client area there, so there it is made hidden and
    // moved in by its frame's left and top before it shows, or it would creep up and to the
    // left by the frame at every start.
    const bool placedByClient = std::string(SDL_GetCurrentVideoDriver()) == "windows";
    window = SDL_CreateWindow(
        "Vorna", place.x, place.y, place.w, place.h,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (placedByClient ? SDL_WINDOW_HIDDEN : 0));
    if (!window) {
        reason = SDL_GetError();
        return false;
    }
    if (placedByClient) {
        int top = 0;
        int left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
            SDL_SetWindowPosition(window, place.x + left, place.y + top);
        }
        SDL_ShowWindow(window);
    }
    // The picture's least, or the display's whole usable area where that is smaller.
    SDL_SetWindowMinimumSize(window, std::min(320, place.w), std::min(240, place.h));
    SetWindowIcon(window);
    // The processor draws into the window's pixels on X without a graphics card. Elsewhere, or
    // when that cannot be had, SDL's renderer draws (and picks its software one for an
    // emulated OpenGL).
    const std::string driver = SDL_GetCurrentVideoDriver();
    withRenderer = rendererNamed || graphicsCard || driver != "x11";
    // Windows without a graphics card has a Direct3D of its own that the processor runs: SDL's
    // software renderer costs a fraction of it, as it does for an emulated OpenGL.
    if (!graphicsCard && !rendererNamed && driver == "windows") {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    std::string surfaceReason;
    if (!withRenderer && !OpenSurfacePicture(window, surfaceReason)) {
        withRenderer = true;
    }
    if (withRenderer && !OpenRendererPicture(window, reason)) {
        if (!surfaceReason.empty()) {
            reason += "; " + surfaceReason;
        }
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    WatchWindowSystem(window);
    SDL_StartTextInput();
    windowDirty = true;
    return true;
}

void CloseWindow() {
    CloseRendererPicture();
    CloseSurfacePicture();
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
    const bool whole = windowDirty;
    shownChanges = Screen.changes;
    windowDirty = false;
    lastShown = now;
    if (withRenderer) {
        PresentRendererPicture();
    } else {
        PresentSurfacePicture(whole);
    }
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
        savedFrame = FramePlace();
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
        place = {savedFrame.x, savedFrame.y, savedWindow.w, savedWindow.h};  // it goes back there
    } else {
        const SDL_Point frame = FramePlace();
        place.x = frame.x;
        place.y = frame.y;
        SDL_GetWindowSize(window, &place.w, &place.h);
    }
    return true;
}

int WindowDisplay() {
    return window ? SDL_GetWindowDisplayIndex(window) : -1;
}

bool InFullScreen() {
    return fullScreen;
}

void ResetRenderTargets() {
    ResetRendererTargets();
    windowDirty = true;
}

}  // namespace desktop

// The window's two ways of showing the picture, and how the window picks one of them.
#pragma once

#include <SDL.h>

#include <string>

namespace desktop {

// ---- sdl_gpu_probe.cpp, sdl_system_windows.cpp ---------------------------------------------
// Whether the display the window will open on is worth asking about: on X ($DISPLAY) a child
// process asks OpenGL; on Windows the display adapter is asked (Windows' own software Direct3D
// is no graphics card).
bool GpuProbeWanted();
// Starts finding out whether OpenGL on the X display ($DISPLAY) is drawn by a graphics card. A
// child process asks, so this one never loads the OpenGL libraries (an emulated OpenGL brings a
// compiler and a thread per core along); call it before this process starts SDL's video.
void StartGpuProbe();
// The child's answer, waiting for it if need be: false for OpenGL emulated by the processor,
// for no OpenGL at all, and when the child gave no answer within a few seconds.
bool GpuProbeAnswer();
// ---- sdl_renderer_picture.cpp ------------------------------------------------------------
// With a graphics card: the frame into a streaming texture, enlarged by a whole multiple in a
// target texture without smoothing, then smoothly onto the window by SDL's renderer.
bool OpenRendererPicture(SDL_Window* window, std::string& reason);
void CloseRendererPicture();
void PresentRendererPicture();
// True when a renderer draws through OpenGL that the processor emulates.
bool EmulatedOpenGl(SDL_Renderer* renderer);
// The renderer lost its textures.
void ResetRendererTargets();

// ---- sdl_surface_picture.cpp -------------------------------------------------------------
// Without one: the frame scaled here, straight into the window's own pixels, and only the rows
// that changed sent to the display. `whole` draws everything, the black bars too.
bool OpenSurfacePicture(SDL_Window* window, std::string& reason);
void CloseSurfacePicture();
void PresentSurfacePicture(bool whole);

// ---- sdl_x11.cpp, sdl_system_windows.cpp ---------------------------------------------------
// The window's pixels in memory shared with the X server, drawn by the processor and sent
// without waiting for the server (false, and SDL's window surface is used, where the server is
// on another machine, cannot share memory, or the window's pixels are not 32-bit RGB).
bool OpenSharedPixels(SDL_Window* window);
void CloseSharedPixels();
struct SharedPixelsView {
    uint32_t* pixels = nullptr;
    int pitch = 0;       // in pixels
    bool fresh = false;  // new memory: whatever was drawn before is not in it
};
// The pixels for a window of the given size, once the server has read what was sent last.
bool SharedPixels(int width, int height, SharedPixelsView& view);
// Sends these parts of the pixels to the window.
void SendSharedPixels(const SDL_Rect* rects, int count);

}  // namespace desktop

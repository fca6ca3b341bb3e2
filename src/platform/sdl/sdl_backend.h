// What the desktop machine's parts share: its clock, the window, the speaker, the events.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/pc/key_buffer.h"
#include "platform/pc/tone_synth.h"

namespace desktop {

// The PC itself (colour levels, tick clock, keyboard buffer, speaker synthesis, frame
// composition) is modelled in platform/pc, shared with every backend that shows a window.
using namespace pc;

// ---- sdl_device.cpp ----------------------------------------------------------------------
// Seconds since the machine started, on the monotonic clock: the origin of every retrace
// boundary, of the tone time line and (with the time of day read at the start) of the clock.
double Now();
// Starts the machine on first use: signals, clock origin, window, speaker. A window that cannot
// be opened raises error 5 once; the machine then runs on without one.
void EnsureStarted();
// Handles waiting events, repeats held keys, shows a frame that is due, and ends the program
// when the window was closed or the process told to stop.
void Service();

extern Keyboard Keys;
extern bool QuitRequested;

// ---- sdl_window.cpp ----------------------------------------------------------------------
// Opens the window; false with SDL's reason when it cannot.
bool OpenWindow(std::string& reason);
void CloseWindow();
bool HaveWindow();

// ---- sdl_x11.cpp -------------------------------------------------------------------------
// The exit status when the window system's connection is lost under the game.
constexpr int kDisplayLostStatus = 1;
// Notes the window system's connection of the window (nullptr: forget it).
void WatchWindowSystem(SDL_Window* window);
// The window system's connection, to wait on: -1 when it is not known.
int WindowSystemSocket();
// True when events have been read from the connection but not yet handed to SDL.
bool WindowSystemHasQueued();
// True when the screen memory or the window changed since the frame last shown.
bool FrameChanged();
// When the next frame may be shown: one refresh after the last one.
double NextFrameTime();
// Shows the screen memory now.
void PresentFrame(double now);
// Something covered or resized the window: it needs drawing again.
void WindowNeedsDrawing();
void ToggleFullScreen();
// The renderer lost its textures.
void ResetRenderTargets();

// ---- sdl_events.cpp ----------------------------------------------------------------------
void HandleEvent(const SDL_Event& event, double now);

// ---- sdl_audio.cpp -----------------------------------------------------------------------
void OpenSpeaker();
void CloseSpeaker();
void SoundTone(const ToneSpan& tone);
// Lets the audio thread sleep once every tone has played out (the next tone wakes it).
void RestSpeaker(double now);

// ---- sdl_screenshot.cpp ------------------------------------------------------------------
// Writes the screen as the player sees it, 1280 x 960, into the current directory.
void SaveScreenshot();

}  // namespace desktop

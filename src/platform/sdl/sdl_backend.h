// What the desktop machine's parts share: its clock, the window, the speaker, the events.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/pc/desktop_settings.h"
#include "platform/pc/key_buffer.h"
#include "platform/pc/tone_synth.h"
#include "platform/platform.h"

namespace desktop {

// The PC itself (colour levels, tick clock, keyboard buffer, speaker synthesis, frame
// composition) is modelled in platform/pc, shared with every backend that shows a window.
using namespace pc;

// ---- sdl_options.cpp ---------------------------------------------------------------------
// The command line's wishes: full screen at the start, no sound.
extern MachineOptions Options;

// ---- sdl_device.cpp ----------------------------------------------------------------------
// Seconds since the machine started, on the monotonic clock: the origin of every retrace
// boundary, of the tone time line and (with the time of day read at the start) of the clock.
double Now();
// Seconds since the machine started, frozen spans included.
double RealSeconds();
// Starts the machine on first use: signals, clock origin, window, speaker. A window that cannot
// be opened raises error 5 once; the machine then runs on without one.
void EnsureStarted();
// Handles waiting events, repeats held keys, shows a frame that is due, and ends the program
// when the window was closed or the process told to stop.
void Service();

extern Keyboard Keys;
extern bool QuitRequested;

// ---- sdl_stop_posix.cpp, sdl_system_windows.cpp ------------------------------------------
// How long the window may take to open before the game gives up on the display: error 5.
constexpr int kDisplaySeconds = 5;
// Around the opening of the window: a display that does not answer within kDisplaySeconds
// ends the game with its error report, error 5, as a window that cannot be opened does.
void BeginOpeningDisplay();
void EndOpeningDisplay();

// ---- sdl_window.cpp ----------------------------------------------------------------------
// Opens the window; false with SDL's reason when it cannot.
bool OpenWindow(std::string& reason);
void CloseWindow();
bool HaveWindow();

// ---- sdl_icon.cpp ------------------------------------------------------------------------
// Gives the window the game's icon from the data folder, when it is there.
void SetWindowIcon(SDL_Window* window);

// ---- sdl_system_posix.cpp, sdl_system_windows.cpp ----------------------------------------
// The system's requests to stop (Ctrl+C, a terminate signal, the end of a session) end the
// game cleanly: they are noted, and the machine ends the program at its next look. On POSIX
// (sdl_stop_posix.cpp) SIGTERM, SIGINT and SIGHUP; one that has not ended the game by itself
// within a second of the signal ends it at once, with 128 + the signal's number.
void WatchStopSignals();
bool StopSignalled();
// The local time of day in seconds, for the clock's start.
double LocalSecondsOfDay();
// Sleeps for the given seconds, precisely (to a fraction of a millisecond where the system can).
void SleepFor(double seconds);
// What the memory figures show: the program's free heap, the system's free memory, the stack.
MemoryFigures SystemMemoryFigures();

// ---- sdl_x11.cpp, sdl_system_windows.cpp ---------------------------------------------------
// The exit status when the window system's connection is lost under the game.
constexpr int kDisplayLostStatus = 1;
// Notes the window system's connection of the window (nullptr: forget it).
void WatchWindowSystem(SDL_Window* window);
// Waits up to `seconds` on the window system's connection itself, so SDL need not ask it until
// something came; nothingCame tells whether the wait ran out. False, without waiting, when
// there is no connection to wait on or events read from it are still queued: the caller waits
// on SDL instead.
bool WaitOnWindowSystem(double seconds, bool& nothingCame);
// The display's scale in percent, as the player set it in Windows (100 to 500); 0 where the
// window system has no such setting (X's figures are the monitor's size in inches, which
// scales nothing) or the display cannot say.
int DisplayScale(int display);
// ---- sdl_x11.cpp ---------------------------------------------------------------------------
// The X connection's socket: -1 when there is none.
int WindowSystemSocket();
// The exit status for a connection lost from now on: once the error report has its code, the
// game ends with that code, whatever becomes of the display.
void SetDisplayLostStatus(int status);
// True when the screen memory or the window changed since the frame last shown.
bool FrameChanged();
// When the next frame may be shown: one refresh after the last one.
double NextFrameTime();
// Shows the screen memory now.
void PresentFrame(double now);
// Something covered or resized the window: it needs drawing again.
void WindowNeedsDrawing();
void ToggleFullScreen();
bool InFullScreen();
// The window's size and place as it would come back: the window itself, or while full screen
// the window it returns to. The place is its frame's top left (the window's own where no
// window manager frames it), which is what a new window asks for. False without a window.
bool WindowPlace(SDL_Rect& place);
// The display the window is on (-1 without a window).
int WindowDisplay();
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
// When RestSpeaker next has something to do (the last tone played out), or never.
double SpeakerRestDue();
// The sound level, 0 silent .. 1 the full amplitude; a change glides, so it never clicks.
void SetSpeakerLevel(float level);
// A held speaker stops asking for samples (and sounds nothing) until it is let go.
void HoldSpeaker(bool hold);

// ---- sdl_desktop_settings.cpp ------------------------------------------------------------
// The desktop's settings (desktop.ini beside the player's other files), read at the start.
extern DesktopSettings Desk;
// Reads the file; every line it cannot use is reported once on standard error.
void LoadDesktopSettings();
// Writes the file again (atomically) when the settings differ from what it holds.
void SaveDesktopSettings();
// The window as it was left, where it still shows well on a display, else centred on the main
// one; never larger than its display's usable area. `place` comes with the first run's size.
// The place is the frame's, as window managers take a requested place.
void RememberedWindowPlace(SDL_Rect& place);
// Notes the window (size, place, full screen) for the file.
void NoteWindow();
// The volume of the settings, or silence while muted.
void ApplySoundLevel();
// F8: sound off and on again, with a word in the window's title.
void ToggleMute(SDL_Window* window);

// ---- sdl_freeze.cpp ----------------------------------------------------------------------
// The machine's seconds (its clock, retrace and tones) from the monotonic seconds: time spent
// frozen is left out.
double MachineSecondsAt(double realSeconds);
// Notes focus and minimising from a window event.
void NoteWindowState(const SDL_WindowEvent& event);
// True while the window is left and the settings want the machine to stand still.
bool FreezeHolds();
// Frozen: no sound, no keys, no time; sleeps until the window system has something (or a
// quarter of a second has passed) and handles it. Called while FreezeHolds().
void RestWhileFrozen();
// Lets the machine go on after a freeze (nothing when it was not frozen).
void EndFreeze();

// ---- sdl_gamepad.cpp ---------------------------------------------------------------------
// Starts SDL's game controllers with the mappings of gamecontrollerdb.txt in the player's
// folder, if there is one; controllers plugged in now or later are opened as they come.
void OpenGamepads();
// The mappings of gamecontrollerdb.txt in the player's folder handed to SDL, read as every file
// of the game is (no pipe waited on, nothing past its cap); returns how many SDL took, or -1
// when there is no usable file (the reason is on standard error).
int LoadGamepadMappings();
// A controller event: buttons and held directions become the game's keys.
void HandleGamepadEvent(const SDL_Event& event, double now);
// Every gamepad key held is let go.
void ReleaseGamepadKeys();

// ---- sdl_screenshot.cpp ------------------------------------------------------------------
// Writes the screen as the player sees it, 1280 x 960, as a new file in the player's folder;
// returns its path, or "" when it could not be written (the reason is on standard error).
std::string SaveScreenshot();

}  // namespace desktop

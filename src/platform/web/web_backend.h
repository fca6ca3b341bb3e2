// What the browser machine's parts share: its clock, the canvas, the speaker, the key events.
//
// The game runs as one long call that the browser cannot interrupt; every wait of the game
// (the retrace, a clock that shows the same tick, an empty keyboard) hands the browser its turn
// until the wait is over or a key arrives, so the page stays responsive and the processor rests.
#pragma once

#include "platform/pc/key_buffer.h"

namespace web {

using namespace pc;

// ---- web_freeze.cpp ----------------------------------------------------------------------
// The machine's seconds: the browser's monotonic clock less every span the page was hidden.
double Now();
// The machine's seconds at a moment of the browser's clock (seconds), never later than Now.
double MachineSecondsAt(double realSeconds);
// The browser's clock (seconds) at a moment of the machine's seconds still to come.
double RealSecondsAt(double machineSeconds);
// While the page is hidden the machine stands still: returns once it is shown again.
void FreezeWhileHidden();

// ---- web_device.cpp ----------------------------------------------------------------------
// Starts the machine on first use: the clock origin and the time of day.
void EnsureStarted();
// Takes the key events that arrived, repeats held keys.
void Service();
// Hands the browser its turn until `until` (seconds of Now), or until a key event arrives when
// `wakeOnKey` is set. The frame is shown first when it changed.
void Rest(double until, bool wakeOnKey);

extern Keyboard Keys;
// The speaker stays silent (the tones still take their time).
extern bool Silent;

// ---- web_screen.cpp ----------------------------------------------------------------------
// Puts the screen memory on the canvas when it changed since the last time.
void ShowFrame();

// ---- web_keys.cpp ------------------------------------------------------------------------
// Feeds the key events the page has collected into the keyboard buffer.
void TakeKeyEvents();

// ---- web_audio.cpp -----------------------------------------------------------------------
// A tone from `start` to `end` (seconds of Now), scheduled for the audio clock.
void SoundTone(double start, double end, int hertz);

}  // namespace web

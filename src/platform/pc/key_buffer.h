// The PC keyboard buffer with its own typematic repeat, fed by key and text events.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace pc {

// The BIOS buffer holds 15 keystrokes; a key typed into a full buffer is lost.
constexpr size_t kKeyBufferSize = 15;
// A held key repeats after half a second, then about 30 times a second, whatever the desktop's
// own repeat setting is.
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 1.0 / 30.0;

struct Keyboard {
    std::deque<std::string> buffer;
    int heldKey = 0;       // the physical key that repeats; 0 when none
    std::string heldCode;  // what it types, once known
    double nextRepeat = 0.0;
    // The window system sends a key's text right after the key itself.
    bool textForHeldKey = false;  // the next text belongs to the key just pressed
    bool dropNextText = false;    // the next text comes from the desktop's own repeat
};

// Puts one keystroke into the buffer, unless it is full.
void StoreKey(Keyboard& keyboard, const std::string& code);

// A key went down at `now`. `code` is what it types, or empty when it types through text (or
// not at all). The desktop's own repeats (`desktopRepeat`) are ignored, and so is their text.
void KeyDown(Keyboard& keyboard, int key, bool desktopRepeat, const std::string& code, double now);
void KeyUp(Keyboard& keyboard, int key);
// Text typed, already in the PC character set.
void TextTyped(Keyboard& keyboard, const std::string& bytes);
// Every repeat of the held key that is due by `now` goes into the buffer.
void RepeatHeldKey(Keyboard& keyboard, double now);
// The window lost the keyboard: nothing is held any more.
void ReleaseAll(Keyboard& keyboard);
// When the next repeat is due; a huge value when nothing repeats.
double NextRepeatDue(const Keyboard& keyboard);
// The oldest keystroke, or "" when the buffer is empty.
std::string TakeKey(Keyboard& keyboard);

}  // namespace pc

// What each key puts into the PC keyboard buffer, independent of the window system.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The keys that type something of their own; letters and punctuation come as text. The digit
// keys type their digits by their place on the keyboard, whatever the layout says, as the PC's
// keyboard did: the game's digit keys are the same keys everywhere.
enum class DeskKey {
    kNone,
    kEnter,
    kKeypadEnter,
    kEscape,
    kBackspace,
    kTab,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kInsert,
    kDelete,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kKeypad0,
    kKeypad1,
    kKeypad2,
    kKeypad3,
    kKeypad4,
    kKeypad5,
    kKeypad6,
    kKeypad7,
    kKeypad8,
    kKeypad9,
    kKeypadPeriod,
    kDigit0,  // the top row, 0 at the right end
    kDigit1,
    kDigit2,
    kDigit3,
    kDigit4,
    kDigit5,
    kDigit6,
    kDigit7,
    kDigit8,
    kDigit9,
};

// The keystroke a key gives when it goes down: one character, or 0 and the scan code for an
// extended key. Empty when the key gives nothing of its own (its text, if any, is what it
// types): the keypad's point with NumLock on, and the keypad's middle key without NumLock.
// The keypad with NumLock and the top-row digit keys give their digits.
std::string PcKeyCode(DeskKey key, bool numLock);

// Typed text (UTF-8) as the bytes of the PC character set; characters it lacks are dropped.
std::string TextToPcBytes(std::string_view utf8);

}  // namespace pc

// The keyboard buffer: 15 keystrokes, and the PC's repeat of the last key held down.
#include "platform/pc/key_buffer.h"

namespace pc {

void StoreKey(Keyboard& keyboard, const std::string& code) {
    if (keyboard.buffer.size() < kKeyBufferSize) {
        keyboard.buffer.push_back(code);
    }
}

void KeyDown(Keyboard& keyboard, int key, bool desktopRepeat, const std::string& code, double now) {
    keyboard.textForHeldKey = false;
    keyboard.dropNextText = desktopRepeat;
    if (desktopRepeat) {
        return;
    }
    // As on the PC, the key pressed last is the one that repeats.
    keyboard.heldKey = key;
    keyboard.heldCode = code;
    keyboard.nextRepeat = now + kRepeatDelay;
    if (code.empty()) {
        keyboard.textForHeldKey = true;
    } else {
        StoreKey(keyboard, code);
    }
}

void KeyUp(Keyboard& keyboard, int key) {
    keyboard.textForHeldKey = false;
    keyboard.dropNextText = false;
    if (key == keyboard.heldKey) {
        keyboard.heldKey = 0;
        keyboard.heldCode.clear();
    }
}

void TextTyped(Keyboard& keyboard, const std::string& bytes) {
    if (keyboard.dropNextText) {
        keyboard.dropNextText = false;
        return;
    }
    for (char ch : bytes) {
        StoreKey(keyboard, std::string(1, ch));
    }
    // Only a key that typed one character repeats it; a composed text does not repeat.
    if (keyboard.textForHeldKey && bytes.size() == 1) {
        keyboard.heldCode = bytes;
    }
    keyboard.textForHeldKey = false;
}

void RepeatHeldKey(Keyboard& keyboard, double now) {
    if (keyboard.heldKey == 0 || keyboard.heldCode.empty()) {
        return;
    }
    while (now >= keyboard.nextRepeat) {
        StoreKey(keyboard, keyboard.heldCode);
        keyboard.nextRepeat += kRepeatInterval;
    }
}

void ReleaseAll(Keyboard& keyboard) {
    keyboard.heldKey = 0;
    keyboard.heldCode.clear();
    keyboard.textForHeldKey = false;
    keyboard.dropNextText = false;
}

double NextRepeatDue(const Keyboard& keyboard) {
    if (keyboard.heldKey == 0 || keyboard.heldCode.empty()) {
        return 1e300;
    }
    return keyboard.nextRepeat;
}

std::string TakeKey(Keyboard& keyboard) {
    if (keyboard.buffer.empty()) {
        return "";
    }
    std::string key = keyboard.buffer.front();
    keyboard.buffer.pop_front();
    return key;
}

}  // namespace pc

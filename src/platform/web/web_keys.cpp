// The page's key events into the PC keyboard buffer: keys by their place on the keyboard
// (the event's code), typed characters by the text they give (the event's key).
#include <emscripten.h>

#include <cstring>
#include <string>

#include "platform/pc/key_codes.h"
#include "platform/web/web_backend.h"

// The oldest key event the page holds: 0 when none, else its kind (low 4 bits), the NumLock
// state (bit 4) and the key's number on the page (bits 8 and up); its code, its text and its
// time in seconds of the browser's clock (when it happened, not when the page was handed it).
// clang-format off
EM_JS(int, VornaNextKeyEvent, (char* code, int codeSize, char* text, int textSize, double* time), {
    const e = Module.vornaKeys.shift();
    if (!e) {
        return 0;
    }
    stringToUTF8(e.code, code, codeSize);
    stringToUTF8(e.text, text, textSize);
    HEAPF64[time >> 3] = e.time / 1000;
    return e.kind | (e.numLock ? 16 : 0) | (e.id << 8);
});
// clang-format on

namespace web {
namespace {

enum EventKind { kPressed = 1, kRepeated = 2, kReleased = 3, kFocusLost = 4 };

struct CodeName {
    const char* code;
    DeskKey key;
};

constexpr CodeName kCodes[] = {
    {"Enter", DeskKey::kEnter},
    {"NumpadEnter", DeskKey::kKeypadEnter},
    {"Escape", DeskKey::kEscape},
    {"Backspace", DeskKey::kBackspace},
    {"Tab", DeskKey::kTab},
    {"ArrowUp", DeskKey::kUp},
    {"ArrowDown", DeskKey::kDown},
    {"ArrowLeft", DeskKey::kLeft},
    {"ArrowRight", DeskKey::kRight},
    {"Home", DeskKey::kHome},
    {"End", DeskKey::kEnd},
    {"PageUp", DeskKey::kPageUp},
    {"PageDown", DeskKey::kPageDown},
    {"Insert", DeskKey::kInsert},
    {"Delete", DeskKey::kDelete},
    {"F1", DeskKey::kF1},
    {"F2", DeskKey::kF2},
    {"F3", DeskKey::kF3},
    {"F4", DeskKey::kF4},
    {"F6", DeskKey::kF6},
    {"F7", DeskKey::kF7},
    {"F8", DeskKey::kF8},
    {"F9", DeskKey::kF9},
    {"F10", DeskKey::kF10},
    {"Numpad0", DeskKey::kKeypad0},
    {"Numpad1", DeskKey::kKeypad1},
    {"Numpad2", DeskKey::kKeypad2},
    {"Numpad3", DeskKey::kKeypad3},
    {"Numpad4", DeskKey::kKeypad4},
    {"Numpad5", DeskKey::kKeypad5},
    {"Numpad6", DeskKey::kKeypad6},
    {"Numpad7", DeskKey::kKeypad7},
    {"Numpad8", DeskKey::kKeypad8},
    {"Numpad9", DeskKey::kKeypad9},
    {"NumpadDecimal", DeskKey::kKeypadPeriod},
};

DeskKey Translate(const char* code) {
    for (const CodeName& name : kCodes) {
        if (std::strcmp(name.code, code) == 0) {
            return name.key;
        }
    }
    return DeskKey::kNone;
}

}  // namespace

void TakeKeyEvents() {
    for (;;) {
        char code[32] = {};
        char text[16] = {};
        double time = 0.0;
        const int event = VornaNextKeyEvent(code, sizeof code, text, sizeof text, &time);
        if (event == 0) {
            return;
        }
        time = MachineSecondsAt(time);
        // The repeats of the key held until now come before this event, as many as it was
        // held for: a release handed over late ends the repeats at the moment it happened.
        RepeatHeldKey(Keys, time);
        const int kind = event & 15;
        const bool numLock = (event & 16) != 0;
        const int key = event >> 8;
        switch (kind) {
            case kPressed:
            case kRepeated: {
                const std::string typed = PcKeyCode(Translate(code), numLock);
                KeyDown(Keys, key, kind == kRepeated, typed, time);
                if (typed.empty() && text[0] != '\0') {
                    TextTyped(Keys, TextToPcBytes(text));
                }
                break;
            }
            case kReleased:
                KeyUp(Keys, key);
                break;
            default:
                ReleaseAll(Keys);
                break;
        }
    }
}

}  // namespace web

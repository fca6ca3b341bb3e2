// The PC's key codes and character set, for the keys and the text the desktop delivers.
#include "platform/pc/key_codes.h"

#include <cstdint>

namespace pc {
namespace {

// Translates desktop input into the byte strings the PC keyboard buffer stores, along two paths
// that share no state. PcKeyCode maps a physical key straight to its keystroke; TextToPcBytes
// decodes typed UTF-8 one code point at a time and looks each up in the PC character set. An empty
// result from the first path is meaningful: KeyDown then waits for text, which arrives through the
// second. Extended keystrokes are two bytes with a zero first, so their length must come from the
// string, never from a terminator.
std::string Extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// The upper half of the PC character set, as Unicode. The line-drawing block 176..223 is left
// out (0): no keyboard types it.
constexpr uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,                          // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,                          // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,                          // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,                          // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,                          // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,                          // 168
    0,      0,      0,      0,      0,      0,      0,      0,      0, 0, 0, 0, 0, 0, 0, 0,  // 176
    0,      0,      0,      0,      0,      0,      0,      0,      0, 0, 0, 0, 0, 0, 0, 0,  // 192
    0,      0,      0,      0,      0,      0,      0,      0,      0, 0, 0, 0, 0, 0, 0, 0,  // 208
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,                          // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,                          // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,                          // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,                          // 248
};

// Decodes one UTF-8 sequence at text[at]; returns the code point (or -1 for a broken one) and
// moves `at` past it.
int32_t NextCodePoint(std::string_view text, size_t& at) {
    // The caller must pass `at` below the text's size. The lead byte is consumed even when it
    // proves invalid, so a loop over the text always advances.
    const auto lead = static_cast<unsigned char>(text[at++]);
    int extra = 0;
    int32_t point = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        point = lead & 0x07;
    } else {
        return -1;
    }
    // A byte that does not continue the sequence is left unread and starts the next call: C3 41
    // gives -1, then 'A'.
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            return -1;
        }
        // Each continuation byte adds six low bits: C3 A9 starts with 3, then (3 << 6) | 0x29
        // gives 0xE9.
        point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return point;
}

}  // namespace

std::string PcKeyCode(DeskKey key, bool numLock) {
    switch (key) {
        case DeskKey::kEnter:
        case DeskKey::kKeypadEnter:
            return "\r";
        case DeskKey::kEscape:
            return "\x1B";
        case DeskKey::kBackspace:
            return "\b";
        case DeskKey::kTab:
            return "\t";
        case DeskKey::kUp:
            return Extended(72);
        case DeskKey::kDown:
            return Extended(80);
        case DeskKey::kLeft:
            return Extended(75);
        case DeskKey::kRight:
            return Extended(77);
        case DeskKey::kHome:
            return Extended(71);
        case DeskKey::kEnd:
            return Extended(79);
        case DeskKey::kPageUp:
            return Extended(73);
        case DeskKey::kPageDown:
            return Extended(81);
        case DeskKey::kInsert:
            return Extended(82);
        case DeskKey::kDelete:
            return Extended(83);
        case DeskKey::kF11:
            return Extended(133);
        case DeskKey::kF12:
            return Extended(134);
        default:
            break;
    }
    // This range test and the two below rely on DeskKey listing these keys consecutively and in
    // order; F3 gives 59 + 2 = 61. F11 and F12 do not continue the sequence, so the switch handles
    // them.
    if (key >= DeskKey::kF1 && key <= DeskKey::kF10) {
        return Extended(59 + static_cast<int>(key) - static_cast<int>(DeskKey::kF1));
    }
    if (key >= DeskKey::kDigit0 && key <= DeskKey::kDigit9) {
        return std::string(
            1, static_cast<char>('0' + static_cast<int>(key) - static_cast<int>(DeskKey::kDigit0)));
    }
    if (key >= DeskKey::kKeypad0 && key <= DeskKey::kKeypadPeriod) {
        if (numLock) {
            // The point types as the layout says (a comma on some); the digits are digits.
            const int digit = static_cast<int>(key) - static_cast<int>(DeskKey::kKeypad0);
            return key == DeskKey::kKeypadPeriod ? ""
                                                 : std::string(1, static_cast<char>('0' + digit));
        }
        // Without NumLock the keypad is the cursor block: 0 Ins, 1 End, 2 Down, 3 PgDn,
        // 4 Left, 5 nothing, 6 Right, 7 Home, 8 Up, 9 PgUp, the point Del.
        constexpr int kCursorBlock[11] = {82, 79, 80, 81, 75, 0, 77, 71, 72, 73, 83};
        // The point directly follows keypad 9 in DeskKey, so it lands on index 10. Keypad 7 reads
        // 71, the same code as the Home key.
        const int code = kCursorBlock[static_cast<int>(key) - static_cast<int>(DeskKey::kKeypad0)];
        return code == 0 ? "" : Extended(code);
    }
    return "";
}

std::string TextToPcBytes(std::string_view utf8) {
    std::string bytes;
    size_t at = 0;
    while (at < utf8.size()) {
        const int32_t point = NextCodePoint(utf8, at);
        // Control characters and 127 match neither this test nor the table, so Enter or Tab inside
        // typed text adds nothing; those keystrokes come from PcKeyCode.
        if (point >= 32 && point < 127) {
            bytes.push_back(static_cast<char>(point));
            continue;
        }
        for (int i = 0; i < 128; ++i) {
            // The test above 127 keeps a code point of 0 from matching the table's empty entries,
            // which would yield byte 176. It also rejects the -1 of a broken sequence. U+00E9 is
            // found at index 2 and becomes byte 130.
            if (point > 127 && kUpperHalf[i] == point) {
                bytes.push_back(static_cast<char>(128 + i));
                break;
            }
        }
    }
    return bytes;
}

}  // namespace pc
